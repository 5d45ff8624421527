#pragma once
// The six colours of meaning that the colour scheme lacks, one set per brightness.

#include "ui/design/app_color_scheme.h"

#include <QColor>

class QWidget;

struct AppSemanticColors {
  QColor success;        // confirmations, completed states, positive amounts
  QColor warning;        // cautions that are not errors
  QColor muted;          // secondary text, captions, small labels
  QColor surfaceRaised;  // cards, dialogs, filled inputs, chips, outlined buttons
  QColor hairline;       // borders and dividers
  QColor subtleFill;     // faint fill behind badges, avatars and small tags

  static const AppSemanticColors& light();
  static const AppSemanticColors& dark();
  static const AppSemanticColors& of(Brightness brightness) {
    return brightness == Brightness::dark ? dark() : light();
  }

  // Each colour interpolated linearly towards `other` at fraction t (0..1).
  AppSemanticColors lerp(const AppSemanticColors& other, double t) const;

  bool operator==(const AppSemanticColors&) const = default;
};

// The semantic colours of the theme in force for `widget` (the applied theme);
// the light set where no theme was applied. Never fails.
const AppSemanticColors& semanticColors(const QWidget* widget = nullptr);

#pragma once
// The catalogue of colour styles the user picks from in the appearance settings.

#include "ui/design/app_color_scheme.h"

#include <QRgb>
#include <QString>
#include <vector>

struct AppThemeStyle {
  QString id;      // the value stored in the general settings
  QString label;   // shown to the user
  QRgb seed;       // also the primary colour and the surface tint
  QRgb secondary;  // also the tertiary colour
  QRgb lightSurface;
  QRgb darkSurface;

  // The seven styles, in the order the settings show them.
  static const std::vector<AppThemeStyle>& all();
  // The style with exactly this id; "purpura_clasico" for any other text.
  static const AppThemeStyle& byId(const QString& id);
  static const QString& defaultId();

  // The seed scheme of this style with primary, secondary, tertiary, surface
  // and surface tint replaced by the style's own colours.
  AppColorScheme colorScheme(Brightness brightness) const;
};

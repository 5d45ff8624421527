#pragma once
// An icon in its colour on a circle tinted with the same colour: the badge at
// the head of a dialog.
//
//   column->addWidget(new IconBadge(AppIcon::logout, theme.scheme.error, 32, 14, this));

#include "ui/widgets/app_icons.h"

#include <QWidget>

class IconBadge : public QWidget {
public:
  // `iconSize` and `padding` in pixels; the circle is iconSize + 2 × padding wide.
  IconBadge(AppIcon icon, QColor color, int iconSize, int padding, QWidget* parent = nullptr, qreal tint = 0.10);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  AppIcon icon_;
  QColor color_;
  int iconSize_;
  int padding_;
  qreal tint_;
};

#pragma once
// Small pieces the calibration and recipe pages draw alike: section captions,
// icons on tinted squares, switch rows and colour blends.

#include "core/icons/app_icon.h"

#include <QColor>
#include <QString>

class QCheckBox;
class QLabel;
class QWidget;

// `color` over white (or the surface) at `amount` (0..1).
QColor blendColor(const QColor& over, const QColor& base, qreal amount);
QString rgbaCss(const QColor& color, qreal alpha = 1.0);

// The small upper-case caption over a field ("COEFICIENTE", "NOMBRE"):
// 12 px bold, muted, letter spacing 0.5.
QLabel* sectionCaption(const QString& text, QWidget* parent);
// `icon` on a rounded square: the colour at 12 % behind it, or filled with
// the colour and the icon in white.
QLabel* iconTile(AppIcon icon, const QColor& color, int side, int iconSize, bool filled, QWidget* parent);
// A switch with a title and a muted subtitle beside it; the checkbox is the switch.
QWidget* switchRow(const QString& title, const QString& subtitle, bool on, QCheckBox** box, QLabel** subtitleLabel,
                   QWidget* parent);

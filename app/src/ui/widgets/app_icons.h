#pragma once
// The icons of the interface, drawn from vector outlines in any colour and
// size, so they look the same on every machine without an icon theme.

#include "base/icons/app_icon.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>

QPixmap appIconPixmap(AppIcon icon, const QColor& color, int size, qreal devicePixelRatio = 1.0);
QIcon appIcon(AppIcon icon, const QColor& color, int size = 24);

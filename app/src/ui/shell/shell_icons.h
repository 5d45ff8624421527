#pragma once
// A few icons of the sign-in and session screens that the common set lacks,
// drawn from simple shapes so they need no icon theme.

#include <QColor>
#include <QPixmap>

enum class ShellIcon { person, shield, eye, eyeOff, storefront, adminPanel, pointOfSale };

QPixmap shellIconPixmap(ShellIcon icon, const QColor& color, int size, qreal devicePixelRatio = 1.0);

#pragma once
// The icons of the interface, drawn from vector outlines in any colour and
// size, so they look the same on every machine without an icon theme.

#include <QColor>
#include <QIcon>
#include <QPixmap>

enum class AppIcon {
  home,
  inventory,
  people,
  wallet,
  badge,
  payments,
  barChart,
  bakery,
  settings,
  info,
  checkCircle,
  error,
  warning,
  logout,
  switchAccount,
  doubleArrowLeft,
  doubleArrowRight,
  check,
  lock,
  notifications,
  notificationsNone,
  notificationsOff,
  close,
  doneAll,
};

QPixmap appIconPixmap(AppIcon icon, const QColor& color, int size, qreal devicePixelRatio = 1.0);
QIcon appIcon(AppIcon icon, const QColor& color, int size = 24);

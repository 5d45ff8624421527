#pragma once
// The names of the interface's icons. State holders name an icon (a
// notification's, for one) without reaching the widgets that draw it
// (presentation/widgets/common/app_icons.h).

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

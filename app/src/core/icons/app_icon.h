#pragma once
// The icons the app draws, by name. State holders pick one (a notification's
// icon) without reaching the widgets that paint it.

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
  add,
  remove,
  tune,
  autoFix,
};

#pragma once
// The nine sections of the sidebar, in order, with the keys that open them
// (any one suffices; none: always open). Entries whose keys the signed-in
// user lacks are shown locked.

#include "ui/widgets/app_icons.h"

#include <QList>
#include <QString>
#include <QStringList>

struct AuthState;

struct SidebarOption {
  AppIcon icon;
  QString label;
  QString route;
  QStringList permissions;
};

const QList<SidebarOption>& sidebarOptions();
bool isSidebarOptionEnabled(const SidebarOption& option, const AuthState& auth);

#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct DefaultRoleGrants {
  QString roleName;
  QStringList permissionKeys;
};

// The grants of the standard roles, rewritten on every seed run, in this order:
// Administrador, Supervisor, Vendedor.
const QList<DefaultRoleGrants>& defaultRolePermissions();

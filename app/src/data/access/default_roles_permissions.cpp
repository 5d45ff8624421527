/*
 * Pairs role names with permission keys: two roles take the whole catalogue, the third a fixed
 * list.
 */
#include "data/access/default_roles_permissions.h"

#include "data/access/default_permissions.h"

namespace {

// A permission added to the catalogue reaches Administrador and Supervisor through this, while
// Vendedor gets it only if its key is added to the list below.
QStringList allKeys() {
  QStringList keys;
  for (const DefaultPermission& p : defaultPermissions()) keys << p.key;
  return keys;
}

}  // namespace

const QList<DefaultRoleGrants>& defaultRolePermissions() {
  static const QList<DefaultRoleGrants> grants{
      {QStringLiteral("Administrador"), allKeys()},
      {QStringLiteral("Supervisor"), allKeys()},
      {QStringLiteral("Vendedor"),
       {QStringLiteral("ventas.crear"), QStringLiteral("caja.abrir"), QStringLiteral("caja.cerrar"),
        QStringLiteral("caja.retirar"), QStringLiteral("caja.agregar"), QStringLiteral("planilla.abrirperiodo"),
        QStringLiteral("planilla.cerrarperiodo"), QStringLiteral("gastos.registrarvale"),
        QStringLiteral("gastos.registrabono"), QStringLiteral("gastos.registrarextra"),
        QStringLiteral("gastos.registrardeduccion")}},
  };
  return grants;
}

/*
 * Builds the role list on the first call and returns that same list afterwards.
 */
#include "data/access/default_roles.h"

// Other default lists refer to these names as text, so a rename must be repeated there.
const QList<DefaultRole>& defaultRoles() {
  static const QList<DefaultRole> roles{
      {QStringLiteral("Administrador"), QStringLiteral("Acceso total al sistema")},
      {QStringLiteral("Vendedor"), QStringLiteral("Acceso limitado a ventas y clientes")},
      {QStringLiteral("Supervisor"), QStringLiteral("Puede ver reportes y gestionar caja, pero no usuarios")},
  };
  return roles;
}

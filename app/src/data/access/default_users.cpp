/*
 * Lists the one starting account, tied to its role by name.
 */
#include "data/access/default_users.h"

const QList<DefaultUser>& defaultUsers() {
  static const QList<DefaultUser> users{
      {QStringLiteral("admin"), true, QStringLiteral("Administrador")},
  };
  return users;
}

/*
 * Looks up a user by an equality match on the username column and inserts new users through the
 * typed database layer.
 */
#include "infrastructure/database/daos/user_dao.h"

#include "infrastructure/database/app_database.h"
#include "infrastructure/database/tables/access/users_table.h"

std::optional<UserData> UserDao::getUserByUsername(const QString& username) {
  return db_.selectFrom<UserData>().where(Where::eq(UsersTable::username(), username)).getSingleOrNull();
}

qint64 UserDao::insertUser(const UsersCompanion& user) { return db_.insert(user); }

/*
 * Copies a stored user row into the model by position, so the value order matters.
 */
#include "domain/models/user_model.h"

#include "infrastructure/database/tables/access/users_table.h"

UserModel UserModel::fromData(const UserData& row) {
  return UserModel{row.id, row.username, row.passwordHash, row.isActive, row.createdAt};
}

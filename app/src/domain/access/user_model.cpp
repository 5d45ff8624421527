/*
 * Builds a UserModel from a stored row, matching values to fields by position.
 */
#include "domain/access/user_model.h"

#include "store/access/users_table.h"

UserModel UserModel::fromData(const UserData& row) {
  return UserModel{row.id, row.username, row.passwordHash, row.isActive, row.createdAt};
}

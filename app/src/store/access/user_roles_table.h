#pragma once
// Table `user_roles`: the roles of each user.

#include "store/engine/record_kit.h"

struct UserRolesTable {
  static const TableDescriptor& descriptor();
  static const ColumnDecl& userId() { return descriptor().columnAt(0); }
  static const ColumnDecl& roleId() { return descriptor().columnAt(1); }
};

struct UserRoleData {
  qint64 userId = 0;
  qint64 roleId = 0;

  static constexpr auto fields() { return std::make_tuple(&UserRoleData::userId, &UserRoleData::roleId); }
  TALLORA_ROW_RECORD(UserRoleData, UserRolesTable)
};

struct UserRolesCompanion {
  Value<qint64> userId{};
  Value<qint64> roleId{};
  // SQLite's row id; never set by the system, shown in the text form.
  Value<qint64> rowid{};

  // The insert form: the required values are plain, the rest optional.
  static UserRolesCompanion insert(qint64 userId, qint64 roleId) {
    return UserRolesCompanion{Value<qint64>(userId), Value<qint64>(roleId), {}};
  }

  static constexpr auto fields() { return std::make_tuple(&UserRolesCompanion::userId, &UserRolesCompanion::roleId); }
  TALLORA_COMPANION(UserRolesCompanion, UserRolesTable)
};

#pragma once
// Table `user_permissions`: rights given to (allowed) or withheld from (not allowed) one user over the roles.

#include "store/engine/record_kit.h"

struct UserPermissionsTable {
  static const TableDescriptor& descriptor();
  static const ColumnDecl& userId() { return descriptor().columnAt(0); }
  static const ColumnDecl& permissionId() { return descriptor().columnAt(1); }
  static const ColumnDecl& allowed() { return descriptor().columnAt(2); }
};

struct UserPermissionData {
  qint64 userId = 0;
  qint64 permissionId = 0;
  bool allowed = false;

  static constexpr auto fields() {
    return std::make_tuple(&UserPermissionData::userId, &UserPermissionData::permissionId,
                           &UserPermissionData::allowed);
  }
  TALLORA_ROW_RECORD(UserPermissionData, UserPermissionsTable)
};

struct UserPermissionsCompanion {
  Value<qint64> userId{};
  Value<qint64> permissionId{};
  Value<bool> allowed{};
  // SQLite's row id; never set by the system, shown in the text form.
  Value<qint64> rowid{};

  // The insert form: the required values are plain, the rest optional.
  static UserPermissionsCompanion insert(qint64 userId, qint64 permissionId, bool allowed) {
    return UserPermissionsCompanion{Value<qint64>(userId), Value<qint64>(permissionId), Value<bool>(allowed), {}};
  }

  static constexpr auto fields() {
    return std::make_tuple(&UserPermissionsCompanion::userId, &UserPermissionsCompanion::permissionId,
                           &UserPermissionsCompanion::allowed);
  }
  TALLORA_COMPANION(UserPermissionsCompanion, UserPermissionsTable)
};

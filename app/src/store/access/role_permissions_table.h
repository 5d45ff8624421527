#pragma once
// Table `role_permissions`: the rights each role grants.

#include "store/engine/record_kit.h"

struct RolePermissionsTable {
  static const TableDescriptor& descriptor();
  static const ColumnDecl& roleId() { return descriptor().columnAt(0); }
  static const ColumnDecl& permissionId() { return descriptor().columnAt(1); }
};

struct RolePermissionData {
  qint64 roleId = 0;
  qint64 permissionId = 0;

  static constexpr auto fields() {
    return std::make_tuple(&RolePermissionData::roleId, &RolePermissionData::permissionId);
  }
  TALLORA_ROW_RECORD(RolePermissionData, RolePermissionsTable)
};

struct RolePermissionsCompanion {
  Value<qint64> roleId{};
  Value<qint64> permissionId{};
  // SQLite's row id; never set by the system, shown in the text form.
  Value<qint64> rowid{};

  // The insert form: the required values are plain, the rest optional.
  static RolePermissionsCompanion insert(qint64 roleId, qint64 permissionId) {
    return RolePermissionsCompanion{Value<qint64>(roleId), Value<qint64>(permissionId), {}};
  }

  static constexpr auto fields() {
    return std::make_tuple(&RolePermissionsCompanion::roleId, &RolePermissionsCompanion::permissionId);
  }
  TALLORA_COMPANION(RolePermissionsCompanion, RolePermissionsTable)
};

/*
 * Gives the table three views: column accessors, a full row in PermissionData, and
 * PermissionsCompanion, whose members are wrapped in Value. The accessors and both fields() tuples
 * follow the column order of descriptor().
 */
#pragma once
// Table `permissions`: the catalogue of rights; keys are unique.

#include "store/engine/record_kit.h"

struct PermissionsTable {
  static const TableDescriptor& descriptor();
  // The indexes are zero-based positions in descriptor(); a column inserted before the end shifts
  // those after it.
  static const ColumnDecl& id() { return descriptor().columnAt(0); }
  static const ColumnDecl& key() { return descriptor().columnAt(1); }
  static const ColumnDecl& name() { return descriptor().columnAt(2); }
  static const ColumnDecl& module() { return descriptor().columnAt(3); }
};

struct PermissionData {
  qint64 id = 0;
  QString key;
  QString name;
  QString module;

  static constexpr auto fields() {
    return std::make_tuple(&PermissionData::id, &PermissionData::key, &PermissionData::name, &PermissionData::module);
  }
  TALLORA_ROW_RECORD(PermissionData, PermissionsTable)
};

struct PermissionsCompanion {
  Value<qint64> id{};
  Value<QString> key{};
  Value<QString> name{};
  Value<QString> module{};

  // The insert form: the required values are plain, the rest optional.
  static PermissionsCompanion insert(QString key, QString name, QString module, Value<qint64> id = {}) {
    // The initialisation is positional, so it follows the members' order, id first, although
    // insert() takes id last. An omitted id stays a default Value.
    return PermissionsCompanion{std::move(id), Value<QString>(std::move(key)), Value<QString>(std::move(name)),
                                Value<QString>(std::move(module))};
  }

  static constexpr auto fields() {
    return std::make_tuple(&PermissionsCompanion::id, &PermissionsCompanion::key, &PermissionsCompanion::name,
                           &PermissionsCompanion::module);
  }
  TALLORA_COMPANION(PermissionsCompanion, PermissionsTable)
};

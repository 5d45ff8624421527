/*
 * Describes a role as column accessors, a full row and a companion of Value members, all in the
 * column order of descriptor().
 */
#pragma once
// Table `roles`: named sets of permissions given to users through user_roles.

#include "store/engine/record_kit.h"

struct RolesTable {
  static const TableDescriptor& descriptor();
  static const ColumnDecl& id() { return descriptor().columnAt(0); }
  static const ColumnDecl& name() { return descriptor().columnAt(1); }
  static const ColumnDecl& description() { return descriptor().columnAt(2); }
};

struct RoleData {
  qint64 id = 0;
  QString name;
  // Empty stands for a null column, which is distinct from an empty text.
  std::optional<QString> description;

  static constexpr auto fields() { return std::make_tuple(&RoleData::id, &RoleData::name, &RoleData::description); }
  TALLORA_ROW_RECORD(RoleData, RolesTable)
};

struct RolesCompanion {
  Value<qint64> id;
  Value<QString> name;
  Value<QString> description;

  // The insert form: the name is required, the rest optional.
  static RolesCompanion insert(QString name, Value<qint64> id = {}, Value<QString> description = {}) {
    // Positional, so it follows the members' order (id, name, description), while insert() takes
    // the name first. Reordering the members means reordering this line.
    return RolesCompanion{std::move(id), Value<QString>(std::move(name)), std::move(description)};
  }

  static constexpr auto fields() {
    return std::make_tuple(&RolesCompanion::id, &RolesCompanion::name, &RolesCompanion::description);
  }
  TALLORA_COMPANION(RolesCompanion, RolesTable)
};

#pragma once
// Table `categories`: the groups under which products are filed (products name them without a reference).

#include "store/engine/record_kit.h"

struct CategoriesTable {
  static const TableDescriptor& descriptor();
  static const ColumnDecl& id() { return descriptor().columnAt(0); }
  static const ColumnDecl& name() { return descriptor().columnAt(1); }
  static const ColumnDecl& description() { return descriptor().columnAt(2); }
};

struct Category {
  qint64 id = 0;
  QString name;
  std::optional<QString> description;

  static constexpr auto fields() { return std::make_tuple(&Category::id, &Category::name, &Category::description); }
  TALLORA_ROW_RECORD(Category, CategoriesTable)
};

struct CategoriesCompanion {
  Value<qint64> id{};
  Value<QString> name{};
  Value<QString> description{};

  // The insert form: the required values are plain, the rest optional.
  static CategoriesCompanion insert(QString name, Value<qint64> id = {}, Value<QString> description = {}) {
    return CategoriesCompanion{std::move(id), Value<QString>(std::move(name)), std::move(description)};
  }

  static constexpr auto fields() {
    return std::make_tuple(&CategoriesCompanion::id, &CategoriesCompanion::name, &CategoriesCompanion::description);
  }
  TALLORA_COMPANION(CategoriesCompanion, CategoriesTable)
};

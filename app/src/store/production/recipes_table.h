/*
 * Gives one recipe record three matching views: column accessors on the table, a plain row struct,
 * and a companion whose members are each wrapped in `Value`. All three follow the column order set
 * in `descriptor()`, so a schema change has to touch the column list, the accessor indexes, both
 * structs and both `fields()` tuples together. `insert` builds a companion from the few values
 * that have no other source.
 */
#pragma once
// Table `recipes`: the bakery's recipes with their ingredients and steps as JSON text.

#include "store/engine/record_kit.h"

struct RecipesTable {
  static const TableDescriptor& descriptor();
  // Indexes are zero-based positions in the column list. Since each accessor returns the same
  // type, a wrong number still compiles and simply yields another column.
  static const ColumnDecl& id() { return descriptor().columnAt(0); }
  static const ColumnDecl& name() { return descriptor().columnAt(1); }
  static const ColumnDecl& type() { return descriptor().columnAt(2); }
  static const ColumnDecl& productId() { return descriptor().columnAt(3); }
  static const ColumnDecl& massTypeId() { return descriptor().columnAt(4); }
  static const ColumnDecl& ingredientsJson() { return descriptor().columnAt(5); }
  static const ColumnDecl& instructionsJson() { return descriptor().columnAt(6); }
  static const ColumnDecl& scaleMode() { return descriptor().columnAt(7); }
  static const ColumnDecl& temperature() { return descriptor().columnAt(8); }
  static const ColumnDecl& timeMinutes() { return descriptor().columnAt(9); }
  static const ColumnDecl& observations() { return descriptor().columnAt(10); }
  static const ColumnDecl& version() { return descriptor().columnAt(11); }
  static const ColumnDecl& createdAt() { return descriptor().columnAt(12); }
  static const ColumnDecl& updatedAt() { return descriptor().columnAt(13); }
};

struct RecipeRow {
  qint64 id = 0;
  QString name;
  QString type;
  // Nullable columns map to `std::optional`, so a recipe without a product is distinct from one
  // whose product id is 0.
  std::optional<qint64> productId;
  std::optional<QString> massTypeId;
  QString ingredientsJson;
  QString instructionsJson;
  QString scaleMode;
  std::optional<QString> temperature;
  std::optional<qint64> timeMinutes;
  std::optional<QString> observations;
  // The 0 here only initialises the member; the column's own default is 1, so a
  // default-constructed row doesn't mirror the schema defaults.
  qint64 version = 0;
  QDateTime createdAt;
  QDateTime updatedAt;

  // Lists pointers to members rather than values, which lets generic code visit the fields of any
  // instance. Entry n belongs to `columnAt(n)`: `scaleMode` is entry 7 and so is its accessor.
  static constexpr auto fields() {
    return std::make_tuple(&RecipeRow::id, &RecipeRow::name, &RecipeRow::type, &RecipeRow::productId,
                           &RecipeRow::massTypeId, &RecipeRow::ingredientsJson, &RecipeRow::instructionsJson,
                           &RecipeRow::scaleMode, &RecipeRow::temperature, &RecipeRow::timeMinutes,
                           &RecipeRow::observations, &RecipeRow::version, &RecipeRow::createdAt, &RecipeRow::updatedAt);
  }
  TALLORA_ROW_RECORD(RecipeRow, RecipesTable)
};

// Nullable columns use `Value` of the plain type here, where the row struct uses `std::optional`.
struct RecipesCompanion {
  Value<qint64> id{};
  Value<QString> name{};
  Value<QString> type{};
  Value<qint64> productId{};
  Value<QString> massTypeId{};
  Value<QString> ingredientsJson{};
  Value<QString> instructionsJson{};
  Value<QString> scaleMode{};
  Value<QString> temperature{};
  Value<qint64> timeMinutes{};
  Value<QString> observations{};
  Value<qint64> version{};
  Value<QDateTime> createdAt{};
  Value<QDateTime> updatedAt{};

  // The insert form: the required values are plain, the rest optional.
  static RecipesCompanion insert(QString name, QString type, QString ingredientsJson, QString instructionsJson,
                                 Value<qint64> id = {}, Value<qint64> productId = {}, Value<QString> massTypeId = {},
                                 Value<QString> scaleMode = {}, Value<QString> temperature = {},
                                 Value<qint64> timeMinutes = {}, Value<QString> observations = {},
                                 Value<qint64> version = {}, Value<QDateTime> createdAt = {},
                                 Value<QDateTime> updatedAt = {}) {
    // Aggregate initialisation fills members by position, so this list follows the declaration
    // order and not the parameter order: `id` is the fifth parameter but the first element. The
    // four plain parameters are the columns that are neither nullable, defaulted nor
    // auto-incremented.
    return RecipesCompanion{std::move(id),
                            Value<QString>(std::move(name)),
                            Value<QString>(std::move(type)),
                            std::move(productId),
                            std::move(massTypeId),
                            Value<QString>(std::move(ingredientsJson)),
                            Value<QString>(std::move(instructionsJson)),
                            std::move(scaleMode),
                            std::move(temperature),
                            std::move(timeMinutes),
                            std::move(observations),
                            std::move(version),
                            std::move(createdAt),
                            std::move(updatedAt)};
  }

  // Keeps the same sequence as the row's tuple, so both can be matched to the columns by position.
  static constexpr auto fields() {
    return std::make_tuple(&RecipesCompanion::id, &RecipesCompanion::name, &RecipesCompanion::type,
                           &RecipesCompanion::productId, &RecipesCompanion::massTypeId,
                           &RecipesCompanion::ingredientsJson, &RecipesCompanion::instructionsJson,
                           &RecipesCompanion::scaleMode, &RecipesCompanion::temperature, &RecipesCompanion::timeMinutes,
                           &RecipesCompanion::observations, &RecipesCompanion::version, &RecipesCompanion::createdAt,
                           &RecipesCompanion::updatedAt);
  }
  TALLORA_COMPANION(RecipesCompanion, RecipesTable)
};

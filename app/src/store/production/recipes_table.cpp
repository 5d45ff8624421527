/*
 * Builds the schema description of the `recipes` table once and hands out that single instance.
 * The order of the column list is a contract with the header, where accessors fetch columns by
 * index and both records list their members in the same sequence.
 */
#include "store/production/recipes_table.h"

#include "store/engine/record_kit_impl.h"

const TableDescriptor& RecipesTable::descriptor() {
  // A function-local static is built on the first call and reused afterwards. Inserting a column
  // in the middle shifts the index of every later one; `updated_at`, last of 14, sits at index 13.
  static const TableDescriptor table(
      QStringLiteral("recipes"),
      {
          ColumnDecl::integer(QStringLiteral("id")).autoIncrement(),
          ColumnDecl::text(QStringLiteral("name")),
          ColumnDecl::text(QStringLiteral("type")),
          ColumnDecl::integer(QStringLiteral("product_id"))
              .nullable()
              .constraint(QStringLiteral("REFERENCES products (id)")),
          ColumnDecl::text(QStringLiteral("mass_type_id")).nullable(),
          ColumnDecl::text(QStringLiteral("ingredients_json")),
          ColumnDecl::text(QStringLiteral("instructions_json")),
          ColumnDecl::text(QStringLiteral("scale_mode")).defaultValue(QStringLiteral("personalizada")),
          ColumnDecl::text(QStringLiteral("temperature")).nullable(),
          ColumnDecl::integer(QStringLiteral("time_minutes")).nullable(),
          ColumnDecl::text(QStringLiteral("observations")).nullable(),
          ColumnDecl::integer(QStringLiteral("version")).defaultValue(qint64(1)),
          ColumnDecl::dateTime(QStringLiteral("created_at")).defaultToday(),
          ColumnDecl::dateTime(QStringLiteral("updated_at")).defaultToday(),
      });
  return table;
}

TALLORA_ROW_RECORD_IMPL(RecipeRow)
TALLORA_COMPANION_IMPL(RecipesCompanion)

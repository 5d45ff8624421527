/*
 * Defines the descriptors of the samples and links tables and the bodies for their records. A
 * descriptor is the single source for the CREATE text, the column accessors and the conversions
 * the tests check.
 */
#include "sample_table.h"

#include "store/engine/record_kit_impl.h"

// Built on the first call and kept until the program ends, so the references that columnAt()
// returns stay valid. The column order must match the indexes and fields() tuples in the header:
// created_at is fourth and is read as columnAt(3).
const TableDescriptor& SamplesTable::descriptor() {
  static const TableDescriptor table(QStringLiteral("samples"),
                                     {
                                         ColumnDecl::integer(QStringLiteral("id")).autoIncrement(),
                                         ColumnDecl::real(QStringLiteral("amount")).defaultValue(0.0),
                                         ColumnDecl::boolean(QStringLiteral("active")).defaultValue(true),
                                         ColumnDecl::dateTime(QStringLiteral("created_at")).defaultNow(),
                                         ColumnDecl::text(QStringLiteral("token")).nullable().secret(),
                                         ColumnDecl::integer(QStringLiteral("count")).nullable(),
                                     });
  return table;
}

const TableDescriptor& LinksTable::descriptor() {
  // The last argument names the two key columns, because neither is unique alone.
  static const TableDescriptor table(QStringLiteral("links"),
                                     {
                                         ColumnDecl::integer(QStringLiteral("role_id"))
                                             .constraint(QStringLiteral("REFERENCES roles (id) ON DELETE CASCADE")),
                                         ColumnDecl::integer(QStringLiteral("sample_id")),
                                         ColumnDecl::boolean(QStringLiteral("allowed")),
                                     },
                                     {QStringLiteral("role_id"), QStringLiteral("sample_id")});
  return table;
}

// One line for each record declared in the header.
TALLORA_ROW_RECORD_IMPL(SampleData)
TALLORA_COMPANION_IMPL(SamplesCompanion)
TALLORA_ROW_RECORD_IMPL(LinkData)
TALLORA_COMPANION_IMPL(LinksCompanion)

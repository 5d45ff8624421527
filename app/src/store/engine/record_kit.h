#pragma once
// Record kit: the row record and the insert/update record of a table.
//
// A table is three pieces (see store/access/roles_table.h):
//   struct RolesTable { static const TableDescriptor& descriptor(); … };
//   struct RoleData { fields…; static constexpr auto fields() {…}; TALLORA_ROW_RECORD(RoleData, RolesTable) };
//   struct RolesCompanion { Value<…> fields…; static constexpr auto fields() {…}; TALLORA_COMPANION(RolesCompanion, RolesTable) };
// and in the .cpp: TALLORA_ROW_RECORD_IMPL(RoleData) and TALLORA_COMPANION_IMPL(RolesCompanion)
// after including record_kit_impl.h.
//
// Field types: qint64 or int (integer), double (real), QString (text), bool
// (boolean), QDateTime (date-time); std::optional<…> of those for nullable
// columns. Companion fields are Value<base type>. fields() lists member
// pointers in declaration order, one per column of the descriptor.

#include "store/engine/column_map.h"
#include "store/engine/sql_value.h"
#include "store/engine/table_descriptor.h"
#include "store/engine/value.h"

#include <nlohmann/json_fwd.hpp>

#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

#define TALLORA_ROW_RECORD(Type, Table)                                                             \
public:                                                                                             \
  using TableType = Table;                                                                          \
  static constexpr bool kIsRowRecord = true;                                                        \
  static const char* recordName() { return #Type; }                                                 \
  nlohmann::ordered_json toJson() const;                                                            \
  static Type fromJson(const nlohmann::ordered_json& json);                                         \
  static Type fromRow(const QueryRow& row, const QString& prefix = QString());                      \
  static std::optional<Type> fromRowOrNull(const QueryRow& row, const QString& prefix = QString()); \
  static std::vector<Type> fromRows(const QueryRows& rows, const QString& prefix = QString());      \
  ColumnMap toColumns(bool nullToAbsent = true) const;                                              \
  QString toString() const;                                                                         \
  size_t hash() const;                                                                              \
  friend bool operator==(const Type& a, const Type& b);                                             \
  friend size_t qHash(const Type& r, size_t seed = 0) { return r.hash() ^ seed; }

#define TALLORA_COMPANION(Type, Table)                  \
public:                                                 \
  using TableType = Table;                              \
  static constexpr bool kIsRowRecord = false;           \
  static const char* recordName() { return #Type; }     \
  ColumnMap toColumns() const;                          \
  QString toString() const;                             \
  size_t hash() const;                                  \
  friend bool operator==(const Type& a, const Type& b); \
  friend size_t qHash(const Type& r, size_t seed = 0) { return r.hash() ^ seed; }

// Column map of any record: companions map present values; row records leave
// nulls out (the form inserts and validation use).
template <class Record>
ColumnMap recordColumns(const Record& r) {
  if constexpr (Record::kIsRowRecord)
    return r.toColumns(true);
  else
    return r.toColumns();
}

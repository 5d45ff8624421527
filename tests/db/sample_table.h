/*
 * Describes two tables, each with a type for its columns, a row record for reading and an insert
 * record for writing. Row records hold plain values, with std::optional where the column may be
 * NULL. Insert records hold Value fields, which can be absent, null or set.
 */
#pragma once
// A test-only table that uses every column type, defaults and a secret column,
// so the kit's conversions can be checked beside the roles table.

#include "store/engine/record_kit.h"

struct SamplesTable {
  static const TableDescriptor& descriptor();
  // Positions refer to the descriptor's list; inserting a column before the end shifts the ones
  // after it, and these numbers must follow.
  static const ColumnDecl& id() { return descriptor().columnAt(0); }
  static const ColumnDecl& amount() { return descriptor().columnAt(1); }
  static const ColumnDecl& active() { return descriptor().columnAt(2); }
  static const ColumnDecl& createdAt() { return descriptor().columnAt(3); }
  static const ColumnDecl& token() { return descriptor().columnAt(4); }
  static const ColumnDecl& count() { return descriptor().columnAt(5); }
};

struct SampleData {
  qint64 id = 0;
  double amount = 0;
  bool active = true;
  QDateTime createdAt;
  // Optional because token and count are the nullable columns; a NULL in one of the other columns
  // makes the mapping throw.
  std::optional<QString> token;
  std::optional<int> count;

  // Member pointers in the same order as the descriptor's columns.
  static constexpr auto fields() {
    return std::make_tuple(&SampleData::id, &SampleData::amount, &SampleData::active, &SampleData::createdAt,
                           &SampleData::token, &SampleData::count);
  }
  TALLORA_ROW_RECORD(SampleData, SamplesTable)
};

struct SamplesCompanion {
  // Default-constructed values are absent, so SamplesCompanion{} inserts a row made of defaults.
  Value<qint64> id;
  Value<double> amount;
  Value<bool> active;
  Value<QDateTime> createdAt;
  Value<QString> token;
  Value<int> count;

  static constexpr auto fields() {
    return std::make_tuple(&SamplesCompanion::id, &SamplesCompanion::amount, &SamplesCompanion::active,
                           &SamplesCompanion::createdAt, &SamplesCompanion::token, &SamplesCompanion::count);
  }
  TALLORA_COMPANION(SamplesCompanion, SamplesTable)
};

// A link table with a two-column key and the rowid of its insert record.
struct LinksTable {
  static const TableDescriptor& descriptor();
  static const ColumnDecl& roleId() { return descriptor().columnAt(0); }
  static const ColumnDecl& sampleId() { return descriptor().columnAt(1); }
  static const ColumnDecl& allowed() { return descriptor().columnAt(2); }
};

struct LinkData {
  qint64 roleId = 0;
  qint64 sampleId = 0;
  bool allowed = false;
  static constexpr auto fields() { return std::make_tuple(&LinkData::roleId, &LinkData::sampleId, &LinkData::allowed); }
  TALLORA_ROW_RECORD(LinkData, LinksTable)
};

struct LinksCompanion {
  Value<qint64> roleId;
  Value<qint64> sampleId;
  Value<bool> allowed;
  Value<qint64> rowid;
  static constexpr auto fields() {
    // rowid is left out on purpose of the column list: it appears in toString() but is not written
    // as a column.
    return std::make_tuple(&LinksCompanion::roleId, &LinksCompanion::sampleId, &LinksCompanion::allowed);
  }
  TALLORA_COMPANION(LinksCompanion, LinksTable)
};

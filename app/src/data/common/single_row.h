#pragma once
// The read and the write of a settings table that holds one row (billing,
// closing). Worker side: call only inside a unit of work.

#include "store/engine/database_records.h"

#include <optional>

namespace single_row {

// The row mapped by `fromRow`; an empty table gets `defaults` saved with
// `save` first and answers them. TooManyRowsError with several rows.
template <class Row, class Model, class FromRow, class Save>
Model read(AppDatabase& db, FromRow fromRow, const Model& defaults, Save save) {
  if (const std::optional<Row> row = db.selectFrom<Row>().getSingleOrNull()) return fromRow(*row);
  save(defaults);
  return defaults;
}

// Writes `changes` into the row, or inserts them when the table is empty.
template <class Row, class Table, class Companion>
void write(AppDatabase& db, const Companion& changes) {
  const std::optional<Row> row = db.selectFrom<Row>().getSingleOrNull();
  if (!row)
    db.insert(changes);
  else
    db.update(changes, Where::eq(Table::id(), row->id));
}

}  // namespace single_row

/*
 * Keeps the accumulated invoices of a closing, mostly through raw SQL. The newest-first list and
 * add share one column list and map their rows with fromRow, while the oldest-first list uses the
 * typed query. The writes name the table they change, and add reads its row back so that the
 * caller gets what was stored.
 */
#include "data/register/accumulated_invoice_repository.h"

#include "store/engine/app_database.h"
#include "store/engine/database_records.h"
#include "store/register/accumulated_invoices_table.h"

namespace {

const QString kTable = QStringLiteral("accumulated_invoices");

// fromRow reads by position, so the order of these columns must match its indexes: 0 is id and 5
// is created_at.
const QString kColumns = QStringLiteral("SELECT id, closure_id, amount, description, user_id, created_at"
                                        " FROM accumulated_invoices");

AccumulatedInvoice fromRow(const QueryRow& r) {
  AccumulatedInvoice a;
  a.id = r.at(0).toInteger();
  a.closureId = r.at(1).toInteger();
  a.amount = r.at(2).toReal();
  // Description and user may be NULL in the table; they are left empty then, and the other columns
  // are read without a check.
  if (!r.at(3).isNull()) a.description = r.at(3).toText();
  if (!r.at(4).isNull()) a.userId = r.at(4).toInteger();
  a.createdAt = r.at(5).toDateTime();
  return a;
}

// An empty optional binds NULL, so an update without a description erases the stored one.
SqlValue descriptionValue(const std::optional<QString>& d) { return d ? SqlValue(*d) : SqlValue(); }

}  // namespace

std::vector<AccumulatedInvoice> AccumulatedInvoiceRepository::getByClosureNewestFirst(qint64 closureId) {
  std::vector<AccumulatedInvoice> out;
  for (const auto& r : db_.customSelect(
           kColumns + QStringLiteral(" WHERE closure_id = ? ORDER BY created_at DESC, id DESC"), {closureId}))
    out.push_back(fromRow(r));
  return out;
}

std::vector<AccumulatedInvoice> AccumulatedInvoiceRepository::getByClosureOldestFirst(qint64 closureId) {
  return db_.selectFrom<AccumulatedInvoice>()
      .where(Where::eq(AccumulatedInvoicesTable::closureId(), closureId))
      .orderBy(AccumulatedInvoicesTable::createdAt())
      .get();
}

AccumulatedInvoice AccumulatedInvoiceRepository::add(qint64 closureId, double amount,
                                                     const std::optional<QString>& description,
                                                     std::optional<qint64> userId, const QDateTime& createdAt) {
  db_.customUpdate(
      QStringLiteral("INSERT INTO accumulated_invoices (closure_id, amount, description, user_id, created_at)"
                     " VALUES (?, ?, ?, ?, ?)"),
      {closureId, amount, descriptionValue(description), userId ? SqlValue(*userId) : SqlValue(), SqlValue(createdAt)},
      {kTable}, WriteKind::Insert);
  // last_insert_rowid gives the latest insert on this connection, so this read must directly
  // follow the insert above; another insert in between would return the wrong row.
  return fromRow(db_.customSelect(kColumns + QStringLiteral(" WHERE id = last_insert_rowid()")).front());
}

int AccumulatedInvoiceRepository::update(qint64 id, double amount, const std::optional<QString>& description) {
  return db_.customUpdate(QStringLiteral("UPDATE accumulated_invoices SET amount = ?, description = ? WHERE id = ?"),
                          {amount, descriptionValue(description), id}, {kTable});
}

int AccumulatedInvoiceRepository::remove(qint64 id) {
  // Returns 0 when no row has this id.
  return db_.customUpdate(QStringLiteral("DELETE FROM accumulated_invoices WHERE id = ?"), {id}, {kTable},
                          WriteKind::Delete);
}

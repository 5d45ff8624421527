/*
 * Forwards closure reads, opening and plain closing to the DAO, and adds what needs several steps
 * or raw SQL. closeWithDetails is the main path: it stores the counted lines through the detail
 * repository and then closes the closure, all in one transaction. The detail repository translates
 * between models and table records.
 */
#include "data/register/fiscal_closure_repository.h"

#include "store/engine/app_database.h"

#include <stdexcept>
#include "data/register/fiscal_closure_dao.h"
#include "data/register/fiscal_closure_detail_dao.h"
#include "store/register/fiscal_closure_details_table.h"

// The %1 is replaced by the closure id when the error is thrown, so a reworded text must keep it.
const char* const FiscalClosureRepository::kAlreadyClosed = "El cierre #%1 ya está cerrado.";

FiscalClosureRepository::FiscalClosureRepository(AppDatabase& db) : db_(db), dao_(db.member<FiscalClosureDao>()) {}

void FiscalClosureRepository::closeWithDetails(qint64 id, const std::vector<FiscalClosureDetailModel>& details,
                                               const QDateTime& endDateTime, const QString& balanceStatus) {
  db_.inTransaction([&] {
    // The lines carry their own closureId, which is not compared with id here, so the caller must
    // build them for the same closure.
    db_.member<FiscalClosureDetailRepository>().insertMultiple(details);
    // Zero changed rows means the closure was already closed or is gone. Throwing rolls back the
    // lines inserted just above, so a repeated close does not leave a second set behind.
    if (dao_.closeIfOpen(id, endDateTime, balanceStatus) == 0)
      throw std::runtime_error(QString::fromUtf8(kAlreadyClosed).arg(id).toStdString());
  });
}

std::optional<FiscalClosureModel> FiscalClosureRepository::getOpenClosure() { return dao_.getOpenClosure(); }

std::vector<FiscalClosureModel> FiscalClosureRepository::getAllClosures() { return dao_.getAllClosures(); }

std::optional<FiscalClosureModel> FiscalClosureRepository::getById(qint64 id) { return dao_.getById(id); }

qint64 FiscalClosureRepository::openClosure(double openingAmount) { return dao_.openClosure(openingAmount); }

void FiscalClosureRepository::updateClosure(qint64 id, std::optional<QDateTime> endDateTime,
                                            std::optional<QString> balanceStatus) {
  dao_.updateClosure(id, std::move(endDateTime), std::move(balanceStatus));
}

qint64 FiscalClosureRepository::countByStatus(const QString& status) {
  // COUNT(*) without grouping yields exactly one row, so front() is valid even when nothing
  // matches; the result is then 0.
  return db_.customSelect(QStringLiteral("SELECT COUNT(*) FROM fiscal_closures WHERE status = ?"), {status})
      .front()
      .at(0)
      .toInteger();
}

void FiscalClosureRepository::setTotalCash(qint64 id, double totalCash) {
  // The changed table is named apart from the SQL text, so the two must be kept in step. The
  // status is not tested: a closed closure takes the new total too.
  db_.customUpdate(QStringLiteral("UPDATE fiscal_closures SET total_cash = ? WHERE id = ?"), {totalCash, id},
                   {QStringLiteral("fiscal_closures")});
}

FiscalClosureDetailRepository::FiscalClosureDetailRepository(AppDatabase& db)
    : dao_(db.member<FiscalClosureDetailDao>()) {}

void FiscalClosureDetailRepository::insertMultiple(const std::vector<FiscalClosureDetailModel>& details) {
  std::vector<FiscalClosureDetailsCompanion> records;
  records.reserve(details.size());
  // The difference is stored as the model gives it; it is not worked out here from the expected
  // and counted amounts.
  for (const FiscalClosureDetailModel& d : details)
    records.push_back(FiscalClosureDetailsCompanion::insert(d.closureId, d.paymentMethod, {}, d.expectedAmount,
                                                            d.countedAmount, d.difference,
                                                            Value<QString>::fromOptional(d.note), d.createdAt));
  dao_.insertMultipleDetails(records);
}

std::vector<FiscalClosureDetailModel> FiscalClosureDetailRepository::getByClosureId(qint64 closureId) {
  std::vector<FiscalClosureDetailModel> out;
  for (const FiscalClosureDetail& d : dao_.getDetailsByClosureId(closureId))
    out.push_back(FiscalClosureDetailModel::fromRow(d));
  return out;
}

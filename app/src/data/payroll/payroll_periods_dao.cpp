/*
 * Stores payroll periods, moves them from active to closed and records how their printing and
 * e-mailing went. Each status write fills only the columns it concerns and selects its row by id
 * alone, so an unknown id changes 0 rows.
 */
#include "data/payroll/payroll_periods_dao.h"

#include "base/time/time_source.h"
#include "store/engine/database_records.h"
#include "store/payroll/payroll_periods_table.h"
#include "store/engine/watch.h"

namespace {
// The status is compared as an integer, so the numeric values of the enum are part of the stored
// data: renumbering them would change which rows match.
Where withStatus(PeriodStatus status) { return Where::eq(PayrollPeriodsTable::status(), qint64(status)); }
}  // namespace

std::shared_ptr<Watch<std::vector<PayrollPeriod>>> PayrollPeriodsDao::watchClosedPeriods(AppDatabase& db) {
  // The table name is what ties the query to later writes. The callback captures nothing and uses
  // the database it is handed, so it depends on no particular DAO object staying alive.
  return db.watch<std::vector<PayrollPeriod>>({PayrollPeriodsTable::descriptor().actualTableName()},
                                              [](AppDatabase& d) {
                                                return d.member<PayrollPeriodsDao>().getClosedPeriods();
                                              });
}

std::vector<PayrollPeriod> PayrollPeriodsDao::getClosedPeriods() {
  // Periods with the same end date are ordered by id, highest first, so the list does not shuffle
  // between runs.
  return db_.selectFrom<PayrollPeriod>()
      .where(withStatus(PeriodStatus::closed))
      .orderBy(PayrollPeriodsTable::endDate(), true)
      .orderBy(PayrollPeriodsTable::id(), true)
      .get();
}

std::optional<PayrollPeriod> PayrollPeriodsDao::getActivePeriod() {
  // Reading a limited list returns one row even if several were active, where getSingleOrNull
  // would fail on several.
  std::vector<PayrollPeriod> rows =
      db_.selectFrom<PayrollPeriod>().where(withStatus(PeriodStatus::active)).limit(1).get();
  if (rows.empty()) return std::nullopt;
  return std::move(rows.front());
}

std::vector<PayrollPeriod> PayrollPeriodsDao::getAllPeriods() {
  return db_.selectFrom<PayrollPeriod>()
      .orderBy(PayrollPeriodsTable::startDate(), true)
      .orderBy(PayrollPeriodsTable::id(), true)
      .get();
}

std::optional<PayrollPeriod> PayrollPeriodsDao::getPeriod(qint64 id) {
  return db_.selectFrom<PayrollPeriod>().where(Where::eq(PayrollPeriodsTable::id(), id)).getSingleOrNull();
}

qint64 PayrollPeriodsDao::createPeriod(const PayrollPeriodsCompanion& entry) { return db_.insert(entry); }

int PayrollPeriodsDao::closePeriod(qint64 id, const QDateTime& endDate, const std::optional<QString>& reportJson,
                                   double totalAmount) {
  PayrollPeriodsCompanion c;
  c.endDate = endDate;
  c.status = PeriodStatus::closed;
  c.totalAmount = totalAmount;
  c.reportJson = Value<QString>::fromOptional(reportJson);
  // The current status is not part of the condition, so closing a closed period again overwrites
  // its end date and total.
  return db_.update(c, Where::eq(PayrollPeriodsTable::id(), id));
}

int PayrollPeriodsDao::updatePrintStatus(qint64 id, bool success) {
  PayrollPeriodsCompanion c;
  c.printStatus = success ? QStringLiteral("printed") : QStringLiteral("failed");
  if (success) c.printedAt = TimeSource::current().localNow();
  return db_.update(c, Where::eq(PayrollPeriodsTable::id(), id));
}

int PayrollPeriodsDao::updateEmailStatus(qint64 id, const std::optional<QString>& error, bool success) {
  PayrollPeriodsCompanion c;
  if (success) {
    c.emailStatus = QStringLiteral("sent");
    c.emailSentAt = TimeSource::current().localNow();
    // The explicit NULL wipes the message of an earlier failed attempt; an absent value would
    // leave that old error next to "sent".
    c.emailError = Value<QString>::null();
  } else {
    c.emailStatus = QStringLiteral("failed");
    c.emailError = Value<QString>::fromOptional(error);
  }
  return db_.update(c, Where::eq(PayrollPeriodsTable::id(), id));
}

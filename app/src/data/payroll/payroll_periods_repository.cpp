/*
 * Covers the life of a payroll period: opening, reading, closing and noting the print and e-mail
 * results. Only opening has logic of its own and starts a transaction here; the other calls go
 * straight to the DAO. The opening check looks at active rows alone, so once the current period is
 * closed a new one can be opened.
 */
#include "data/payroll/payroll_periods_repository.h"

#include "base/time/time_source.h"
#include "store/engine/app_database.h"
#include "data/payroll/payroll_periods_dao.h"
#include "store/payroll/payroll_periods_table.h"
#include "store/engine/watch.h"

PayrollPeriodsDao& PayrollPeriodsRepository::dao() { return db_.member<PayrollPeriodsDao>(); }

std::shared_ptr<Watch<std::vector<PayrollPeriod>>> PayrollPeriodsRepository::watchClosedPeriods(AppDatabase& db) {
  return PayrollPeriodsDao::watchClosedPeriods(db);
}
std::optional<PayrollPeriod> PayrollPeriodsRepository::getActivePeriod() { return dao().getActivePeriod(); }
std::vector<PayrollPeriod> PayrollPeriodsRepository::getAllPeriods() { return dao().getAllPeriods(); }
std::optional<PayrollPeriod> PayrollPeriodsRepository::getPeriod(qint64 id) { return dao().getPeriod(id); }

std::optional<qint64> PayrollPeriodsRepository::openNewPeriod(const std::optional<QString>& name) {
  // The return type is spelled out because the lambda returns both nullopt and a qint64, from
  // which no single type could be deduced.
  return db_.inTransaction([&]() -> std::optional<qint64> {
    if (dao().getActivePeriod()) return std::nullopt;
    PayrollPeriodsCompanion entry =
        PayrollPeriodsCompanion::insert(TimeSource::current().localNow(), PeriodStatus::active);
    entry.name = Value<QString>::fromOptional(name);
    // A placeholder until closePeriod writes the final amount.
    entry.totalAmount = 0.0;
    return dao().createPeriod(entry);
  });
}

int PayrollPeriodsRepository::closePeriod(qint64 id, const QDateTime& endDate, const std::optional<QString>& reportJson,
                                          double totalAmount) {
  return dao().closePeriod(id, endDate, reportJson, totalAmount);
}
int PayrollPeriodsRepository::updatePrintStatus(qint64 id, bool success) {
  return dao().updatePrintStatus(id, success);
}
int PayrollPeriodsRepository::updateEmailStatus(qint64 id, const std::optional<QString>& error, bool success) {
  return dao().updateEmailStatus(id, error, success);
}

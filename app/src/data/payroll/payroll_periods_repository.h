#pragma once
// The payroll periods. Worker side: call inside a unit of work; the watch is
// set up from the UI thread.

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class AppDatabase;
class PayrollPeriodsDao;
struct PayrollPeriod;
template <class T>
class Watch;

class PayrollPeriodsRepository {
public:
  explicit PayrollPeriodsRepository(AppDatabase& db) : db_(db) {}

  static std::shared_ptr<Watch<std::vector<PayrollPeriod>>> watchClosedPeriods(AppDatabase& db);
  std::optional<PayrollPeriod> getActivePeriod();
  std::vector<PayrollPeriod> getAllPeriods();
  std::optional<PayrollPeriod> getPeriod(qint64 id);
  // Opens an active period named `name`, started now, total 0, when no period
  // is active: the check and the insert are one transaction, so two requests
  // never leave two active periods. The new id, or none when one was active.
  std::optional<qint64> openNewPeriod(const std::optional<QString>& name);
  int closePeriod(qint64 id, const QDateTime& endDate, const std::optional<QString>& reportJson, double totalAmount);
  int updatePrintStatus(qint64 id, bool success);
  int updateEmailStatus(qint64 id, const std::optional<QString>& error, bool success);

private:
  PayrollPeriodsDao& dao();
  AppDatabase& db_;
};

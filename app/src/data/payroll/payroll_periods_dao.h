#pragma once
// Data access of `payroll_periods`. Worker side: call only inside a unit of
// work; the watch is set up from the UI thread.

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class AppDatabase;
struct PayrollPeriod;
struct PayrollPeriodsCompanion;
template <class T>
class Watch;

class PayrollPeriodsDao {
public:
  explicit PayrollPeriodsDao(AppDatabase& db) : db_(db) {}

  // The closed periods, newest end_date first, again after every write to the table.
  static std::shared_ptr<Watch<std::vector<PayrollPeriod>>> watchClosedPeriods(AppDatabase& db);
  std::vector<PayrollPeriod> getClosedPeriods();
  // The first active row (at most one is read), or none.
  std::optional<PayrollPeriod> getActivePeriod();
  // Every row, newest start_date first.
  std::vector<PayrollPeriod> getAllPeriods();
  std::optional<PayrollPeriod> getPeriod(qint64 id);
  qint64 createPeriod(const PayrollPeriodsCompanion& entry);
  // Status closed, end_date, total_amount and report_json; name, start and
  // the print and e-mail columns untouched. Rows changed.
  int closePeriod(qint64 id, const QDateTime& endDate, const std::optional<QString>& reportJson, double totalAmount);
  // "printed" with printed_at now, or "failed" keeping printed_at.
  int updatePrintStatus(qint64 id, bool success);
  // "sent" with email_sent_at now and no error, or "failed" with the error,
  // keeping email_sent_at.
  int updateEmailStatus(qint64 id, const std::optional<QString>& error, bool success);

private:
  AppDatabase& db_;
};

/*
 * Turns a payroll period into report data, lays that out as a PDF, and prints or e-mails it. The
 * figures come from the snapshot stored with a closed period or from a live read on the database
 * worker, and both arrive as the same PayrollReportData, so paper and mail share buildPdf.
 * Printing and mailing turn a failure of the job into a message, then write the outcome to the
 * period that data.periodId names. That write comes last and swallows its own errors, so the
 * caller still learns how the job itself ended.
 */
#include "state/payroll/payroll_report_service.h"
#include "state/cloud/cloud_sync_providers.h"

#include "base/config/not_configured_error.h"

#include "base/async/detach.h"
#include "base/console/console.h"
#include "base/console/stack_trace.h"
#include "base/io/file_bytes.h"
#include "base/time/time_source.h"
#include "domain/register/closing_preview_model.h"
#include "domain/settings/general_settings_model.h"
#include "domain/payroll/payroll_money.h"
#include "store/engine/app_database.h"
#include "data/register/closing_settings_repository.h"
#include "data/payroll/employee_movements_repository.h"
#include "data/payroll/employees_repository.h"
#include "data/settings/general_settings_repository.h"
#include "data/payroll/payroll_periods_repository.h"
#include "store/payroll/employee_movements_table.h"
#include "store/payroll/payroll_periods_table.h"
#include "store/payroll/employees_table.h"
#include "services/cloud/callable_function_client.h"
#include "services/cloud/http_transport.h"
#include "services/email/email_service.h"
#include "services/log/local_log_service.h"
#include "services/payroll/payroll_pdf.h"
#include "services/payroll/payroll_printer_helper.h"
#include "services/printing/layout/pdf_renderer.h"
#include "services/printing/print_hand_off.h"
#include "state/shell/app_database_provider.h"
#include "state/printing/print_output_provider.h"
#include "state/payroll/payroll_providers.h"
#include "state/settings/settings_access_providers.h"

#include <QDir>

namespace payroll_report_build {

using json = nlohmann::ordered_json;

std::string reportUtf8(const QString& s) { return s.toStdString(); }

// Builds the JSON record of one movement. The amount is copied as stored and its direction travels
// separately in isNegative, so a reader needs both. A missing note or authorizer becomes a JSON
// null, which keeps the key present in every record.
json movementRecord(const EmployeeMovement& m) {
  json r = json::object();
  r["date"] = reportUtf8(payroll::payrollDateTimeText(m.transactionDate));
  r["type"] = reportUtf8(payroll::reportTypeLabel(m.type));
  r["note"] = m.note ? json(reportUtf8(*m.note)) : json(nullptr);
  r["auth"] = m.authorizedBy ? json(reportUtf8(*m.authorizedBy)) : json(nullptr);
  r["amount"] = m.amount;
  r["isNegative"] = payroll::reportIsNegative(m.type);
  return r;
}

// Runs on the worker: one read of everything the report needs.
PayrollReportData readLiveReport(AppDatabase& db, const PayrollPeriod& period, const QDateTime& endDate) {
  PayrollReportData data;
  data.periodId = period.id;
  data.startDate = period.startDate;
  data.endDate = endDate;
  // Sums run in whole cents because repeated addition of doubles drifts. A base salary of 1000.50
  // with a net balance of -200.25 gives 100050 - 20025 = 80025 cents, written out as 800.25.
  std::int64_t totalCents = 0;
  // Active is judged at the moment of the read, not as of the period. Rebuilding an old period
  // therefore leaves out anyone deactivated since, and takes the base salary from today's row.
  for (const Employee& e : db.member<EmployeesRepository>().getActiveEmployees()) {
    const std::vector<EmployeeMovement> movements =
        db.member<EmployeeMovementsRepository>().getMovements(e.id, period.id);
    const std::int64_t netCents = payroll::netBalanceCents(movements);
    // There is no floor at zero: deductions larger than the base salary give a negative pay, which
    // also lowers the payroll total.
    const std::int64_t payCents = payroll::toCents(e.baseSalary) + netCents;
    totalCents += payCents;
    json record = json::object();
    record["name"] = reportUtf8(e.name);
    record["position"] = reportUtf8(e.position.value_or(QString()));
    record["baseSalary"] = e.baseSalary;
    record["netImpactRaw"] = payroll::fromCents(netCents);
    record["finalPay"] = payroll::fromCents(payCents);
    // An employee without movements still gets a record, with an empty array here and the base
    // salary as final pay.
    json list = json::array();
    for (const EmployeeMovement& m : movements) list.push_back(movementRecord(m));
    record["movements"] = std::move(list);
    record["employeeId"] = e.id;
    data.employees.push_back(std::move(record));
  }
  data.totalPayroll = payroll::fromCents(totalCents);
  const ClosingPreviewModel settings = db.member<ClosingSettingsRepository>().loadSettings();
  // An empty business name leaves the default of PayrollReportData in place, while address and
  // phone are copied even when empty.
  if (!settings.businessName.isEmpty()) data.businessName = settings.businessName;
  data.address = settings.address;
  data.phone = settings.phone;
  return data;
}

QString periodTag(qint64 id) { return QString::number(id); }

}  // namespace payroll_report_build

const Provider<PayrollReportService> payrollReportServiceProvider("payrollReportServiceProvider", [](Ref& ref) {
  return std::make_unique<PayrollReportService>(ref);
});

AppDatabase& PayrollReportService::db() { return ref_.read(appDatabaseProvider); }

QCoro::Task<PayrollReportData> PayrollReportService::buildLive(PayrollPeriod period, QDateTime endDate) {
  using namespace payroll_report_build;
  // The job captures its own copies of the period and the end date, so it does not depend on this
  // coroutine's variables while it runs on the worker.
  auto reading = db().run([period, endDate](AppDatabase& d) { return readLiveReport(d, period, endDate); });
  PayrollReportData data = co_await std::move(reading);
  co_return data;
}

QCoro::Task<ClosedPayrollReport> PayrollReportService::forClosedPeriod(PayrollPeriod period) {
  using namespace payroll_report_build;
  // Absent and empty snapshots both go straight to the rebuild without a log entry; only text that
  // fails to parse is logged.
  if (period.reportJson && !period.reportJson->isEmpty()) {
    try {
      ClosedPayrollReport stored{PayrollReportData::fromJsonText(*period.reportJson), false};
      co_return stored;
    } catch (...) {
      // The handler only logs and falls through to the rebuild below, since C++ does not allow
      // co_await inside a catch block.
      LocalLogService::log(QStringLiteral("⚠️ [Planilla] Copia del reporte #") +
                               payroll_report_build::periodTag(period.id) + QStringLiteral(" ilegible, se reconstruye"),
                           currentExceptionText(), currentStackTrace());
    }
  }
  // A period without an end date is reported as ending now, in local time.
  const QDateTime end = period.endDate.value_or(TimeSource::current().localNow());
  auto building = buildLive(period, end);
  PayrollReportData data = co_await std::move(building);
  ClosedPayrollReport rebuilt{std::move(data), true};
  co_return rebuilt;
}

doc::Document PayrollReportService::buildPdf(const PayrollReportData& data, bool isReprint, bool rebuilt) {
  using namespace payroll_report_build;
  return generatePayrollPdf(data, PayrollPdfOptions{isReprint, rebuilt, {}});
}

QCoro::Task<QString> PayrollReportService::writePdf(PayrollReportData data, bool isReprint, bool rebuilt) {
  using namespace payroll_report_build;
  const QByteArray pdf = doc::renderPdf(buildPdf(data, isReprint, rebuilt));
  auto folder = temporaryFolder();
  const QString dir = co_await std::move(folder);
  const QString path = QDir(dir).filePath(payrollPdfFileName(data.periodId));
  writeFileBytes(path, pdf.toStdString());
  co_return path;
}

QCoro::Task<std::optional<QString>> PayrollReportService::printReport(PayrollReportData data, PrintContext context,
                                                                      bool isReprint, bool rebuilt) {
  // Read before the first suspension, so the whole job uses the output that was selected when it
  // started.
  const PrintOutput output = ref_.read(printOutputProvider);
  std::optional<QString> error;
  try {
    auto reading = ref_.read(closingSettingsRepositoryProvider).run([](ClosingSettingsRepository& settings) {
      return settings.loadSettings();
    });
    ClosingPreviewModel settings = co_await std::move(reading);
    doc::Document document = buildPdf(data, isReprint, rebuilt);
    // The screen behind the context may have closed while the settings loaded, so mounted() is
    // checked after that await. If it is gone, printing goes on with a context that has only the
    // output.
    context = context.mounted() ? context.to(output) : PrintContext::none(output);
    auto printing = PayrollPrinterHelper::printPayroll(context, data, std::move(document), settings);
    const PayrollPrintResult result = co_await std::move(printing);
    // Printing can fail in two ways, a result that was not handed over or an exception. Both are
    // logged and give the caller the same message.
    if (!result.handedOver()) {
      LocalLogService::log(QStringLiteral("❌ [Planilla] Error imprimiendo el periodo #") +
                               payroll_report_build::periodTag(data.periodId),
                           result.outcome.error);
      error = QString::fromUtf16(payroll_texts::kPrintFailed);
    }
  } catch (...) {
    LocalLogService::log(QStringLiteral("❌ [Planilla] Error imprimiendo el periodo #") +
                             payroll_report_build::periodTag(data.periodId),
                         currentExceptionText(), currentStackTrace());
    error = QString::fromUtf16(payroll_texts::kPrintFailed);
  }
  // Placed after the try block so that success and failure are both recorded; an empty error
  // counts as success.
  auto recording = recordPrint(data.periodId, !error);
  co_await std::move(recording);
  co_return error;
}

QCoro::Task<std::optional<QString>> PayrollReportService::sendEmail(PayrollReportData data, bool isReprint,
                                                                    bool rebuilt) {
  std::optional<QString> error;
  const QString tag = payroll_report_build::periodTag(data.periodId);
  try {
    auto reading = ref_.read(generalSettingsRepositoryProvider).run([](GeneralSettingsRepository& settings) {
      return settings.getSettings();
    });
    const GeneralSettingsModel settings = co_await std::move(reading);
    // A missing address and one made only of spaces both end up empty here, and then no PDF is
    // written and nothing is sent.
    const QString recipient = settings.businessEmail.value_or(QString()).trimmed();
    if (recipient.isEmpty()) {
      error = QString::fromUtf16(payroll_texts::kNoBusinessEmail);
    } else {
      auto writing = writePdf(data, isReprint, rebuilt);
      const QString path = co_await std::move(writing);
      // The PDF must be on disk by now, because the mail call receives its path and not its
      // content.
      auto sending = EmailService::sendPayrollEmail(ref_.read(cloudClientsProvider).functions, path, data.businessName,
                                                    int(data.periodId), recipient);
      co_await std::move(sending);
    }
  } catch (const CallableFunctionException& e) {
    LocalLogService::log(QStringLiteral("❌ [Planilla] El servidor rechazó el correo del periodo #") + tag,
                         e.toString());
    // The server's own message goes to the caller unchanged, unlike the fixed texts of the
    // handlers below.
    error = e.message();
  } catch (const NotConfiguredError&) {
    // A missing configuration, a timeout and a lost connection each have their own text and are
    // not logged. The catch-all has to stay last, as it would otherwise take these cases too.
    error = QString::fromUtf16(payroll_texts::kMailNotConfigured);
  } catch (const HttpTimeoutError&) {
    error = QString::fromUtf16(payroll_texts::kMailTimeout);
  } catch (const HttpTransportError&) {
    error = QString::fromUtf16(payroll_texts::kOffline);
  } catch (...) {
    LocalLogService::log(QStringLiteral("❌ [Planilla] Error enviando correo del periodo #") + tag,
                         currentExceptionText(), currentStackTrace());
    error = QString::fromUtf16(payroll_texts::kMailFailed);
  }
  // Also reached when no recipient is configured, so that case is stored as a failed e-mail with
  // its message.
  auto recording = recordEmail(data.periodId, error);
  co_await std::move(recording);
  co_return error;
}

QCoro::Task<void> PayrollReportService::recordPrint(qint64 periodId, bool success) {
  using namespace payroll_report_build;
  try {
    auto writing = ref_.read(payrollRepositoryProvider).run([periodId, success](PayrollPeriodsRepository& periods) {
      return periods.updatePrintStatus(periodId, success);
    });
    // The await stays inside the try so that a failed write ends in the handler below and does not
    // replace the print outcome in printReport.
    co_await std::move(writing);
  } catch (...) {
    // The print itself already happened (or failed): the caller still gets its outcome.
    LocalLogService::log(QStringLiteral("❌ [Planilla] No se pudo guardar el estado de impresión del periodo #") +
                             payroll_report_build::periodTag(periodId),
                         currentExceptionText());
  }
}

QCoro::Task<void> PayrollReportService::recordEmail(qint64 periodId, std::optional<QString> error) {
  using namespace payroll_report_build;
  try {
    auto writing = ref_.read(payrollRepositoryProvider).run([periodId, error](PayrollPeriodsRepository& periods) {
      // The flag is derived from the text, so the two cannot disagree: no error passes none and
      // true, a timeout passes its message and false.
      return periods.updateEmailStatus(periodId, error, !error.has_value());
    });
    co_await std::move(writing);
  } catch (...) {
    LocalLogService::log(QStringLiteral("❌ [Planilla] No se pudo guardar el estado del correo del periodo #") +
                             payroll_report_build::periodTag(periodId),
                         currentExceptionText());
  }
}

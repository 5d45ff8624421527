#pragma once
// Builds, prints and e-mails the payroll report of a period, and records in
// the period whether the print and the e-mail went out. A failed status write
// is logged and never hides the outcome from the caller.
//
//   auto& service = ref.read(payrollReportServiceProvider);
//   PayrollReportData data = co_await service.buildLive(period, now);
//   std::optional<QString> printError = co_await service.printReport(data, ctx);

#include "base/state/provider.h"
#include "base/state/provider_container.h"
#include "domain/payroll/payroll_report_data.h"
#include "store/payroll/payroll_periods_table.h"
#include "services/printing/layout/document.h"
#include "services/printing/print_context.h"

#include <QCoro/QCoroTask>

#include <optional>

class AppDatabase;

// A closed period's report and whether it had to be rebuilt from today's
// data (its snapshot absent or unreadable).
struct ClosedPayrollReport {
  PayrollReportData data;
  bool rebuilt = false;
};

namespace payroll_texts {
inline constexpr const char16_t* kNoBusinessEmail = u"No hay correo del negocio configurado en Ajustes → Generales.";
inline constexpr const char16_t* kMailTimeout = u"El servidor de correo no respondió. Revisa la conexión a internet.";
inline constexpr const char16_t* kOffline = u"Sin conexión a internet.";
inline constexpr const char16_t* kMailNotConfigured = u"El envío de correos no está configurado en este equipo.";
inline constexpr const char16_t* kMailFailed = u"No se pudo enviar el correo.";
inline constexpr const char16_t* kPrintFailed = u"No se pudo imprimir el reporte.";
}  // namespace payroll_texts

class PayrollReportService {
public:
  explicit PayrollReportService(Ref ref) : ref_(ref) {}

  // Every active employee with the period's movements (newest first), net
  // balance and pay, summed in cents; the business data of the closing settings.
  QCoro::Task<PayrollReportData> buildLive(PayrollPeriod period, QDateTime endDate);
  // The stored snapshot, or a live rebuild (marked) when it is absent or
  // unreadable; an unreadable one is logged.
  QCoro::Task<ClosedPayrollReport> forClosedPeriod(PayrollPeriod period);
  // None when the report was handed over, else the message. Records the outcome.
  QCoro::Task<std::optional<QString>> printReport(PayrollReportData data, PrintContext context, bool isReprint = false,
                                                  bool rebuilt = false);
  // None when the mail went out, else the message. Records the outcome.
  QCoro::Task<std::optional<QString>> sendEmail(PayrollReportData data, bool isReprint = false, bool rebuilt = false);

  // The A4 document of the report.
  static doc::Document buildPdf(const PayrollReportData& data, bool isReprint, bool rebuilt = false);
  // Writes it as "planilla_periodo_<id>.pdf" in the temporary folder (replaced); its path.
  static QCoro::Task<QString> writePdf(PayrollReportData data, bool isReprint, bool rebuilt = false);

private:
  AppDatabase& db();
  QCoro::Task<void> recordPrint(qint64 periodId, bool success);
  QCoro::Task<void> recordEmail(qint64 periodId, std::optional<QString> error);

  Ref ref_;
};

extern const Provider<PayrollReportService> payrollReportServiceProvider;

// Log texts.
inline constexpr const char16_t* kPayrollCloseFailedConsole = u"❌ Error crítico cerrando planilla: ";

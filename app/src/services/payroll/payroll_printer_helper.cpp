/*
 * Turns payroll data into either a Sunmi ticket or a PDF hand-off. The employee records arrive as
 * JSON; they are first converted to Qt variants, then their movement dates are parsed, because the
 * ticket template reads variants. The ticket is tried first, and whatever keeps it from finishing
 * leads on to the PDF.
 */
#include "services/payroll/payroll_printer_helper.h"

#include "base/async/detach.h"
#include "base/console/console.h"
#include "domain/payroll/payroll_money.h"
#include "services/register/closing_printer_helper.h"
#include "services/payroll/payroll_pdf.h"
#include "services/printing/print_hand_off.h"
#include "services/printing/sunmi_printer_service.h"
#include "services/payroll/sunmi_payroll_template.h"

namespace payroll_print_variants {

using json = nlohmann::ordered_json;

// Recurses through objects and lists. A JSON null becomes an invalid QVariant, which the template
// reads as a missing value. QVariantMap sorts by key, so the order of the JSON keys is lost.
QVariant toVariant(const json& j) {
  if (j.is_object()) {
    QVariantMap map;
    for (auto it = j.begin(); it != j.end(); ++it) map.insert(QString::fromStdString(it.key()), toVariant(it.value()));
    return map;
  }
  if (j.is_array()) {
    QVariantList list;
    for (const json& v : j) list.append(toVariant(v));
    return list;
  }
  if (j.is_string()) return QString::fromStdString(j.get<std::string>());
  if (j.is_boolean()) return j.get<bool>();
  // Must come before the is_number test, which is also true for integers and would turn them into
  // doubles.
  if (j.is_number_integer()) return QVariant::fromValue(j.get<qint64>());
  if (j.is_number()) return j.get<double>();
  return QVariant();
}

}  // namespace payroll_print_variants

QVariantList payrollSunmiEmployees(const nlohmann::ordered_json& employees) {
  using namespace payroll_print_variants;
  QVariantList out;
  for (const json& e : employees) {
    QVariantMap record = toVariant(e).toMap();
    QVariantList movements;
    for (const QVariant& m : record.value(QStringLiteral("movements")).toList()) {
      QVariantMap mv = m.toMap();
      // A date that cannot be parsed stays as text; the template prints a date line just for a
      // QDateTime, so that movement loses its date but is still printed.
      if (const auto at = payroll::parsePayrollDateTime(mv.value(QStringLiteral("date")).toString()))
        mv.insert(QStringLiteral("date"), *at);
      movements.append(mv);
    }
    record.insert(QStringLiteral("movements"), movements);
    out.append(record);
  }
  return out;
}

QCoro::Task<PayrollPrintResult> PayrollPrinterHelper::printPayroll(PrintContext context, PayrollReportData data,
                                                                   doc::Document document,
                                                                   ClosingPreviewModel settings) {
  PayrollPrintResult result;
  // Exact, case-sensitive match; another name goes straight to the PDF.
  if (settings.printerName == u"Sunmi") {
    try {
      QCoro::Task<bool> connect = SunmiPrinterService::initPrinter();
      if (co_await std::move(connect)) {
        SunmiPayrollInput input;
        input.businessName = data.businessName;
        input.address = data.address;
        input.phone = data.phone;
        input.periodId = data.periodId;
        input.startDate = data.startDate;
        input.cutoffDate = data.endDate;
        input.total = data.totalPayroll;
        input.employees = payrollSunmiEmployees(data.employees);
        QCoro::Task<void> ticket = SunmiPayrollTemplate::printPayroll(std::move(input));
        co_await std::move(ticket);
        result.sunmi = true;
        co_return result;
      }
    } catch (...) {
      Console::print(QStringLiteral("⚠️ [Print Planilla] Falló Sunmi: ") + currentExceptionText());
    }
  }
  // Placed after the try block because co_await is not allowed inside a catch handler. A false
  // answer from initPrinter arrives here too, without a console message.
  QCoro::Task<PrintOutcome> handOff = handOffPdf(std::move(document), context, payrollPdfFileName(data.periodId),
                                                 closingPdfPrinterName(settings.printerName), context.hasOwner);
  result.outcome = co_await std::move(handOff);
  co_return result;
}

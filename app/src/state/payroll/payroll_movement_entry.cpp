/*
 * Takes a filled movement form through storing and printing. The amount and note are derived from
 * the entry, the movement is registered in the active period, and then the voucher goes to the
 * Sunmi printer or to a PDF. Storing comes first and decides the outcome, while a printing error
 * is only shown and printed to the console. Each wait may outlive the form, so the context is
 * checked again before going on.
 */
#include "state/payroll/payroll_movement_entry.h"

#include "base/async/detach.h"
#include "base/console/console.h"
#include "base/format/app_currencies.h"
#include "base/format/payroll_amount.h"
#include "base/time/time_source.h"
#include "services/payroll/employee_voucher_pdf.h"
#include "services/printing/print_hand_off.h"
#include "services/printing/sunmi_printer_service.h"
#include "services/register/sunmi_movement_template.h"
#include "state/payroll/payroll_form_rules.h"
#include "state/payroll/payroll_providers.h"
#include "state/printing/billing_preview_provider.h"
#include "state/settings/billing_settings_provider.h"
#include "state/settings/general_settings_provider.h"
#include "state/printing/print_output_provider.h"

namespace payroll {

double entryAmount(const MovementEntry& e) {
  // For overtime the typed text is ignored and the amount follows from the base salary and the
  // hours.
  if (e.type == MovementType::bono) return overtimeAmount(e.employee.baseSalary, e.hours);
  return double(readPayrollAmount(e.amountText).value_or(0));  // unreadable: nothing is stored
}

QString entryNote(const MovementEntry& e) {
  if (e.type == MovementType::bono) return overtimeNote(e.hours, e.reason.trimmed());
  return e.reason.trimmed();
}

// Worded differently from the stored note, which overtimeHoursLabel has to recognise; this text is
// only handed to the voucher.
QString voucherNote(const MovementEntry& e) {
  if (e.type == MovementType::bono)
    return QStringLiteral("Horas: ") + QString::number(e.hours, 'f', 1) + QStringLiteral(". ") + e.reason.trimmed();
  return e.reason.trimmed();
}

QCoro::Task<MovementSaveOutcome> saveMovement(Ref ref, MovementEntry entry, PrintContext context,
                                              std::function<void()> onStored) {
  const double amount = entryAmount(entry);
  // Catches unreadable text as well, since entryAmount turns it into 0.
  if (amount <= 0) co_return MovementSaveOutcome::nothingToStore;
  const QString who = entry.authorizedBy.trimmed();
  auto storing =
      ref.read(movementsNotifierProvider).registerMovement(who, entry.employee, entryNote(entry), entry.type, amount);
  const bool stored = co_await std::move(storing);
  if (!stored) co_return MovementSaveOutcome::noActivePeriod;
  // The movement is already stored, so the outcome is the same, but onStored and the printing are
  // skipped because the form they serve is gone.
  if (context.hasOwner && !context.mounted()) co_return MovementSaveOutcome::stored;  // the form went meanwhile
  if (onStored) onStored();
  const qint64 started = TimeSource::current().monotonicMs();
  const std::optional<double> hours =
      entry.type == MovementType::bono ? std::optional<double>(entry.hours) : std::nullopt;
  auto printing = MovementPrinterHelper::printTicket(who, context, entry.employee, voucherNote(entry), ref, entry.type,
                                                     amount, hours);
  co_await std::move(printing);
  // The time spent printing counts towards the 2 seconds: a print of 700 ms leaves a pause of 1300
  // ms, and one of 2 seconds or longer leaves none. The clock starts after onStored returns.
  const qint64 left = 2000 - (TimeSource::current().monotonicMs() - started);
  if (left > 0) {
    auto pause = TimeSource::current().sleep(left);
    co_await std::move(pause);
  }
  co_return MovementSaveOutcome::stored;
}

QCoro::Task<void> MovementPrinterHelper::printTicket(QString authorizedBy, PrintContext context, Employee employee,
                                                     QString note, Ref ref, MovementType type, double amount,
                                                     std::optional<double> hours) {
  context.output = ref.read(printOutputProvider);
  try {
    auto& design = ref.read(billingPreviewProvider);
    // The design may still be loading when the first movement is saved, so its load is awaited. If
    // it ends without a record the voucher cannot be laid out, and the throw leads to the error
    // message below.
    auto designLoad = untilLoaded(&design);
    co_await std::move(designLoad);
    if (!design.record()) throw std::runtime_error("No se pudo cargar la configuración de facturación.");
    // Copied, because the settings may be replaced during the waits that follow.
    const BillingPreviewModel preview = *design.record();
    // These settings are not awaited; until they are loaded the currency falls back to CRC.
    const GeneralSettingsModel* general = ref.read(generalSettingsProvider).record();
    const QString symbol = AppCurrencies::byCode(general ? general->currencyCode : QStringLiteral("CRC")).symbol;
    auto& billing = ref.read(billingSettingsProvider);
    auto billingLoad = untilLoaded(&billing);
    co_await std::move(billingLoad);
    // Without a billing record this is false and the voucher goes to the PDF.
    const bool sunmi = billing.record() && billing.record()->printerName == u"Sunmi";
    if (context.hasOwner && !context.mounted()) co_return;

    bool printedBoth = false;
    if (sunmi) {
      try {
        int printed = 0;
        // The original comes first, then the copy, with the printer initialised again before each.
        for (bool isCopy : {false, true}) {
          QCoro::Task<bool> connect = SunmiPrinterService::initPrinter();
          // Leaves printed at 0 or 1, which sends the voucher on to the PDF.
          if (!co_await std::move(connect)) break;
          SunmiVoucherInput input;
          input.authorizer = authorizedBy;
          input.businessName = preview.businessName;
          input.phone = preview.phone;
          input.currencySymbol = symbol;
          input.employee = employee;
          input.isCopy = isCopy;
          input.note = note;
          input.amount = amount;
          input.type = type;
          input.hours = hours;
          QCoro::Task<void> voucher = SunmiMovementVoucherTemplate::printVoucher(std::move(input));
          co_await std::move(voucher);
          ++printed;
        }
        // One ticket is not enough: if the copy fails after the original came out, the PDF is
        // still handed over whole.
        printedBoth = printed == 2;
      } catch (...) {
        // Only printed to the console, so that the PDF below gets its turn without the user seeing
        // an error.
        Console::print(QStringLiteral("⚠️ [Print Vale] Falló Sunmi: ") + currentExceptionText());
      }
    }
    if (printedBoth) co_return;
    if (context.hasOwner && !context.mounted()) co_return;
    VoucherContent content{authorizedBy, symbol, employee, note, type, amount, hours, {}};
    // A printer named "Ninguna" is passed on as an empty name.
    auto handOff = handOffPdf(generateMovementPdf(preview, content), context, QStringLiteral("documento.pdf"),
                              preview.printerName == u"Ninguna" ? QString() : preview.printerName, true);
    co_await std::move(handOff);
  } catch (...) {
    const QString error = currentExceptionText();
    Console::print(QStringLiteral("Error imprimiendo movimiento: ") + error);
    context.showError(QStringLiteral("Error de impresión: ") + error);
  }
}

}  // namespace payroll

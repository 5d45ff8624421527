/*
 * Closes the register and then reports the closing. The first half gathers the rows, works out the
 * figures and writes them, and an error there reaches the caller. After the write come the reload,
 * the cloud report, the automatic print, the e-mail and the backup, one after another, where a
 * failed step is recorded as a warning and the next still runs. The outcome is moved into each
 * reporting step and handed back, so it collects what they add. Closed carries the values they
 * share, and its settings must be read before them, since print and e-mail do nothing without
 * settings.
 */
#include "state/register/fiscal_closure_service.h"
#include "state/cloud/cloud_sync_providers.h"
#include "base/io/file_bytes.h"

#include "base/async/detach.h"
#include "base/console/console.h"
#include "base/console/stack_trace.h"
#include "base/format/number_format.h"
#include "base/time/time_source.h"
#include "domain/register/closing_report_builders.h"
#include "store/engine/app_database.h"
#include "store/engine/database_records.h"
#include "data/register/closing_settings_repository.h"
#include "data/sale/payment_repository.h"
#include "data/sale/payment_method_repository.h"
#include "data/access/user_repository.h"
#include "data/register/accumulated_invoice_repository.h"
#include "data/register/fiscal_closure_repository.h"
#include "data/register/work_shift_repository.h"
#include "services/backup/auto_backup_service.h"
#include "services/email/email_service.h"
#include "services/log/local_log_service.h"
#include "services/register/closing_pdf.h"
#include "services/register/closing_printer_helper.h"
#include "services/printing/print_hand_off.h"
#include "state/shell/app_database_provider.h"
#include "state/shell/data_access_providers.h"
#include "state/register/cash_movement_provider.h"
#include "state/register/fiscal_closure_provider.h"
#include "state/register/register_cloud.h"
#include "state/printing/print_output_provider.h"
#include "state/settings/general_settings_provider.h"
#include "state/settings/settings_access_providers.h"

#include <QDir>
#include <QHash>
#include <cstdlib>

const char* const FiscalClosureService::kAutomaticObservation = "Cierre Global Automático (Turnos)";

namespace {

const QString kCloseLog = QStringLiteral("🔒 [CerrarCaja] ");

// What the close reads from the database in one unit.
struct ClosingRows {
  std::vector<PaymentMethodModel> methods;
  std::vector<PaymentModel> payments;
};

// One shift with its cashier's name and counted lines, as read inside the database run.
struct ShiftRows {
  WorkShiftModel shift;
  QString user;
  std::vector<WorkShiftDetailModel> lines;
  // In cents, summed from the shift's payments and not from its counted lines.
  std::int64_t sales = 0;
};

// The closing's shifts, newest start first, each cashier looked up once.
std::vector<ShiftRows> readShifts(AppDatabase& d, qint64 closingId) {
  auto& shifts = d.member<WorkShiftRepository>();
  QHash<qint64, QString> names;
  std::vector<ShiftRows> out;
  for (const WorkShiftModel& shift : shifts.getShiftsByClosure(closingId)) {
    // The fallback name is kept too, so a user that no longer exists is also looked up just once.
    // User 7 without a record becomes "Cajero #7".
    if (!names.contains(shift.userId)) {
      const std::optional<UserModel> user = d.member<UserRepository>().getUserById(shift.userId);
      names.insert(shift.userId, user ? user->username : QStringLiteral("Cajero #") + QString::number(shift.userId));
    }
    ShiftRows rows{shift, names.value(shift.userId), shifts.getShiftDetails(shift.id), 0};
    for (const PaymentModel& p : d.member<PaymentRepository>().getPaymentsByWorkShift(shift.id))
      rows.sales += amountCents(p.amount);
    out.push_back(std::move(rows));
  }
  return out;
}

// Turns one shift into its report entry. The movements are those of the whole closing; the loop
// below picks out this shift's own.
ClosingShiftEntry shiftEntry(const ShiftRows& s, const std::vector<CashMovementModel>& movements) {
  ClosingShiftEntry e;
  e.id = QString::number(s.shift.id);
  e.user = s.user;
  e.start = reportTime(s.shift.startTime, false);
  // A shift that has not ended yet shows dashes in place of a time.
  e.end = s.shift.endTime ? reportTime(*s.shift.endTime, false) : QStringLiteral("--:--");
  e.sales = centsToDouble(s.sales);
  e.diff = s.shift.difference;
  // Created before the loop, so a shift without counted lines carries an empty list and not a
  // missing one.
  e.details.emplace();
  for (const WorkShiftDetailModel& line : s.lines)
    e.details->push_back(
        ClosingShiftCountLine::of(line.paymentMethod, line.expectedAmount, line.countedAmount, line.difference));
  e.observations = s.shift.observations.value_or(QString());
  e.openingAmount = s.shift.openingAmount;
  std::int64_t additions = 0;
  std::int64_t withdrawals = 0;
  // The type chooses the column and the sign is dropped, so both columns come out positive: a
  // withdrawal stored as -1200.50 adds 120050 cents to the withdrawals and shows as 1200.50.
  for (const CashMovementModel& m : movements) {
    if (m.workShiftId != s.shift.id) continue;
    (shiftMovementIsDeposit(m.type) ? additions : withdrawals) += std::llabs(amountCents(m.amount));
  }
  e.additions = centsToDouble(additions);
  e.withdrawals = centsToDouble(withdrawals);
  return e;
}

// For use after the write only: the text says that the step failed after closing. The line goes
// both to the caller, through the outcome, and to the local log.
void warn(ClosingOutcome& outcome, const QString& step, const QString& error) {
  const QString line = kCloseLog + QStringLiteral("Paso \"") + step + QStringLiteral("\" falló tras cerrar: ") + error;
  outcome.warnings << line;
  LocalLogService::log(line, error);
}

}  // namespace

// Pads to at least three digits and never cuts: 7 gives reporte_cierre_007.pdf and 1234 gives
// reporte_cierre_1234.pdf.
QString FiscalClosureService::emailFileName(qint64 closingId) {
  return QStringLiteral("reporte_cierre_%1.pdf").arg(closingId, 3, 10, QLatin1Char('0'));
}

// What the close read and worked out before its write.
struct FiscalClosureService::Gathered {
  // One reading of the clock, used for the detail rows, the closing and the report, so all three
  // carry the same time.
  QDateTime moment;
  // None when the closing was missing or could not be read; the close goes on with fallback
  // values.
  std::optional<FiscalClosureModel> closure;
  ClosingFigures figures;
  // Stays empty when shifts are switched off.
  std::vector<ClosingShiftEntry> shifts;
  bool shiftsEnabled = false;
  QString recipient;  // the business e-mail, trimmed
};

// What the reporting steps share once the closing is closed.
struct FiscalClosureService::Closed {
  qint64 closingId = 0;
  QDateTime openedAt;
  QDateTime closedAt;
  bool shiftsEnabled = false;
  QString recipient;
  std::optional<ClosingPreviewModel> settings;  // none when it could not be read
  // Not owned. The database must outlive the reporting steps, including a backup left running
  // without a screen.
  AppDatabase* db = nullptr;
  CallableFunctions functions;  // the container's, for the e-mail
  PrintOutput printOutput;      // the container's, for the automatic print
};

// An exception means that the reporting steps did not run. A normal return means the closing is
// written, even when the outcome carries warnings, so callers should look at those and not close
// again.
QCoro::Task<ClosingOutcome> FiscalClosureService::saveFiscalClosureDetails(qint64 closingId, Ref ref,
                                                                           std::shared_ptr<ClosingScreenPort> screen,
                                                                           QHash<QString, QString> countedTexts,
                                                                           std::optional<QString> observations) {
  ClosingOutcome outcome;
  ClosingReportHeader header;
  Closed closed;
  // Missing observations become an empty text, and the same note goes on every detail row and in
  // the report header.
  const QString note = observations.value_or(QString());
  try {
    auto gather = gatherClose(closingId, ref, std::move(countedTexts));
    Gathered g = co_await std::move(gather);
    outcome.figures = std::move(g.figures);

    // One row per method in the figures. Amounts leave cents only here, after all the arithmetic
    // is done.
    std::vector<FiscalClosureDetailModel> details;
    for (const ClosingMethodFigures& m : outcome.figures.methods)
      details.push_back(FiscalClosureDetailModel{0, closingId, m.name, centsToDouble(m.expected),
                                                 centsToDouble(m.counted), centsToDouble(m.difference), note,
                                                 g.moment});
    auto commit = commitClose(closingId, ref, std::move(details), g.moment, outcome.figures.balanceStatus);
    co_await std::move(commit);

    header.closingId = closingId;
    header.closedAt = g.moment;
    // If the closing could not be read, the report shows the close time as its opening time and an
    // opening amount of 0. The id alone is enough for the write.
    header.openedAt = g.closure ? g.closure->startDateTime : g.moment;
    header.openingAmount = g.closure ? g.closure->openingAmount : 0.0;
    header.observations = note;
    header.shifts = std::move(g.shifts);
    // Taken from the container now, so that print, e-mail and backup need no ref after their
    // waits. The settings are left empty and read below.
    closed = Closed{closingId,
                    header.openedAt,
                    header.closedAt,
                    g.shiftsEnabled,
                    g.recipient,
                    std::nullopt,
                    &ref.read(appDatabaseProvider),
                    ref.read(cloudClientsProvider).functions,
                    ref.read(printOutputProvider)};
  } catch (...) {
    // Logged and thrown on, which keeps the cloud, print, e-mail and backup steps from running.
    Console::print(QStringLiteral("❌ Error en saveFiscalClosureDetails: ") + currentExceptionText());
    throw;
  }

  // The closing is closed for good: from here on every step only reports.
  auto reload = reloadClosures(closingId, ref);
  co_await std::move(reload);
  // Built once, before the steps, because the cloud form, the print and the PDF all draw on this
  // record.
  outcome.record = buildClosingReport(outcome.figures, header);
  try {
    auto read = readClosingSettings(ref);
    closed.settings = co_await std::move(read);
  } catch (...) {
    // Without settings the print and the e-mail are skipped, and the cloud form goes out with an
    // empty business name.
    warn(outcome, QStringLiteral("configuración de cierre"), currentExceptionText());
  }
  // The outcome is moved away here and only filled again by the next line; nothing may read it in
  // between. The same holds for each step below.
  auto cloud = sendToCloud(ref, closed, std::move(outcome));
  outcome = co_await std::move(cloud);
  // The screen is passed as a copy, since the backup step still needs it and takes the last one.
  auto print = printAutomatically(closed, screen, std::move(outcome));
  outcome = co_await std::move(print);
  auto email = emailReport(closed, std::move(outcome));
  outcome = co_await std::move(email);
  auto backup = backUpIfDue(closed, std::move(screen), std::move(outcome));
  outcome = co_await std::move(backup);
  co_return outcome;
}

// Reads and computes without writing, so a failure here leaves the closing as it was.
QCoro::Task<FiscalClosureService::Gathered> FiscalClosureService::gatherClose(qint64 closingId, Ref ref,
                                                                              QHash<QString, QString> countedTexts) {
  Gathered g;
  g.moment = TimeSource::current().localNow();
  AppDatabase* db = &ref.read(appDatabaseProvider);
  // This call answers none on an error instead of throwing, so an unreadable closing does not stop
  // the close.
  auto find = ref.read(fiscalClosureProvider).getClosureById(closingId);
  g.closure = co_await std::move(find);

  auto readRows = db->run([closingId](AppDatabase& d) {
    return ClosingRows{d.member<PaymentMethodRepository>().getAllMethods(),
                       d.member<PaymentRepository>().getPaymentsByClosure(closingId)};
  });
  ClosingRows rows = co_await std::move(readRows);
  auto readMovements = ref.read(cashMovementProvider).getMovementsByClosure(closingId);
  const std::vector<CashMovementModel> movements = co_await std::move(readMovements);

  // The settings as they stand now; the reporting steps go by them too.
  const GeneralSettingsModel* general = ref.read(generalSettingsProvider).record();
  // Settings that are not there count as shifts off and no e-mail address.
  g.shiftsEnabled = general && general->enableShifts;
  // Trimmed, so an address made only of spaces ends up empty and emailReport skips it.
  g.recipient = general && general->businessEmail ? general->businessEmail->trimmed() : QString();
  std::vector<ShiftRows> shifts;
  if (g.shiftsEnabled) {
    auto read = db->run([closingId](AppDatabase& d) { return readShifts(d, closingId); });
    shifts = co_await std::move(read);
  }

  ClosingFiguresInput in;
  in.methods = std::move(rows.methods);
  in.payments = std::move(rows.payments);
  // Copied and not moved, because shiftEntry still reads the movements in the loop below.
  in.movements = movements;
  in.countedTexts = std::move(countedTexts);
  in.shiftsEnabled = g.shiftsEnabled;
  // The shifts are flattened for the figures and also kept apart for the report. Two shifts with 3
  // and 4 counted lines give 7 count rows, 2 opening amounts and 2 report entries.
  for (const ShiftRows& s : shifts) {
    in.shiftCountRows.insert(in.shiftCountRows.end(), s.lines.begin(), s.lines.end());
    in.shiftOpeningAmounts.push_back(s.shift.openingAmount);
    g.shifts.push_back(shiftEntry(s, movements));
  }
  g.figures = computeClosingFigures(in);
  co_return g;
}

QCoro::Task<void> FiscalClosureService::commitClose(qint64 closingId, Ref ref,
                                                    std::vector<FiscalClosureDetailModel> details, QDateTime moment,
                                                    QString status) {
  // The rows are copied into the write, which leaves the originals to be moved to the detail
  // provider afterwards.
  auto write =
      ref.read(fiscalClosureRepositoryProvider).run([closingId, details, moment, status](FiscalClosureRepository& r) {
        r.closeWithDetails(closingId, details, moment, status);
        return 0;
      });
  co_await std::move(write);
  // Published only once the write has succeeded, so listeners do not get details that were not
  // saved.
  ref.read(fiscalClosureDetailProvider).publish(std::move(details));
}

// Both loads swallow their own errors, so a failed reload does not turn a finished close into a
// failed one. The log line therefore speaks of the write made before, not of the reload. Loading
// the whole list also drops a filter that was applied to it.
QCoro::Task<void> FiscalClosureService::reloadClosures(qint64 closingId, Ref ref) {
  auto& closures = ref.read(fiscalClosureProvider);
  auto reloadAll = closures.loadClosures();
  co_await std::move(reloadAll);
  auto reloadOpen = closures.loadOpenClosure();
  co_await std::move(reloadOpen);
  LocalLogService::log(kCloseLog + QStringLiteral("closure #%1 marcado status=closed en BD").arg(closingId));
}

// Goes to the stored row and not to a held state. A failure passes to the caller, which turns it
// into a warning.
QCoro::Task<ClosingPreviewModel> FiscalClosureService::readClosingSettings(Ref ref) {
  auto read =
      ref.read(closingSettingsRepositoryProvider).run([](ClosingSettingsRepository& r) { return r.loadSettings(); });
  ClosingPreviewModel settings = co_await std::move(read);
  co_return settings;
}

// Warnings from here cover reading the accumulated invoices and building the form. The upload
// itself is detached, so its later failure does not show in the outcome.
QCoro::Task<ClosingOutcome> FiscalClosureService::sendToCloud(Ref ref, Closed closed, ClosingOutcome outcome) {
  try {
    const auto businessId = registerCloudBusinessId(ref);
    // Without a business id there is nothing to send to, and the outcome goes back with no
    // cloudForm.
    if (!businessId) co_return outcome;
    const qint64 closingId = closed.closingId;
    auto read = DataAccess<AccumulatedInvoiceRepository>(*closed.db).run([closingId](AccumulatedInvoiceRepository& r) {
      return r.getByClosureOldestFirst(closingId);
    });
    const std::vector<AccumulatedInvoice> invoices = co_await std::move(read);
    ClosingCloudExtras extras;
    extras.businessName = closed.settings ? closed.settings->businessName : QString();
    extras.balanceStatus = outcome.figures.balanceStatus;
    extras.openedAt = closed.openedAt;
    extras.closedAt = closed.closedAt;
    extras.shiftsEnabled = closed.shiftsEnabled;
    extras.personalExpenses = outcome.figures.personalExpenses;
    for (const AccumulatedInvoice& inv : invoices)
      extras.accumulatedInvoices.push_back({inv.amount, inv.description.value_or(QString()), inv.createdAt});
    // Kept in the outcome as well, so the caller can see exactly what was handed to the upload.
    outcome.cloudForm = ClosingReportData(buildClosingCloudForm(outcome.record, extras));
    detach(registerCloud(ref).syncClosureReport(*businessId, closingId, outcome.cloudForm->values()),
           QStringLiteral("CloudSyncService::syncClosureReport"));
  } catch (...) {
    warn(outcome, QStringLiteral("reporte a la nube"), currentExceptionText());
  }
  co_return outcome;
}

QCoro::Task<ClosingOutcome> FiscalClosureService::printAutomatically(Closed closed,
                                                                     std::shared_ptr<ClosingScreenPort> screen,
                                                                     ClosingOutcome outcome) {
  // Settings that could not be read count as automatic printing switched off.
  if (!closed.settings || !closed.settings->autoPrint) co_return outcome;
  // A screen that has gone away is not a failed step: it leaves a console line but no warning.
  if (!screen || !screen->isShown()) {
    Console::print(QStringLiteral("⚠️ No se puede imprimir porque no hay Context UI disponible."));
    co_return outcome;
  }
  try {
    // The context comes from the screen, but its output is replaced by the container's, taken
    // before the reporting steps began.
    auto print = ClosingPrinterHelper::printClosing(screen->printContext().to(closed.printOutput), outcome.record,
                                                    *closed.settings);
    // A failed route comes back as a value, so it is thrown below to share the catch with real
    // exceptions. The text falls back to printed.outcome.error when printed.error is empty.
    const ClosingPrintResult printed = co_await std::move(print);
    // The helper has shown and logged the failure; the close records it too.
    if (printed.route == ClosingPrintResult::Route::Failed)
      throw std::runtime_error((printed.error.isEmpty() ? printed.outcome.error : printed.error).toStdString());
  } catch (...) {
    const QString error = currentExceptionText();
    Console::print(QStringLiteral("⚠️ Error imprimiendo cierre: ") + error);
    // Logged here with the stack trace; the warning that follows adds its own log line without
    // one.
    LocalLogService::log(
        QStringLiteral("❌ [CerrarCaja] Falló la impresión automática del cierre #%1").arg(closed.closingId), error,
        currentStackTrace());
    warn(outcome, QStringLiteral("impresión automática"), error);
  }
  co_return outcome;
}

// Needs the settings, the switch for the report and an address; if one is missing it returns
// quietly, without a warning.
QCoro::Task<ClosingOutcome> FiscalClosureService::emailReport(Closed closed, ClosingOutcome outcome) {
  if (!closed.settings || !closed.settings->emailClosureReportEnabled || closed.recipient.isEmpty()) co_return outcome;
  try {
    // A copy, so A4 applies to this PDF alone and the stored paper size stays as it is.
    ClosingPreviewModel a4 = *closed.settings;
    a4.paperSize = QStringLiteral("A4");
    auto render = renderClosingPdf(std::move(a4), outcome.record);
    const QByteArray bytes = co_await std::move(render);
    auto folder = temporaryFolder();
    const QString dir = co_await std::move(folder);
    const QString path = QDir(dir).filePath(emailFileName(closed.closingId));
    // Written before the send because the mail service is given a path and not the bytes. The file
    // is left in place, since the detached send may still need it after this step returns.
    writeFileBytes(path, bytes);
    // Set only after the file has been written, so a path in the outcome means that the PDF was
    // made, not that the e-mail arrived.
    outcome.emailPdfPath = path;
    const QString sender =
        closed.settings->businessName.isEmpty() ? QStringLiteral("Tallora POS") : closed.settings->businessName;
    detach(EmailService::sendEmailWithAttachment(closed.functions, path, int(closed.closingId), sender,
                                                 closed.recipient, outcome.figures.balanceStatus),
           QStringLiteral("EmailService::sendEmailWithAttachment"));
  } catch (...) {
    const QString error = currentExceptionText();
    Console::print(QStringLiteral("⚠️ Error al generar/enviar PDF por correo: ") + error);
    warn(outcome, QStringLiteral("correo del cierre"), error);
  }
  co_return outcome;
}

QCoro::Task<ClosingOutcome> FiscalClosureService::backUpIfDue(Closed closed, std::shared_ptr<ClosingScreenPort> screen,
                                                              ClosingOutcome outcome) {
  // A plain pointer for the action to capture, since a backup left running can outlast this step
  // and its parameters.
  AppDatabase* db = closed.db;
  try {
    // Asked first, so the progress display does not appear when no backup is due.
    auto due = AutoBackupService::isDue(db, AutoBackupTrigger::onClosure);
    if (co_await std::move(due)) {
      // Only describes the work; the backup starts when the screen or the detached task calls it.
      ClosingScreenPort::BackupAction action = [db] {
        return AutoBackupService::runIfDue(db, AutoBackupTrigger::onClosure);
      };
      // With a screen the close waits for the backup to end, and its failure becomes a warning.
      // Without one it runs on alone, and a later failure does not reach the outcome.
      if (screen && screen->isShown()) {
        auto run = screen->runBackupWithProgress(std::move(action));
        co_await std::move(run);
      } else {
        // The lambda captures nothing and takes the action as a parameter on purpose: parameters
        // are kept in the coroutine's frame, while captures would live in the temporary lambda,
        // which is destroyed at the end of this statement with the backup still running.
        detach(
            [](ClosingScreenPort::BackupAction a) -> QCoro::Task<void> {
              auto run = a();
              co_await std::move(run);
            }(std::move(action)),
            QStringLiteral("AutoBackupService::runIfDue"));
      }
    }
  } catch (...) {
    warn(outcome, QStringLiteral("respaldo automático"), currentExceptionText());
  }
  co_return outcome;
}

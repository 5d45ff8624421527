/*
 * Ends the register's day or one shift as coroutines that ask the screen through a dialogs port
 * and store through the container. The day ends either in the register's count modal, or by
 * closing shifts first and then storing the global closing without a count. Both count loops have
 * one shape: await a confirmed count, store it, and on failure hand the error to the modal and
 * wait for the next count. Answers count only when they are exactly true, and the screen is asked
 * again after a wait, because it can vanish meanwhile. A shared in-progress flag is up while the
 * global closing is stored.
 */
#include "state/register/register_close_flow.h"

#include "base/async/detach.h"
#include "base/console/console.h"
#include "base/console/stack_trace.h"
#include "domain/register/closing_figures.h"
#include "services/log/local_log_service.h"
#include "services/log/user_error_text.h"
#include "state/register/fiscal_closure_provider.h"
#include "state/register/work_shift_printer_service.h"
#include "state/register/work_shift_providers.h"
#include "state/settings/general_settings_provider.h"

const char* const RegisterCloseFlow::kShiftObservation = "Cierre Automático (Caja Global)";
const char* const RegisterCloseFlow::kOrphanShiftsFailed = "Error cerrando turnos huérfanos: ";
const char* const RegisterCloseFlow::kGlobalCloseFailed = "Error en cierre global: ";
const char* const RegisterCloseFlow::kDayFinished = "¡Día finalizado! Caja cerrada y reportes enviados.";

namespace {

// The close's log lines are fixed texts that people search the log for; they
// keep their words (and the names in them) whatever the code is called.
const QString kLog = QStringLiteral("🔒 [CerrarCaja] ");

void closeLog(const QString& line) { LocalLogService::log(kLog + line); }

// Clears the closing-in-progress flag once a close is stored; a failure is
// logged as `failed`, never passed on: it cannot undo the close.
QCoro::Task<void> clearClosingFlag(Ref ref, QString failed) {
  try {
    auto clearing = ref.read(generalSettingsProvider).setClosingProcessStatus(false);
    co_await std::move(clearing);
  } catch (...) {
    LocalLogService::log(failed, currentExceptionText());
  }
}

QString boolText(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }
// Keeps a dismissed dialog ("null") apart from a refusal ("false") in the log, though the flow
// stops on both.
QString answerText(const std::optional<bool>& a) { return a ? boolText(*a) : QStringLiteral("null"); }

}  // namespace

// Chooses among three paths by the two shift arguments. An active shift passed while shifts are
// off is ignored, since the first test needs both.
QCoro::Task<void> RegisterCloseFlow::handleGlobalClose(Ref ref, std::shared_ptr<RegisterCloseDialogs> dialogs,
                                                       qint64 closureId, bool areShiftsEnabled,
                                                       std::optional<WorkShiftModel> activeShift) {
  closeLog(QStringLiteral("areShiftsEnabled=") + boolText(areShiftsEnabled) + QStringLiteral(" activeShift=") +
           (activeShift ? QString::number(activeShift->id) : QStringLiteral("null")));

  if (areShiftsEnabled && activeShift) {
    auto warning = dialogs->securityWarning();
    const std::optional<bool> proceed = co_await std::move(warning);
    closeLog(QStringLiteral("proceed=") + answerText(proceed));
    // Comparing the optional with true stops on false and on none alike; testing it as a plain
    // condition would let an explicit false through.
    if (proceed != true) co_return;
    // The card may have been torn down while the warning was up, and the count modal opens over
    // it, so its presence is asked after the wait and not before.
    if (!dialogs->cardShown()) {
      closeLog(QStringLiteral(
          "⚠️ SE SALTÓ CloseShiftModal: context ya no estaba montado tras _SecurityWarningDialog."));
      co_return;
    }
    auto closing = countAndCloseShift(ref, dialogs, *activeShift);
    const std::optional<bool> shiftClosed = co_await std::move(closing);
    closeLog(QStringLiteral("shiftClosed=") + answerText(shiftClosed) + QStringLiteral(" context.mounted=") +
             boolText(dialogs->cardShown()));
    // Leaving the shift's count leaves the register open too: the automatic close below runs only
    // after the own shift was closed.
    if (shiftClosed != true) co_return;
    // Both providers still hold the shift that was just closed; dropping them before the global
    // close makes the next reader fetch the state without it.
    ref.invalidate(currentWorkShiftProvider);
    ref.invalidate(anyActiveShiftProvider);
    closeLog(QStringLiteral("tras invalidar, context.mounted=") + boolText(dialogs->cardShown()) +
             QStringLiteral(", stableContext=") + boolText(dialogs->rootShown()) +
             QStringLiteral(" -> llamando _performAutomaticGlobalClose"));
    // From here the root navigator is what counts, not the card: the automatic close shows its
    // messages and its screen there, so it goes on even if the card has gone.
    if (!dialogs->rootShown()) {
      closeLog(QStringLiteral(
          "⚠️ SE SALTÓ _performAutomaticGlobalClose: ni siquiera el contexto raíz estaba disponible."));
      co_return;
    }
    auto automatic = performAutomaticGlobalClose(ref, dialogs, closureId);
    co_await std::move(automatic);
    co_return;
  }

  // Without shifts the count modal stores the closing itself, so no automatic close follows, and
  // its answer is not needed here.
  if (!areShiftsEnabled) {
    auto warning = dialogs->securityWarning();
    const std::optional<bool> proceed = co_await std::move(warning);
    if (proceed != true || !dialogs->cardShown()) co_return;
    auto counting = countAndCloseRegister(ref, dialogs, false);
    co_await std::move(counting);
    co_return;
  }

  // Reached with shifts on and no own shift: other shifts may still be open, and they must be
  // closed before the global closing is stored.
  auto confirm = dialogs->confirmGlobalClosure(closureId);
  const std::optional<bool> go = co_await std::move(confirm);
  if (go != true || !dialogs->cardShown()) co_return;
  try {
    auto closingShifts = closeOpenShifts(ref, dialogs, closureId);
    co_await std::move(closingShifts);
  } catch (...) {
    // A shift left open would be closed with the register uncounted: stop here.
    const QString error = currentExceptionText();
    Console::print(QString::fromUtf8(kOrphanShiftsFailed) + error);
    LocalLogService::log(kLog + QString::fromUtf8(kOrphanShiftsFailed) + error, error, currentStackTrace());
    dialogs->message(QString::fromUtf8(kOrphanShiftsFailed) + error, CloseFlowMessage::error, 4000);
    co_return;
  }
  // The shifts closed above stay closed even when the root has gone and the global close is not
  // started.
  if (!dialogs->rootShown()) co_return;
  auto automatic = performAutomaticGlobalClose(ref, dialogs, closureId);
  co_await std::move(automatic);
}

QCoro::Task<int> RegisterCloseFlow::closeOpenShifts(Ref ref, std::shared_ptr<RegisterCloseDialogs> dialogs,
                                                    qint64 closureId) {
  auto reading = readOpenShiftsOfClosure(ref, closureId);
  // The list is read once, before the first close, so the loop does not depend on how the open
  // shifts change while it closes them.
  const std::vector<WorkShiftModel> open = co_await std::move(reading);
  if (open.empty()) co_return 0;
  dialogs->message(QStringLiteral("Cerrando %1 turno(s) pendientes automáticamente...").arg(open.size()),
                   CloseFlowMessage::warning, 2000);
  // One at a time, each awaited before the next. If the second of three fails, the first stays
  // closed, and a later attempt reads the open shifts again and finds the two that remain.
  for (const WorkShiftModel& shift : open) {
    const qint64 id = shift.id;
    auto breakdown = readShiftTotalsBreakdown(ref, id);
    const AmountsByMethod expected = co_await std::move(breakdown);
    // Nothing counted: the same figures a shift close computes.
    const ShiftCloseFigures figures = computeShiftCloseFigures(expected, AmountsByMethod{});
    // The figures are in cents while the service takes amounts, hence the division: a difference
    // of -15050 goes in as -150.5. The empty first argument is the count, the second what was
    // expected.
    auto close = ref.read(fiscalClosureProvider)
                     .closeCurrentShift(AmountsByMethod{}, expected, QString::fromUtf8(kShiftObservation), id,
                                        double(figures.difference) / 100.0, double(figures.countedCash) / 100.0);
    co_await std::move(close);
  }
  co_return int(open.size());
}

QCoro::Task<void> RegisterCloseFlow::performAutomaticGlobalClose(Ref ref, std::shared_ptr<RegisterCloseDialogs> dialogs,
                                                                 qint64 closureId) {
  closeLog(QStringLiteral("_performAutomaticGlobalClose INICIO closureId=") + QString::number(closureId));
  // Raised before the first wait, so whoever watches the flag sees it from the start. The catch
  // below swallows the failure, which lets one line at the end lower it for both outcomes.
  ref.read(isGlobalClosingInProgressProvider).set(true);
  try {
    dialogs->message(QStringLiteral("Generando reporte global y enviando correo..."), CloseFlowMessage::progress, 2000);
    // The empty braces stand where the register's count passes its typed texts: nobody counted
    // here, and the automatic observation goes in with the closing.
    auto saving =
        FiscalClosureService::saveFiscalClosureDetails(closureId, ref, dialogs->rootScreen(), {},
                                                       QString::fromUtf8(FiscalClosureService::kAutomaticObservation));
    co_await std::move(saving);
    closeLog(QStringLiteral("saveFiscalClosureDetails completado OK"));
    // Reached only once the closing is stored; these providers still describe the open closing and
    // its shifts, and a failed save leaves them as they were.
    ref.invalidate(fiscalClosureProvider);
    ref.invalidate(currentClosureProvider);
    ref.invalidate(anyActiveShiftProvider);
    ref.invalidate(currentWorkShiftProvider);
    if (dialogs->rootShown()) dialogs->message(QString::fromUtf8(kDayFinished), CloseFlowMessage::success, 4000);
  } catch (...) {
    // The log gets the error whether or not a screen is left to show it; only the message depends
    // on the root.
    const QString error = currentExceptionText();
    LocalLogService::log(kLog + QStringLiteral("❌ ERROR en _performAutomaticGlobalClose: ") + error, error,
                         currentStackTrace());
    if (dialogs->rootShown())
      dialogs->message(QString::fromUtf8(kGlobalCloseFailed) + error, CloseFlowMessage::error, 4000);
  }
  // The container may have been disposed during the waits, and reading through it then would fail,
  // so validity is asked first.
  if (ref.isValid()) ref.read(isGlobalClosingInProgressProvider).set(false);
}

// Puts a confirmation in front of countAndCloseShift and drops its answer; the caller learns
// nothing of whether the shift was closed.
QCoro::Task<void> RegisterCloseFlow::confirmAndCloseShift(Ref ref, std::shared_ptr<RegisterCloseDialogs> dialogs,
                                                          WorkShiftModel shift) {
  auto confirm = dialogs->confirmShiftClosure();
  const std::optional<bool> go = co_await std::move(confirm);
  if (go != true || !dialogs->cardShown()) co_return;
  auto closing = countAndCloseShift(ref, dialogs, std::move(shift));
  co_await std::move(closing);
}

QCoro::Task<std::optional<bool>> RegisterCloseFlow::countAndCloseShift(Ref ref,
                                                                       std::shared_ptr<RegisterCloseDialogs> dialogs,
                                                                       WorkShiftModel shift) {
  std::shared_ptr<CountModalPort<ShiftCount>> modal = dialogs->openShiftCount(shift);
  const qint64 id = shift.id;
  // Each pass handles one confirmed count. A failed close goes round again, a stored one breaks
  // out, and a modal that has gone answers none and ends the loop.
  for (;;) {
    auto next = modal->confirmed();
    const std::optional<ShiftCount> count = co_await std::move(next);
    if (!count) break;
    // Read before the close: the lock lasts until the close is stored, so asking after
    // closeStored() could answer false and leave the closing flag set.
    const bool locked = modal->exitLocked();
    // One computation for what was shown and what is stored.
    const ShiftCloseFigures figures = computeShiftCloseFigures(count->expected, count->counted);
    try {
      auto closing = ref.read(fiscalClosureProvider)
                         .closeCurrentShift(count->counted, count->expected, count->note, id,
                                            double(figures.difference) / 100.0, double(figures.countedCash) / 100.0);
      co_await std::move(closing);
    } catch (...) {
      // With the modal gone there is nobody to tell; the next confirmed() then answers none, so
      // continuing ends the loop in that case too.
      if (modal->isShown())
        modal->closeFailed(QStringLiteral("Error: ") + userErrorTextLogged(QStringLiteral("❌ [Caja] Error al cerrar")));
      continue;
    }
    // The close is stored: from here nothing offers it again, and what follows
    // cannot undo it, so its failures are logged and the close is shown as done.
    modal->closeStored();
    // The print context comes from the modal, so the report is printed only while it is there. The
    // inner try keeps a printer failure from reaching the caller, who would take the stored close
    // for a failed one.
    if (modal->isShown()) {
      try {
        auto printing = WorkShiftPrinterService::printShiftReport(modal->printContext(), ref, id);
        co_await std::move(printing);
      } catch (...) {
        LocalLogService::log(QStringLiteral("⚠️ Reporte del turno #%1 no impreso").arg(id), currentExceptionText());
      }
    }
    if (locked) {
      auto clearing = clearClosingFlag(
          ref, QStringLiteral("⚠️ Turno #%1 cerrado; no se pudo limpiar la marca de cierre en curso").arg(id));
      co_await std::move(clearing);
    }
    // Comes after the print and the flag, since it takes the modal away. Its answer is not needed:
    // closedWith() below tells how the modal ended.
    auto finishing = modal->finish();
    co_await std::move(finishing);
    break;
  }
  co_return modal->closedWith();
}

QCoro::Task<std::optional<bool>> RegisterCloseFlow::countAndCloseRegister(Ref ref,
                                                                          std::shared_ptr<RegisterCloseDialogs> dialogs,
                                                                          bool isRecovery) {
  std::shared_ptr<CountModalPort<RegisterCount>> modal = dialogs->openRegisterCount(isRecovery);
  for (;;) {
    auto next = modal->confirmed();
    // Not const, unlike the shift's count, because its texts are moved into the save. A retry does
    // not reuse them: the next pass receives a new count from the modal.
    std::optional<RegisterCount> count = co_await std::move(next);
    if (!count) break;
    const bool locked = modal->exitLocked();
    // The id comes with the count, so what is stored is the closing that was counted, even if
    // another one has become current.
    const qint64 id = count->closingId;
    // Raised anew for each attempt and lowered after a failed one, so it is down while the user
    // corrects the count.
    ref.read(isGlobalClosingInProgressProvider).set(true);
    try {
      auto saving = FiscalClosureService::saveFiscalClosureDetails(id, ref, modal->screen(),
                                                                   std::move(count->countedTexts), count->observation);
      co_await std::move(saving);
    } catch (...) {
      // The text is built inside the handler, where the exception is still current. The flag is
      // lowered before closeFailed, so the modal takes a new count with no close marked in
      // progress.
      const std::optional<QString> error =
          modal->isShown() ? std::optional<QString>(QStringLiteral("Error: ") +
                                                    userErrorTextLogged(QStringLiteral("❌ [Caja] Error al cerrar")))
                           : std::nullopt;
      if (ref.isValid()) ref.read(isGlobalClosingInProgressProvider).set(false);
      if (error) modal->closeFailed(*error);
      continue;
    }
    // The close is stored: the modal keeps what it shows until it goes (the
    // closing it counted is no longer open) and never offers the close again.
    modal->closeStored();
    // The flag goes, whoever set it.
    const GeneralSettingsModel* settings = ref.read(generalSettingsProvider).record();
    // The modal's lock was read before the save, the settings are read now; either one is enough
    // to clear. The record can be null while the settings are not loaded, hence the pointer test.
    if (locked || (settings && settings->isClosingInProcess)) {
      auto clearing = clearClosingFlag(
          ref, QStringLiteral("⚠️ Cierre #%1 guardado; no se pudo limpiar la marca de cierre en curso").arg(id));
      co_await std::move(clearing);
    }
    auto finishing = modal->finish();
    // The closing's providers are dropped only after the modal has gone, because it goes on
    // showing the closing it counted until then. False means it had gone earlier, and they are
    // left alone.
    if (co_await std::move(finishing)) {
      ref.invalidate(fiscalClosureProvider);
      ref.invalidate(currentClosureProvider);
    }
    // Lowered last, so the flag also covers the success note and its pause.
    if (ref.isValid()) ref.read(isGlobalClosingInProgressProvider).set(false);
    break;
  }
  co_return modal->closedWith();
}

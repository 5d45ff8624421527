#include "state/register/register_close_flow.h"

#include "base/async/detach.h"
#include "base/console/console.h"
#include "base/console/stack_trace.h"
#include "domain/register/closing_figures.h"
#include "services/log/local_log_service.h"
#include "state/register/fiscal_closure_provider.h"
#include "state/register/work_shift_providers.h"

const char* const RegisterCloseFlow::kShiftObservation = "Cierre Automático (Caja Global)";
const char* const RegisterCloseFlow::kOrphanShiftsFailed = "Error cerrando turnos huérfanos: ";
const char* const RegisterCloseFlow::kGlobalCloseFailed = "Error en cierre global: ";
const char* const RegisterCloseFlow::kDayFinished = "¡Día finalizado! Caja cerrada y reportes enviados.";

namespace {

const QString kLog = QStringLiteral("🔒 [CerrarCaja] ");

void closeLog(const QString& line) { LocalLogService::log(kLog + line); }

QString boolText(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }
QString answerText(const std::optional<bool>& a) { return a ? boolText(*a) : QStringLiteral("null"); }

}  // namespace

QCoro::Task<void> RegisterCloseFlow::handleGlobalClose(Ref ref, std::shared_ptr<RegisterCloseDialogs> dialogs,
                                                       qint64 closureId, bool areShiftsEnabled,
                                                       std::optional<WorkShiftModel> activeShift) {
  closeLog(QStringLiteral("areShiftsEnabled=") + boolText(areShiftsEnabled) + QStringLiteral(" activeShift=") +
           (activeShift ? QString::number(activeShift->id) : QStringLiteral("null")));

  if (areShiftsEnabled && activeShift) {
    auto warning = dialogs->securityWarning();
    const std::optional<bool> proceed = co_await std::move(warning);
    closeLog(QStringLiteral("proceed=") + answerText(proceed));
    if (proceed != true) co_return;
    if (!dialogs->cardShown()) {
      closeLog(QStringLiteral(
          "⚠️ SE SALTÓ CloseShiftModal: context ya no estaba montado tras _SecurityWarningDialog."));
      co_return;
    }
    auto closing = dialogs->closeShift(*activeShift);
    const std::optional<bool> shiftClosed = co_await std::move(closing);
    closeLog(QStringLiteral("shiftClosed=") + answerText(shiftClosed) + QStringLiteral(" context.mounted=") +
             boolText(dialogs->cardShown()));
    if (shiftClosed != true) co_return;
    ref.invalidate(currentWorkShiftProvider);
    ref.invalidate(anyActiveShiftProvider);
    closeLog(QStringLiteral("tras invalidar, context.mounted=") + boolText(dialogs->cardShown()) +
             QStringLiteral(", stableContext=") + boolText(dialogs->rootShown()) +
             QStringLiteral(" -> llamando RegisterCloseFlow::performAutomaticGlobalClose"));
    if (!dialogs->rootShown()) {
      closeLog(QStringLiteral(
          "⚠️ SE SALTÓ RegisterCloseFlow::performAutomaticGlobalClose: ni siquiera el contexto raíz estaba disponible."));
      co_return;
    }
    auto automatic = performAutomaticGlobalClose(ref, dialogs, closureId);
    co_await std::move(automatic);
    co_return;
  }

  if (!areShiftsEnabled) {
    auto warning = dialogs->securityWarning();
    const std::optional<bool> proceed = co_await std::move(warning);
    if (proceed != true || !dialogs->cardShown()) co_return;
    auto counting = dialogs->closingCount();
    co_await std::move(counting);
    co_return;
  }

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
  if (!dialogs->rootShown()) co_return;
  auto automatic = performAutomaticGlobalClose(ref, dialogs, closureId);
  co_await std::move(automatic);
}

QCoro::Task<int> RegisterCloseFlow::closeOpenShifts(Ref ref, std::shared_ptr<RegisterCloseDialogs> dialogs,
                                                    qint64 closureId) {
  auto reading = readOpenShiftsOfClosure(ref, closureId);
  const std::vector<WorkShiftModel> open = co_await std::move(reading);
  if (open.empty()) co_return 0;
  dialogs->message(QStringLiteral("Cerrando %1 turno(s) pendientes automáticamente...").arg(open.size()),
                   CloseFlowMessage::warning, 2000);
  for (const WorkShiftModel& shift : open) {
    const qint64 id = shift.id;
    auto breakdown = readShiftTotalsBreakdown(ref, id);
    const AmountsByMethod expected = co_await std::move(breakdown);
    // Nothing counted: the same figures a shift close computes.
    const ShiftCloseFigures figures = computeShiftCloseFigures(expected, AmountsByMethod{});
    auto close = ref.read(fiscalClosureProvider)
                     .closeCurrentShift(AmountsByMethod{}, expected, QString::fromUtf8(kShiftObservation), id,
                                        double(figures.difference) / 100.0, double(figures.countedCash) / 100.0);
    co_await std::move(close);
  }
  co_return int(open.size());
}

QCoro::Task<void> RegisterCloseFlow::performAutomaticGlobalClose(Ref ref, std::shared_ptr<RegisterCloseDialogs> dialogs,
                                                                 qint64 closureId) {
  closeLog(QStringLiteral("RegisterCloseFlow::performAutomaticGlobalClose INICIO closureId=") +
           QString::number(closureId));
  ref.read(isGlobalClosingInProgressProvider).set(true);
  try {
    dialogs->message(QStringLiteral("Generando reporte global y enviando correo..."), CloseFlowMessage::progress, 2000);
    auto saving =
        FiscalClosureService::saveFiscalClosureDetails(closureId, ref, dialogs->rootScreen(), {},
                                                       QString::fromUtf8(FiscalClosureService::kAutomaticObservation));
    co_await std::move(saving);
    closeLog(QStringLiteral("saveFiscalClosureDetails completado OK"));
    ref.invalidate(fiscalClosureProvider);
    ref.invalidate(currentClosureProvider);
    ref.invalidate(anyActiveShiftProvider);
    ref.invalidate(currentWorkShiftProvider);
    if (dialogs->rootShown()) dialogs->message(QString::fromUtf8(kDayFinished), CloseFlowMessage::success, 4000);
  } catch (...) {
    const QString error = currentExceptionText();
    LocalLogService::log(kLog + QStringLiteral("❌ ERROR en RegisterCloseFlow::performAutomaticGlobalClose: ") + error,
                         error, currentStackTrace());
    if (dialogs->rootShown())
      dialogs->message(QString::fromUtf8(kGlobalCloseFailed) + error, CloseFlowMessage::error, 4000);
  }
  if (ref.isValid()) ref.read(isGlobalClosingInProgressProvider).set(false);
}

QCoro::Task<void> RegisterCloseFlow::confirmAndCloseShift(Ref ref, std::shared_ptr<RegisterCloseDialogs> dialogs,
                                                          WorkShiftModel shift) {
  Q_UNUSED(ref);
  auto confirm = dialogs->confirmShiftClosure();
  const std::optional<bool> go = co_await std::move(confirm);
  if (go != true || !dialogs->cardShown()) co_return;
  auto closing = dialogs->closeShift(shift);
  co_await std::move(closing);
}

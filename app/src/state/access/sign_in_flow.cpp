/*
 * Takes a user from submitted credentials to the point where he may enter, with an interrupted
 * register close as the last gate. signIn runs first; loadSettings then stores the answers that
 * closingPending and setupPending give, and pendingClose builds on the same stored copy.
 * pendingClose looks up the open closing and shift and lets decideCloseRecovery pick the step. The
 * tasks use the flow's members after suspending, so the flow must outlive them.
 */
#include "state/access/sign_in_flow.h"

#include "base/async/detach.h"
#include "base/console/stack_trace.h"
#include "store/engine/app_database.h"
#include "data/register/fiscal_closure_repository.h"
#include "data/register/work_shift_repository.h"
#include "services/log/local_log_service.h"
#include "state/shell/app_database_provider.h"
#include "state/shell/data_access_providers.h"
#include "state/access/auth_provider.h"
#include "state/settings/general_settings_provider.h"

const QString SignInFlow::kInactiveAccount = QStringLiteral("Tu cuenta está inactiva. Contacta al administrador.");
const QString SignInFlow::kOpenShiftPending =
    QStringLiteral("Se detectó un turno abierto. Debe cerrarlo para continuar con el cierre de caja.");
const QString SignInFlow::kClosingPending = QStringLiteral("Cierre de caja pendiente. Debe finalizarlo para acceder.");
const QString SignInFlow::kShiftCheckFailed = QStringLiteral("❌ Error verificando turnos: ");
const QString SignInFlow::kStaleFlagCleared =
    QStringLiteral("🔒 [CerrarCaja] Cierre en proceso marcado sin caja abierta: se limpia la marca.");

// The order sets the precedence: flag, closing, shift. With the flag set, closing 7 and shift 12,
// the answer is closeShift while shifts are enabled and finishClosing while they are not. Without
// a closing the shift is not looked at.
CloseRecovery decideCloseRecovery(const GeneralSettingsModel& settings, std::optional<qint64> openClosingId,
                                  std::optional<qint64> openShift) {
  if (!settings.isClosingInProcess) return CloseRecovery::none;
  if (!openClosingId) return CloseRecovery::clearStaleFlag;
  if (settings.enableShifts && openShift) return CloseRecovery::closeShift;
  return CloseRecovery::finishClosing;
}

namespace {

// The open closing's id; a failed read counts as one being there, so the
// closing dialog (which handles a missing one) is still asked for.
QCoro::Task<std::optional<qint64>> openClosingId(Ref ref) {
  DataAccess<FiscalClosureRepository> closures = ref.read(fiscalClosureRepositoryProvider);
  try {
    auto lookup = closures.run([](FiscalClosureRepository& r) -> std::optional<qint64> {
      const std::optional<FiscalClosureModel> closure = r.getOpenClosure();
      return closure ? std::optional<qint64>(closure->id) : std::nullopt;
    });
    std::optional<qint64> id = co_await std::move(lookup);
    co_return id;
  } catch (...) {
    LocalLogService::log(SignInFlow::kShiftCheckFailed, currentExceptionText(),
                         QStringLiteral("LoginDialog::submit › cierre abierto\n") + currentStackTrace());
    // The 0 only marks "something is there": decideCloseRecovery tests for presence, and
    // pendingClose hands the id to nobody else.
    co_return std::optional<qint64>(0);
  }
}

}  // namespace

// Calling an empty std::function throws, so a missing lookup is replaced here once and
// pendingClose can call it without a test.
SignInFlow::SignInFlow(Ref ref, FindOpenShift findOpenShift)
    : ref_(ref), findOpenShift_(findOpenShift ? std::move(findOpenShift) : FindOpenShift(findOpenShiftInDatabase)) {}

// Closure and shifts are read in one run, so the shifts belong to the closure just found. No
// closure and no open shift both give none; a failed read is thrown, and pendingClose deals with
// it.
QCoro::Task<std::optional<qint64>> SignInFlow::findOpenShiftInDatabase(Ref ref) {
  AppDatabase* db = &ref.read(appDatabaseProvider);
  auto lookup = db->run([](AppDatabase& d) -> std::optional<qint64> {
    const std::optional<FiscalClosureModel> closure = d.member<FiscalClosureRepository>().getOpenClosure();
    if (!closure) return std::nullopt;
    for (const WorkShiftModel& s : d.member<WorkShiftRepository>().getShiftsByClosure(closure->id)) {
      if (s.status == QLatin1String("open")) return s.id;
    }
    return std::nullopt;
  });
  std::optional<qint64> shift = co_await std::move(lookup);
  co_return shift;
}

QCoro::Task<std::optional<WorkShiftModel>> SignInFlow::findShiftById(Ref ref, qint64 shiftId) {
  auto reading =
      ref.read(workShiftRepositoryProvider).run([shiftId](WorkShiftRepository& r) { return r.getShiftById(shiftId); });
  std::optional<WorkShiftModel> shift = co_await std::move(reading);
  co_return shift;
}

QCoro::Task<std::optional<SignInFlow::Refusal>> SignInFlow::signIn(QString username, QString password) {
  AuthNotifier* auth = &ref_.read(authProvider);
  QCoro::Task<void> signingIn = auth->login(username, password);
  co_await std::move(signingIn);
  // login returns nothing, so the outcome is read from the session's state: a current user means
  // success, whatever else is set.
  const AuthState& state = auth->state();
  if (state.currentUser) co_return std::nullopt;
  Refusal refusal;
  // The inactive case is recognised by the wording of the session's error, so that text and this
  // word must change together. An error containing "INACTIVO" matches after lower-casing, and its
  // text is replaced by kInactiveAccount; other errors are shown as they are.
  refusal.inactive = state.error && state.error->toLower().contains(QStringLiteral("inactivo"));
  if (state.error) refusal.message = refusal.inactive ? kInactiveAccount : *state.error;
  co_return refusal;
}

QCoro::Task<void> SignInFlow::loadSettings() {
  GeneralSettingsNotifier* settings = &ref_.read(generalSettingsProvider);
  QCoro::Task<void> loaded = untilLoaded(settings);
  co_await std::move(loaded);
  const GeneralSettingsModel model = settings->state().value();  // a failed load is an internal error here
  closingPending_ = model.isClosingInProcess;
  // A copy, so pendingClose decides on the settings as they were at this read. A shared_ptr also
  // lets the header get by with a forward declaration of the model.
  settings_ = std::make_shared<GeneralSettingsModel>(model);
  shiftsEnabled_ = model.enableShifts;
  setupPending_ = !model.isFirstSetupCompleted;
}

QCoro::Task<SignInFlow::PendingClose> SignInFlow::pendingClose() {
  PendingClose close;
  auto closing = openClosingId(ref_);
  const std::optional<qint64> closingId = co_await std::move(closing);
  GeneralSettingsModel settings = settings_ ? *settings_ : GeneralSettingsModel{};
  // The caller has already seen closingPending, so the flag is forced on; with it off,
  // decideCloseRecovery would answer none and the close would be passed over.
  settings.isClosingInProcess = true;
  // First pass, without a shift: only the presence of a closing matters here, and a leftover flag
  // ends the matter before any shift lookup.
  if (decideCloseRecovery(settings, closingId, std::nullopt) == CloseRecovery::clearStaleFlag) {
    LocalLogService::log(kStaleFlagCleared);
    try {
      QCoro::Task<void> clearing = ref_.read(generalSettingsProvider).setClosingProcessStatus(false);
      co_await std::move(clearing);
    } catch (...) {
      // Nothing is left to finish: a flag that stays only asks again at the next sign-in.
      LocalLogService::log(kStaleFlagCleared, currentExceptionText());
    }
    // Done even when the write failed, so closingPending turns false for this sign-in. The result
    // then carries no shift and an empty message.
    closingPending_ = false;
    close.staleFlagCleared = true;
    co_return close;
  }
  if (shiftsEnabled_) {
    try {
      QCoro::Task<std::optional<qint64>> lookup = findOpenShift_(ref_);
      close.openShift = co_await std::move(lookup);
    } catch (...) {
      // The log still names the screen's action: its entries are read by that name.
      LocalLogService::log(kShiftCheckFailed, currentExceptionText(),
                           QStringLiteral("LoginDialog::submit › turno abierto del cierre\n") + currentStackTrace());
      close.openShift.reset();
    }
  }
  // Second pass, now with the shift. Afterwards openShift alone tells the caller which dialog to
  // open: closing 7 with shift 12 keeps 12 and kOpenShiftPending, while closing 7 without an open
  // shift gives kClosingPending.
  if (decideCloseRecovery(settings, closingId, close.openShift) != CloseRecovery::closeShift) close.openShift.reset();
  close.message = close.openShift ? kOpenShiftPending : kClosingPending;
  co_return close;
}

// signIn has already opened the session by this point, so refusing entry needs a real logout;
// returning false alone would leave the user signed in.
bool SignInFlow::closeFinished(bool finished) {
  if (!finished) ref_.read(authProvider).logout();
  return finished;
}

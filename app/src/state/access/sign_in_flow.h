#pragma once
// What follows the sign-in form's own checks, apart from the screen that shows
// it: the credentials through the session, then, once the screen has
// confirmed the sign-in, the general settings and a register close left
// unfinished, which must be finished before anyone may in. The sign-in dialog
// shows each step; tests drive the flow directly.
//
//   SignInFlow flow(ref);
//   if (std::optional<SignInFlow::Refusal> no = co_await flow.signIn(name, password)) { show(no->message); co_return; }
//   …the screen confirms the sign-in…
//   co_await flow.loadSettings();
//   if (flow.closingPending()) {
//     const SignInFlow::PendingClose close = co_await flow.pendingClose();
//     notify(close.message);
//     const bool done = co_await (close.openShift ? closeShift(*close.openShift) : finishClosing());
//     if (!flow.closeFinished(done)) co_return;   // signed out again
//   }
//   leave();
//   if (flow.setupPending()) openSetupWizard();

#include "base/state/provider_container.h"
#include "domain/register/work_shift_model.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

struct GeneralSettingsModel;

// What a set closing-in-progress flag asks of the sign-in.
enum class CloseRecovery {
  none,            // no flag
  clearStaleFlag,  // no open closing: the flag is left over; cleared, no dialog
  closeShift,      // shifts on and a shift of the open closing still open
  finishClosing,   // the closing count in its recovery form
};
// `openClosingId` none: no open closing was found.
CloseRecovery decideCloseRecovery(const GeneralSettingsModel& settings, std::optional<qint64> openClosingId,
                                  std::optional<qint64> openShift);

class SignInFlow {
public:
  // The first open shift of the open register closure, or none.
  using FindOpenShift = std::function<QCoro::Task<std::optional<qint64>>(Ref)>;

  static const QString kInactiveAccount;   // "Tu cuenta está inactiva. Contacta al administrador."
  static const QString kOpenShiftPending;  // "Se detectó un turno abierto. Debe cerrarlo …"
  static const QString kClosingPending;    // "Cierre de caja pendiente. Debe finalizarlo para acceder."
  static const QString kShiftCheckFailed;  // log text: "❌ Error verificando turnos: "
  static const QString kStaleFlagCleared;  // log text: the flag was set with no open closing

  struct Refusal {
    std::optional<QString> message;  // what to show, when the session gave a reason
    bool inactive = false;           // the account is inactive: another user must sign in
  };

  // A register close left unfinished.
  struct PendingClose {
    // Its shift still open: that shift is closed first. Otherwise the closing is finished.
    std::optional<qint64> openShift;
    QString message;  // the notice shown before the close's dialog
    // The flag was left over (no open closing): it was cleared; no dialog.
    bool staleFlagCleared = false;
  };

  // `findOpenShift` defaults to findOpenShiftInDatabase.
  explicit SignInFlow(Ref ref, FindOpenShift findOpenShift = {});

  // Signs in through authProvider; none once someone is signed in. An error of
  // the check itself is passed on.
  QCoro::Task<std::optional<Refusal>> signIn(QString username, QString password);
  // Reads the general settings, waiting for their first load; a failed load is
  // an error. The two answers below come from this read.
  QCoro::Task<void> loadSettings();
  // A register close was left unfinished.
  bool closingPending() const { return closingPending_; }
  // The first-run setup is still to be done.
  bool setupPending() const { return setupPending_; }
  // Which close must be finished first (only while closingPending). With
  // shifts on, a failed shift lookup is logged and counts as no open shift.
  // With no open closing the flag is cleared (and logged) instead.
  QCoro::Task<PendingClose> pendingClose();
  // The answer of the close's dialog. An unfinished close signs the user out
  // again; true when the user may in.
  bool closeFinished(bool finished);

  static QCoro::Task<std::optional<qint64>> findOpenShiftInDatabase(Ref ref);
  // The stored shift with that id (the one a pending close left open), or none.
  static QCoro::Task<std::optional<WorkShiftModel>> findShiftById(Ref ref, qint64 shiftId);

private:
  Ref ref_;
  FindOpenShift findOpenShift_;
  bool closingPending_ = false;
  bool shiftsEnabled_ = false;
  std::shared_ptr<GeneralSettingsModel> settings_;
  bool setupPending_ = false;
};

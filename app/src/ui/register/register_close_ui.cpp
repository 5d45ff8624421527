/*
 * Connects the register's close flow to real widgets by implementing the ports through which the
 * flow asks questions, opens count modals and reports results. RegisterCloseUi shows the dialogs
 * and hands out the modals, each wrapped in a CountModalUi; UiClosingScreen stands for the widget
 * over which printing and backup take place. The flow is a coroutine and a widget may be destroyed
 * while it waits, so widgets are held in QPointer and checked again at use. The two show functions
 * run a whole close without a starting card and reduce its result to a bool.
 */
#include "ui/register/register_close_ui.h"

#include "ui/register/close_shift_modal.h"
#include "ui/register/closing_dialogs.h"
#include "ui/register/closure_detail_modal.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/navigator.h"
#include "ui/shell/snack_bar_host.h"
#include "ui/backup/auto_backup_progress_dialog.h"

namespace {

class UiClosingScreen : public ClosingScreenPort {
public:
  UiClosingScreen(Ref ref, QWidget* owner) : ref_(ref), owner_(owner), errors_(registerErrorSink(owner)) {}
  bool isShown() const override { return !owner_.isNull(); }
  // After the owner is gone this still passes on the sink made in the constructor, together with a
  // null widget.
  PrintContext printContext() const override { return PrintContext::of(owner_.data(), errors_); }
  QCoro::Task<void> runBackupWithProgress(BackupAction action) override {
    auto running = showAutoBackupProgressDialog(ref_, std::move(action));
    co_await std::move(running);
  }

private:
  Ref ref_;
  QPointer<QWidget> owner_;
  std::function<void(const QString&)> errors_;  // made while the owner surely lives
};

// A count modal on the root navigator as the close flow drives it.
template <class Count, class Modal>
class CountModalUi : public CountModalPort<Count> {
public:
  // Members are set up in the order they are declared, so the guarded pointer and the screen exist
  // before openDialog() puts the modal up. Keep answers_ last.
  CountModalUi(Ref ref, Modal* modal, PopupOptions options)
      : modal_(modal), screen_(closingScreenOf(ref, modal)), answers_(openDialog<Count>(modal, std::move(options))) {}

  QCoro::Task<std::optional<Count>> confirmed() override { return answers_.next(); }
  // The template keyword is required because the type of answers_ depends on Count; without it the
  // < would be parsed as a comparison.
  std::optional<bool> closedWith() const override { return answers_.template closedWith<bool>(); }
  bool isShown() const override { return !modal_.isNull(); }
  // A modal that is gone counts as not locked.
  bool exitLocked() const override { return modal_ && modal_->isExitLocked(); }
  void closeFailed(QString message) override {
    if (modal_) modal_->closeFailed(message);
  }
  void closeStored() override {
    if (modal_) modal_->closeStored();
  }
  // A modal that is already gone gives false. Nothing touches modal_ after the wait, as it may be
  // destroyed by then.
  QCoro::Task<bool> finish() override {
    if (!modal_) co_return false;
    auto finishing = modal_->finish();
    const bool closed = co_await std::move(finishing);
    co_return closed;
  }
  std::shared_ptr<ClosingScreenPort> screen() override { return screen_; }
  PrintContext printContext() override { return PrintContext::of(modal_.data(), registerErrorSink(modal_.data())); }

private:
  QPointer<Modal> modal_;
  std::shared_ptr<ClosingScreenPort> screen_;  // made while the modal surely lives
  DialogAnswers<Count> answers_;
};

}  // namespace

std::shared_ptr<ClosingScreenPort> closingScreenOf(Ref ref, QWidget* owner) {
  return std::make_shared<UiClosingScreen>(ref, owner);
}

// Uses the same role and 4000 ms as registerErrorSink(), so an error looks alike whether it is
// reported at once or later.
void showRegisterError(const QWidget* from, const QString& message) {
  showSnackBar(from, message, SnackBarRole::error, 4000);
}

std::function<void(const QString&)> registerErrorSink(const QWidget* from) {
  return snackBarSink(from, SnackBarRole::error, 4000);
}

QCoro::Task<bool> showCloseShiftModal(Ref ref, WorkShiftModel shift) {
  auto closing =
      RegisterCloseFlow::countAndCloseShift(ref, std::make_shared<RegisterCloseUi>(ref, nullptr), std::move(shift));
  const std::optional<bool> answer = co_await std::move(closing);
  // Comparing the optional itself folds three outcomes into two: true gives true, while false and
  // an empty answer both give false.
  co_return answer == true;
}

// Runs without a card as well, so cardShown() is false from the start and the notes go to the root
// navigator's host.
QCoro::Task<bool> showClosureDetailModal(Ref ref, bool isRecovery) {
  auto closing =
      RegisterCloseFlow::countAndCloseRegister(ref, std::make_shared<RegisterCloseUi>(ref, nullptr), isRecovery);
  const std::optional<bool> answer = co_await std::move(closing);
  co_return answer == true;
}

// The host is looked up now because the lookup starts from the card; later notes need only the
// host to be alive.
RegisterCloseUi::RegisterCloseUi(Ref ref, QWidget* card) : ref_(ref), card_(card), host_(SnackBarHost::of(card)) {}

bool RegisterCloseUi::cardShown() const { return !card_.isNull(); }

// The fallback covers both a missing card host and one destroyed since. It is looked up on each
// call, so it follows the navigator's current state.
SnackBarHost* RegisterCloseUi::host() const {
  return host_ ? host_.data() : SnackBarHost::of(appNavigatorKey.currentState());
}

bool RegisterCloseUi::rootShown() const { return appNavigatorKey.currentState() != nullptr; }

// The optional is handed on unchanged, so the flow can tell an explicit false from no answer at
// all; the two confirmations below do the same.
QCoro::Task<std::optional<bool>> RegisterCloseUi::securityWarning() {
  auto shown = showDialog<bool>(ref_, new SecurityWarningDialog(ref_));
  std::optional<bool> answer = co_await std::move(shown);
  co_return answer;
}

QCoro::Task<std::optional<bool>> RegisterCloseUi::confirmGlobalClosure(qint64 closureId) {
  auto shown = showDialog<bool>(ref_, new ConfirmGlobalClosureDialog(ref_, closureId));
  std::optional<bool> answer = co_await std::move(shown);
  co_return answer;
}

QCoro::Task<std::optional<bool>> RegisterCloseUi::confirmShiftClosure() {
  auto shown = showDialog<bool>(ref_, new ConfirmShiftClosureDialog);
  std::optional<bool> answer = co_await std::move(shown);
  co_return answer;
}

// The port's constructor opens the modal, so it is already up when this returns; the caller then
// awaits confirmed() for the count.
std::shared_ptr<CountModalPort<ShiftCount>> RegisterCloseUi::openShiftCount(WorkShiftModel shift) {
  return std::make_shared<CountModalUi<ShiftCount, CloseShiftModal>>(
      ref_, new CloseShiftModal(ref_, std::move(shift)), lockedDialogOptions(QStringLiteral("close-shift")));
}

std::shared_ptr<CountModalPort<RegisterCount>> RegisterCloseUi::openRegisterCount(bool isRecovery) {
  return std::make_shared<CountModalUi<RegisterCount, ClosureDetailModal>>(
      ref_, new ClosureDetailModal(ref_, isRecovery), lockedDialogOptions(QStringLiteral("closure-detail")));
}

void RegisterCloseUi::message(QString text, CloseFlowMessage kind, int durationMs) {
  // Progress notes keep this neutral role; the other kinds replace it.
  SnackBarRole role = SnackBarRole::neutral;
  switch (kind) {
    case CloseFlowMessage::warning:
      role = SnackBarRole::warning;
      break;
    case CloseFlowMessage::success:
      role = SnackBarRole::success;
      break;
    case CloseFlowMessage::error:
      role = SnackBarRole::error;
      break;
    case CloseFlowMessage::progress:
      // The work it names starts now: it takes the place of older notes
      // instead of waiting behind them until the work is done.
      if (SnackBarHost* shown = host()) shown->clear();
      break;
  }
  // Has to follow the switch: a clear() after this call would drop the new note too.
  showSnackBar(host(), text, role, durationMs);
}

// Tied to the navigator and not to the card, so it outlasts the card. Without a navigator the
// screen reports isShown() as false.
std::shared_ptr<ClosingScreenPort> RegisterCloseUi::rootScreen() {
  return closingScreenOf(ref_, appNavigatorKey.currentState());
}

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
  UiClosingScreen(Ref ref, QWidget* owner)
      : ref_(ref), owner_(owner), printer_(ClosingScreenPort::headless(PrintContext::of(owner, showRegisterError))) {}
  bool isShown() const override { return !owner_.isNull(); }
  QCoro::Task<void> printClosing(ClosingReportData data, ClosingPreviewModel settings) override {
    auto printing = printer_->printClosing(std::move(data), std::move(settings));
    co_await std::move(printing);
  }
  QCoro::Task<void> runBackupWithProgress(BackupAction action) override {
    auto running = showAutoBackupProgressDialog(ref_, std::move(action));
    co_await std::move(running);
  }

private:
  Ref ref_;
  QPointer<QWidget> owner_;
  std::shared_ptr<ClosingScreenPort> printer_;
};

}  // namespace

std::shared_ptr<ClosingScreenPort> closingScreenOf(Ref ref, QWidget* owner) {
  return std::make_shared<UiClosingScreen>(ref, owner);
}

void showRegisterError(const QString& message) { showSnackBar(message, SnackBarRole::error, 4000); }

QCoro::Task<bool> showCloseShiftModal(Ref ref, WorkShiftModel shift) {
  auto shown = showDialog<bool>(ref, new CloseShiftModal(ref, std::move(shift)),
                                lockedDialogOptions(QStringLiteral("close-shift")));
  const std::optional<bool> answer = co_await std::move(shown);
  co_return answer == true;
}

QCoro::Task<bool> showClosureDetailModal(Ref ref, bool isRecovery) {
  auto shown = showDialog<bool>(ref, new ClosureDetailModal(ref, isRecovery),
                                lockedDialogOptions(QStringLiteral("closure-detail")));
  const std::optional<bool> answer = co_await std::move(shown);
  co_return answer == true;
}

bool RegisterCloseUi::cardShown() const { return !card_.isNull(); }

bool RegisterCloseUi::rootShown() const { return appNavigatorKey.currentState() != nullptr; }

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

QCoro::Task<std::optional<bool>> RegisterCloseUi::closeShift(WorkShiftModel shift) {
  auto shown = showDialog<bool>(ref_, new CloseShiftModal(ref_, std::move(shift)),
                                lockedDialogOptions(QStringLiteral("close-shift")));
  std::optional<bool> answer = co_await std::move(shown);
  co_return answer;
}

QCoro::Task<void> RegisterCloseUi::closingCount() {
  auto shown = showClosureDetailModal(ref_, false);
  co_await std::move(shown);
}

void RegisterCloseUi::message(QString text, CloseFlowMessage kind, int durationMs) {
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
      if (SnackBarHost* host = SnackBarHost::current()) host->clear();
      break;
  }
  showSnackBar(text, role, durationMs);
}

std::shared_ptr<ClosingScreenPort> RegisterCloseUi::rootScreen() {
  return closingScreenOf(ref_, appNavigatorKey.currentState());
}

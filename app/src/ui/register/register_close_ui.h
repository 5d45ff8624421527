#pragma once
// The close flow's dialogs and the closing service's screen as the app shows
// them: popups of the root navigator, floating messages, the automatic
// backup's progress dialog.
//
//   auto ui = std::make_shared<RegisterCloseUi>(ref, card);
//   detach(RegisterCloseFlow::handleGlobalClose(ref, ui, id, shiftsOn, shift), "CurrentClosureCard");

#include "state/register/register_close_flow.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class SnackBarHost;

// The close's screen over a widget: shown while it lives; a failed automatic
// print shows its red message there; runs the backup under its progress dialog.
std::shared_ptr<ClosingScreenPort> closingScreenOf(Ref ref, QWidget* owner);
// The red floating message of the register's screens, on the root of `from`.
void showRegisterError(const QWidget* from, const QString& message);
// The same for a print that reports later: dropped once `from` is gone.
std::function<void(const QString&)> registerErrorSink(const QWidget* from);

// The close-shift modal and the closing count modal with the close flow
// behind them; answers true only after a completed close.
QCoro::Task<bool> showCloseShiftModal(Ref ref, WorkShiftModel shift);
QCoro::Task<bool> showClosureDetailModal(Ref ref, bool isRecovery);

class RegisterCloseUi : public RegisterCloseDialogs {
public:
  // `card`: the widget the close started from, if any. Its notes show on the card's root,
  // even after the card is gone; without a card, on the root navigator's.
  RegisterCloseUi(Ref ref, QWidget* card);

  bool cardShown() const override;
  bool rootShown() const override;
  QCoro::Task<std::optional<bool>> securityWarning() override;
  QCoro::Task<std::optional<bool>> confirmGlobalClosure(qint64 closureId) override;
  QCoro::Task<std::optional<bool>> confirmShiftClosure() override;
  std::shared_ptr<CountModalPort<ShiftCount>> openShiftCount(WorkShiftModel shift) override;
  std::shared_ptr<CountModalPort<RegisterCount>> openRegisterCount(bool isRecovery) override;
  void message(QString text, CloseFlowMessage kind, int durationMs) override;
  std::shared_ptr<ClosingScreenPort> rootScreen() override;

private:
  SnackBarHost* host() const;

  Ref ref_;
  QPointer<QWidget> card_;
  QPointer<SnackBarHost> host_;
};

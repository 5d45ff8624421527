#pragma once
// What the cart panel does around the payment dialog, without widgets: the
// empty-cart refusal, the dialog, the checkout of a confirmed result and the
// panel's onSaleComplete 400 ms after it. The panel view supplies how the
// dialog opens and how a message shows.
//
//   CartPanelState state(ref, panel, openDialog, showMessage, onSaleComplete);
//   detach(state.openPaymentDialogOnly([] { restoreFocus(); }), "F2");

#include "base/state/provider_container.h"
#include "domain/sale/payment_dialog_result.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

class CartPanelState : public QObject {
  Q_OBJECT
public:
  static constexpr int kEmptyMessageMs = 900;
  static constexpr int kSaleCompleteDelayMs = 400;

  // None when no dialog was opened (another popup on top, a checkout running).
  using OpenDialog = std::function<QCoro::Task<std::optional<PaymentDialogResult>>()>;
  // An error-coloured snack bar of the given duration.
  using ShowMessage = std::function<void(const QString&, int)>;

  CartPanelState(Ref ref, QObject* view, OpenDialog openDialog, ShowMessage showMessage,
                 std::function<void()> onSaleComplete, QObject* parent = nullptr);

  // F2: an empty cart shows "El carrito está vacío" and calls nothing back;
  // otherwise the dialog, then onDialogClosed (also when nothing opened), then
  // the checkout of a confirmed result.
  QCoro::Task<void> openPaymentDialogOnly(std::function<void()> onDialogClosed = {});
  // The pay button: the dialog and the checkout of a confirmed result.
  QCoro::Task<void> payTapped();

private:
  QCoro::Task<void> checkoutThenComplete(PaymentDialogResult result);

  Ref ref_;
  QPointer<QObject> view_;
  OpenDialog openDialog_;
  ShowMessage showMessage_;
  std::function<void()> onSaleComplete_;
};

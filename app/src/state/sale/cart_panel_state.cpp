/*
 * Runs the payment dialog and, for a confirmed result, the checkout and the delayed completion
 * callback. Both entry points end in checkoutThenComplete; only openPaymentDialogOnly refuses an
 * empty cart first. The object may be destroyed while a task is suspended, so a QPointer is tested
 * before members are used again.
 */
#include "state/sale/cart_panel_state.h"

#include "base/time/time_source.h"
#include "state/sale/cart_provider.h"
#include "state/sale/checkout_processor.h"

CartPanelState::CartPanelState(Ref ref, QObject* view, OpenDialog openDialog, ShowMessage showMessage,
                               std::function<void()> onSaleComplete, QObject* parent)
    : QObject(parent),
      ref_(ref),
      view_(view),
      openDialog_(std::move(openDialog)),
      showMessage_(std::move(showMessage)),
      onSaleComplete_(std::move(onSaleComplete)) {}

QCoro::Task<void> CartPanelState::openPaymentDialogOnly(std::function<void()> onDialogClosed) {
  QPointer<CartPanelState> self(this);
  if (ref_.read(cartProvider).state().isEmpty()) {
    if (showMessage_) showMessage_(QStringLiteral("El carrito está vacío"), kEmptyMessageMs);
    co_return;
  }
  // openDialog_ is called untested, so it must be set; the other two callbacks may be empty.
  auto open = openDialog_();
  const std::optional<PaymentDialogResult> result = co_await std::move(open);
  // Runs before the self test, so the callback must not rely on this object still existing.
  if (onDialogClosed) onDialogClosed();
  if (!self || !result || !result->confirmed) co_return;
  auto checkout = checkoutThenComplete(*result);
  co_await std::move(checkout);
}

QCoro::Task<void> CartPanelState::payTapped() {
  QPointer<CartPanelState> self(this);
  auto open = openDialog_();
  const std::optional<PaymentDialogResult> result = co_await std::move(open);
  if (!self || !result || !result->confirmed) co_return;
  auto checkout = checkoutThenComplete(*result);
  co_await std::move(checkout);
}

QCoro::Task<void> CartPanelState::checkoutThenComplete(PaymentDialogResult result) {
  QPointer<CartPanelState> self(this);
  Ref ref = ref_;
  auto process = CheckoutProcessor::processPaymentResult(view_, result, ref);
  co_await std::move(process);
  if (!self) co_return;
  co_await TimeSource::current().sleep(kSaleCompleteDelayMs);
  // Tested again because the object may have gone during the delay.
  if (self && self->onSaleComplete_) self->onSaleComplete_();
}

#include "moc_cart_panel_state.cpp"

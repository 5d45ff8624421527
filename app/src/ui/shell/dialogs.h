#pragma once
// Dialogs and side sheets as popup routes of the root navigator, drawn inside
// the main window over a veil. Never QDialog::exec().
//
//   std::optional<PaymentDialogResult> r =
//       co_await showDialog<PaymentDialogResult>(ref, new PaymentDialogContainer(ref, total));
//   if (!self) co_return;
//
// Inside the dialog: closeDialog(this, PaymentDialogResult{...}) or closeDialog(this)
// to dismiss. The answer is none when the dialog was dismissed (veil, Escape,
// closeDialog without a value, the navigator going away) or closed with a value
// of another type.

#include "base/state/provider_container.h"
#include "ui/shell/navigator.h"

#include <QCoro/QCoroTask>
#include <any>
#include <optional>

namespace dialogs_detail {

struct RouteAwaiter {
  std::shared_ptr<RouteOutcome> outcome;
  bool await_ready() const noexcept { return outcome->finished; }
  void await_suspend(std::coroutine_handle<> handle) noexcept { outcome->waiter = handle; }
  std::any await_resume() const { return outcome->result; }
};

template <class T>
std::optional<T> take(const std::any& value) {
  if (const T* v = std::any_cast<T>(&value)) return *v;
  return std::nullopt;
}

}  // namespace dialogs_detail

// Pushes `content` as a popup on `navigator` (the root one when null) and
// completes with the value it was closed with. Without a navigator the content
// is deleted and the answer is empty.
QCoro::Task<std::any> showPopup(Navigator* navigator, QWidget* content, PopupOptions options);

PopupOptions dialogOptions();     // centred, closed by the veil and Escape
PopupOptions sideSheetOptions();  // along the right edge, closed by the veil and Escape

template <class T>
QCoro::Task<std::optional<T>> showDialog(Navigator* navigator, QWidget* content,
                                         PopupOptions options = dialogOptions()) {
  std::any result = co_await showPopup(navigator, content, std::move(options));
  co_return dialogs_detail::take<T>(result);
}

// On the root navigator (appNavigatorKey), above every page.
template <class T>
QCoro::Task<std::optional<T>> showDialog(Ref /*ref*/, QWidget* content, PopupOptions options = dialogOptions()) {
  std::any result = co_await showPopup(nullptr, content, std::move(options));
  co_return dialogs_detail::take<T>(result);
}

template <class T>
QCoro::Task<std::optional<T>> showSideSheet(Ref /*ref*/, QWidget* content, PopupOptions options = sideSheetOptions()) {
  std::any result = co_await showPopup(nullptr, content, std::move(options));
  co_return dialogs_detail::take<T>(result);
}

// Closes the dialog or sheet that holds `inside` with `value`.
template <class T>
bool closeDialog(const QWidget* inside, T value) {
  return Navigator::popRouteOf(inside, std::any(std::move(value)));
}
// Closes it with no value (dismissed).
inline bool closeDialog(const QWidget* inside) { return Navigator::popRouteOf(inside, std::any()); }

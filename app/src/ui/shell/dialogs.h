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
#include <memory>
#include <utility>
#include <optional>

namespace dialogs_detail {

struct RouteAwaiter {
  std::shared_ptr<RouteOutcome> outcome;
  bool await_ready() const noexcept { return outcome->finished; }
  void await_suspend(std::coroutine_handle<> handle) noexcept { outcome->waiter = handle; }
  std::any await_resume() const { return outcome->result; }
};

// Wakes on the next answer or on the end of the route.
struct AnswerAwaiter {
  std::shared_ptr<RouteOutcome> outcome;
  bool await_ready() const noexcept { return outcome->answer.has_value() || outcome->finished; }
  void await_suspend(std::coroutine_handle<> handle) noexcept { outcome->answerWaiter = handle; }
  std::any await_resume() const { return std::exchange(outcome->answer, std::any()); }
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

// A dialog that stays up while each of its answers is worked on by its opener
// (a count whose close may fail and be confirmed again). Inside, the dialog
// answers with answerDialog(this, value); the opener takes each answer with
// next(), none once the dialog has gone, and reads what it was closed with.
//
//   DialogAnswers<Count> answers = openDialog<Count>(new CountModal(ref), lockedDialogOptions("count"));
//   while (std::optional<Count> count = co_await answers.next()) { …work, then close or let it answer again… }
template <class T>
class DialogAnswers {
public:
  explicit DialogAnswers(std::shared_ptr<RouteOutcome> outcome) : outcome_(std::move(outcome)) {}

  // The next answer; none once the dialog has gone (an answer given just
  // before it went is still taken).
  QCoro::Task<std::optional<T>> next() {
    std::shared_ptr<RouteOutcome> outcome = outcome_;
    dialogs_detail::AnswerAwaiter awaiter{outcome};
    std::any answer = co_await awaiter;
    co_return dialogs_detail::take<T>(answer);
  }
  // What the dialog was closed with; none while open or when dismissed.
  template <class R>
  std::optional<R> closedWith() const {
    if (!outcome_->finished) return std::nullopt;
    return dialogs_detail::take<R>(outcome_->result);
  }

private:
  std::shared_ptr<RouteOutcome> outcome_;
};

// Pushes `content` as a popup on `navigator` (the root one when null) and
// answers its outcome; without a navigator the content is deleted and the
// outcome is finished, empty.
std::shared_ptr<RouteOutcome> openPopup(Navigator* navigator, QWidget* content, PopupOptions options);
// On the root navigator.
template <class T>
DialogAnswers<T> openDialog(QWidget* content, PopupOptions options = dialogOptions()) {
  return DialogAnswers<T>(openPopup(nullptr, content, std::move(options)));
}

// Hands `value` to the opener of the dialog that holds `inside`, which stays
// up; the opener is woken on the next event-loop turn. False outside an open
// dialog.
bool answerDialog(const QWidget* inside, std::any value);

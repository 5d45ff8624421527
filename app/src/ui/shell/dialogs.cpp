/*
 * Turns a widget into a popup route on a navigator and carries values back through a RouteOutcome
 * that the route and its opener share. showPopup suspends until the route ends, whereas
 * answerDialog fills a separate slot and wakes a separate waiter, so the popup stays up.
 */
#include "ui/shell/dialogs.h"

#include <QCoreApplication>

PopupOptions dialogOptions() {
  PopupOptions options;
  options.name = QStringLiteral("dialog");
  return options;
}

PopupOptions sideSheetOptions() {
  PopupOptions options;
  options.placement = PopupOptions::Placement::end;
  options.name = QStringLiteral("side-sheet");
  return options;
}

std::shared_ptr<RouteOutcome> openPopup(Navigator* navigator, QWidget* content, PopupOptions options) {
  Navigator* target = navigator ? navigator : appNavigatorKey.currentState();
  if (!target) {
    delete content;
    auto ended = std::make_shared<RouteOutcome>();
    // Already finished, so an awaiter on it returns at once instead of waiting for a route that
    // never existed.
    ended->finished = true;
    return ended;
  }
  auto* route = new PopupRoute(content, std::move(options), target);
  std::shared_ptr<RouteOutcome> outcome = route->outcome();
  target->push(route);
  return outcome;
}

bool answerDialog(const QWidget* inside, std::any value) {
  for (const QWidget* w = inside; w; w = w->parentWidget()) {
    const auto* route = qobject_cast<const Route*>(w);
    if (!route) continue;
    if (!route->navigator() || route->isFinished()) return false;
    std::shared_ptr<RouteOutcome> outcome = route->outcome();
    // One slot, not a queue: a second answer given before the first is taken replaces it.
    outcome->answer = std::move(value);
    // Resumed from the event loop, never inside the click that answered.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [outcome] {
          // The handle is cleared before resuming because the opener may store a new one by
          // awaiting again. With nobody waiting this does nothing, and the answer stays for the
          // next await.
          if (auto handle = std::exchange(outcome->answerWaiter, {})) handle.resume();
        },
        Qt::QueuedConnection);
    return true;
  }
  return false;
}

QCoro::Task<std::any> showPopup(Navigator* navigator, QWidget* content, PopupOptions options) {
  std::shared_ptr<RouteOutcome> outcome = openPopup(navigator, content, std::move(options));
  // A named awaiter: GCC 12 can destroy a temporary awaiter twice.
  dialogs_detail::RouteAwaiter awaiter{outcome};
  std::any result = co_await awaiter;
  co_return result;
}

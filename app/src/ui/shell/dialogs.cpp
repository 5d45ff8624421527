#include "ui/shell/dialogs.h"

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

QCoro::Task<std::any> showPopup(Navigator* navigator, QWidget* content, PopupOptions options) {
  Navigator* target = navigator ? navigator : appNavigatorKey.currentState();
  if (!target) {
    delete content;
    co_return std::any();
  }
  auto* route = new PopupRoute(content, std::move(options), target);
  std::shared_ptr<RouteOutcome> outcome = route->outcome();
  target->push(route);
  // A named awaiter: GCC 12 can destroy a temporary awaiter twice.
  dialogs_detail::RouteAwaiter awaiter{outcome};
  std::any result = co_await awaiter;
  co_return result;
}

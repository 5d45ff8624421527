/*
 * Keeps a stack of routes, last on top, as child widgets laid over one another. Pushing, popping,
 * removing and replacing edit routes_, tell the observers, let updateStack() settle visibility,
 * stacking order and focus, and end by emitting routesChanged. Routes leave through detach(),
 * which also finishes them with their result; the destructor does its own shorter version.
 * PopupRouteTracker is an observer that turns the notifications into a running popup count.
 */
#include "ui/shell/navigator.h"

#include "ui/widgets/key_focus.h"

#include <QApplication>
#include <QResizeEvent>
#include <algorithm>

NavigatorKey appNavigatorKey;
PopupRouteTracker popupRouteTracker;

Navigator::Navigator(QWidget* parent, NavigatorKey* key) : QWidget(parent), key_(key) {
  if (key_) key_->navigator_ = this;
}

Navigator::~Navigator() {
  // Observers learn that every route is gone, so counts do not outlive the stack.
  while (!routes_.isEmpty()) {
    Route* route = routes_.takeLast();
    Route* below = topRoute();
    for (NavigatorObserver* o : observers_) o->didRemove(route, below);
    // Finishing here marks the outcome, so the route's own destructor, run later as a child of
    // this widget, does not finish it again.
    route->finish({});
  }
  // Another navigator may have taken the key since; its registration must survive.
  if (key_ && key_->navigator_ == this) key_->navigator_ = nullptr;
}

// The parent link is also how a route finds its navigator. A widget is hidden when its parent
// changes, hence the show().
void Navigator::attach(Route* route) {
  route->setParent(this);
  route->setGeometry(rect());
  route->show();
}

void Navigator::push(Route* route) {
  if (!route) return;
  Route* previous = topRoute();
  attach(route);
  routes_.append(route);
  updateStack();
  for (NavigatorObserver* o : observers_) o->didPush(route, previous);
  emit routesChanged();
}

PageRoute* Navigator::pushPage(const QString& location, QWidget* page) {
  auto* route = new PageRoute(location, page, this);
  push(route);
  return route;
}

void Navigator::detach(Route* route, int index, std::any result, bool popped) {
  routes_.removeAt(index);
  // The list has already shrunk, but positions under index are unchanged: removing B at 1 from [A,
  // B, C] gives A.
  Route* below = index > 0 && index - 1 < routes_.size() ? routes_[index - 1] : nullptr;
  route->hide();
  for (NavigatorObserver* o : observers_) {
    if (popped) {
      o->didPop(route, below);
    } else {
      o->didRemove(route, below);
    }
  }
  route->finish(std::move(result));
  // Deletion waits for the event loop because the call may come from a handler of a widget inside
  // this route.
  route->deleteLater();
}

void Navigator::setPages(const QList<PageEntry>& pages) {
  // New pages first, then the old routes go, so the window never shows nothing.
  QList<Route*> old = routes_;
  QList<Route*> fresh;
  for (const auto& entry : pages) {
    auto* route = new PageRoute(entry.location, entry.page, this);
    attach(route);
    fresh.append(route);
  }
  // Going from the top down keeps each remaining index valid. The fresh routes are not in routes_
  // yet, so observers see only old ones here.
  for (int i = old.size() - 1; i >= 0; --i) detach(old[i], i, {}, false);
  for (Route* route : fresh) {
    Route* previous = topRoute();
    routes_.append(route);
    for (NavigatorObserver* o : observers_) o->didPush(route, previous);
  }
  updateStack();
  emit routesChanged();
}

// A lone page gives false, a lone popup true, and an empty stack false.
bool Navigator::canPop() const { return routes_.size() > 1 || (topRoute() && topRoute()->isPopup()); }

bool Navigator::pop(std::any result) {
  if (!canPop()) return false;
  QWidget* held = nullptr;
  if (auto* page = qobject_cast<PageRoute*>(routes_.last()))
    held = page->page();
  else if (auto* popup = qobject_cast<PopupRoute*>(routes_.last()))
    held = popup->content();
  // Only pop() asks the guard; removeRoute() does not, so popRouteOf() closes a guarded route too.
  if (auto* guarded = dynamic_cast<PopGuardedPage*>(held); guarded && !guarded->allowsPop()) return false;
  detach(routes_.last(), int(routes_.size()) - 1, std::move(result), true);
  updateStack();
  emit routesChanged();
  return true;
}

void Navigator::popAllPopups() {
  while (topRoute() && topRoute()->isPopup())
    if (!pop()) break;  // a guarded popup stays, and so does what lies under it
}

void Navigator::removeRoute(Route* route, std::any result) {
  const int index = int(routes_.indexOf(route));
  // A route that already left the stack is ignored without any notification, so closing twice is
  // harmless.
  if (index < 0) return;
  // The top route leaves as a pop; one beneath it is removed.
  detach(route, index, std::move(result), index == routes_.size() - 1);
  updateStack();
  emit routesChanged();
}

QList<PageRoute*> Navigator::pages() const {
  QList<PageRoute*> out;
  for (Route* r : routes_) {
    if (auto* page = qobject_cast<PageRoute*>(r)) out.append(page);
  }
  return out;
}

PageRoute* Navigator::topPage() const {
  for (auto it = routes_.rbegin(); it != routes_.rend(); ++it) {
    if (auto* page = qobject_cast<PageRoute*>(*it)) return page;
  }
  return nullptr;
}

int Navigator::popupCount() const {
  return int(std::count_if(routes_.begin(), routes_.end(), [](Route* r) { return r->isPopup(); }));
}

bool Navigator::isInTopRoute(const QWidget* widget) const {
  Route* top = topRoute();
  return top && widget && (top == widget || top->isAncestorOf(widget));
}

// Observers are not owned, and even the destructor calls them, so one must be removed before it
// dies if the navigator outlives it.
void Navigator::addObserver(NavigatorObserver* observer) {
  if (observer && !observers_.contains(observer)) observers_.append(observer);
}

void Navigator::removeObserver(NavigatorObserver* observer) { observers_.removeAll(observer); }

void Navigator::resizeEvent(QResizeEvent* event) {
  for (Route* r : routes_) r->setGeometry(QRect(QPoint(0, 0), event->size()));
}

// For [page, page, popup] firstVisible is 1: the lower page is hidden, the other two are shown.
// With popups alone it stays 0 and all show. Raising from the bottom up makes the widget order
// match the list.
void Navigator::updateStack() {
  int firstVisible = 0;
  for (int i = int(routes_.size()) - 1; i >= 0; --i) {
    if (!routes_[i]->isPopup()) {
      firstVisible = i;
      break;
    }
  }
  for (int i = 0; i < routes_.size(); ++i) {
    Route* r = routes_[i];
    r->setVisible(i >= firstVisible);
    r->raise();
  }
  Route* top = topRoute();
  if (!top) return;
  // Focus follows the top route, unless it already is inside it.
  QWidget* focused = keyReceiverIn(this);
  if (focused && (focused == top || top->isAncestorOf(focused))) return;
  if (!isVisible()) return;
  if (auto* popup = qobject_cast<PopupRoute*>(top)) {
    popup->focusContent();
  } else if (focused && isAncestorOf(focused)) {
    // A page takes focus only if it was already inside this navigator, so a page change does not
    // pull it from elsewhere in the window; a popup takes it regardless.
    top->setFocus(Qt::OtherFocusReason);
  }
}

Navigator* Navigator::of(const QWidget* widget) {
  // The search starts at the parent, so a navigator passed in yields the one around it. rootOf()
  // needs this to climb and to end.
  for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
    if (auto* nav = qobject_cast<Navigator*>(w)) return nav;
  }
  return nullptr;
}

Navigator* Navigator::rootOf(const QWidget* widget) {
  Navigator* root = nullptr;
  for (Navigator* nav = of(widget); nav; nav = of(nav)) root = nav;
  return root;
}

bool Navigator::popRouteOf(const QWidget* widget, std::any result) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    auto* route = qobject_cast<Route*>(const_cast<QWidget*>(w));
    // A detached route keeps its parent until it is deleted, so finished ones are skipped and the
    // climb goes on.
    if (route && route->navigator() && !route->isFinished()) {
      route->navigator()->removeRoute(route, std::move(result));
      return true;
    }
  }
  return false;
}

void PopupRouteTracker::didPush(Route* route, Route*) { add(route && route->isPopup() ? 1 : 0); }

void PopupRouteTracker::didPop(Route* route, Route*) { add(route && route->isPopup() ? -1 : 0); }

void PopupRouteTracker::didRemove(Route* route, Route*) { add(route && route->isPopup() ? -1 : 0); }

// A popup replacing a page adds 1, a page replacing a popup takes 1 away, and like for like gives
// 0.
void PopupRouteTracker::didReplace(Route* newRoute, Route* oldRoute) {
  qint64 delta = 0;
  if (newRoute && newRoute->isPopup()) ++delta;
  if (oldRoute && oldRoute->isPopup()) --delta;
  add(delta);
}

void PopupRouteTracker::add(qint64 delta) {
  // Listeners hear every notification, also when the clamped count stays put.
  count_ = int(std::clamp<qint64>(qint64(count_) + delta, 0, maxCount));
  emit changed(count_);
}

#include "moc_navigator.cpp"

#pragma once
// The in-window navigator: a stack of routes (pages and popups) drawn inside
// one widget. The topmost page is shown with every popup above it; pages below
// are hidden. Dialogs and side sheets are popups of the root navigator, so they
// stay inside the main window and the layers above the navigator cover them.
//
//   auto answer = co_await showDialog<bool>(ref, new MyDialog);   // see dialogs.h
//   Navigator::popRouteOf(this, true);                            // from inside the dialog

#include "ui/shell/route.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <any>
#include <functional>

class NavigatorObserver {
public:
  virtual ~NavigatorObserver() = default;
  virtual void didPush(Route* /*route*/, Route* /*previous*/) {}
  virtual void didPop(Route* /*route*/, Route* /*previous*/) {}
  virtual void didRemove(Route* /*route*/, Route* /*previous*/) {}
  virtual void didReplace(Route* /*newRoute*/, Route* /*oldRoute*/) {}
};

class Navigator;

// A page that may refuse to be closed by pop() (a page with unsaved edits):
// it answers false and asks the user itself, closing the page later when the
// answer allows it. A popup's content may refuse the same way (a dialog that
// must stay up while its work runs); its own closeDialog still closes it.
class PopGuardedPage {
public:
  virtual ~PopGuardedPage() = default;
  virtual bool allowsPop() = 0;
};

// Names one navigator so that code without a widget at hand can reach it.
class NavigatorKey {
public:
  Navigator* currentState() const { return navigator_; }

private:
  friend class Navigator;
  QPointer<Navigator> navigator_;
};

// The key of the root navigator: any subsystem shows its dialogs through it.
extern NavigatorKey appNavigatorKey;

class Navigator : public QWidget {
  Q_OBJECT
public:
  // With a key, the key points at this navigator while it lives.
  explicit Navigator(QWidget* parent = nullptr, NavigatorKey* key = nullptr);
  ~Navigator() override;

  void push(Route* route);
  PageRoute* pushPage(const QString& location, QWidget* page);

  struct PageEntry {
    QString location;
    QWidget* page;
  };
  // Replaces every route, popups included, by these pages (bottom first).
  void setPages(const QList<PageEntry>& pages);

  // Removes the top route with `result` (empty: dismissed). The last page
  // stays, and so does a PopGuardedPage (page or popup content) that refuses.
  bool pop(std::any result = {});
  bool canPop() const;
  // Pops popups until the top route is a page or a guarded popup that refuses.
  void popAllPopups();
  // Removes `route` wherever it is in the stack.
  void removeRoute(Route* route, std::any result = {});

  QList<Route*> routes() const { return routes_; }
  QList<PageRoute*> pages() const;
  Route* topRoute() const { return routes_.isEmpty() ? nullptr : routes_.last(); }
  PageRoute* topPage() const;
  int popupCount() const;
  // Whether `widget` lies in the top route (keys and shortcuts act only there).
  bool isInTopRoute(const QWidget* widget) const;

  void addObserver(NavigatorObserver* observer);
  void removeObserver(NavigatorObserver* observer);

  // The router that drives this navigator, when one does.
  QObject* router() const { return router_; }
  void setRouter(QObject* router) { router_ = router; }

  // The nearest navigator around `widget`, and the outermost one.
  static Navigator* of(const QWidget* widget);
  static Navigator* rootOf(const QWidget* widget);
  // Closes the route that holds `widget` with `result`; false when there is none.
  static bool popRouteOf(const QWidget* widget, std::any result = {});

signals:
  void routesChanged();

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void attach(Route* route);
  void detach(Route* route, int index, std::any result, bool popped);
  void updateStack();

  QList<Route*> routes_;
  QList<NavigatorObserver*> observers_;
  QPointer<QObject> router_;
  NavigatorKey* key_ = nullptr;
};

// Counts the popup routes open on the navigator it observes (the root one),
// kept between 0 and maxCount; notifies on every change.
class PopupRouteTracker : public QObject, public NavigatorObserver {
  Q_OBJECT
public:
  static constexpr int maxCount = 1048576;

  int count() const { return count_; }

  void didPush(Route* route, Route* previous) override;
  void didPop(Route* route, Route* previous) override;
  void didRemove(Route* route, Route* previous) override;
  void didReplace(Route* newRoute, Route* oldRoute) override;

signals:
  void changed(int count);

private:
  void add(qint64 delta);
  int count_ = 0;
};

extern PopupRouteTracker popupRouteTracker;

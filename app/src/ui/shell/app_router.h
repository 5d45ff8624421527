#pragma once
// The application's single route table and the router that shows it in the
// root navigator. One shell route wraps the main screens in the main layout
// (its own navigator, so the sidebar stays while pages change); "/splash" and
// "/ventas" fill the window without it. A location that matches no route shows
// the error page.
//
//   Router* router = Router::of(this);     // or appRouter()
//   router->go(QStringLiteral("/reports?report=inventario"));
//   router->push(QStringLiteral("/caja/hoy"));
//   router->currentPath();                 // "/caja/hoy", without the query

#include "base/state/provider_container.h"
#include "ui/shell/navigator.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class QWidget;

// What a route's builder receives: the container and the query parameters the
// route lists (absent ones are not in the map).
struct RouteContext {
  Ref ref;
  QString location;  // as navigated to, query included
  QString path;      // this route's own path
  QMap<QString, QString> parameters;
};

struct RouteDefinition {
  QString path;                 // full path: "/caja/hoy"
  QString screen;               // class name of the screen
  QStringList queryParameters;  // handed to the screen
  bool inShell = false;
  QString parentPath;  // the route beneath a nested one
  std::function<QWidget*(const RouteContext&)> build;
};

struct RouteMatch {
  bool matched = false;
  QString location;  // canonical: path plus query
  QString path;
  QMap<QString, QString> parameters;    // the matched route's listed parameters
  QList<const RouteDefinition*> chain;  // parents first, the matched route last
  bool inShell = false;

  const RouteDefinition* route() const { return chain.isEmpty() ? nullptr : chain.last(); }
};

// What the shell route wraps its pages in: the layout widget and the navigator
// inside it that holds the pages.
struct ShellFrame {
  QWidget* widget = nullptr;
  Navigator* navigator = nullptr;
};
using ShellBuilder = std::function<ShellFrame(Ref)>;

class Router : public QObject {
  Q_OBJECT
public:
  static inline const QString initialLocation = QStringLiteral("/splash");

  // Drives `root` (which it observes with the popup tracker when it is the app's root).
  Router(Ref ref, Navigator* root, QObject* parent = nullptr);
  ~Router() override;

  // The route table, in order.
  static const QList<RouteDefinition>& routes();
  static RouteMatch match(const QString& location);

  // Replaces the page stack by the location's pages.
  void go(const QString& location);
  // Adds the location's page on top.
  void push(const QString& location);
  // Closes the top popup, else the top page; false when only one page is left.
  bool pop();
  bool canPop() const;

  QString currentLocation() const;
  QString currentPath() const;

  Navigator* rootNavigator() const { return root_; }
  // The navigator of the shell on top, when a shell page is on top.
  Navigator* shellNavigator() const;

  // How the shell route wraps its pages; the main layout replaces the default.
  static void setShellBuilder(ShellBuilder builder);

  static Router* of(const QWidget* widget);

signals:
  void locationChanged(const QString& location);

private:
  struct Shell;
  QWidget* buildPage(const RouteMatch& m, const RouteDefinition& def) const;
  QWidget* buildErrorPage(const QString& location) const;
  Shell* topShell() const;
  Shell* newShell();
  void announce();

  Ref ref_;
  QPointer<Navigator> root_;
  QList<Shell*> shells_;
  QString lastAnnounced_;
};

// The router of the root navigator (appNavigatorKey), when the app is mounted.
Router* appRouter();

/*
 * Turns a location such as "/ajustes/roles" into pages on a navigator stack. match() looks the
 * path up in a fixed table and collects its chain of parents; go() and push() then build the
 * widgets and hand them to a navigator. Pages marked as in the shell live in a second navigator,
 * nested in a shell page of the root one, while the others sit directly on the root. The current
 * location is not stored but read from the name of the top page, so pages must be named by their
 * location. Each navigation ends in announce(), which signals a changed location.
 */
#include "ui/shell/app_router.h"

#include "ui/receivables/accounts_receivable_screen.h"
#include "ui/register/fiscal_closure_screen.h"
#include "ui/register/previous/fiscal_closure_previous_screen.h"
#include "ui/customers/customer_screen.h"
#include "ui/dashboard/home_screen.h"
#include "ui/payroll/employees_debt_screen.h"
#include "ui/payroll/employees_list_screen.h"
#include "ui/payroll/employees_screen.h"
#include "ui/payroll/payroll_history_screen.h"
#include "ui/sale/ventas_screen.h"
#include "ui/shell/main_layout.h"
#include "ui/production/production_screen.h"
#include "ui/catalog/products_screen.h"
#include "ui/settings/about_screen.h"
#include "ui/access/roles_screen.h"
#include "ui/access/users_screen.h"
#include "ui/settings/appearance_settings_screen.h"
#include "ui/backup/backup_screen.h"
#include "ui/cloud/mobile_app_settings_screen.h"
#include "ui/settings/billing_settings_screen.h"
#include "ui/settings/cash_settings_screen.h"
#include "ui/settings/general_settings_screen.h"
#include "ui/settings/inventory_settings_screen.h"
#include "ui/settings/settings_screen.h"
#include "ui/reports/reports_hub_screen.h"
#include "ui/shell/splash_screen.h"
#include "ui/shell/navigator.h"
#include "ui/shell/router_error_page.h"

#include <QUrl>
#include <QUrlQuery>

namespace {

// One builder is shared by all routers. As a local static it is created on first use, so it can be
// replaced at any time without depending on the order of static initialisation.
ShellBuilder& shellBuilderSlot() {
  static ShellBuilder builder = [](Ref ref) { return buildMainLayoutShell(ref); };
  return builder;
}

// The definition has no `build` yet; it must be given one before it enters the table, since
// buildPage() calls it unchecked.
RouteDefinition top(QString path, QString screen) {
  RouteDefinition d;
  d.path = std::move(path);
  d.screen = std::move(screen);
  return d;
}

RouteDefinition ventas() {
  RouteDefinition d = top(QStringLiteral("/ventas"), QStringLiteral("VentasScreen"));
  d.build = [](const RouteContext& c) { return new VentasScreen(c.ref); };
  return d;
}

// `parent` must be the path of another entry: match() looks it up to put that page beneath this
// one, and an unknown path silently ends the chain. `query` names the only parameters the page
// will receive.
RouteDefinition shell(QString path, QString screen, QString parent = {}, QStringList query = {}) {
  RouteDefinition d = top(std::move(path), std::move(screen));
  d.inShell = true;
  d.parentPath = std::move(parent);
  d.queryParameters = std::move(query);
  return d;
}

// Shared by "/caja" and "/caja/hoy", which show the same screen. The second has the first as its
// parent, so going to it stacks two instances.
RouteDefinition register_(RouteDefinition d) {
  d.build = [](const RouteContext& c) { return new FiscalClosureScreen(c.ref); };
  return d;
}

RouteDefinition productos() {
  RouteDefinition d = shell(QStringLiteral("/productos"), QStringLiteral("ProductsScreen"));
  d.build = [](const RouteContext& c) { return new catalogue::ProductsScreen(c.ref); };
  return d;
}

RouteDefinition reports() {
  RouteDefinition d =
      shell(QStringLiteral("/reports"), QStringLiteral("ReportsHubScreen"), {}, {QStringLiteral("report")});
  d.build = [](const RouteContext& c) {
    // A missing "report" arrives as an empty string here; parameter() is for screens that must
    // tell the two apart.
    return new ReportsHubScreen(c.ref, c.parameters.value(QStringLiteral("report")));
  };
  return d;
}

RouteDefinition clientes() {
  RouteDefinition d = shell(QStringLiteral("/clientes"), QStringLiteral("CustomerScreen"));
  d.build = [](const RouteContext& c) { return new customers::CustomerScreen(c.ref); };
  return d;
}

RouteDefinition cuentasPorCobrar() {
  RouteDefinition d = shell(QStringLiteral("/cuentas-por-cobrar"), QStringLiteral("AccountsReceivableScreen"));
  d.build = [](const RouteContext& c) { return new receivables::AccountsReceivableScreen(c.ref); };
  return d;
}

RouteDefinition built(RouteDefinition d, std::function<QWidget*(const RouteContext&)> build) {
  d.build = std::move(build);
  return d;
}

// Absent and empty differ: "/ajustes/facturacion" gives nullopt, while
// "/ajustes/facturacion?section=" gives an empty string.
std::optional<QString> parameter(const RouteContext& c, const QString& name) {
  const auto it = c.parameters.find(name);
  if (it == c.parameters.end()) return std::nullopt;
  return *it;
}

// Parents are named by path and looked up later, so the entries may stand in any order. Paths must
// be unique, because findRoute() stops at the first match. Nothing here may call findRoute() or
// Router::routes(): the table is still being initialised.
QList<RouteDefinition> buildTable() {
  const QString planilla = QStringLiteral("/planilla");
  const QString caja = QStringLiteral("/caja");
  const QString ajustes = QStringLiteral("/ajustes");
  RouteDefinition splash = top(QStringLiteral("/splash"), QStringLiteral("SplashScreen"));
  splash.build = [](const RouteContext& c) { return new SplashScreen(c.ref); };
  RouteDefinition home = shell(QStringLiteral("/inicio"), QStringLiteral("HomeScreen"));
  home.build = [](const RouteContext& c) { return new HomeScreen(c.ref); };
  RouteDefinition payroll = shell(planilla, QStringLiteral("EmployeesScreen"));
  payroll.build = [](const RouteContext& c) { return new EmployeesScreen(c.ref); };
  RouteDefinition payrollHistory =
      shell(QStringLiteral("/planilla/historial"), QStringLiteral("PayrollHistoryScreen"), planilla);
  payrollHistory.build = [](const RouteContext& c) { return new PayrollHistoryScreen(c.ref); };
  RouteDefinition payrollDebts =
      shell(QStringLiteral("/planilla/vales"), QStringLiteral("EmployeesDebtScreen"), planilla);
  payrollDebts.build = [](const RouteContext& c) { return new EmployeesDebtScreen(c.ref); };
  RouteDefinition payrollEmployees =
      shell(QStringLiteral("/planilla/empleados"), QStringLiteral("EmployeesListScreen"), planilla);
  payrollEmployees.build = [](const RouteContext& c) { return new EmployeesListScreen(c.ref); };
  return {
      splash,
      home,
      productos(),
      clientes(),
      cuentasPorCobrar(),
      payroll,
      payrollDebts,
      payrollEmployees,
      payrollHistory,
      register_(shell(caja, QStringLiteral("FiscalClosureScreen"))),
      register_(shell(QStringLiteral("/caja/hoy"), QStringLiteral("FiscalClosureScreen"), caja)),
      built(shell(QStringLiteral("/caja/cierres-anteriores"), QStringLiteral("FiscalClosurePreviousScreen"), caja),
            [](const RouteContext& c) { return new FiscalClosurePreviousScreen(c.ref); }),
      reports(),
      built(shell(QStringLiteral("/produccion"), QStringLiteral("ProductionScreen")),
            [](const RouteContext& c) { return new ProductionScreen(c.ref); }),
      built(shell(ajustes, QStringLiteral("SettingsScreen")),
            [](const RouteContext& c) { return new SettingsScreen(c.ref); }),
      built(shell(QStringLiteral("/ajustes/usuarios"), QStringLiteral("UsersScreen"), ajustes),
            [](const RouteContext& c) { return new UsersScreen(c.ref); }),
      built(shell(QStringLiteral("/ajustes/roles"), QStringLiteral("RolesScreen"), ajustes),
            [](const RouteContext& c) { return new RolesScreen(c.ref); }),
      built(shell(QStringLiteral("/ajustes/facturacion"), QStringLiteral("BillingSettingsScreen"), ajustes,
                  {QStringLiteral("section")}),
            [](const RouteContext& c) {
              return new BillingSettingsScreen(c.ref, parameter(c, QStringLiteral("section")));
            }),
      built(shell(QStringLiteral("/ajustes/caja"), QStringLiteral("CashSettingsScreen"), ajustes),
            [](const RouteContext& c) { return new CashSettingsScreen(c.ref); }),
      built(shell(QStringLiteral("/ajustes/inventario"), QStringLiteral("InventorySettingsScreen"), ajustes),
            [](const RouteContext& c) { return new InventorySettingsScreen(c.ref); }),
      built(shell(QStringLiteral("/ajustes/respaldo"), QStringLiteral("BackupScreen"), ajustes),
            [](const RouteContext& c) { return new BackupScreen(c.ref); }),
      built(shell(QStringLiteral("/ajustes/app-movil"), QStringLiteral("MobileAppSettingsScreen"), ajustes),
            [](const RouteContext& c) { return new MobileAppSettingsScreen(c.ref); }),
      built(shell(QStringLiteral("/ajustes/interfaz"), QStringLiteral("AppearanceSettingsScreen"), ajustes),
            [](const RouteContext& c) { return new AppearanceSettingsScreen(c.ref); }),
      built(shell(QStringLiteral("/ajustes/generales"), QStringLiteral("GeneralSettingsScreen"), ajustes),
            [](const RouteContext& c) { return new GeneralSettingsScreen(c.ref); }),
      built(shell(QStringLiteral("/ajustes/acerca-de"), QStringLiteral("AboutScreen"), ajustes),
            [](const RouteContext& c) { return new AboutScreen(c.ref); }),
      ventas(),
  };
}

// Compares whole paths, with no patterns or prefixes. The pointer leads into the static table, so
// it can be kept.
const RouteDefinition* findRoute(const QString& path) {
  for (const auto& r : Router::routes()) {
    if (r.path == path) return &r;
  }
  return nullptr;
}

}  // namespace

// Ties a shell's page on the root navigator to the navigator nested in it. Neither is owned, and
// either pointer may turn null while the record is still in the list, so users check both.
struct Router::Shell {
  QPointer<PageRoute> route;
  QPointer<Navigator> navigator;
};

const QList<RouteDefinition>& Router::routes() {
  static const QList<RouteDefinition> table = buildTable();
  return table;
}

// On failure the result keeps the path and the location as given, with `matched` left unset and
// the chain empty. For "/planilla/vales/" the path becomes "/planilla/vales" and the chain holds
// "/planilla", then "/planilla/vales".
RouteMatch Router::match(const QString& location) {
  RouteMatch m;
  const QUrl url(location, QUrl::StrictMode);
  QString path = url.path(QUrl::FullyDecoded);
  // One closing slash is dropped so both spellings find the same entry; the size check keeps "/"
  // from becoming empty.
  if (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
  m.path = path;
  m.location = location;
  // Only absolute paths inside the application pass. A scheme or a host is refused, which includes
  // "//name/page", where "name" parses as a host.
  if (!url.isValid() || !url.scheme().isEmpty() || !url.host().isEmpty() || !path.startsWith(QLatin1Char('/')))
    return m;

  const RouteDefinition* def = findRoute(path);
  if (!def) return m;
  // Climbs from the page to its topmost ancestor, prepending each, so the chain ends up in
  // stacking order with the target last. Parent paths must not form a loop, or this would not end.
  for (const RouteDefinition* r = def; r; r = r->parentPath.isEmpty() ? nullptr : findRoute(r->parentPath)) {
    m.chain.prepend(r);
  }
  const QUrlQuery query(url);
  for (const QString& name : def->queryParameters) {
    if (query.hasQueryItem(name)) m.parameters.insert(name, query.queryItemValue(name, QUrl::FullyDecoded));
  }
  m.matched = true;
  m.inShell = def->inShell;
  // Rebuilt from the trimmed path, so equal places get equal names: "/reports/?report=x#a" becomes
  // "/reports?report=x". Undeclared query items stay in the location although no page receives
  // them as parameters.
  m.location = url.hasQuery() ? path + QLatin1Char('?') + url.query(QUrl::FullyEncoded) : path;
  return m;
}

// Affects shells created from now on; those already open stay as they are.
void Router::setShellBuilder(ShellBuilder builder) { shellBuilderSlot() = std::move(builder); }

Router::Router(Ref ref, Navigator* root, QObject* parent) : QObject(parent), ref_(std::move(ref)), root_(root) {
  if (root_) {
    root_->setRouter(this);
    // The popup tracker is shared, so it follows only the application's own navigator, not other
    // roots a router may drive.
    if (appNavigatorKey.currentState() == root_) root_->addObserver(&popupRouteTracker);
  }
}

Router::~Router() {
  if (root_) {
    root_->removeObserver(&popupRouteTracker);
    // Another router may have taken over this navigator since; its registration is left alone.
    if (root_->router() == this) root_->setRouter(nullptr);
  }
  // Frees only the records; the pages and nested navigators are not owned here.
  qDeleteAll(shells_);
}

// `def` may be a parent of the matched page. It gets the full target location but its own path,
// and only the parameters it declares: for "/ajustes/facturacion?section=x" the "/ajustes" page
// receives none.
QWidget* Router::buildPage(const RouteMatch& m, const RouteDefinition& def) const {
  RouteContext context{ref_, m.location, def.path, {}};
  const QUrlQuery query(QUrl(m.location));
  for (const QString& name : def.queryParameters) {
    if (query.hasQueryItem(name)) context.parameters.insert(name, query.queryItemValue(name, QUrl::FullyDecoded));
  }
  return def.build(context);
}

QWidget* Router::buildErrorPage(const QString& location) const { return new RouterErrorPage(location); }

// The shell counts only while its page is the root's top page. With a full page such as "/ventas"
// over it the result is null, and push() then opens a new shell above that page.
Router::Shell* Router::topShell() const {
  if (!root_) return nullptr;
  PageRoute* top = root_->topPage();
  for (Shell* s : shells_) {
    if (s->route && s->route == top && s->navigator) return s;
  }
  return nullptr;
}

Router::Shell* Router::newShell() {
  // Forget shells whose page has gone.
  for (auto it = shells_.begin(); it != shells_.end();) {
    // Records are not removed when their page goes, only here, before the next one is added.
    if (!(*it)->route) {
      delete *it;
      it = shells_.erase(it);
    } else {
      ++it;
    }
  }
  ShellFrame frame = shellBuilderSlot()(ref_);
  // The page does not exist until pushPage() returns, so the record is listed with a null route
  // for that moment; topShell() skips it meanwhile.
  auto* s = new Shell{nullptr, frame.navigator};
  shells_.append(s);
  s->route = root_->pushPage(QStringLiteral("shell"), frame.widget);
  return s;
}

// Replaces what is shown rather than adding to it. An unknown location or a page outside the shell
// replaces all root pages; a shell page replaces the pages inside the shell.
void Router::go(const QString& location) {
  if (!root_) return;
  const RouteMatch m = match(location);
  if (!m.matched) {
    root_->setPages({{location, buildErrorPage(location)}});
  } else if (!m.inShell) {
    root_->setPages({{m.location, buildPage(m, *m.route())}});
  } else {
    // Keep the shell beneath (and its sidebar state) when it is the bottom page.
    Shell* keep = nullptr;
    const auto pages = root_->pages();
    for (Shell* s : shells_) {
      // Only a shell at the very bottom qualifies; one pushed over another page is dropped and
      // built anew.
      if (s->route && s->navigator && !pages.isEmpty() && pages.first() == s->route) keep = s;
    }
    if (keep) {
      // Pages above the shell go, with the popups opened over them; popups
      // opened over the shell itself stay.
      const auto routes = root_->routes();
      const qsizetype shellIndex = routes.indexOf(keep->route);
      // Starting at the end means nothing is removed when no page lies above the shell. For shell,
      // popup, page, popup the first page is at index 2, so 3 and 2 go and the popup at 1 stays.
      qsizetype firstPage = routes.size();
      for (qsizetype i = shellIndex + 1; i < routes.size(); ++i) {
        if (!routes[i]->isPopup()) {
          firstPage = i;
          break;
        }
      }
      // Runs from the top down, so popups leave before the page beneath them. `routes` is a copy,
      // so the indexes hold while the navigator's own list shrinks.
      for (qsizetype i = routes.size() - 1; i >= firstPage; --i) root_->removeRoute(routes[i]);
    } else {
      // The root is emptied first so the new shell becomes its bottom page, which is what lets a
      // later go() keep it.
      root_->setPages({});
      keep = newShell();
    }
    // The parents go beneath the target, so back from "/ajustes/roles" leads to "/ajustes". All
    // pages of the chain are built again, even in a kept shell. Only the target's name carries the
    // query.
    QList<Navigator::PageEntry> entries;
    for (const RouteDefinition* def : m.chain) {
      const QString loc = def == m.route() ? m.location : def->path;
      entries.append({loc, buildPage(m, *def)});
    }
    keep->navigator->setPages(entries);
  }
  announce();
}

// Adds to the current stack, so back returns to the page it was called from.
void Router::push(const QString& location) {
  if (!root_) return;
  const RouteMatch m = match(location);
  if (!m.matched) {
    root_->pushPage(location, buildErrorPage(location));
  } else if (!m.inShell) {
    root_->pushPage(m.location, buildPage(m, *m.route()));
  } else if (Shell* s = topShell()) {
    // The parents are left out here, unlike in go(): the page goes straight over the one now
    // showing.
    s->navigator->pushPage(m.location, buildPage(m, *m.route()));
  } else {
    // A new shell has nothing to go back to inside it, so it starts with the whole chain.
    Shell* fresh = newShell();
    QList<Navigator::PageEntry> entries;
    for (const RouteDefinition* def : m.chain) {
      const QString loc = def == m.route() ? m.location : def->path;
      entries.append({loc, buildPage(m, *def)});
    }
    fresh->navigator->setPages(entries);
  }
  announce();
}

// Asks in the same order as pop(): a popup on the root, then the shell's pages, then the root's.
// The two must be changed together.
bool Router::canPop() const {
  if (!root_) return false;
  Route* top = root_->topRoute();
  if (top && top->isPopup()) return true;
  // The shell's last route does not count, because popping it would leave the shell empty; from
  // there it is the root's turn.
  if (Shell* s = topShell(); s && s->navigator->routes().size() > 1) return true;
  return root_->routes().size() > 1;
}

bool Router::pop() {
  if (!root_) return false;
  bool done = false;
  Route* top = root_->topRoute();
  if (top && top->isPopup()) {
    done = root_->pop();
  } else if (Shell* s = topShell(); s && s->navigator->routes().size() > 1) {
    done = s->navigator->pop();
  } else {
    done = root_->pop();
  }
  // A refused pop changed nothing, so there is nothing to announce.
  if (done) announce();
  return done;
}

Navigator* Router::shellNavigator() const {
  Shell* s = topShell();
  return s ? s->navigator.data() : nullptr;
}

QString Router::currentLocation() const {
  if (!root_) return {};
  // The shell's own page is named "shell", which is no location, so the name is taken from the
  // navigator inside it.
  if (Shell* s = topShell()) {
    PageRoute* page = s->navigator->topPage();
    return page ? page->name() : QString();
  }
  PageRoute* page = root_->topPage();
  return page ? page->name() : QString();
}

QString Router::currentPath() const {
  const QString location = currentLocation();
  const qsizetype q = location.indexOf(QLatin1Char('?'));
  return q < 0 ? location : location.left(q);
}

// Compares with the last location sent, so closing a popup or going to the same location again
// emits nothing, even though go() has rebuilt the pages.
void Router::announce() {
  const QString now = currentLocation();
  if (now == lastAnnounced_) return;
  // Stored before the signal, so a slot that navigates again is compared with the new location.
  lastAnnounced_ = now;
  emit locationChanged(now);
}

Router* Router::of(const QWidget* widget) {
  Navigator* root = Navigator::rootOf(widget);
  if (!root) {
    // `widget` may itself be the root navigator, so it is tried when the lookup finds none.
    root = qobject_cast<Navigator*>(const_cast<QWidget*>(widget));
  }
  return root ? qobject_cast<Router*>(root->router()) : nullptr;
}

// Null while the application's navigator does not exist or has no router set, so callers must
// check.
Router* appRouter() {
  Navigator* root = appNavigatorKey.currentState();
  return root ? qobject_cast<Router*>(root->router()) : nullptr;
}

#include "moc_app_router.cpp"

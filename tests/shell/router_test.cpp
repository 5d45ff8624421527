// The route table and the router over the in-window navigator: matching with
// query parameters, the shell route, nested pages, the error page, and the
// post-login action holder.

#include "ui/shell/app_router.h"
#include "ui/shell/post_login_action.h"
#include "ui/reports/reports_hub_screen.h"
#include "ui/shell/app_root_view.h"
#include "ui/shell/navigator.h"
#include "ui/shell/router_error_page.h"
#include "ui/design/design_scale.h"
#include "ui/widgets/app_button.h"
#include "support/event_loop.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include "support/quiet_auth.h"

namespace {

// Checks how a location becomes a stack of pages, first in the route table alone and then in a
// live router. Router::match is tested as a pure lookup against rows of this struct. The fixture
// then drives go, push and pop on a real window and reads the result from two levels: the root
// navigator and, while a shell page is on top, the navigator nested inside the shell. The
// remaining tests build a whole root view to check its first page and how its design scale follows
// the window size, which takes effect through the event loop and so has to be waited for.
struct MatchCase {
  const char* location;
  bool matched;
  bool inShell;
  std::vector<const char*> chain;  // screens, parent first
  std::map<QString, QString> parameters;
};

TEST(RouteTableTest, MatchesLocationsWithTheirQueryParameters) {
  // The rows fix the rules of matching. Case counts, a trailing slash does not, and a full URL is
  // refused. Query values are percent-decoded, so "ventas%20del%20d%C3%ADa" becomes "ventas del
  // día", and a parameter the route does not declare is left out without spoiling the match.
  const MatchCase cases[] = {
      {"/splash", true, false, {"SplashScreen"}, {}},
      {"/ventas", true, false, {"VentasScreen"}, {}},
      {"/inicio", true, true, {"HomeScreen"}, {}},
      {"/reports?report=inventario", true, true, {"ReportsHubScreen"}, {{"report", "inventario"}}},
      {"/reports", true, true, {"ReportsHubScreen"}, {}},
      {"/reports?report=ventas%20del%20d%C3%ADa", true, true, {"ReportsHubScreen"}, {{"report", "ventas del día"}}},
      {"/ajustes/facturacion?section=payment",
       true,
       true,
       {"SettingsScreen", "BillingSettingsScreen"},
       {{"section", "payment"}}},
      {"/inicio?report=inventario", true, true, {"HomeScreen"}, {}},  // not one of its parameters
      {"/caja/hoy", true, true, {"FiscalClosureScreen", "FiscalClosureScreen"}, {}},
      {"/caja/cierres-anteriores", true, true, {"FiscalClosureScreen", "FiscalClosurePreviousScreen"}, {}},
      {"/planilla/historial", true, true, {"EmployeesScreen", "PayrollHistoryScreen"}, {}},
      {"/ajustes/acerca-de", true, true, {"SettingsScreen", "AboutScreen"}, {}},
      {"/caja/", true, true, {"FiscalClosureScreen"}, {}},
      {"/no-existe", false, false, {}, {}},
      {"/", false, false, {}, {}},
      {"", false, false, {}, {}},
      {"inicio", false, false, {}, {}},
      {"/Inicio", false, false, {}, {}},
      {"/caja/hoy/extra", false, false, {}, {}},
      {"https://example.invalid/inicio", false, false, {}, {}},
  };
  for (const auto& c : cases) {
    // Adds the location to each failure message; otherwise a failure in the loop would not tell
    // which row it came from.
    SCOPED_TRACE(c.location);
    // The rows hold UTF-8 bytes, so they are converted explicitly.
    const RouteMatch m = Router::match(QString::fromUtf8(c.location));
    ASSERT_EQ(m.matched, c.matched);
    EXPECT_EQ(m.inShell, c.inShell);
    // Has to stop the test on a mismatch, because the loop below indexes m.chain by the expected
    // length.
    ASSERT_EQ(m.chain.size(), qsizetype(c.chain.size()));
    for (std::size_t i = 0; i < c.chain.size(); ++i) EXPECT_EQ(m.chain[i]->screen, QLatin1String(c.chain[i]));
    // The match holds a QMap and the row a std::map, so one is converted before comparing.
    const QMap<QString, QString> expected(c.parameters);
    EXPECT_EQ(m.parameters, expected);
  }
  // Adding or removing a route changes this count, and a new first or last route changes the two
  // checks that follow.
  EXPECT_EQ(Router::routes().size(), 26);
  EXPECT_EQ(Router::routes().first().path, "/splash");
  EXPECT_EQ(Router::routes().last().path, "/ventas");
  // A route without its screen would end the program when opened: nothing stands in.
  for (const RouteDefinition& r : Router::routes()) EXPECT_TRUE(static_cast<bool>(r.build)) << r.path.toStdString();
}

class RouterTest : public ::testing::Test {
protected:
  // The order matters: the router is given the navigator, so that has to exist first. No layout is
  // set on the window here, so the navigator gets its 1200 by 800 size by hand.
  void SetUp() override {
    window_.resize(1200, 800);
    navigator_ = new Navigator(&window_, &appNavigatorKey);
    navigator_->resize(window_.size());
    router_ = new Router(container_.ref(), navigator_, &window_);
    window_.show();
  }

  // Pages are told apart by object name. The last page in the list is the top one, and an empty
  // stack gives an empty string.
  QString rootScreen() const {
    auto pages = navigator_->pages();
    return pages.isEmpty() ? QString() : pages.last()->page()->objectName();
  }
  // Lists the pages inside the shell from bottom to top. The list is empty when the page on top is
  // not in the shell.
  QStringList shellScreens() const {
    QStringList out;
    if (Navigator* shell = router_->shellNavigator()) {
      for (PageRoute* p : shell->pages()) out << p->page()->objectName();
    }
    return out;
  }

  // Declared before window_ and so destroyed after it, which keeps the container alive while the
  // window takes down whatever it owns. The override holds for every test of this fixture.
  ProviderContainer container_{std::vector<ProviderOverride>{testing_support::quietAuthBackend()}};
  QWidget window_;
  Navigator* navigator_ = nullptr;
  Router* router_ = nullptr;
};

TEST_F(RouterTest, SalesScreenFillsTheWindowAndShellPagesShareOneShell) {
  router_->go(QStringLiteral("/ventas"));
  // go replaces the stack instead of adding to it, so a single page is left after each call.
  EXPECT_EQ(navigator_->pages().size(), 1);
  EXPECT_EQ(rootScreen(), "VentasScreen");
  EXPECT_EQ(router_->shellNavigator(), nullptr);
  EXPECT_EQ(router_->currentPath(), "/ventas");

  router_->go(QStringLiteral("/inicio"));
  ASSERT_EQ(navigator_->pages().size(), 1);
  EXPECT_EQ(rootScreen(), "MainLayout");
  EXPECT_EQ(shellScreens(), QStringList{"HomeScreen"});
  // Kept to compare identity: the next location must swap the page inside this same shell widget,
  // not build another shell.
  QWidget* shell = navigator_->pages().first()->page();

  router_->go(QStringLiteral("/productos"));
  EXPECT_EQ(navigator_->pages().first()->page(), shell);  // the sidebar stays in place
  EXPECT_EQ(shellScreens(), QStringList{"ProductsScreen"});
  EXPECT_EQ(router_->currentLocation(), "/productos");
}

TEST_F(RouterTest, QueryParametersReachTheScreenAndTheLocation) {
  router_->go(QStringLiteral("/reports?report=inventario"));
  PageRoute* page = router_->shellNavigator()->topPage();
  auto* screen = qobject_cast<ReportsHubScreen*>(page->page());
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->currentId(), "inventario");
  // The location keeps the query and the path drops it, so code that compares routes should use
  // the path.
  EXPECT_EQ(router_->currentLocation(), "/reports?report=inventario");
  EXPECT_EQ(router_->currentPath(), "/reports");

  router_->go(QStringLiteral("/reports"));
  // The screen is looked up again because go may have replaced the page, leaving the earlier
  // pointer to a deleted widget.
  screen = qobject_cast<ReportsHubScreen*>(router_->shellNavigator()->topPage()->page());
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->currentId(), "custom");  // no parameter given
}

TEST_F(RouterTest, NestedLocationsStackTheirParentAndGoBackToIt) {
  // Attached before the first go, so that its signal is counted too.
  QSignalSpy spy(router_, &Router::locationChanged);
  router_->go(QStringLiteral("/caja/hoy"));
  // The same name twice is intended: "/caja" and "/caja/hoy" both show this screen class, one as
  // parent and one as child.
  EXPECT_EQ(shellScreens(), (QStringList{"FiscalClosureScreen", "FiscalClosureScreen"}));
  EXPECT_EQ(router_->currentPath(), "/caja/hoy");
  EXPECT_TRUE(router_->pop());
  EXPECT_EQ(router_->currentPath(), "/caja");
  EXPECT_EQ(shellScreens(), QStringList{"FiscalClosureScreen"});
  EXPECT_FALSE(router_->pop());  // the last page stays
  // One signal for go and one for the successful pop. The refused pop changes nothing and stays
  // silent.
  EXPECT_EQ(spy.size(), 2);
  EXPECT_EQ(spy.at(1).at(0).toString(), "/caja");
}

TEST_F(RouterTest, PushAddsOnTopAndPopReturns) {
  router_->go(QStringLiteral("/inicio"));
  router_->push(QStringLiteral("/ventas"));
  // The shell counts as one page of the root navigator, and the sales screen, which has no shell,
  // is stacked above it.
  EXPECT_EQ(navigator_->pages().size(), 2);
  EXPECT_EQ(rootScreen(), "VentasScreen");
  EXPECT_FALSE(navigator_->pages().first()->isVisible());  // the page beneath is hidden
  // Null although the shell still exists beneath: the answer follows the page on top.
  EXPECT_EQ(router_->shellNavigator(), nullptr);
  EXPECT_TRUE(router_->pop());
  EXPECT_EQ(router_->currentPath(), "/inicio");

  // This route belongs to the shell that is already on top, so it is pushed on the nested
  // navigator and the root still has one page.
  router_->push(QStringLiteral("/clientes"));  // inside the shell
  EXPECT_EQ(navigator_->pages().size(), 1);
  EXPECT_EQ(shellScreens(), (QStringList{"HomeScreen", "CustomerScreen"}));
}

TEST_F(RouterTest, UnknownLocationShowsTheErrorPageWithoutShell) {
  router_->go(QStringLiteral("/inicio"));
  router_->go(QStringLiteral("/no-existe"));
  ASSERT_EQ(navigator_->pages().size(), 1);
  // The cast gives null for another kind of page, so the assertion below has to come before error
  // is used.
  auto* error = qobject_cast<RouterErrorPage*>(navigator_->pages().first()->page());
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->location(), "/no-existe");
  EXPECT_EQ(router_->shellNavigator(), nullptr);
  // The unknown location is kept as the current one, not replaced by a fallback.
  EXPECT_EQ(router_->currentLocation(), "/no-existe");

  // Its button leads home.
  auto* home = error->findChild<QPushButton*>();
  ASSERT_NE(home, nullptr);
  // The click navigates away from the error page, so neither error nor home is used after it.
  QTest::mouseClick(home, Qt::LeftButton);
  EXPECT_EQ(router_->currentPath(), "/inicio");
}

TEST_F(RouterTest, RoutersAreFoundFromTheirWidgets) {
  router_->go(QStringLiteral("/inicio"));
  QWidget* page = router_->shellNavigator()->topPage()->page();
  // A page inside the nested navigator and the root navigator itself must both lead to the same
  // router.
  EXPECT_EQ(Router::of(page), router_);
  EXPECT_EQ(Router::of(navigator_), router_);
  EXPECT_EQ(appRouter(), router_);
}

TEST(AppRootViewTest, StartsOnTheSplashWithoutSidebar) {
  ProviderContainer container;
  // The container is declared first, so it outlives the view that holds its Ref.
  AppRootView root(container.ref(), Router::initialLocation);
  root.resize(1440, 900);
  root.show();
  ASSERT_EQ(root.navigator()->pages().size(), 1);
  EXPECT_EQ(root.navigator()->pages().first()->page()->objectName(), "SplashScreen");
  EXPECT_EQ(root.router()->currentLocation(), "/splash");
  EXPECT_EQ(root.router()->shellNavigator(), nullptr);
  // The key is global, so it has to point at the navigator of the root just built.
  EXPECT_EQ(appNavigatorKey.currentState(), root.navigator());
}

TEST(AppRootViewTest, AMaximisedWindowIsRestyledAtOnceAndADragOnceItSettles) {
  // The start-up maximises the window just before the dashboard is built:
  // restyled only after the drag's pause, the dashboard was built and drawn
  // at the splash's scale and then restyled whole while the sign-in waited.
  {
    ProviderContainer container;
    AppRootView root(container.ref(), Router::initialLocation);
    const DesignScale& scale = container.read(designScaleProvider);
    root.resize(640, 400);
    root.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
    // Waits until the scale has taken the starting size; otherwise the change checked later could
    // not be told from this first one.
    ASSERT_TRUE(testing_support::waitUntil([&] { return scale.windowSize() == QSize(640, 400); }));
    root.setWindowState(Qt::WindowMaximized);
    // The window system may apply the new state later, so the test waits for a real change of size
    // before it looks at the scale.
    ASSERT_TRUE(testing_support::waitUntil([&] { return root.size() != QSize(640, 400); }));
    // One turn of the loop, far less than the pause a drag waits for.
    QCoreApplication::processEvents();
    EXPECT_EQ(scale.windowSize(), root.size());
    // Back to normal, then a drag's step: the scale waits until it settles.
    root.setWindowState(Qt::WindowNoState);
    // Gives the drag a settled start: the scale matches the window again before the width shrinks
    // by 40.
    ASSERT_TRUE(testing_support::waitUntil([&] { return scale.windowSize() == root.size(); }));
    root.resize(root.width() - 40, root.height());
    ASSERT_TRUE(testing_support::waitUntil([&] { return scale.windowSize() == root.size(); }));
  }
}

TEST(AppRootViewTest, TwoRootsOfDifferentSizesEachLayOutAgainstTheirOwnScale) {
  ProviderContainer first, second;
  AppRootView small(first.ref(), Router::initialLocation);
  AppRootView large(second.ref(), Router::initialLocation);
  small.resize(720, 450);
  large.resize(2160, 1350);
  auto* smallButton = new AppButton(QStringLiteral("Cobrar"), AppButtonVariant::primary, &small);
  auto* largeButton = new AppButton(QStringLiteral("Cobrar"), AppButtonVariant::primary, &large);
  small.show();
  large.show();
  // The sizes reach the scales through the event loop, so both are awaited before anything is
  // measured.
  ASSERT_TRUE(testing_support::waitUntil([&] {
    return first.read(designScaleProvider).windowSize() == QSize(720, 450) &&
           second.read(designScaleProvider).windowSize() == QSize(2160, 1350);
  }));
  // Compares addresses: each button must find the scale in its own root's container, not merely
  // one with equal figures.
  EXPECT_EQ(&DesignScale::of(smallButton), &first.read(designScaleProvider));
  EXPECT_EQ(&DesignScale::of(largeButton), &second.read(designScaleProvider));
  // The figures follow from a design width of 1440: 100 * 720 / 1440 is 50 and 100 * 2160 / 1440
  // is 150. The button heights keep the same ratio of one to three, 26 and 78.
  EXPECT_DOUBLE_EQ(DesignScale::of(smallButton).w(100), 50);
  EXPECT_DOUBLE_EQ(DesignScale::of(largeButton).w(100), 150);
  // Each root restyles the application in turn; each button keeps its own root's height.
  ASSERT_TRUE(testing_support::waitUntil([&] { return smallButton->height() == 26 && largeButton->height() == 78; }));
}

// A dialog measures its content in its constructor, before it joins the root:
// what it builds there takes the figures of the root the user works in, as
// it did when the scale was one for the whole program.
TEST(AppRootViewTest, AWidgetBuiltBeforeItJoinsARootTakesTheShownRootsScale) {
  ProviderContainer container;
  AppRootView root(container.ref(), Router::initialLocation);
  root.resize(2160, 1350);
  root.show();
  ASSERT_TRUE(testing_support::waitUntil(
      [&] { return container.read(designScaleProvider).windowSize() == QSize(2160, 1350); }));
  // With no parent there is no root to find from the widget itself, so the shown root supplies the
  // scale: 2160 is one and a half times the design width, hence 150.
  QWidget body;  // not yet in any root
  EXPECT_DOUBLE_EQ(DesignScale::of(&body).w(100), 150);
}

TEST(PostLoginActionTest, StartsAtNoneAndKeepsWhatIsSet) {
  ProviderContainer container;
  auto& holder = container.read(postLoginActionProvider);
  EXPECT_EQ(holder.state(), PostLoginAction::none);
  holder.set(PostLoginAction::openShift);
  // Read again from the container rather than through holder, to show that the value is stored
  // there for later readers.
  EXPECT_EQ(container.read(postLoginActionProvider).state(), PostLoginAction::openShift);
}

}  // namespace

// Dialogs and side sheets inside the window: results, dismissal, the popup
// tracker and its clamping, and the snack-bar host.

#include "support/async_test.h"
#include "support/quiet_auth.h"
#include "support/scoped_clock.h"
#include "ui/shell/app_router.h"
#include "ui/design/app_theme.h"
#include "base/time/virtual_time_source.h"
#include "ui/access/login_dialog.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/snack_bar_host.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// A small dialog: a field and nothing else.
class TextDialog : public QWidget {
public:
  TextDialog() {
    auto* layout = new QVBoxLayout(this);
    edit = new QLineEdit(this);
    layout->addWidget(edit);
    // The fixed size makes the dialog's place computable: centred in the 1000x700 window it starts
    // at x = (1000 - 300) / 2 = 350 and y = (700 - 120) / 2 = 290. Changing it shifts the geometry
    // check further down.
    setFixedSize(300, 120);
  }
  QLineEdit* edit;
};

// A window with a navigator registered under appNavigatorKey, which is how showDialog finds it
// without being handed one. container_ is declared before window_, so the window is destroyed
// first, while the container whose ref the router was given still exists.
class DialogsTest : public ::testing::Test {
protected:
  void SetUp() override {
    window_.resize(1000, 700);
    navigator_ = new Navigator(&window_, &appNavigatorKey);
    // No layout manages the navigator, so it gets the window's size by hand; the expected
    // positions in the tests rest on this 1000x700 area.
    navigator_->resize(window_.size());
    router_ = new Router(container_.ref(), navigator_, &window_);
    router_->go(QStringLiteral("/produccion"));
    window_.show();
    // Qt gives keyboard focus only inside the active window, so the hasFocus() checks would fail
    // without this.
    QApplication::setActiveWindow(&window_);
  }

  // Gives null when the top route is a page, because the cast fails; tests that go on to use the
  // route's members check for null first.
  PopupRoute* topPopup() const { return qobject_cast<PopupRoute*>(navigator_->topRoute()); }

  ProviderContainer container_{std::vector<ProviderOverride>{testing_support::quietAuthBackend()}};
  QWidget window_;
  Navigator* navigator_ = nullptr;
  Router* router_ = nullptr;
};

// Five ways to close the same dialog, of which one yields an answer: a value of the type
// showDialog was asked for. A dismissal, a close without value and a value of another type all
// come out as nullopt.
TEST_F(DialogsTest, AnswerIsTheValueClosedWithOrNothingWhenDismissed) {
  enum class Close { value, otherType, noValue, escape, veil };
  struct Case {
    Close how;
    std::optional<QString> expected;
  };
  const Case cases[] = {{Close::value, QStringLiteral("hola")},
                        {Close::otherType, std::nullopt},
                        {Close::noValue, std::nullopt},
                        {Close::escape, std::nullopt},
                        {Close::veil, std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.how));
    auto* content = new TextDialog;
    // The route is already on top when showDialog returns, before the event loop turns, so the
    // checks can look at it directly. The task stays pending until the dialog is closed and is
    // collected by runTask at the end of the case.
    auto task = showDialog<QString>(container_.ref(), content);
    PopupRoute* route = topPopup();
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->content(), content);
    EXPECT_TRUE(content->isVisible());
    EXPECT_TRUE(content->edit->hasFocus());  // focus moves into the dialog
    switch (c.how) {
      case Close::value:
        // Called with the field rather than the dialog itself: closeDialog has to find the
        // enclosing popup from a widget inside it.
        closeDialog(content->edit, QStringLiteral("hola"));
        break;
      case Close::otherType:
        // An int given to a dialog that answers with QString: it closes, but 42 is not converted
        // to text.
        closeDialog(content, 42);
        break;
      case Close::noValue:
        closeDialog(content);
        break;
      case Close::escape:
        QTest::keyClick(content->edit, Qt::Key_Escape);
        break;
      case Close::veil:
        // The point is in the route's coordinates. The content covers x 350 to 649 and y 290 to
        // 409, so (5, 5) lands on the veil beside it.
        QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(5, 5));
        break;
    }
    EXPECT_EQ(testing_support::runTask(std::move(task)), c.expected);
    EXPECT_EQ(navigator_->popupCount(), 0);
  }
}

TEST_F(DialogsTest, ANonDismissibleDialogIgnoresVeilAndEscape) {
  PopupOptions options = dialogOptions();
  options.barrierDismissible = false;
  options.escapeDismissible = false;
  auto* content = new TextDialog;
  auto task = showDialog<int>(container_.ref(), content, options);
  QTest::mouseClick(topPopup(), Qt::LeftButton, {}, QPoint(5, 5));
  QTest::keyClick(content->edit, Qt::Key_Escape);
  // Lets a close that was merely queued take effect, so that the count below would reveal it.
  QCoreApplication::processEvents();
  EXPECT_EQ(navigator_->popupCount(), 1);
  // Switching off both kinds of dismissal leaves closing from code intact, and the answer still
  // arrives.
  closeDialog(content, 7);
  EXPECT_EQ(testing_support::runTask(std::move(task)), 7);
}

TEST_F(DialogsTest, DialogsAreCentredAndSideSheetsRunAlongTheRightEdge) {
  auto dialog = showDialog<bool>(container_.ref(), new TextDialog);
  EXPECT_EQ(topPopup()->content()->geometry(), QRect(350, 290, 300, 120));
  auto* sheetContent = new QWidget;
  // The sheet takes its width from the content's minimum: 1000 - 420 = 580 is its left edge, and
  // its height is the full 700 of the navigator.
  sheetContent->setMinimumWidth(420);
  auto sheet = showSideSheet<bool>(container_.ref(), sheetContent);
  EXPECT_EQ(sheetContent->geometry(), QRect(580, 0, 420, 700));
  EXPECT_EQ(navigator_->popupCount(), 2);
  // Closes both layers in one call. Each pending task must then finish with nullopt; a popup
  // removed without completing its task would leave runTask waiting.
  navigator_->popAllPopups();
  EXPECT_EQ(testing_support::runTask(std::move(sheet)), std::nullopt);
  EXPECT_EQ(testing_support::runTask(std::move(dialog)), std::nullopt);
}

TEST_F(DialogsTest, ABlurredBackdropAndAnEntranceAsTheSignInUses) {
  // The entrance runs on this clock, which moves only through advance(). The wait for the blur
  // below runs in real time and so cannot use up any of the 300 ms.
  VirtualTimeSource clock;
  testing_support::ScopedClock restore(clock);
  // A sharp edge on the page beneath, black to white, along its bottom band.
  for (const bool light : {false, true}) {
    // The bands are children of the page route, so they belong to what lies beneath the dialog.
    // Black covers x 0 to 499 and white 500 to 999, at y 600 to 699, clear of the dialog's own
    // rectangle.
    auto* band = new QWidget(navigator_->topRoute());
    band->setAutoFillBackground(true);
    QPalette palette = band->palette();
    palette.setColor(QPalette::Window, light ? Qt::white : Qt::black);
    band->setPalette(palette);
    band->setGeometry(light ? 500 : 0, 600, 500, 100);
    band->show();
  }

  auto* content = new TextDialog;
  auto task = showDialog<bool>(container_.ref(), content, loginDialogOptions(LoginBackdrop::blurred));
  PopupRoute* route = topPopup();
  ASSERT_NE(route, nullptr);
  EXPECT_FALSE(route->options().barrierDismissible);
  EXPECT_EQ(route->options().barrierColor, QColor(0, 0, 0, 51));
  EXPECT_EQ(route->options().backdropVeil, QColor(0, 0, 0, 26));

  // The first frame comes before the blur; the blurred backdrop follows it.
  EXPECT_TRUE(route->backdrop().isNull());
  EXPECT_TRUE(QTest::qWaitFor([route] { return !route->backdrop().isNull(); }, 20000));
  // The edge comes out of the blur as a ramp as wide as a sigma of 4 makes it.
  const QImage backdrop = route->backdrop();
  ASSERT_FALSE(backdrop.isNull());
  // Row 650 is the middle of the band. It is scaled by height because the backdrop image may have
  // another resolution than the route; scale does the same for x.
  const int row = int(backdrop.height() * 650.0 / 700);
  const qreal scale = qreal(backdrop.width()) / route->width();
  QList<int> ramp;
  for (int x = 0; x < backdrop.width(); ++x) ramp << qGray(backdrop.pixel(x, row));
  // Finds where the ramp first rises through a level, interpolating between neighbouring pixels,
  // and returns it in the route's units. With 100 and 120 at x - 1 and x, level 110 gives (x - 1 +
  // 0.5) / scale. A level that is not crossed gives -1.
  const auto crossing = [&](int level) {
    for (int x = 1; x < ramp.size(); ++x)
      if (ramp[x - 1] < level && ramp[x] >= level)
        return (x - 1 + qreal(level - ramp[x - 1]) / (ramp[x] - ramp[x - 1])) / scale;
    return -1.0;
  };
  const int dark = ramp.first();
  const int light = ramp.last();
  // The two ends must still differ clearly, or the levels derived from them would say nothing
  // about the blur.
  ASSERT_GT(light - dark, 100);
  // One sigma either side of the edge: 15.9 % and 84.1 % of the step.
  const qreal width = crossing(dark + int(0.841 * (light - dark))) - crossing(dark + int(0.159 * (light - dark)));
  EXPECT_NEAR(width, 2 * 4.0, 1.5);

  // Fades and scales in over 300 ms, then paints directly again.
  EXPECT_TRUE(route->isEntering());
  EXPECT_NE(content->graphicsEffect(), nullptr);
  clock.advance(150);
  EXPECT_TRUE(route->isEntering());
  // Together with the 150 before it this makes 310 ms, just past the end of the entrance.
  clock.advance(160);
  EXPECT_FALSE(route->isEntering());
  EXPECT_EQ(content->graphicsEffect(), nullptr);
  EXPECT_TRUE(content->edit->hasFocus());

  navigator_->popAllPopups();
  EXPECT_EQ(testing_support::runTask(std::move(task)), std::nullopt);
}

TEST_F(DialogsTest, GoingToAnotherTopLevelPageClosesOpenDialogs) {
  auto task = showDialog<bool>(container_.ref(), new TextDialog);
  // The open dialog belongs to the page being left, so go() closes it and its caller gets nullopt
  // instead of waiting on.
  router_->go(QStringLiteral("/ventas"));
  EXPECT_EQ(navigator_->popupCount(), 0);
  EXPECT_EQ(testing_support::runTask(std::move(task)), std::nullopt);
}

TEST(DialogsWithoutNavigatorTest, AnswerNothing) {
  // The key is global, so this also requires that navigators of earlier tests have unregistered
  // themselves.
  ASSERT_EQ(appNavigatorKey.currentState(), nullptr);
  ProviderContainer container;
  // showDialog takes over the content even when it cannot show it. QPointer turns null once the
  // widget is deleted, which proves that nothing leaks.
  QPointer<QWidget> content = new QLabel(QStringLiteral("x"));
  EXPECT_EQ(testing_support::runTask(showDialog<bool>(container.ref(), content.data())), std::nullopt);
  EXPECT_TRUE(content.isNull());
}

TEST_F(DialogsTest, TrackerCountsPopupsOfTheRootNavigator) {
  QSignalSpy spy(&popupRouteTracker, &PopupRouteTracker::changed);
  const int before = popupRouteTracker.count();
  // The tracker is shared by the whole process; the absolute counts below hold only if no earlier
  // test left a popup counted.
  ASSERT_EQ(before, 0);
  auto first = showDialog<bool>(container_.ref(), new TextDialog);
  EXPECT_EQ(popupRouteTracker.count(), 1);
  auto second = showDialog<bool>(container_.ref(), new TextDialog);
  EXPECT_EQ(popupRouteTracker.count(), 2);
  router_->push(QStringLiteral("/ventas"));  // a page: no change of count
  EXPECT_EQ(popupRouteTracker.count(), 2);
  navigator_->popAllPopups();  // the page is on top: nothing to pop
  // The stack is now shell page, first dialog, second dialog, sales page, so index 1 is the first
  // dialog, removed from beneath the others.
  navigator_->removeRoute(navigator_->routes()[1]);
  EXPECT_EQ(popupRouteTracker.count(), 1);
  router_->go(QStringLiteral("/produccion"));  // the sales page goes; the dialog over the shell stays
  EXPECT_EQ(popupRouteTracker.count(), 1);
  EXPECT_EQ(navigator_->routes().size(), 2);
  navigator_->popAllPopups();
  EXPECT_EQ(popupRouteTracker.count(), 0);
  testing_support::runTask(std::move(first));
  testing_support::runTask(std::move(second));
  // The count moves four times (0 to 1, 1 to 2, 2 to 1, 1 to 0); the fifth signal covers an event
  // that leaves it unchanged.
  EXPECT_GE(spy.size(), 5);
}

// Drives a tracker of its own by calling the observer methods directly, so no navigator is
// involved and the shared count is untouched.
TEST(PopupRouteTrackerTest, CountStaysBetweenZeroAndTheLimitAndEveryChangeNotifies) {
  PopupRouteTracker tracker;
  PopupRoute popup(new QWidget, dialogOptions());
  PageRoute page(QStringLiteral("/inicio"), new QWidget);
  QSignalSpy spy(&tracker, &PopupRouteTracker::changed);

  tracker.didPop(&popup, nullptr);  // closing more than were counted
  tracker.didRemove(&popup, nullptr);
  EXPECT_EQ(tracker.count(), 0);
  EXPECT_EQ(spy.size(), 2);  // notified although the count stayed

  tracker.didPush(&popup, nullptr);
  // The new route comes first and the old one second. Each popup among them counts: +1 for the
  // new, -1 for the old.
  tracker.didReplace(&popup, &page);  // page → popup: +1
  EXPECT_EQ(tracker.count(), 2);
  tracker.didReplace(&popup, &popup);  // cancel out
  EXPECT_EQ(tracker.count(), 2);
  tracker.didReplace(&page, &popup);
  EXPECT_EQ(tracker.count(), 1);
  tracker.didPush(&page, nullptr);
  EXPECT_EQ(tracker.count(), 1);

  // Starts from 1 and pushes past the limit. The excess is dropped rather than remembered, so a
  // single pop afterwards gives maxCount - 1.
  for (int i = 0; i < PopupRouteTracker::maxCount + 10; ++i) tracker.didPush(&popup, nullptr);
  EXPECT_EQ(tracker.count(), PopupRouteTracker::maxCount);
  tracker.didPop(&popup, nullptr);
  EXPECT_EQ(tracker.count(), PopupRouteTracker::maxCount - 1);
}

class SnackBarTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Set before the host is made and any message shown, so that display times run on the virtual
    // clock.
    TimeSource::setCurrent(&time_);
    window_.resize(1000, 700);
    host_ = new SnackBarHost(&window_);
    window_.show();
  }
  // The global pointer refers to time_, a member, and must be let go before the fixture is
  // destroyed.
  void TearDown() override { TimeSource::setCurrent(nullptr); }

  VirtualTimeSource time_;
  QWidget window_;
  SnackBarHost* host_ = nullptr;
};

TEST_F(SnackBarTest, MessagesShowOneAfterAnotherForTheirDuration) {
  EXPECT_EQ(SnackBarHost::of(&window_), host_);
  showSnackBar(&window_, QStringLiteral("Venta #1 guardada correctamente"), SnackBarRole::success, 4000);
  showSnackBar(&window_, QStringLiteral("Error al imprimir"), SnackBarRole::red, 2000);
  ASSERT_TRUE(host_->isShowing());
  EXPECT_EQ(host_->currentBar()->message, "Venta #1 guardada correctamente");
  EXPECT_EQ(host_->waiting(), 1);
  EXPECT_TRUE(host_->isVisible());
  // QRect::bottom() is the last row inside the rectangle, hence the extra -1: a margin of 24 below
  // the bar puts it at 675.
  EXPECT_EQ(host_->geometry().bottom(), 700 - 24 - 1);

  // One millisecond short of 4000, then the last one: the change must come exactly at the end. The
  // second message's 2000 ms count from when it appears, not from when it was queued.
  time_.advance(3999);
  EXPECT_EQ(host_->currentBar()->message, "Venta #1 guardada correctamente");
  time_.advance(1);
  EXPECT_EQ(host_->currentBar()->message, "Error al imprimir");
  time_.advance(2000);
  EXPECT_FALSE(host_->isShowing());
  EXPECT_FALSE(host_->isVisible());
}

// Each root shows on its own host: a widget deep in a page, a dialog window
// over a root (by parent or by its window's transient parent), and a sink kept
// by late work all find their root's host; a widget under no root shows nothing.
TEST_F(SnackBarTest, TwoRootsEachShowOnTheirOwnHost) {
  QWidget other;
  other.resize(800, 600);
  auto* otherHost = new SnackBarHost(&other);
  other.show();
  auto* field = new QLineEdit(new QWidget(&window_));
  // Qt::Dialog makes this a window of its own although it has a parent, so the search for a host
  // must continue past the window to the parent.
  auto* dialog = new QWidget(&other, Qt::Dialog);
  auto* dialogField = new QLineEdit(dialog);
  dialog->show();
  QWidget loose;
  // Forces the native window into being; until then windowHandle() is null and no transient parent
  // could be set.
  loose.winId();
  loose.windowHandle()->setTransientParent(window_.windowHandle());
  QWidget stray;

  showSnackBar(field, QStringLiteral("uno"));
  showSnackBar(dialogField, QStringLiteral("dos"));
  showSnackBar(&stray, QStringLiteral("tres"));
  ASSERT_TRUE(host_->isShowing());
  ASSERT_TRUE(otherHost->isShowing());
  EXPECT_EQ(host_->currentBar()->message, "uno");
  EXPECT_EQ(otherHost->currentBar()->message, "dos");
  EXPECT_EQ(host_->waiting() + otherHost->waiting(), 0);
  EXPECT_EQ(SnackBarHost::of(&loose), host_);
  EXPECT_EQ(SnackBarHost::of(&stray), nullptr);

  auto late = std::make_unique<QWidget>(&other);
  const std::function<void(const QString&)> sink = snackBarSink(late.get(), SnackBarRole::red);
  // Removes "dos", so the sink's message is shown at once instead of waiting behind it.
  otherHost->clear();
  sink(QStringLiteral("cuatro"));
  ASSERT_TRUE(otherHost->isShowing());
  EXPECT_EQ(otherHost->currentBar()->role, SnackBarRole::red);
  otherHost->clear();
  // The sink outlives its widget. Calling it afterwards must do nothing: the message neither
  // reaches the old host nor replaces "uno" on the other one.
  late.reset();
  sink(QStringLiteral("cinco"));
  EXPECT_FALSE(otherHost->isShowing());
  EXPECT_EQ(host_->currentBar()->message, "uno");
}

TEST_F(SnackBarTest, ColourRolesFollowTheTheme) {
  const AppTheme& t = AppTheme::current();
  EXPECT_EQ(host_->backgroundFor(SnackBarRole::error), t.scheme.error);
  EXPECT_EQ(host_->backgroundFor(SnackBarRole::success), t.semantic.success);
  EXPECT_EQ(host_->backgroundFor(SnackBarRole::warning), t.semantic.warning);
  EXPECT_EQ(host_->backgroundFor(SnackBarRole::info), t.scheme.primary);
  // Unlike the roles above, this one is a fixed colour that does not come from the theme.
  EXPECT_EQ(host_->backgroundFor(SnackBarRole::red), QColor(0xF4, 0x43, 0x36));
}

TEST_F(SnackBarTest, ClickingOrClearingHidesAtOnce) {
  host_->show(QStringLiteral("uno"));
  host_->show(QStringLiteral("dos"));
  // A click ends the current message early and brings up the next in the queue, whereas clear()
  // below drops the queue as well.
  QTest::mouseClick(host_, Qt::LeftButton);
  EXPECT_EQ(host_->currentBar()->message, "dos");
  host_->show(QStringLiteral("tres"));
  host_->clear();
  EXPECT_FALSE(host_->isShowing());
  EXPECT_EQ(host_->waiting(), 0);
  // The hide timer must go with the message, or it would fire later with nothing of its own left
  // to hide.
  EXPECT_EQ(time_.pendingTimers(), 0);
}

}  // namespace

// The notification centre: its rule, the dismissed list kept in the
// preferences across restarts, the low-stock count, and its widgets.
#include "ui/shell/app_router.h"
#include "base/platform/platform.h"
#include "base/state/provider_container.h"
#include "base/time/virtual_time_source.h"
#include "store/engine/database_records.h"
#include "data/schema/app_database_migrations.h"
#include "store/catalog/products_table.h"
#include "store/settings/general_settings_table.h"
#include "services/log/local_log_service.h"
#include "state/shell/app_database_provider.h"
#include "state/notifications/notification_center_provider.h"
#include "state/inventory/low_stock_alert_count_provider.h"
#include "ui/shell/app_root_view.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/navigator.h"
#include "ui/notifications/notification_widgets.h"
#include "register_plugins.h"
#include "support/async_test.h"
#include "support/quiet_auth.h"
#include "support/temp_dir.h"
#include "support/test_engine.h"

#include <engine/binary_messenger.h>
#include <engine/channels.h>
#include <engine/plugin_registry.h>

#include <QCborArray>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using testing_support::pumpEvents;
using testing_support::runTask;
using testing_support::ScopedEnv;
using testing_support::TempDir;
using testing_support::TestEngine;

// The preference under which dismissed ids are stored. The tests seed it and read it back, so it
// must match the key used by the notifier.
const QString kKey = QStringLiteral("dismissed_notification_ids");

// The value is taken by copy, so the coroutine holds its own and does not depend on the caller's
// variable.
QCoro::Task<std::optional<int>> ready(std::optional<int> value) { co_return value; }
// The co_return is not reached, but it makes this a coroutine: the exception is then kept in the
// task and surfaces when awaited, like a failed query. Without it the throw would happen at the
// call itself.
QCoro::Task<std::optional<int>> failing() {
  throw std::runtime_error("sin base de datos");
  co_return std::nullopt;
}

// Replaces the database query behind the low-stock count, so the rule can be tested without a
// database. The count is captured by copy because the factory runs later, when the provider is
// first read.
ProviderOverride countIs(std::optional<int> count) {
  return lowStockAlertCountProvider.overrideWith(
      [count](Ref&) { return std::make_unique<FutureNotifier<std::optional<int>>>(ready(count)); });
}

// The id doubles as title and as the end of the route, so a test can tell from any of them which
// notification it has. Without a route the action label is left out too.
AppNotificationModel notification(const QString& id, bool withRoute = true) {
  AppNotificationModel n;
  n.id = id;
  n.title = id;
  n.message = QStringLiteral("Mensaje ") + id;
  n.color = QColor(0x1E, 0x88, 0xE5);
  if (withRoute) {
    n.route = QStringLiteral("/reports?report=") + id;
    n.actionLabel = QStringLiteral("Abrir");
  }
  return n;
}

// Puts a fixed list in place of the low-stock rule. Dismissals still apply, since the visible list
// is derived from this one.
ProviderOverride rawAre(QList<AppNotificationModel> list) {
  return rawNotificationsProvider.overrideWith([list](Ref&) { return list; });
}

QStringList ids(const QList<AppNotificationModel>& list) {
  QStringList out;
  for (const auto& n : list) out << n.id;
  return out;
}

// Reads the visible list the way a widget does: listening keeps it alive.
QStringList visibleIds(ProviderContainer& c) {
  auto keep = c.listen<QList<AppNotificationModel>>(visibleNotificationsProvider, [](auto&) {});
  // Gives the count and the stored dismissals, which both arrive asynchronously, time to settle
  // before the list is read.
  pumpEvents();
  return ids(c.read(visibleNotificationsProvider));
}

QStringList storedIds(const TestEngine& platform) {
  QStringList out;
  for (const QCborValue& v : platform.preferences().value(kKey).toArray()) out << v.toString();
  // Sorted so that comparisons do not depend on the order in which ids were stored. A missing
  // preference converts to an empty array and gives an empty list.
  out.sort();
  return out;
}

TEST(LowStockNotificationTest, TextsAndLink) {
  // One product takes the singular wording; 7 stands for the plural.
  EXPECT_EQ(lowStockNotification(1).message, QStringLiteral("Hay 1 producto con stock bajo."));
  EXPECT_EQ(lowStockNotification(7).message, QStringLiteral("Hay 7 productos con stock bajo."));
  const AppNotificationModel n = lowStockNotification(3);
  EXPECT_EQ(n.id, QStringLiteral("low_stock"));
  EXPECT_EQ(n.title, QStringLiteral("Stock bajo"));
  EXPECT_EQ(n.route, QStringLiteral("/reports?report=inventario"));
  EXPECT_EQ(n.actionLabel, QStringLiteral("Ver inventario"));
  EXPECT_EQ(n.color, QColor(0xFF, 0x8F, 0x00));
  // The action works through the route alone; no callback is set.
  EXPECT_FALSE(bool(n.onAction));
}

TEST(NotificationCentreTest, RawListFollowsTheLowStockCount) {
  TestEngine platform;
  const struct {
    std::optional<int> count;
    bool shown;
  } cases[] = {{std::nullopt, false}, {0, false}, {1, true}, {7, true}};
  // A fresh container for each count, so no cached value carries over. Unknown and zero both show
  // nothing. In the failure message -1 stands for the unknown count.
  for (const auto& c : cases) {
    ProviderContainer container({countIs(c.count)});
    EXPECT_EQ(visibleIds(container).size(), c.shown ? 1 : 0) << c.count.value_or(-1);
  }
  // A query that throws must look the same as no count: an empty list, not an error passed on to
  // the reader.
  ProviderContainer failed({lowStockAlertCountProvider.overrideWith(
      [](Ref&) { return std::make_unique<FutureNotifier<std::optional<int>>>(failing()); })});
  EXPECT_TRUE(visibleIds(failed).isEmpty());
}

TEST(NotificationCentreTest, DismissalsHideAtOnceAndSurviveARestart) {
  TestEngine platform;
  {
    // The inner scope ends the first run by destroying its container, while platform and its
    // preferences live on for the second.
    ProviderContainer container({countIs(4)});
    EXPECT_EQ(visibleIds(container), QStringList{QStringLiteral("low_stock")});
    // The listener inside visibleIds ended with that call. This one keeps the list alive, so the
    // read right after dismiss() shows that the change spreads through it at once.
    auto keep = container.listen<QList<AppNotificationModel>>(visibleNotificationsProvider, [](auto&) {});
    container.read(notificationCenterDismissedProvider).dismiss(QStringLiteral("low_stock"));
    EXPECT_TRUE(container.read(visibleNotificationsProvider).isEmpty());  // before anything is stored
    pumpEvents();
    EXPECT_EQ(storedIds(platform), QStringList{QStringLiteral("low_stock")});
  }
  // A new run with another count: still hidden, and the banner set starts empty.
  ProviderContainer restarted({countIs(9)});
  EXPECT_TRUE(visibleIds(restarted).isEmpty());
  EXPECT_TRUE(restarted.read(bannerDismissedIdsProvider).state().isEmpty());
  EXPECT_TRUE(restarted.read(notificationCenterDismissedProvider).state().contains(QStringLiteral("low_stock")));
}

TEST(NotificationCentreTest, ADismissalBeforeTheStoredListIsReadKeepsBoth) {
  TestEngine platform;
  platform.setPreference(kKey, QCborArray{QStringLiteral("a")});
  ProviderContainer container({rawAre(
      {notification(QStringLiteral("a")), notification(QStringLiteral("b")), notification(QStringLiteral("c"))})});
  NotificationCenterNotifier& centre = container.read(notificationCenterDismissedProvider);
  // Nothing has pumped events since the notifier was created, so the stored "a" is not in yet. The
  // later load must merge with "b": overwriting the state would lose "b", and storing too early
  // would lose "a".
  centre.dismissAll({QStringLiteral("b")});  // the read is still on its way
  pumpEvents();
  EXPECT_TRUE(centre.isLoaded());
  EXPECT_EQ(storedIds(platform), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
  EXPECT_EQ(visibleIds(container), QStringList{QStringLiteral("c")});
}

// The real preferences service of the host over a temp folder.
class HostPreferencesTest : public ::testing::Test {
protected:
  // Members are initialised in declaration order, not in the order written here: the folder comes
  // before the variables that point into it, and the messenger before the registry that uses it.
  // The previous messenger is remembered so that the destructor can put it back.
  HostPreferencesTest()
      : documents_("TALLORA_DOCUMENTS_DIR", dir_.filePath(QStringLiteral("documents"))),
        support_("TALLORA_SUPPORT_DIR", dir_.filePath(QStringLiteral("support"))),
        view_(new QWidget),
        registry_(&messenger_.hostSide(), view_),
        previous_(Platform::messenger()) {
    // The window takes ownership of the view, which is why the raw pointer is not deleted by the
    // fixture.
    window_.setCentralWidget(view_);
    RegisterGeneratedPlugins(&registry_);
    Platform::setMessenger(&messenger_.appSide());
    // The log service is global. A running one is stopped first, so that init() starts it again in
    // this test's folder.
    LocalLogService::stop();
    TimeSource::setCurrent(&clock_);
    runTask(LocalLogService::init(dir_.filePath(QStringLiteral("documents")), QStringLiteral("1.0.0"),
                                  QStringLiteral("1")));
  }
  // The log service, time source and messenger are process-wide, and the last two point to members
  // of this fixture. They are released here because the members are destroyed once this body has
  // run.
  ~HostPreferencesTest() override {
    LocalLogService::stop();
    TimeSource::setCurrent(nullptr);
    registry_.clearRegistrars();
    Platform::setMessenger(previous_);
  }
  // Reads the file anew on each call, so a test sees what has been logged so far. A file that
  // cannot be opened gives an empty string.
  QString log() const {
    QFile f(LocalLogService::filePath());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }

  TempDir dir_;
  ScopedEnv documents_;
  ScopedEnv support_;
  VirtualTimeSource clock_;
  QMainWindow window_;
  QWidget* view_;
  engine::EngineMessenger messenger_;
  engine::PluginRegistry registry_;
  engine::BinaryMessenger* previous_;
};

TEST_F(HostPreferencesTest, ACorruptFileIsSetAsideOnceAndDismissalsAreKeptInTheNewOne) {
  // The JSON breaks off inside the array, so it cannot be parsed even though the key is there.
  dir_.write(QStringLiteral("support/shared_preferences.json"), "{ \"dismissed_notification_ids\": [");
  {
    ProviderContainer container({countIs(2)});
    NotificationCenterNotifier& centre = container.read(notificationCenterDismissedProvider);
    pumpEvents();
    // A corrupt file still has to count as loaded, with an empty set; otherwise the centre would
    // wait for a list that cannot come.
    ASSERT_TRUE(centre.isLoaded());
    EXPECT_TRUE(centre.state().isEmpty());
    EXPECT_EQ(log().count(QStringLiteral("⚠️ [Prefs] ")), 1);
    EXPECT_TRUE(log().contains(QStringLiteral("corrupto — se aparta y se recrea")));
    EXPECT_TRUE(dir_.exists(QStringLiteral("support/shared_preferences.json.unreadable")));
    centre.dismiss(QStringLiteral("low_stock"));
    pumpEvents();
  }
  // The second container must find the dismissal in the recreated file. The log is the same one
  // throughout, so a total that is still 1 means the second read raised no new warning.
  ProviderContainer restarted({countIs(2)});
  EXPECT_TRUE(visibleIds(restarted).isEmpty());
  EXPECT_EQ(log().count(QStringLiteral("⚠️ [Prefs] ")), 1);  // the new file reads well
}

class LowStockCountTest : public ::testing::Test {
protected:
  void SetUp() override {
    db = std::make_unique<AppDatabase>(dir.filePath(QStringLiteral("docs")),
                                       AppDatabaseMigrations::migrationStrategy(QStringLiteral("482913")));
  }
  // Updates the settings row with id 1. An empty threshold has to be written as null, not skipped,
  // or the 5 from an earlier call would stay in force.
  void settings(qint64 inventory, std::optional<qint64> threshold) {
    runTask(db->run([inventory, threshold](AppDatabase& d) {
      GeneralSettingsTableCompanion c;
      c.enableInventory = inventory;
      c.lowStockAlertThreshold = Value<qint64>::fromOptional(threshold);
      return d.update(c, Where::eq(GeneralSettingsTable::id(), qint64(1)));
    }));
  }
  // Declared before db, so the database is closed and destroyed before its folder goes.
  TempDir dir;
  std::unique_ptr<AppDatabase> db;
};

TEST_F(LowStockCountTest, CountsEveryProductAtOrUnderTheThresholdOnlyWithInventoryOn) {
  runTask(db->run([](AppDatabase& d) {
    const struct {
      qint64 stock;
      // At a threshold of 5 three products count: 5 (equal is enough), 0 and -2. The inactive
      // product is included; 6 is the first stock above the limit.
      bool active;
    } products[] = {{5, true}, {0, true}, {-2, false}, {6, true}, {40, true}};
    qint64 id = 1;
    for (const auto& p : products) {
      d.insert(ProductsCompanion::insert(QStringLiteral("P%1").arg(id), 100.0, id, {}, {}, {}, {}, p.stock, 50, {},
                                         p.active));
      ++id;
    }
    return 0;
  }));
  settings(1, 5);
  EXPECT_EQ(runTask(countLowStockProducts(db.get())), 3);
  settings(0, 5);
  // Inventory switched off gives no count at all, which is different from a count of 0. A missing
  // threshold does the same below.
  EXPECT_EQ(runTask(countLowStockProducts(db.get())), std::nullopt);
  settings(1, std::nullopt);
  EXPECT_EQ(runTask(countLowStockProducts(db.get())), std::nullopt);
}

class NotificationWidgetsTest : public ::testing::Test {
protected:
  // Builds the whole root view over a fixed raw list. It is called from the tests rather than from
  // SetUp because each needs its own list, and the provider overrides must be in place when the
  // container is created.
  void mount(QList<AppNotificationModel> raw) {
    container = std::make_unique<ProviderContainer>(
        std::vector<ProviderOverride>{rawAre(std::move(raw)), testing_support::quietAuthBackend()});
    // A shell page that raises no sign-in dialog of its own.
    root = std::make_unique<AppRootView>(container->ref(), QStringLiteral("/produccion"));
    root->resize(1440, 900);
    root->show();
    pumpEvents();
  }
  // The view was built on the container's ref, so it goes first. The last pump lets deferred
  // deletions run while platform, a member, still exists.
  void TearDown() override {
    root.reset();
    container.reset();
    pumpEvents();
  }
  TestEngine platform;
  std::unique_ptr<ProviderContainer> container;
  std::unique_ptr<AppRootView> root;
};

TEST_F(NotificationWidgetsTest, BellCountsEveryVisibleNotification) {
  EXPECT_EQ(NotificationBell::badgeText(0), QString());
  EXPECT_EQ(NotificationBell::badgeText(3), QStringLiteral("3"));
  EXPECT_EQ(NotificationBell::badgeText(9), QStringLiteral("9"));
  // 9 is the highest number shown as it is; 12 becomes "9+", which keeps the badge narrow.
  EXPECT_EQ(NotificationBell::badgeText(12), QStringLiteral("9+"));
  mount({notification(QStringLiteral("a")), notification(QStringLiteral("b"))});
  // Not part of the mounted view: the bell works from the container alone, so the same list
  // reaches it.
  NotificationBell bell(container->ref());
  pumpEvents();
  EXPECT_EQ(bell.count(), 2);
  EXPECT_EQ(bell.toolTip(), QStringLiteral("Notificaciones"));
}

TEST_F(NotificationWidgetsTest, ClosingABannerKeepsTheNotificationInTheBellAndTheCentre) {
  mount(
      {notification(QStringLiteral("a")), notification(QStringLiteral("b"), false), notification(QStringLiteral("c"))});
  DashboardNotificationsRow row(container->ref());
  pumpEvents();
  ASSERT_EQ(row.bannerIds(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
  QList<QWidget*> banners = row.findChildren<QWidget*>(QStringLiteral("notificationBanner"));
  ASSERT_EQ(banners.size(), 3);
  // A notification without route or action shows no action button.
  EXPECT_EQ(banners[1]->findChild<QPushButton*>(QStringLiteral("bannerAction")), nullptr);
  // Closes the banner of "a". This goes into the set of dismissed banners, separate from the
  // centre's dismissals, so the bell still counts 3 and the panel still lists "a".
  banners[0]->findChild<QToolButton*>(QStringLiteral("bannerClose"))->click();
  pumpEvents();
  EXPECT_EQ(row.bannerIds(), (QStringList{QStringLiteral("b"), QStringLiteral("c")}));
  EXPECT_EQ(row.bell()->count(), 3);

  NotificationCenterPanel panel(container->ref());
  EXPECT_EQ(panel.cardIds(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
}

TEST_F(NotificationWidgetsTest, CentreDeletesOneOrAllAndShowsTheEmptyState) {
  mount({notification(QStringLiteral("a")), notification(QStringLiteral("b"))});
  auto task = showNotificationCenter(container->ref());
  pumpEvents();
  // Looking beneath the root view also confirms that the centre opened inside this window's
  // navigator.
  auto* panel = root->findChild<NotificationCenterPanel*>();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(root->navigator()->popupCount(), 1);
  auto* clearAll = panel->findChild<QPushButton*>(QStringLiteral("clearAll"));
  // isVisibleTo() asks whether the button would show if the panel did, so the answer does not
  // depend on the state of the panel's ancestors.
  EXPECT_TRUE(clearAll->isVisibleTo(panel));

  // The first card is "a"; the check that follows expects "b" to be the one left.
  panel->findChildren<QToolButton*>(QStringLiteral("cardDelete")).first()->click();
  pumpEvents();
  EXPECT_EQ(panel->cardIds(), QStringList{QStringLiteral("b")});

  // The button pointer was fetched before the deletion and is used again after the clearing, so
  // the panel must keep this widget when it rebuilds its cards.
  clearAll->click();
  pumpEvents();
  EXPECT_TRUE(panel->cardIds().isEmpty());
  EXPECT_FALSE(clearAll->isVisibleTo(panel));
  bool emptyShown = false;
  for (QLabel* l : panel->findChildren<QLabel*>())
    emptyShown |= l->text() == QStringLiteral("No tienes notificaciones");
  EXPECT_TRUE(emptyShown);
  // Clearing all adds "b" to the stored "a" instead of replacing it.
  EXPECT_EQ(storedIds(platform), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
  // Closes the centre before TearDown, so its popup is not left open when the view is destroyed.
  closeDialog(panel);
  pumpEvents();
}

TEST_F(NotificationWidgetsTest, TheCardLinkClosesTheCentreAndPushesTheRoute) {
  mount({notification(QStringLiteral("inventario"))});
  // The tracker is shared by the process, so the test compares with the count before opening
  // instead of assuming zero.
  const int popupsBefore = popupRouteTracker.count();
  auto task = showNotificationCenter(container->ref());
  pumpEvents();
  auto* panel = root->findChild<NotificationCenterPanel*>();
  ASSERT_NE(panel, nullptr);
  panel->findChild<QPushButton*>(QStringLiteral("cardAction"))->click();
  pumpEvents();
  EXPECT_EQ(popupRouteTracker.count(), popupsBefore);
  // The route is the one notification() built from the id: "/reports?report=" followed by
  // "inventario".
  EXPECT_EQ(root->router()->currentLocation(), QStringLiteral("/reports?report=inventario"));
  EXPECT_TRUE(root->router()->canPop());  // pushed on top of the dashboard
}

}  // namespace

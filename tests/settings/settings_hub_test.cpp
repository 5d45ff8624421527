// The settings hub offscreen: locked tiles, the support tile, the version line
// and a walk hub → tile → change → note → back.

#include "settings_pages_fixture.h"

#include "base/state/async_notifiers.h"
#include "support/quiet_auth.h"
#include "state/update/app_version_providers.h"
#include "state/settings/general_settings_provider.h"
#include "state/support/support_chat_provider.h"
#include "ui/settings/inventory_settings_screen.h"
#include "ui/settings/settings_screen.h"

#include <QToolButton>

using namespace settings_test;

namespace {

// Shows the hub inside the application root and works it through its tiles, then checks the
// router's location, the providers and the database row. Tests that depend on permissions sign in
// before `show`, and `settle` runs after a tap so that navigation and rebuilds finish before the
// location is read. `show` replaces the whole root, so widget pointers taken before it must be
// looked up again.
class SettingsHubTest : public SettingsPagesTest {};

// The version arrives only when the test opens the gate.
QCoro::Task<AppVersionInfo> versionLater(testing_support::Gate* gate) {
  // Suspends until the gate is released, which keeps the provider without a value and lets the
  // test look at the hub in that state.
  co_await gate->wait();
  AppVersionInfo info;
  info.appVersion = QStringLiteral("2.4.1");
  co_return info;
}

}  // namespace

TEST_F(SettingsHubTest, LockedTilesShowTheirReasonAndDoNothing) {
  // The single key is enough to open "Caja" below but not "Usuarios", so one user covers both an
  // open and a locked tile.
  signIn(QStringLiteral("ana"), {QStringLiteral("caja.ver_cierres")});
  show(QStringLiteral("/ajustes"));
  auto* hub = find<SettingsScreen>();
  ASSERT_NE(hub, nullptr);
  ElegantSettingCard* users = hub->grid()->card(QStringLiteral("Usuarios"));
  ASSERT_NE(users, nullptr);
  EXPECT_TRUE(users->tile().locked);
  EXPECT_EQ(users->toolTip(), QStringLiteral("Sin permisos para gestionar usuarios"));
  users->tap();
  // Without settling, a navigation still in the queue would go unnoticed and the location check
  // would pass too early.
  settle();
  EXPECT_EQ(location(), QStringLiteral("/ajustes"));
  EXPECT_EQ(users->scale(), 1.0);

  // The support tile asks for the chat; an open tile goes to its page.
  hub->grid()->card(QStringLiteral("Soporte"))->tap();
  // Read without settling: the tap must have set the mode by the time it returns.
  EXPECT_EQ(ref().read(supportChatProvider).state().mode, ChatWindowMode::open);
  hub->grid()->card(QStringLiteral("Caja"))->tap();
  settle();
  EXPECT_EQ(location(), QStringLiteral("/ajustes/caja"));

  // Signing out locks the tiles at once.
  ref().read(authProvider).logout();
  // Builds a new root, so `hub` and `users` are no longer valid and the screen is searched for
  // again.
  show(QStringLiteral("/ajustes"));
  EXPECT_TRUE(find<SettingsScreen>()->grid()->card(QStringLiteral("Caja"))->tile().locked);
}

TEST_F(SettingsHubTest, TheVersionLineWaitsForTheVersionAndTheGridFollowsItsSize) {
  testing_support::Gate version;
  // The container is replaced before anything is shown, so the hub meets the gated version from
  // its first build.
  container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
      appVersionInfoProvider.overrideWith(
          [&version](Ref&) { return std::make_unique<FutureNotifier<AppVersionInfo>>(versionLater(&version)); }),
      authBackendProvider.overrideWith([](Ref&) { return std::make_unique<testing_support::QuietAuthBackend>(); })});
  show(QStringLiteral("/ajustes"), {1280, 700});
  auto* hub = find<SettingsScreen>();
  ASSERT_NE(hub, nullptr);
  auto* line = hub->findChild<QLabel*>(QStringLiteral("settingsVersionLine"));
  ASSERT_NE(line, nullptr);
  // While the version is pending, the text ends right after the separator, without a lone "v".
  EXPECT_EQ(line->accessibleName(), QStringLiteral("Tallora POS · "));
  EXPECT_TRUE(hub->isCompact());  // below 760 high
  // The grid lays its ten tiles out as the layout rule says for its own area.
  const QSize area = hub->grid()->viewport()->size();
  // Computed from the viewport, not from the 1280 by 700 window, because the grid does not get the
  // whole window. Using the rule itself keeps a fixed column count out of the test.
  const SettingsGridChoice expected = chooseSettingsGrid(10, area.width(), area.height());
  EXPECT_EQ(hub->grid()->choice().columns, expected.columns);
  ElegantSettingCard* first = hub->grid()->cards().first();
  // The rule gives a fractional height and the card takes its whole part, so 131.7 would become
  // 131.
  EXPECT_EQ(first->height(), int(expected.tileHeight));
  version.release();
  // Releasing only lets the coroutine go on; the events must run before the line shows the new
  // text.
  settle();
  EXPECT_EQ(line->accessibleName(), QStringLiteral("Tallora POS · v2.4.1"));
}

TEST_F(SettingsHubTest, WalkFromTheHubToAChangeAndBack) {
  // No keys are passed, yet the "Inventario" tile must open for this user.
  signIn(QStringLiteral("admin"));
  GeneralSettingsNotifier& general = ref().read(generalSettingsProvider);
  // The record must be there before the click below, because a change made while the settings load
  // is dropped.
  ASSERT_TRUE(waitUntil([&] { return general.record() != nullptr; }));
  show(QStringLiteral("/ajustes"));
  find<SettingsScreen>()->grid()->card(QStringLiteral("Inventario"))->tap();
  settle();
  ASSERT_EQ(location(), QStringLiteral("/ajustes/inventario"));
  auto* page = find<InventorySettingsScreen>();
  ASSERT_NE(page, nullptr);
  page->accordion()->toggle(0);
  auto* section = page->findChild<InventoryGeneralSection*>();
  ASSERT_NE(section, nullptr);
  section->inventorySwitch()->click();
  // The record changes only after the save, so once this wait ends the row can be read; the
  // settling after it gives the note time to appear.
  ASSERT_TRUE(waitUntil([&] { return general.record()->enableInventory; }));
  settle();
  EXPECT_EQ(note(), QStringLiteral("✓ Cambios guardados automáticamente"));
  EXPECT_EQ(scalar(QStringLiteral("SELECT enable_inventory FROM general_settings_table")).toInteger(), 1);
  page->findChild<QToolButton*>(QStringLiteral("settingsBack"))->click();
  settle();
  EXPECT_EQ(location(), QStringLiteral("/ajustes"));
  EXPECT_NE(find<SettingsScreen>(), nullptr);
}

// The splash sequence: status texts and progress in order with their pauses,
// the installation identifier assigned once, the update check's 5-second cap
// and the help link after 6 seconds.

#include "signin_fixture.h"
#include "support/scoped_console_sink.h"
#include "support/scripted_ports.h"

#include "base/session/installation_id.h"
#include "state/settings/billing_settings_provider.h"
#include "state/register/closing_settings_provider.h"
#include "state/settings/general_settings_provider.h"
#include "ui/shell/splash_screen.h"

#include <engine/channels.h>

using namespace signin_test;

namespace {

// Runs the splash against a scripted port in which each callback answers at once and leaves a
// trace the tests can compare. A test changes single callbacks by copying splashPort, replacing
// them and assigning the copy back before it builds its SplashScreen.
class SplashTest : public ShellTest {
protected:
  void SetUp() override {
    splashPort.findUpdate = [](Ref) -> QCoro::Task<std::optional<AvailableUpdate>> {
      return []() -> QCoro::Task<std::optional<AvailableUpdate>> { co_return std::nullopt; }();
    };
    // The id is noted when the port is called, not when the task is awaited. The coroutine itself
    // is an inner lambda without captures, so its frame refers to nothing in the closure.
    splashPort.reportVersion = [this](Ref, QString id) -> QCoro::Task<void> {
      reported << id;
      return []() -> QCoro::Task<void> { co_return; }();
    };
    // Numbered from one, so "id-2" in a test proves that a second identifier was made.
    splashPort.newInstallationId = [this] { return QStringLiteral("id-%1").arg(++made); };
    splashPort.showUpdate = [this](Ref, std::optional<AvailableUpdate> u) -> QCoro::Task<void> {
      offered << u.has_value();
      return []() -> QCoro::Task<void> { co_return; }();
    };
    // The identifier is static state that outlives a fixture, so it is cleared here and again in
    // TearDown.
    InstallationId::clear();
  }
  // Must happen here and not in a destructor: updateGate and the recording lists are gone before
  // ~ShellTest drains. Releasing the gate first lets a stalled update check resume while they
  // still exist.
  void TearDown() override {
    updateGate.release();
    drain();
    InstallationId::clear();
  }
  // Hands over the member's address. The tests assign to splashPort after loadSettings has built
  // the container, so the object has to stay the same one.
  std::vector<ProviderOverride> moreOverrides() override { return {testing_support::scriptedSplash(&splashPort)}; }
  // The three settings holders loaded, as the start-up leaves them.
  void loadSettings() {
    Ref r = ref();
    // ref() builds the container on its first call, and the repeated reads give the loads time to
    // end. A failed ASSERT leaves only this helper, not the calling test.
    ASSERT_TRUE(waitUntil([&] {
      return r.read(generalSettingsProvider).record() && r.read(closingSettingsProvider).record() &&
             r.read(billingSettingsProvider).record();
    }));
  }
  // Runs the rest of the sequence, so nothing is left waiting on the clock.
  void finish(SplashScreen& splash) {
    // Each poll moves the virtual clock by 100 ms, since waitUntil alone passes only real time and
    // the sequence's pauses would never end.
    ASSERT_TRUE(waitUntil([&] {
      advance(100);
      return splash.isFinished();
    }));
  }
  bool windowMaximised() { return platform.windowState().value(QStringLiteral("maximized")).toBool(); }

  // The splash's port as this test scripts it; empty members are the application's.
  SplashPort splashPort;
  // What the splash prints for the developer.
  testing_support::ScopedConsoleSink printed;
  Gate updateGate;
  int made = 0;
  QStringList reported;
  QList<bool> offered;
};

}  // namespace

TEST_F(SplashTest, PassesItsStatusTextsInOrderAndCutsAStalledUpdateCheckAtFiveSeconds) {
  loadSettings();
  SplashPort stalled = splashPort;
  stalled.findUpdate = [this](Ref) -> QCoro::Task<std::optional<AvailableUpdate>> {
    // The gate travels as a parameter, which is copied into the coroutine frame. A captured `this`
    // would belong to the temporary closure, which is gone by the time the wait resumes.
    return [](Gate* g) -> QCoro::Task<std::optional<AvailableUpdate>> {
      co_await g->wait();
      co_return std::nullopt;
    }(&updateGate);
  };
  splashPort = stalled;
  SplashScreen splash(ref());
  drain();
  ASSERT_EQ(splash.history().size(), 1);
  EXPECT_EQ(splash.statusText(), QStringLiteral("Iniciando módulos..."));
  advance(450);
  EXPECT_EQ(splash.history().size(), 1);  // the first pause is 500 ms
  advance(50);
  // The clock stands still during this wait, so the steps from 0.3 to 0.9 must need no pause of
  // their own.
  ASSERT_TRUE(waitUntil([&] { return splash.progress() >= 0.9; }));
  advance(500);
  ASSERT_TRUE(waitUntil([&] { return splash.progress() >= 1.0 && windowMaximised(); }));
  drain();

  const QList<QPair<QString, double>> expected = {
      {QStringLiteral("Iniciando módulos..."), 0.1},
      {QStringLiteral("Cargando configuración del sistema..."), 0.3},
      {QStringLiteral("Cargando configuración del sistema..."), 0.5},
      {QStringLiteral("Calentando motores de impresión..."), 0.7},
      {QStringLiteral("Iniciando Tallora..."), 0.9},
      {QStringLiteral("Iniciando Tallora..."), 1.0},
  };
  EXPECT_EQ(splash.history(), expected);
  EXPECT_EQ(reported, QStringList{QStringLiteral("id-1")});

  // The update check never answers: the splash gives up on it after 5 s.
  advance(4900);
  EXPECT_FALSE(splash.isFinished());
  advance(100);
  ASSERT_TRUE(waitUntil([&] { return splash.isFinished(); }));
  // The port is still told the outcome after the cut: one call, with no update in it.
  EXPECT_EQ(offered, QList<bool>{false});
  updateGate.release();  // the slow check ends later; nobody waits for it any more
  drain();
  EXPECT_EQ(platform.windowState().value(QStringLiteral("minWidth")).toInteger(), 1024);
}

TEST_F(SplashTest, AssignsTheInstallationIdentifierOnceAndKeepsIt) {
  loadSettings();
  GeneralSettingsNotifier& general = ref().read(generalSettingsProvider);
  {
    SplashScreen splash(ref());
    ASSERT_TRUE(waitUntil([&] {
      advance(50);
      return InstallationId::current().has_value();
    }));
    finish(splash);
  }
  EXPECT_EQ(InstallationId::current(), QStringLiteral("id-1"));
  // The settings record follows the identifier asynchronously, so it is waited for before the
  // table is read. The query then shows that the value reached the database and not only memory.
  ASSERT_TRUE(waitUntil([&] { return general.record()->clientId == QStringLiteral("id-1"); }));
  const QString stored = run([](AppDatabase& d) {
    return d.customSelect(QStringLiteral("SELECT client_id FROM general_settings_table WHERE id = 1"))
        .front()
        .at(0)
        .toText();
  });
  EXPECT_EQ(stored, QStringLiteral("id-1"));

  // The next start uses the stored one; blanks count as none.
  InstallationId::clear();
  {
    SplashScreen again(ref());
    ASSERT_TRUE(waitUntil([&] {
      advance(50);
      return InstallationId::current().has_value();
    }));
    finish(again);
  }
  EXPECT_EQ(InstallationId::current(), QStringLiteral("id-1"));
  EXPECT_EQ(made, 1);

  // Three blanks replace the stored "id-1", so the following start must ask for a new identifier,
  // and `made` goes from 1 to 2.
  testing_support::runTask(general.updateClientId(QStringLiteral("   ")));
  InstallationId::clear();
  {
    SplashScreen blank(ref());
    ASSERT_TRUE(waitUntil([&] {
      advance(50);
      return InstallationId::current().has_value();
    }));
    finish(blank);
  }
  EXPECT_EQ(InstallationId::current(), QStringLiteral("id-2"));
}

TEST_F(SplashTest, OffersHelpAfterSixSecondsWhenTheSequenceIsSlow) {
  loadSettings();
  // Declared before the splash, so it outlives the coroutine that waits on it.
  Gate printer;
  SplashPort slow = splashPort;
  slow.warmUpPrinter = [&printer](Ref) -> QCoro::Task<void> {
    return [](Gate* g) -> QCoro::Task<void> { co_await g->wait(); }(&printer);
  };
  int chats = 0;
  slow.openSupportChat = [&chats](Ref) { ++chats; };
  splashPort = slow;
  SplashScreen splash(ref());
  advance(500);
  ASSERT_TRUE(waitUntil([&] { return splash.statusText() == QStringLiteral("Calentando motores de impresión..."); }));
  // Together with the first 500 ms this makes 5950 ms since the splash was built; the next 50 ms
  // reach 6000.
  advance(5450);
  EXPECT_FALSE(splash.helpShown());
  advance(50);
  EXPECT_TRUE(splash.helpShown());
  runVirtual(splash.openHelp());
  EXPECT_EQ(chats, 1);
  EXPECT_TRUE(windowMaximised());
  // Without this release the warm-up would never end and finish would run into its time limit.
  printer.release();
  finish(splash);
}

TEST_F(SplashTest, APrinterWarmUpFailureIsPrintedAndTheSequenceGoesOn) {
  loadSettings();
  SplashPort failing = splashPort;
  failing.warmUpPrinter = [](Ref) -> QCoro::Task<void> {
    return []() -> QCoro::Task<void> {
      // The unreachable co_return below makes this lambda a coroutine, so the exception is kept in
      // the task and surfaces at the await, not at the call.
      throw std::runtime_error("sin impresora");
      co_return;
    }();
  };
  failing.findUpdate = [](Ref) -> QCoro::Task<std::optional<AvailableUpdate>> {
    return []() -> QCoro::Task<std::optional<AvailableUpdate>> { co_return std::nullopt; }();
  };
  splashPort = failing;
  SplashScreen splash(ref());
  ASSERT_TRUE(waitUntil([&] {
    advance(100);
    return splash.isFinished();
  }));
  const QStringList console = printed.lines();
  EXPECT_TRUE(console.contains(SplashScreen::kWarmUpFailed + QStringLiteral("sin impresora")));
}

// The phones asking for access: the prompt rules on a fake router and fake
// cloud, the prompt layer over the real navigator, and the mobile companion
// page.

#include "settings/settings_pages_fixture.h"

#include "base/async/detach.h"
#include "support/event_loop.h"
#include "state/cloud/device_requests.h"
#include "state/settings/general_settings_provider.h"
#include "ui/cloud/mobile_app_settings_screen.h"
#include "ui/cloud/mobile_device_request_layer.h"
#include "ui/settings/settings_widgets.h"
#include "ui/widgets/app_button.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

using namespace settings_test;

// A pending request by default. `previo` is the cloud's mark of an earlier approval, which the
// tests below show is not enough by itself to skip the prompt.
MobileDevice phone(const char* id, bool previo = false) {
  MobileDevice d;
  d.id = QString::fromLatin1(id);
  d.nombre = QStringLiteral("Celular ") + d.id;
  d.estado = QStringLiteral("pendiente");
  d.previo = previo;
  return d;
}

// The cloud side: the pending list a test sets, polled every 15 s, and the
// answers it stores (each answered as `stores` says).
struct FakeDeviceCloud {
  // Read anew at each poll, so a test changes what the cloud reports by assigning to it between
  // polls. Answers do not remove entries.
  std::vector<MobileDevice> pending;
  QStringList calls;  // "id=estado"
  // Read when an answer arrives. With false the call is still recorded, but the controller is told
  // that it was not stored.
  bool stores = true;

  // The returned functions point back to this object, so it must outlive every controller or layer
  // that received them, including polls still waiting.
  DeviceRequestController::Cloud cloud() {
    DeviceRequestController::Cloud c;
    c.watchPending = [this](QString) {
      return std::make_shared<MobileDeviceStream>(
          [this]() -> QCoro::Task<std::vector<MobileDevice>> {
            std::vector<MobileDevice> copy = pending;
            co_return copy;
          },
          MobileDeviceAccessService::kPollInterval, &TimeSource::current());
    };
    c.setStatus = [this](QString, QString id, QString estado) -> QCoro::Task<bool> {
      calls << id + QLatin1Char('=') + estado;
      const bool ok = stores;
      co_return ok;
    };
    c.enableApproval = [](QString) -> QCoro::Task<void> { co_return; };
    return c;
  }
};

// Runs a DeviceRequestController without any interface: the Prompter lambdas stand in for the
// dialog, note what was opened or closed, and keep the answer callback until the test calls
// reply().
class DeviceRequestTest : public SettingsPagesTest {
protected:
  // The controller goes first, which cancels its polling. The clock then moves one interval so the
  // waiting coroutines can finish while `cloud`, which they point to, still exists.
  ~DeviceRequestTest() override {
    controller.reset();
    advance(MobileDeviceAccessService::kPollInterval.count());  // the cancelled polls end
  }
  void start(const QString& business = QStringLiteral("negocio-1")) {
    DeviceRequestController::Prompter p;
    // Evaluated at each call, so a test moves to another screen just by assigning `location`.
    p.location = [this] { return location; };
    p.open = [this](const MobileDevice& d, DeviceRequestController::Answer a) {
      prompts << d.id;
      answer = std::move(a);
      return true;
    };
    p.close = [this] {
      closes++;
      // A prompt closed from outside answers with nullopt, which is neither yes nor no. The
      // callback is taken out before it is called, so it cannot be used twice.
      if (auto a = std::exchange(answer, {})) a(std::nullopt);
    };
    auto& settings = ref().read(generalSettingsProvider);
    testing_support::runTask(untilLoaded(&settings));
    // The id is saved before the controller is created, so it has a business to watch from the
    // beginning. The settle() below lets the first poll arrive, and tests can look at `prompts`
    // right after start().
    testing_support::runTask(settings.updateCloudBusinessId(business));
    controller = std::make_unique<DeviceRequestController>(ref(), p, cloud.cloud());
    settle();
  }
  // `answer` is emptied before the call because answering may open the next prompt, which stores a
  // new callback there. Clearing it afterwards would throw that one away. With no prompt open the
  // assertion fails.
  void reply(bool allow) {
    auto a = std::exchange(answer, {});
    ASSERT_TRUE(a);
    a(allow);
    settle();
  }
  // Moves the clock exactly one polling interval, 15 s, so each call brings one new list.
  void poll() {
    advance(MobileDeviceAccessService::kPollInterval.count());
    settle();
  }
  // Writes the local approval record for 'negocio-1', the id that start() uses by default. A test
  // calling it with another business would find no match.
  void approvedHereBefore(const QString& id) {
    testing_support::runTask(device_approvals::record(QStringLiteral("negocio-1"), id, QStringLiteral("aprobado")));
  }

  FakeDeviceCloud cloud;
  QString location = QStringLiteral("/inicio");
  QStringList prompts;
  // Holds a callback only while a prompt is open.
  DeviceRequestController::Answer answer;
  int closes = 0;
  std::unique_ptr<DeviceRequestController> controller;
};

// The fake keeps reporting both phones, so this also shows that a phone with a stored answer is
// not asked about again. The second prompt follows the first answer without another poll.
TEST_F(DeviceRequestTest, OnePromptAtATimeInListOrder) {
  cloud.pending = {phone("a"), phone("b")};
  start();
  EXPECT_EQ(prompts, QStringList{"a"});
  poll();
  EXPECT_EQ(prompts, QStringList{"a"});
  reply(true);
  EXPECT_EQ(prompts, (QStringList{"a", "b"}));
  EXPECT_EQ(cloud.calls, QStringList{"a=aprobado"});
  // An approval is also kept locally; this record is what later lets the phone skip the prompt.
  EXPECT_EQ(testing_support::runTask(device_approvals::load(QStringLiteral("negocio-1"))), QStringList{"a"});
  reply(false);
  EXPECT_EQ(cloud.calls, (QStringList{"a=aprobado", "b=rechazado"}));
}

TEST_F(DeviceRequestTest, NoPromptOverTheSalesScreenUntilItIsLeft) {
  location = QStringLiteral("/ventas");
  cloud.pending = {phone("a")};
  start();
  poll();
  EXPECT_TRUE(prompts.isEmpty());
  location = QStringLiteral("/inicio");
  // Changing `location` tells nobody, so the controller has to be notified. The held request then
  // appears without waiting for the next poll.
  controller->routeChanged();
  settle();
  EXPECT_EQ(prompts, QStringList{"a"});
}

// The phone leaves the list while its prompt is open. The prompt is closed once and no answer is
// sent to the cloud, because nobody decided anything.
TEST_F(DeviceRequestTest, AWithdrawnRequestClosesItsPrompt) {
  cloud.pending = {phone("a")};
  start();
  ASSERT_EQ(prompts, QStringList{"a"});
  cloud.pending = {};
  poll();
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(controller->openDevice().has_value());
  EXPECT_TRUE(cloud.calls.isEmpty());
}

// Skipping needs both the cloud's mark and the local record. The first approval is sent at 0 s,
// the polls at 15, 30 and 45 s send nothing, and the one at 60 s sends the second.
TEST_F(DeviceRequestTest, OnlyPhonesApprovedHereSkipThePromptAtMostOncePer45Seconds) {
  approvedHereBefore(QStringLiteral("conocido"));
  cloud.pending = {phone("conocido", true)};
  start();
  EXPECT_TRUE(prompts.isEmpty());
  EXPECT_EQ(cloud.calls, QStringList{"conocido=aprobado"});
  for (int i = 0; i < 3; ++i) poll();  // 45 s: still within the window
  EXPECT_EQ(cloud.calls.size(), 1);
  poll();
  EXPECT_EQ(cloud.calls.size(), 2);
  EXPECT_TRUE(prompts.isEmpty());
}

// The same mark as in the test before, but without a local record: the phone is prompted for and
// nothing is approved by itself.
TEST_F(DeviceRequestTest, APreviousMarkFromAnUnknownPhoneIsStillAsked) {
  cloud.pending = {phone("extrano", true)};
  start();
  EXPECT_EQ(prompts, QStringList{"extrano"});
  EXPECT_TRUE(cloud.calls.isEmpty());
}

// Since the cloud reports that the refusal was not stored, the phone counts as unanswered and the
// next poll prompts for it again.
TEST_F(DeviceRequestTest, ARefusalThatWasNotStoredIsAskedAgain) {
  cloud.pending = {phone("a")};
  cloud.stores = false;
  start();
  reply(false);
  EXPECT_EQ(cloud.calls, QStringList{"a=rechazado"});
  poll();
  EXPECT_EQ(prompts, (QStringList{"a", "a"}));
}

TEST_F(DeviceRequestTest, TheBusinessIdOfTheSettingsIsFollowed) {
  cloud.pending = {phone("a")};
  start(QStringLiteral("negocio-1"));
  ASSERT_TRUE(controller->watching());
  auto& settings = ref().read(generalSettingsProvider);
  // This id has four characters with its spaces and two without them, and it stops the watching.
  // The three letters of "abc" start it again.
  testing_support::runTask(settings.updateCloudBusinessId(QStringLiteral(" ab ")));
  settle();
  EXPECT_FALSE(controller->watching());
  EXPECT_EQ(closes, 1);  // the open prompt went with the old id
  testing_support::runTask(settings.updateCloudBusinessId(QStringLiteral("abc")));
  settle();
  EXPECT_TRUE(controller->watching());
  EXPECT_EQ(controller->businessId(), QStringLiteral("abc"));
}

// Shares the fake cloud and the clean-up, but never calls start(), so `controller` stays null and
// the layer under test receives the cloud instead.
class DeviceLayerTest : public DeviceRequestTest {};

TEST_F(DeviceLayerTest, ThePromptClosesOnlyByItsButtons) {
  signIn(QStringLiteral("admin"));
  AppRootView& root = show(QStringLiteral("/ajustes"));
  cloud.pending = {phone("a")};
  auto& settings = ref().read(generalSettingsProvider);
  testing_support::runTask(untilLoaded(&settings));
  // Stored before the layer is created, so the first poll can already open the prompt.
  testing_support::runTask(settings.updateCloudBusinessId(QStringLiteral("negocio-1")));
  auto* layer = new MobileDeviceRequestLayer(ref(), root.router(), cloud.cloud());
  root.addLayer(layer);
  settle();
  DeviceRequestDialog* prompt = layer->openPrompt();
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(prompt->deviceId(), QStringLiteral("a"));
  EXPECT_TRUE(findChildText(prompt).contains(QStringLiteral("Un celular quiere conectarse")));
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(prompt, &escape);
  settle();
  // The same pointer proves that the dialog survived Escape and was not closed and opened again.
  ASSERT_EQ(layer->openPrompt(), prompt);
  prompt->allowButton()->click();
  settle();
  EXPECT_EQ(layer->openPrompt(), nullptr);
  EXPECT_EQ(cloud.calls, QStringList{"a=aprobado"});
  // Deleted while `cloud` is still alive; the fixture's destructor then runs the clock one
  // interval further for the polls that remain.
  delete layer;
}

// Opens the companion page with the device list replaced by an empty one, so nothing is fetched
// from the real cloud.
class MobilePageTest : public SettingsPagesTest {
protected:
  // The page is destroyed first, then the shared watch function is put back for other tests, and
  // finally one interval passes so that cancelled polls can end.
  ~MobilePageTest() override {
    root_.reset();
    ConnectedDevices::watchAll() = saved_;
    advance(MobileDeviceAccessService::kPollInterval.count());
  }
  // A missing token leaves the business id untouched. The watch function must be replaced before
  // show(), because the page may start watching as soon as it is built.
  MobileAppSettingsScreen* page(const std::optional<QString>& token, int width = 1700) {
    ConnectedDevices::watchAll() = [](const FirestoreRestClient&, QString) {
      return std::make_shared<MobileDeviceStream>(
          []() -> QCoro::Task<std::vector<MobileDevice>> { co_return std::vector<MobileDevice>{}; },
          MobileDeviceAccessService::kPollInterval, &TimeSource::current());
    };
    signIn(QStringLiteral("admin"));
    auto& settings = ref().read(generalSettingsProvider);
    testing_support::runTask(untilLoaded(&settings));
    if (token) testing_support::runTask(settings.updateCloudBusinessId(*token));
    show(QStringLiteral("/ajustes/app-movil"), {width, 900});
    return find<MobileAppSettingsScreen>(QStringLiteral("MobileAppSettingsScreen"));
  }
  // Taken when the fixture is constructed, before page() overwrites the shared function.
  ConnectedDevices::WatchAll saved_ = ConnectedDevices::watchAll();
};

TEST_F(MobilePageTest, WithoutATokenNothingCanBeCopied) {
  MobileAppSettingsScreen* screen = page(std::nullopt);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->tokenField()->text(), QStringLiteral("Realiza tu primera venta..."));
  EXPECT_FALSE(screen->copyButton()->isEnabled());
  EXPECT_TRUE(screen->tokenHint()->isVisible());
  EXPECT_EQ(screen->phone()->keyText(), QStringLiteral("Esperando ID..."));
  EXPECT_EQ(screen->devices(), nullptr);
  // A known text on the clipboard makes an unwanted copy visible.
  QGuiApplication::clipboard()->setText(QStringLiteral("antes"));
  // Called directly because a disabled button ignores clicks; the method itself has to refuse as
  // well.
  screen->copyToClipboard();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("antes"));
}

TEST_F(MobilePageTest, CopyPutsExactlyTheToken) {
  MobileAppSettingsScreen* screen = page(QStringLiteral("panaderia-la-espiga"));
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(screen->copyButton()->isEnabled());
  EXPECT_FALSE(screen->tokenHint()->isVisible());
  EXPECT_NE(screen->devices(), nullptr);
  screen->copyButton()->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("panaderia-la-espiga"));
  EXPECT_EQ(note(), QStringLiteral("ID copiado al portapapeles"));
  EXPECT_EQ(screen->phone()->keyText(), QStringLiteral("panaderia-la-espiga"));
}

TEST_F(MobilePageTest, TwoColumnsOnlyAbove900) {
  ASSERT_NE(page(std::nullopt), nullptr);
  // The page's own width decides; on its own, without the shell's sidebar
  // (which settles after the window), it gets exactly the width it is given.
  MobileAppSettingsScreen screen(ref());
  screen.show();
  // 900 still gives one column and 901 gives two, so the limit is exclusive. Going down to 600
  // afterwards checks that the layout also changes back.
  for (auto [width, two] : std::vector<std::pair<int, bool>>{{900, false}, {901, true}, {600, false}}) {
    screen.resize(width, 900);
    // The width is captured through an initializer because C++17 does not let a lambda capture a
    // structured binding directly.
    ASSERT_TRUE(testing_support::waitUntil([&, width = width] { return screen.width() == width; })) << width;
    EXPECT_EQ(screen.twoColumns(), two) << width;
  }
}

TEST(MobileDeviceRows, EachStateOffersItsAnswers) {
  struct Case {
    const char* estado;
    const char* label;
    QStringList actions;
  };
  // The last case is a state the row does not know: it is labelled like a pending one but offers
  // only "Permitir".
  for (const Case& c : std::vector<Case>{{"aprobado", "Permitido", {"Quitar acceso"}},
                                         {"rechazado", "Rechazado", {"Permitir"}},
                                         {"revocado", "Sin acceso", {"Permitir"}},
                                         {"pendiente", "Pendiente", {"Rechazar", "Permitir"}},
                                         {"otro", "Pendiente", {"Permitir"}}}) {
    MobileDevice d = phone("x");
    d.estado = QString::fromLatin1(c.estado);
    QStringList answered;
    DeviceRow row(d, [&](QString estado) { answered << estado; });
    EXPECT_EQ(row.stateLabel()->text(), QString::fromUtf8(c.label)) << c.estado;
    EXPECT_EQ(row.actions(), c.actions) << c.estado;
    // Buttons are clicked in the order listed, so a pending phone must answer "rechazado" and then
    // "aprobado".
    for (const QString& a : c.actions) row.action(a)->click();
    QStringList expected;
    // Translates button texts into the states they request; "Quitar acceso" is the remaining case
    // and gives "revocado".
    for (const QString& a : c.actions)
      expected << (a == "Permitir" ? "aprobado" : a == "Rechazar" ? "rechazado" : "revocado");
    EXPECT_EQ(answered, expected) << c.estado;
  }
}

}  // namespace

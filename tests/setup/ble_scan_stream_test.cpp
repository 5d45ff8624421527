// The host's Bluetooth LE service over a scripted scanner, heard through the
// App's BleCentral facade: every event is the whole list so far, a new
// listener first gets the latest list, a new scan starts from an empty one,
// and a device without an address is known by its UUID.

#include "ble_central/ble_central_plugin.h"
#include "ble_central/ble_scanner.h"

#include "base/platform/ble_central.h"
#include "support/async_test.h"
#include "support/test_engine.h"

#include <engine/binary_messenger.h>
#include <engine/plugin_registry.h>

#include <QBluetoothAddress>
#include <QBluetoothUuid>
#include <gtest/gtest.h>

namespace {

using testing_support::pumpEvents;
using testing_support::runTask;

// Takes the place of the Bluetooth hardware. The public fields decide what the plugin is told, and
// see() hands it a discovered device at once through the inherited onDevice.
class ScriptedScanner : public BleScanner {
public:
  bool supported = true;
  bool active = false;
  // When set, start() returns this text as its reason and the scanner stays inactive.
  std::optional<QString> failure;
  // The timeouts asked for, in call order. A start that fails is recorded too, because the append
  // comes before the failure check.
  QList<int> starts;

  bool isSupported() const override { return supported; }
  bool isActive() const override { return active; }
  std::optional<QString> start(int timeoutMs) override {
    starts << timeoutMs;
    if (failure) return failure;
    active = true;
    return std::nullopt;
  }
  void stop() override { active = false; }

  void see(const QBluetoothDeviceInfo& info) { onDevice(info); }
};

// The core configuration marks the device as low energy; a device without that mark is left out of
// the results, as the speaker in the first test shows.
QBluetoothDeviceInfo leDevice(const QString& address, const QString& name) {
  QBluetoothDeviceInfo info(QBluetoothAddress(address), name, 0);
  info.setCoreConfigurations(QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
  return info;
}

// Where macOS reports no address, only the device's UUID.
QBluetoothDeviceInfo leDeviceWithoutAddress(const QBluetoothUuid& uuid, const QString& name) {
  QBluetoothDeviceInfo info(uuid, name, 0);
  info.setCoreConfigurations(QBluetoothDeviceInfo::LowEnergyCoreConfiguration);
  return info;
}

// Turns each result into "remoteId=advName" so that whole lists compare as text. A device with no
// name ends at the sign, as in "AA:BB:CC:00:00:02=".
QStringList ids(const QList<BleScanResult>& results) {
  QStringList out;
  for (const BleScanResult& r : results) out << r.remoteId + QLatin1Char('=') + r.advName;
  return out;
}

class BleScanStreamTest : public ::testing::Test {
protected:
  BleScanStreamTest() : registrar_(QStringLiteral("BleCentralPlugin"), &messenger_.hostSide(), nullptr) {
    auto scanner = std::make_unique<ScriptedScanner>();
    // Ownership moves to the plugin on the next line, so the address is kept first. The pointer is
    // for scripting only and must not be deleted here.
    this->scanner = scanner.get();
    RegisterBleCentralPlugin(&registrar_, std::move(scanner));
  }

  // A new facade for each call, over the same messenger. The subscription that listen() returns
  // outlives the facade it came from.
  BleCentral ble() { return BleCentral(&messenger_.appSide()); }
  std::unique_ptr<engine::EventChannel::Subscription> listen(QList<QStringList>* events) {
    auto subscription = ble().listenScanResults([events](const QList<BleScanResult>& r) { *events << ids(r); });
    // Delivers the first list before returning, so callers can count on one event already being
    // there. The callback writes through the events pointer, so that list must outlive the
    // subscription; the tests declare it first for this reason.
    pumpEvents();
    return subscription;
  }

  // Declared before the registrar, which is constructed with the host side of this messenger.
  engine::EngineMessenger messenger_;
  engine::PluginRegistrar registrar_;
  ScriptedScanner* scanner = nullptr;
};

}  // namespace

TEST_F(BleScanStreamTest, EveryEventIsTheWholeListSoFarOnePerDevice) {
  QList<QStringList> events;
  auto subscription = listen(&events);
  ASSERT_EQ(events.size(), 1);  // the latest list at once: none yet
  EXPECT_TRUE(events[0].isEmpty());

  runTask(ble().startScan(5000));
  EXPECT_EQ(scanner->starts, QList<int>{5000});
  EXPECT_TRUE(runTask(ble().isScanning()));
  scanner->see(leDevice(QStringLiteral("AA:BB:CC:00:00:01"), QStringLiteral("TM-P20")));
  scanner->see(leDevice(QStringLiteral("AA:BB:CC:00:00:02"), QString()));
  // A device seen again replaces its entry in place.
  scanner->see(leDevice(QStringLiteral("AA:BB:CC:00:00:01"), QStringLiteral("TM-P20 II")));
  // Classic-only devices are not part of a Bluetooth LE scan.
  QBluetoothDeviceInfo speaker(QBluetoothAddress(QStringLiteral("AA:BB:CC:00:00:09")), QStringLiteral("Parlante"), 0);
  speaker.setCoreConfigurations(QBluetoothDeviceInfo::BaseRateCoreConfiguration);
  // Adds no event: four sightings give three lists, which with the two empty ones make the five
  // expected below.
  scanner->see(speaker);
  pumpEvents();
  const QList<QStringList> expected{
      {},  // the listener's first list
      {},  // the scan starts from an empty list
      {QStringLiteral("AA:BB:CC:00:00:01=TM-P20")},
      {QStringLiteral("AA:BB:CC:00:00:01=TM-P20"), QStringLiteral("AA:BB:CC:00:00:02=")},
      {QStringLiteral("AA:BB:CC:00:00:01=TM-P20 II"), QStringLiteral("AA:BB:CC:00:00:02=")},
  };
  EXPECT_EQ(events, expected);
}

TEST_F(BleScanStreamTest, ANewListenerGetsTheLatestListAndANewScanEmptiesIt) {
  runTask(ble().startScan(5000));
  scanner->see(leDevice(QStringLiteral("AA:BB:CC:00:00:01"), QStringLiteral("TM-P20")));
  // Stopping leaves the list in place, so the listener that subscribes afterwards still receives
  // the device found earlier.
  scanner->stop();  // the scan ran out

  QList<QStringList> events;
  auto subscription = listen(&events);
  ASSERT_EQ(events.size(), 1);
  EXPECT_EQ(events[0], QStringList{QStringLiteral("AA:BB:CC:00:00:01=TM-P20")});

  runTask(ble().startScan(5000));
  pumpEvents();
  ASSERT_EQ(events.size(), 2);
  EXPECT_TRUE(events[1].isEmpty());
  scanner->see(leDevice(QStringLiteral("AA:BB:CC:00:00:03"), QStringLiteral("MTP-II")));
  pumpEvents();
  // The device from the first scan is absent, so the second scan's list was not built on top of
  // the old one.
  EXPECT_EQ(events.last(), QStringList{QStringLiteral("AA:BB:CC:00:00:03=MTP-II")});
}

TEST_F(BleScanStreamTest, ADeviceWithoutAnAddressIsKnownByItsUuid) {
  QList<QStringList> events;
  auto subscription = listen(&events);
  runTask(ble().startScan(5000));
  // Written with braces here but reported without them in the remoteId.
  const QBluetoothUuid uuid(QStringLiteral("{6e400001-b5a3-f393-e0a9-e50e24dcca9e}"));
  scanner->see(leDeviceWithoutAddress(uuid, QStringLiteral("Impresora Mac")));
  pumpEvents();
  EXPECT_EQ(events.last(), QStringList{QStringLiteral("6e400001-b5a3-f393-e0a9-e50e24dcca9e=Impresora Mac")});
}

TEST_F(BleScanStreamTest, ScansThatCannotRunAreRefusedWithTheirReason) {
  // The scanner's own text travels through the channel as the exception's message, under a fixed
  // code.
  scanner->failure = QStringLiteral("adaptador apagado");
  try {
    runTask(ble().startScan(5000));
    FAIL();
  } catch (const engine::PlatformException& e) {
    EXPECT_EQ(e.code, QStringLiteral("scan-failed"));
    EXPECT_EQ(e.message, QStringLiteral("adaptador apagado"));
  }
  // The failure text is still set, so getting "unsupported" below shows that missing support takes
  // precedence over a failed start.
  scanner->supported = false;
  EXPECT_FALSE(runTask(ble().isSupported()));
  try {
    runTask(ble().startScan(5000));
    FAIL();
  } catch (const engine::PlatformException& e) {
    EXPECT_EQ(e.code, QStringLiteral("unsupported"));
  }
}

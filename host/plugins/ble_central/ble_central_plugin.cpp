/*
 * Serves Bluetooth LE scanning over a method channel for commands and an event channel for
 * results. The service owns the scanner, gathers its reports into one list and sends that whole
 * list to the current listener after each change. The registrar keeps the service alive, while the
 * channel handlers refer to it weakly.
 */
#include "ble_central/ble_central_plugin.h"

#include "ble_central/ble_scanner.h"
#include "plugin_support.h"

#include <engine/channels.h>
#include <engine/event_channel.h>

#include <QBluetoothAddress>
#include <QBluetoothUuid>
#include <QCborArray>
#include <optional>

namespace {

class BleCentralService {
public:
  explicit BleCentralService(std::unique_ptr<BleScanner> scanner) : scanner_(std::move(scanner)) {
    // Capturing this is possible because the service owns the scanner that holds the callback.
    scanner_->onDevice = [this](const QBluetoothDeviceInfo& info) { record(info); };
  }

  void handle(const engine::MethodCall& call, const engine::MethodResult& result) {
    if (call.method == QLatin1String("isSupported")) return result.success(scanner_->isSupported());
    if (call.method == QLatin1String("isScanning")) return result.success(scanner_->isActive());
    if (call.method == QLatin1String("stopScan")) {
      scanner_->stop();
      return result.success();
    }
    if (call.method == QLatin1String("startScan")) return startScan(call, result);
    result.notImplemented();
  }

  void setSink(std::optional<engine::EventSink> sink) {
    sink_ = std::move(sink);
    if (sink_) sink_->success(results_);  // a new listener first gets the latest list
  }

private:
  void startScan(const engine::MethodCall& call, const engine::MethodResult& result) {
    if (!scanner_->isSupported())
      return result.error(QStringLiteral("unsupported"),
                          QStringLiteral("Bluetooth LE is not supported on this machine"));
    // A value that is not a number falls back to 5000 ms. Zero is refused below because Qt takes
    // it as no timeout, and the scan would then not stop by itself.
    const qint64 timeoutMs = host::arg(call, "timeoutMs").toInteger(5000);
    if (timeoutMs <= 0) return host::invalidArgument(result, QStringLiteral("timeoutMs must be positive"));
    // The running scan stops before the list is cleared, so its devices do not slip into the new
    // one. The list is emptied even if the start then fails.
    scanner_->stop();
    results_ = QCborArray();
    publish();
    if (const std::optional<QString> failure = scanner_->start(int(timeoutMs)))
      return result.error(QStringLiteral("scan-failed"), *failure);
    // Answers that the scan has started, not that it has finished; devices follow as events.
    result.success();
  }

  void record(const QBluetoothDeviceInfo& info) {
    // Skips devices without the low energy bit; those that support both modes carry it and pass.
    if (!(info.coreConfigurations() & QBluetoothDeviceInfo::LowEnergyCoreConfiguration)) return;
    const QString id =
        info.address().isNull() ? info.deviceUuid().toString(QUuid::WithoutBraces) : info.address().toString();
    QCborMap entry;
    entry.insert(QStringLiteral("remoteId"), id);
    entry.insert(QStringLiteral("advName"), info.name());
    entry.insert(QStringLiteral("platformName"), info.name());
    entry.insert(QStringLiteral("rssi"), info.rssi());
    // A known device has its entry replaced in place: reports from A, B and A again leave A, B,
    // with the newer name and signal strength for A.
    for (qsizetype i = 0; i < results_.size(); ++i) {
      if (results_.at(i).toMap().value(QStringLiteral("remoteId")).toString() == id) {
        results_[i] = entry;
        return publish();
      }
    }
    results_.append(entry);
    publish();
  }

  void publish() {
    // Without a listener nothing is sent, but results_ stays up to date for setSink() to deliver
    // later.
    if (sink_ && sink_->active()) sink_->success(results_);
  }

  std::unique_ptr<BleScanner> scanner_;
  QCborArray results_;
  std::optional<engine::EventSink> sink_;
};

}  // namespace

void RegisterBleCentralPlugin(engine::PluginRegistrar* registrar) {
  RegisterBleCentralPlugin(registrar, makeSystemBleScanner());
}

void RegisterBleCentralPlugin(engine::PluginRegistrar* registrar, std::unique_ptr<BleScanner> scanner) {
  auto service = std::make_shared<BleCentralService>(std::move(scanner));
  // Needed for the service to outlive this function, since the handlers below hold only weak
  // references.
  registrar->addPlugin(service);
  std::weak_ptr<BleCentralService> weak = service;
  host::channelOf(registrar, engine::channels::kBleCentral)
      .setMethodCallHandler([weak](const engine::MethodCall& call, const engine::MethodResult& result) {
        // Once the registry drops the service, a handler still installed finds it gone and answers
        // as not implemented, rather than calling into a destroyed object.
        if (auto s = weak.lock()) return s->handle(call, result);
        result.notImplemented();
      });
  engine::EventChannel(registrar->messenger(), QString::fromLatin1(engine::channels::kBleScanResults))
      .setStreamHandler({[weak](const QCborValue&, engine::EventSink sink) {
                           if (auto s = weak.lock()) s->setSink(std::move(sink));
                           // An empty string accepts the listener. The current list was already
                           // sent by setSink(), so it goes out ahead of the reply to "listen".
                           return QString();
                         },
                         [weak](const QCborValue&) {
                           if (auto s = weak.lock()) s->setSink(std::nullopt);
                         }});
}

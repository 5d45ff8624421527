/*
 * Sends Bluetooth commands as coroutine calls and turns scan events into lists of BleScanResult.
 * Commands share one method channel, while results arrive on an event channel opened from the
 * stored messenger. Starting a scan doesn't subscribe to its results, so a caller who wants them
 * must also listen.
 */
#include "base/platform/ble_central.h"

#include <QCborArray>

namespace {

// The parameters are values so that the coroutine frame owns them while it waits for the reply.
QCoro::Task<bool> askBool(engine::MethodChannel channel, QString method) {
  const QCborValue reply = co_await channel.invokeMethod(method);
  co_return platform_detail::boolean(reply, channel.name(), method);
}

QCoro::Task<void> run(engine::MethodChannel channel, QString method, QCborValue args) {
  co_await channel.invokeMethod(method, args);
}

}  // namespace

QCoro::Task<bool> BleCentral::isSupported() const { return askBool(channel_, QStringLiteral("isSupported")); }
QCoro::Task<bool> BleCentral::isScanning() const { return askBool(channel_, QStringLiteral("isScanning")); }

QCoro::Task<void> BleCentral::startScan(int timeoutMs) const {
  QCborMap args;
  args.insert(QStringLiteral("timeoutMs"), timeoutMs);
  return run(channel_, QStringLiteral("startScan"), args);
}

QCoro::Task<void> BleCentral::stopScan() const { return run(channel_, QStringLiteral("stopScan"), {}); }

std::unique_ptr<engine::EventChannel::Subscription> BleCentral::listenScanResults(
    std::function<void(const QList<BleScanResult>& results)> onResults) const {
  const QString name = QString::fromLatin1(engine::channels::kBleScanResults);
  // A null messenger is refused here, before any subscription is made.
  if (!messenger_) throw engine::MissingPluginException(name, QStringLiteral("listen"));
  engine::StreamCallbacks callbacks;
  callbacks.onEvent = [onResults = std::move(onResults)](const QCborValue& event) {
    // An event that isn't an array is dropped, but an empty array still reaches the callback as an
    // empty list.
    if (!onResults || !event.isArray()) return;
    QList<BleScanResult> results;
    for (const QCborValue& item : event.toArray()) {
      // Qt's CBOR conversions fall back to defaults, so a missing field becomes empty text or an
      // rssi of 0.
      const QCborMap map = item.toMap();
      BleScanResult r;
      r.remoteId = map.value(QStringLiteral("remoteId")).toString();
      r.advName = map.value(QStringLiteral("advName")).toString();
      r.platformName = map.value(QStringLiteral("platformName")).toString();
      r.rssi = int(map.value(QStringLiteral("rssi")).toInteger());
      results.append(r);
    }
    onResults(results);
  };
  return engine::EventChannel(messenger_, name).listen({}, std::move(callbacks));
}

#pragma once
// Bluetooth LE central, over the channel "tallora/ble_central", with scan
// results on the event channel "tallora/ble_central/scan_results".
//
// Messages:
//   isSupported                → boolean (false where the machine has no adapter)
//   startScan {timeoutMs}      → null; scans every advertising device, no
//                                filters, and stops by itself after timeoutMs.
//                                Error "unsupported" without an adapter.
//   stopScan                   → null
//   isScanning                 → boolean
// Scan results (listen with no arguments): each event is the whole list of
// results of the current scan so far, [{remoteId, advName, platformName, rssi}…],
// in order of first appearance; a new listener first receives the latest list.

#include "base/platform/platform.h"

#include <engine/event_channel.h>

#include <QList>
#include <functional>
#include <memory>

struct BleScanResult {
  QString remoteId;      // the device identifier
  QString advName;       // advertised name (may be empty)
  QString platformName;  // name the operating system knows the device by
  int rssi = 0;
};

class BleCentral {
public:
  explicit BleCentral(engine::BinaryMessenger* messenger = Platform::messenger())
      : messenger_(messenger), channel_(messenger, QString::fromLatin1(engine::channels::kBleCentral)) {}

  QCoro::Task<bool> isSupported() const;
  QCoro::Task<void> startScan(int timeoutMs) const;
  QCoro::Task<void> stopScan() const;
  QCoro::Task<bool> isScanning() const;

  // Destroying the handle unsubscribes.
  std::unique_ptr<engine::EventChannel::Subscription> listenScanResults(
      std::function<void(const QList<BleScanResult>& results)> onResults) const;

private:
  engine::BinaryMessenger* messenger_;
  engine::MethodChannel channel_;
};

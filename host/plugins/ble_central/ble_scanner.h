#pragma once
// What the Bluetooth LE service needs of the machine: a support check and a
// scan that stops by itself, reporting each device it sees (again when the
// device's details change). The service keeps the results; tests put a
// scripted scanner in place of the system's.

#include <QBluetoothDeviceInfo>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class BleScanner {
public:
  virtual ~BleScanner() = default;

  virtual bool isSupported() const = 0;
  virtual bool isActive() const = 0;
  // Starts a scan of every advertising device, without filters, that stops
  // after `timeoutMs`; the error text when it cannot start.
  virtual std::optional<QString> start(int timeoutMs) = 0;
  virtual void stop() = 0;

  // Called for every device seen during a scan.
  std::function<void(const QBluetoothDeviceInfo&)> onDevice;
};

// The machine's own, over QBluetoothDeviceDiscoveryAgent; not supported
// without an adapter.
std::unique_ptr<BleScanner> makeSystemBleScanner();

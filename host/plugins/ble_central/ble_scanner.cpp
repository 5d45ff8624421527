/*
 * Implements the scanner with Qt's device discovery agent, which is created at the first start and
 * reused for later ones. Both new and updated devices go to the onDevice callback.
 */
#include "ble_central/ble_scanner.h"

#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothLocalDevice>

namespace {

class SystemBleScanner : public BleScanner {
public:
  ~SystemBleScanner() override { delete agent_; }

  bool isSupported() const override { return !QBluetoothLocalDevice::allDevices().isEmpty(); }
  // Before the first start there is no agent, which counts as not active.
  bool isActive() const override { return agent_ && agent_->isActive(); }

  std::optional<QString> start(int timeoutMs) override {
    if (!agent_) {
      agent_ = new QBluetoothDeviceDiscoveryAgent();
      QObject::connect(agent_, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, agent_,
                       [this](const QBluetoothDeviceInfo& info) { report(info); });
      // Updates are passed on too, so a change in signal strength or name reaches the listener
      // during a scan.
      QObject::connect(agent_, &QBluetoothDeviceDiscoveryAgent::deviceUpdated, agent_,
                       [this](const QBluetoothDeviceInfo& info, QBluetoothDeviceInfo::Fields) { report(info); });
    }
    // The timeout is set while the agent is idle, so it applies to the scan about to start.
    if (agent_->isActive()) agent_->stop();
    agent_->setLowEnergyDiscoveryTimeout(timeoutMs);
    agent_->start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
    // The agent's start() returns nothing, so a failure it has already met is read from its error
    // state.
    if (agent_->error() != QBluetoothDeviceDiscoveryAgent::NoError) return agent_->errorString();
    return std::nullopt;
  }

  void stop() override {
    if (agent_ && agent_->isActive()) agent_->stop();
  }

private:
  void report(const QBluetoothDeviceInfo& info) {
    if (onDevice) onDevice(info);
  }

  QBluetoothDeviceDiscoveryAgent* agent_ = nullptr;
};

}  // namespace

std::unique_ptr<BleScanner> makeSystemBleScanner() { return std::make_unique<SystemBleScanner>(); }

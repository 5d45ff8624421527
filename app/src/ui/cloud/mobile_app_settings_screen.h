#pragma once
// "/ajustes/app-movil": the business token the phone app asks for, the
// cloud switch, the four steps of linking, the phones that asked for access
// with their answers, and a picture of the phone app's sign-in. Two columns
// above 900 wide.

#include "base/state/provider_container.h"
#include "services/cloud/mobile_device_access_service.h"

#include <QFrame>
#include <QPointer>
#include <functional>
#include <memory>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class SettingsSwitch;

// One phone: its icon, name, state label and the answers its state offers.
class DeviceRow : public QWidget {
  Q_OBJECT
public:
  DeviceRow(const MobileDevice& device, std::function<void(QString estado)> onAnswer, QWidget* parent = nullptr);
  QLabel* stateLabel() const { return state_; }
  QStringList actions() const;
  QPushButton* action(const QString& label) const;

private:
  QLabel* state_;
  QList<QPushButton*> actions_;
};

// "Celulares conectados": the phones of the token, polled while shown.
class ConnectedDevices : public QFrame {
  Q_OBJECT
public:
  using WatchAll = std::function<std::shared_ptr<MobileDeviceStream>(const FirestoreRestClient&, QString)>;
  using SetStatus = std::function<QCoro::Task<bool>(FirestoreRestClient, QString, QString, QString)>;
  // The device service unless a test put its own.
  static WatchAll& watchAll();
  static SetStatus& setStatus();

  // `store`: the document store of the app root the screen belongs to.
  ConnectedDevices(FirestoreRestClient store, QString token, QWidget* parent = nullptr);
  ~ConnectedDevices() override;
  QList<DeviceRow*> rows() const;

private:
  void show(const std::vector<MobileDevice>& devices);
  QCoro::Task<void> answer(QString deviceId, QString estado);

  FirestoreRestClient store_;
  QString token_;
  QVBoxLayout* list_;
  std::shared_ptr<MobileDeviceStream> stream_;
};

class PhoneMockup : public QFrame {
public:
  explicit PhoneMockup(QWidget* parent = nullptr);
  void setTokenText(const QString& text);
  QString keyText() const;

private:
  QLabel* key_;
};

class MobileAppSettingsScreen : public QWidget {
  Q_OBJECT
public:
  static constexpr int kTwoColumnsAbove = 900;
  explicit MobileAppSettingsScreen(Ref ref, QWidget* parent = nullptr);

  QLineEdit* tokenField() const { return token_; }
  QToolButton* copyButton() const { return copy_; }
  QLabel* tokenHint() const { return hint_; }
  SettingsSwitch* cloudSwitch() const { return cloud_; }
  PhoneMockup* phone() const { return phone_; }
  ConnectedDevices* devices() const { return devices_; }
  bool twoColumns() const { return twoColumns_; }

  void copyToClipboard();

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void refresh();
  void arrange();

  Ref ref_;
  QWidget* info_;
  QVBoxLayout* infoColumn_;
  QLineEdit* token_;
  QToolButton* copy_;
  QLabel* hint_;
  SettingsSwitch* cloud_;
  QWidget* devicesHolder_;
  QVBoxLayout* devicesColumn_;
  QPointer<ConnectedDevices> devices_;
  QString devicesToken_;
  PhoneMockup* phone_;
  QWidget* phoneHolder_;
  QHBoxLayout* wideRow_;
  QVBoxLayout* narrowColumn_;
  class QStackedWidget* body_;
  QWidget* wide_;
  QWidget* narrow_;
  bool twoColumns_ = false;
  bool arranged_ = false;
  ProviderSubscription settings_;
};

#pragma once
// Page 2 of the setup wizard: how invoices are printed. Automatic printing,
// the paper size, the connection type with its section (a Bluetooth scan and
// link, the system's printers, or the built-in Sunmi printer), and
// "Continuar", which stores the choice in the billing settings and advances.
// The rules live in SetupPrinterForm; this screen shows them.

#include "base/state/provider_container.h"
#include "ui/design/design_scale.h"
#include "state/setup/setup_printer_form.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class SetupButton;
class SetupNote;
class Spinner;

class SetupStepInvoiceSettings : public QWidget, public DesignScaleOwner {
  Q_OBJECT
public:
  // Built before it joins the root: its container's scale, for what it builds.
  const DesignScale& designScale() const override { return ref_.read(designScaleProvider); }
  static const QString kDevicesHeading;  // "Dispositivos cercanos (Toca para vincular):"
  static constexpr int kFadeMs = 300;

  SetupStepInvoiceSettings(Ref ref, std::function<void()> next, SetupPrinterForm::Save save = {},
                           QWidget* parent = nullptr);

  SetupPrinterForm& form() const { return *form_; }
  QAbstractButton* autoPrintSwitch() const { return autoPrint_; }
  QPushButton* paperButton(const QString& label) const;
  QComboBox* connectionBox() const { return connection_; }
  // The connection type of the section on screen.
  QString shownSection() const;
  QString linkStatusText() const;
  QPushButton* scanButton() const { return scan_; }
  // The found devices' rows, in order.
  QList<QPushButton*> deviceRows() const { return rows_; }
  bool devicesHeadingShown() const;
  // The system section: its drop-down (hidden while loading, failed or empty)
  // and its warning.
  QComboBox* systemBox() const { return system_; }
  QString systemWarningText() const;
  QString sunmiText() const;
  SetupButton* continueButton() const { return continue_; }
  QString errorText() const;

  QCoro::Task<void> startScan();
  QCoro::Task<void> handleNext();

private:
  QWidget* buildBluetoothSection();
  QWidget* buildSystemSection();
  QWidget* buildSunmiSection();
  void refresh();
  void refreshDevices();
  void refreshPrinters();
  void showSection(const QString& type);

  Ref ref_;
  std::function<void()> next_;
  SetupPrinterForm* form_;
  SetupNote* error_;
  QAbstractButton* autoPrint_;
  QList<QPushButton*> papers_;
  QComboBox* connection_;
  QStackedWidget* sections_;
  QLabel* linkStatus_;
  QPushButton* scan_;
  Spinner* scanSpinner_;
  QLabel* devicesHeading_;
  QVBoxLayout* devicesColumn_;
  QList<QPushButton*> rows_;
  QList<SetupBleDevice> rowsShown_;
  Spinner* printersLoading_;
  SetupNote* systemWarning_;
  QComboBox* system_;
  QStringList printersShown_;
  SetupNote* sunmi_;
  SetupButton* continue_;
  bool advancing_ = false;
  ProviderSubscription printers_;
};

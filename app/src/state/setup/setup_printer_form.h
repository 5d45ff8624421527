#pragma once
// The first-run wizard's printing page apart from its widgets: automatic
// printing, the paper size, the connection type and the printer, the
// Bluetooth LE scan, and what "Continuar" stores in the billing settings.
//
//   SetupPrinterForm form(ref);                  // opened from the held billing settings
//   if (!co_await form.startScan()) show("Este dispositivo no soporta Bluetooth");
//   form.link(form.foundDevices().first());
//   if (co_await form.next()) advance();         // else form.error() says why
//
// The connection type ("bluetooth", "system" or "sunmi") is never stored: it
// is derived from the stored printer each time the page opens.

#include "base/state/provider_container.h"
#include "domain/settings/billing_settings_model.h"
#include "state/printing/printer_section_rules.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class BlePrinterScan;

// A found device: its remote identifier and its advertised name.
using SetupBleDevice = FoundPrinter;

class SetupPrinterForm : public QObject {
  Q_OBJECT
public:
  static const QString kBluetooth;       // "bluetooth"
  static const QString kSystem;          // "system"
  static const QString kSunmi;           // "sunmi"
  static const QString kSunmiPrinter;    // "Sunmi": the stored name of the built-in printer
  static const QString kNoPrinter;       // "Ninguna": the system drop-down's first entry
  static const QString kUnsupported;     // "Este dispositivo no soporta Bluetooth"
  static const QString kSaveFailed;      // "No se pudieron guardar las configuraciones."
  static const QString kScanFailed;      // console text: "Error escaneando: "
  static const QStringList kPaperSizes;  // "58mm", "80mm", "A4"
  static constexpr int kScanMs = 5000;   // BlePrinterScan::kScanMs

  // Stores the billing settings; billingSettingsProvider's saveSettings by default.
  using Save = std::function<QCoro::Task<void>(BillingSettingsModel)>;

  explicit SetupPrinterForm(Ref ref, Save save = {}, QObject* parent = nullptr);
  ~SetupPrinterForm() override;

  // The connection type the stored printer stands for.
  static QString connectionTypeFor(const BillingSettingsModel& stored);
  // What "Continuar" stores: `held` with the page's choices, mapped by type.
  struct Choices {
    bool autoPrint = false;
    QString paperSize;
    QString connectionType;
    QString printerName;
    std::optional<QString> linkedAddress;
  };
  static BillingSettingsModel mapped(const BillingSettingsModel& held, const Choices& choices);

  bool autoPrint() const { return choices_.autoPrint; }
  const QString& paperSize() const { return choices_.paperSize; }
  const QString& connectionType() const { return choices_.connectionType; }
  const QString& printerName() const { return choices_.printerName; }
  const std::optional<QString>& linkedAddress() const { return choices_.linkedAddress; }
  const std::optional<QString>& linkedName() const { return linkedName_; }
  const QList<SetupBleDevice>& foundDevices() const;
  bool isScanning() const;
  const std::optional<QString>& error() const { return error_; }
  // The billing settings are still loading: "Continuar" waits.
  bool isLoading() const;

  void setAutoPrint(bool on);
  // A paper choice is selected when it equals the paper size ignoring case.
  bool isPaperSelected(const QString& label) const;
  void choosePaper(const QString& label);
  void setConnectionType(const QString& type);
  // The system drop-down's entry for `printers`: the printer name when it is
  // one of them, else "Ninguna".
  QString systemSelection(const QStringList& printers) const;
  // A printer of the list, or "Ninguna" (which empties the name).
  void chooseSystemPrinter(const QString& entry);
  // Links a found device: its identifier, and its name as the printer name.
  void link(const SetupBleDevice& device);

  // A 5-second scan: false (and nothing else) when Bluetooth LE is not
  // supported. Otherwise empties the found devices, listens to the results
  // and starts the scan; completes when the scan's 5 seconds are over.
  QCoro::Task<bool> startScan();
  // "Continuar": true when the page may advance (saved, or nothing held to
  // save into); false with error() set when the save itself failed.
  QCoro::Task<bool> next();

signals:
  void changed();

private:
  void openFrom(const BillingSettingsModel& stored);

  Ref ref_;
  Save save_;
  Choices choices_;
  std::optional<QString> linkedName_;
  BlePrinterScan* scan_;
  bool opened_ = false;
  std::optional<QString> error_;
  ProviderSubscription billing_;
};

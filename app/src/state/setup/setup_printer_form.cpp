/*
 * Keeps the printing page's choices in memory and turns them into billing settings when the page
 * advances. The choices are filled once from the stored record, at construction or when a pending
 * load delivers it; the setters then change only choices_ and emit changed(), and next() merges
 * them into the held record through mapped(). connectionTypeFor() and mapped() are counterparts:
 * what one writes for a connection type is what the other reads to recognise it. The coroutines
 * may outlive the form, so they test a QPointer before touching members after an await.
 */
#include "state/setup/setup_printer_form.h"

#include "base/async/detach.h"
#include "base/console/console.h"
#include "state/printing/ble_printer_scan.h"
#include "base/time/time_source.h"
#include "store/engine/app_database.h"
#include "state/settings/billing_settings_provider.h"

#include <QPointer>
#include <algorithm>

const QString SetupPrinterForm::kBluetooth = QStringLiteral("bluetooth");
const QString SetupPrinterForm::kSystem = QStringLiteral("system");
const QString SetupPrinterForm::kSunmi = QStringLiteral("sunmi");
const QString SetupPrinterForm::kSunmiPrinter = QStringLiteral("Sunmi");
const QString SetupPrinterForm::kNoPrinter = QStringLiteral("Ninguna");
const QString SetupPrinterForm::kUnsupported = QStringLiteral("Este dispositivo no soporta Bluetooth");
const QString SetupPrinterForm::kSaveFailed = QStringLiteral("No se pudieron guardar las configuraciones.");
const QString SetupPrinterForm::kScanFailed = QStringLiteral("Error escaneando: ");
const QStringList SetupPrinterForm::kPaperSizes = {QStringLiteral("58mm"), QStringLiteral("80mm"),
                                                   QStringLiteral("A4")};

SetupPrinterForm::SetupPrinterForm(Ref ref, Save save, QObject* parent)
    : QObject(parent), ref_(ref), save_(std::move(save)), scan_(new BlePrinterScan(this)) {
  connect(scan_, &BlePrinterScan::changed, this, &SetupPrinterForm::changed);
  choices_.paperSize = QStringLiteral("80mm");
  choices_.connectionType = kBluetooth;
  if (!save_) {
    // Captures a copy of ref rather than this, so the stored function does not depend on the
    // form's address.
    save_ = [ref](BillingSettingsModel settings) { return ref.read(billingSettingsProvider).saveSettings(settings); };
  }
  BillingSettingsNotifier& billing = ref_.read(billingSettingsProvider);
  if (const BillingSettingsModel* stored = billing.record()) {
    openFrom(*stored);
  } else if (billing.state().isLoading()) {
    // Opened while the settings still load: take them once they arrive, so
    // "Continuar" never writes the page's defaults over a stored printer.
    billing_ = ref_.listen<BillingSettingsNotifier>(billingSettingsProvider, [this](BillingSettingsNotifier& b) {
      // Only the first record fills the choices. Later notifications just refresh the view, so a
      // change in the settings does not overwrite what the user has picked since.
      if (opened_ || !b.record()) {
        emit changed();
        return;
      }
      openFrom(*b.record());
      emit changed();
    });
  }
}

SetupPrinterForm::~SetupPrinterForm() = default;

QString SetupPrinterForm::connectionTypeFor(const BillingSettingsModel& stored) {
  // The built-in printer's name is tested first and wins over any address. After that a non-empty
  // address means Bluetooth, so a name alone, such as "EPSON" with an empty address, means a
  // system printer. With neither, the page falls back to Bluetooth.
  if (stored.printerName == kSunmiPrinter) return kSunmi;
  if (stored.printerMacAddress && !stored.printerMacAddress->isEmpty()) return kBluetooth;
  if (!stored.printerName.isEmpty()) return kSystem;
  return kBluetooth;
}

void SetupPrinterForm::openFrom(const BillingSettingsModel& stored) {
  opened_ = true;
  choices_.autoPrint = stored.autoPrint;
  choices_.paperSize = stored.paperSize;
  choices_.printerName = stored.printerName;
  linkedName_ = stored.printerName;
  choices_.linkedAddress = stored.printerMacAddress;
  choices_.connectionType = connectionTypeFor(stored);
}

BillingSettingsModel SetupPrinterForm::mapped(const BillingSettingsModel& held, const Choices& choices) {
  QString name = choices.printerName.trimmed();
  std::optional<QString> address = choices.linkedAddress;
  if (choices.connectionType == kSunmi) {
    name = kSunmiPrinter;
    address = QString();
  } else if (choices.connectionType == kSystem) {
    // Empty, not nullopt: an empty address overwrites the stored one, whereas nullopt would leave
    // it. Moving from a linked device to the system printer "EPSON" has to clear the address, or
    // connectionTypeFor() would read the record back as Bluetooth.
    address = QString();
  }
  // Starts from the held record so that settings this page does not show survive the save.
  BillingSettingsModel next = held;
  next.autoPrint = choices.autoPrint;
  next.paperSize = choices.paperSize;
  next.printerName = name;
  if (address) next.printerMacAddress = *address;  // no linked device: the stored address stays
  return next;
}

bool SetupPrinterForm::isLoading() const { return ref_.read(billingSettingsProvider).state().isLoading(); }

void SetupPrinterForm::setAutoPrint(bool on) {
  choices_.autoPrint = on;
  emit changed();
}

bool SetupPrinterForm::isPaperSelected(const QString& label) const {
  return label.compare(choices_.paperSize, Qt::CaseInsensitive) == 0;
}

void SetupPrinterForm::choosePaper(const QString& label) {
  choices_.paperSize = label;
  emit changed();
}

void SetupPrinterForm::setConnectionType(const QString& type) {
  choices_.connectionType = type;
  emit changed();
}

QString SetupPrinterForm::systemSelection(const QStringList& printers) const {
  const QString& name = choices_.printerName;
  // Affects the display only. A stored printer missing from the list shows as "Ninguna", but
  // choices_.printerName keeps its name and next() still writes it unless the user picks another
  // entry.
  return !name.isEmpty() && printers.contains(name) ? name : kNoPrinter;
}

void SetupPrinterForm::chooseSystemPrinter(const QString& entry) {
  choices_.printerName = entry == kNoPrinter ? QString() : entry;
  emit changed();
}

// Leaves the connection type alone; mapped() uses the address only when the type is neither system
// nor Sunmi. All three values are set before the signal, so listeners see a consistent device.
void SetupPrinterForm::link(const SetupBleDevice& device) {
  choices_.linkedAddress = device.id;
  linkedName_ = device.name;
  choices_.printerName = device.name;
  emit changed();
}

const QList<SetupBleDevice>& SetupPrinterForm::foundDevices() const { return scan_->found(); }
bool SetupPrinterForm::isScanning() const { return scan_->isScanning(); }

QCoro::Task<bool> SetupPrinterForm::startScan() {
  QPointer<SetupPrinterForm> self(this);
  // The callback captures nothing, so it stays valid even if the form is destroyed during the
  // scan.
  QCoro::Task<bool> scanning = scan_->start([](QString error) { Console::print(kScanFailed + error); });
  const bool supported = co_await std::move(scanning);
  // With the form gone there is nobody to wait for, so the result returns at once.
  if (!self || !supported) co_return supported;
  // The scan's own timer, started first, ends the scanning state at the same moment.
  QCoro::Task<void> waiting = TimeSource::current().sleep(kScanMs);
  // No member is used after this wait, which is why the pointer is not tested again.
  co_await std::move(waiting);
  co_return true;
}

QCoro::Task<bool> SetupPrinterForm::next() {
  QPointer<SetupPrinterForm> self(this);
  // Clears the message of an earlier attempt before the new one starts.
  error_.reset();
  emit changed();
  const BillingSettingsModel* held = ref_.read(billingSettingsProvider).record();
  if (!held) co_return true;
  // Built before the await, so choices changed while the save runs do not alter what is written.
  const BillingSettingsModel settings = mapped(*held, choices_);
  bool failed = false;
  try {
    QCoro::Task<void> saving = save_(settings);
    co_await std::move(saving);
  } catch (...) {
    failed = true;
  }
  // The outcome is still reported, but error_ and the signal belong to a form that no longer
  // exists.
  if (!self) co_return !failed;
  if (failed) {
    error_ = kSaveFailed;
    emit changed();
    co_return false;
  }
  co_return true;
}

#include "moc_setup_printer_form.cpp"

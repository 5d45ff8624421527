/*
 * Holds the choices of the printer setup and carries them between the stored billing settings and
 * the page. openFrom fills choices_ once from the held record, the setters and link change them,
 * and next() lays them over the record with mapped and saves the result. startScan gathers nearby
 * Bluetooth LE devices in found_, from which link takes one. Both coroutines can outlive the form,
 * so they keep a QPointer to it and test that before touching members after a wait.
 */
#include "presentation/providers/setup/setup_printer_form.h"

#include "core/async/detach.h"
#include "core/console/console.h"
#include "core/platform/ble_central.h"
#include "core/time/time_source.h"
#include "infrastructure/database/app_database.h"
#include "presentation/providers/settings/billing_settings_provider.h"

#include <QPointer>
#include <algorithm>

const QString SetupPrinterForm::kBluetooth = QStringLiteral("bluetooth");
const QString SetupPrinterForm::kSystem = QStringLiteral("system");
const QString SetupPrinterForm::kSunmi = QStringLiteral("sunmi");
// Also the mark by which a stored record is recognised: mapped writes this name and
// connectionTypeFor compares it exactly. With another text here, a record already stored as Sunmi,
// which has an empty address, would reopen as a system printer.
const QString SetupPrinterForm::kSunmiPrinter = QStringLiteral("Sunmi");
const QString SetupPrinterForm::kNoPrinter = QStringLiteral("Ninguna");
const QString SetupPrinterForm::kUnsupported = QStringLiteral("Este dispositivo no soporta Bluetooth");
const QString SetupPrinterForm::kSaveFailed = QStringLiteral("No se pudieron guardar las configuraciones.");
const QString SetupPrinterForm::kScanFailed = QStringLiteral("Error escaneando: ");
const QStringList SetupPrinterForm::kPaperSizes = {QStringLiteral("58mm"), QStringLiteral("80mm"), QStringLiteral("A4")};

SetupPrinterForm::SetupPrinterForm(Ref ref, Save save, QObject* parent)
    : QObject(parent), ref_(ref), save_(std::move(save)) {
  choices_.paperSize = QStringLiteral("80mm");
  choices_.connectionType = kBluetooth;
  if (!save_) {
    save_ = [ref](BillingSettingsModel settings) { return ref.read(billingSettingsProvider).saveSettings(settings); };
  }
  BillingSettingsNotifier& billing = ref_.read(billingSettingsProvider);
  if (const BillingSettingsModel* stored = billing.record()) {
    openFrom(*stored);
  } else if (billing.state().isLoading()) {
    // Opened while the settings still load: take them once they arrive, so
    // "Continuar" never writes the page's defaults over a stored printer.
    billing_ = ref_.listen<BillingSettingsNotifier>(billingSettingsProvider, [this](BillingSettingsNotifier& b) {
      // Only the first record fills the choices; a later change of the settings would otherwise
      // overwrite what the user has picked since.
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

// The type is derived from name and address, so the order of the tests matters. "Sunmi" with an
// empty address must be caught before the test for a plain name; a name such as "Caja" without an
// address gives the system type, and a record with neither falls back to Bluetooth.
QString SetupPrinterForm::connectionTypeFor(const BillingSettingsModel& stored) {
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

// An empty address and no address differ: the Sunmi and system types write an empty one, which
// clears a Bluetooth device stored before, so that connectionTypeFor does not read the record back
// as Bluetooth. Fields the page does not offer are kept from held.
BillingSettingsModel SetupPrinterForm::mapped(const BillingSettingsModel& held, const Choices& choices) {
  QString name = choices.printerName.trimmed();
  std::optional<QString> address = choices.linkedAddress;
  if (choices.connectionType == kSunmi) {
    name = kSunmiPrinter;
    address = QString();
  } else if (choices.connectionType == kSystem) {
    address = QString();
  }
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

// Ignores case, so a stored "a4" still marks the "A4" button.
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

// A chosen name that is missing from the given list is shown as kNoPrinter, but choices_ keeps it.
QString SetupPrinterForm::systemSelection(const QStringList& printers) const {
  const QString& name = choices_.printerName;
  return !name.isEmpty() && printers.contains(name) ? name : kNoPrinter;
}

void SetupPrinterForm::chooseSystemPrinter(const QString& entry) {
  choices_.printerName = entry == kNoPrinter ? QString() : entry;
  emit changed();
}

void SetupPrinterForm::link(const SetupBleDevice& device) {
  choices_.linkedAddress = device.id;
  linkedName_ = device.name;
  choices_.printerName = device.name;
  emit changed();
}

// Devices are told apart by id, so one that is reported again keeps its first entry and name.
// Nameless ones are skipped, and changed() goes out at most once per batch, only if something was
// added.
void SetupPrinterForm::addResults(const QList<BleScanResult>& results) {
  bool added = false;
  for (const BleScanResult& r : results) {
    if (r.advName.isEmpty()) continue;
    const bool known = std::any_of(found_.cbegin(), found_.cend(),
                                   [&r](const SetupBleDevice& d) { return d.id == r.remoteId; });
    if (known) continue;
    found_.append(SetupBleDevice{r.remoteId, r.advName});
    added = true;
  }
  if (added) emit changed();
}

// Gives false when Bluetooth LE is missing or the form went away during that question, otherwise
// true, even if the scan itself could not start.
QCoro::Task<bool> SetupPrinterForm::startScan() {
  QPointer<SetupPrinterForm> self(this);
  BleCentral ble;
  bool supported = false;
  try {
    QCoro::Task<bool> asking = ble.isSupported();
    supported = co_await std::move(asking);
  } catch (...) {
    supported = false;  // no service answering counts as no Bluetooth LE
  }
  if (!self) co_return false;
  if (!supported) co_return false;
  found_.clear();
  scanning_ = true;
  // The old listener goes first: a channel has one listener, and ending the
  // old one after the new one started would end the new one too.
  scanResults_.reset();
  // The callback holds the guarded pointer and not this, as results may still arrive after the
  // form is gone.
  scanResults_ = ble.listenScanResults([self](const QList<BleScanResult>& results) {
    if (self) self->addResults(results);
  });
  emit changed();
  try {
    QCoro::Task<void> starting = ble.startScan(kScanMs);
    co_await std::move(starting);
  } catch (...) {
    // A failed start is only printed; the wait below still runs, and scanning_ stays set until it
    // ends.
    Console::print(kScanFailed + currentExceptionText());
  }
  if (!self) co_return true;
  QCoro::Task<void> waiting = TimeSource::current().sleep(kScanMs);
  co_await std::move(waiting);
  if (!self) co_return true;
  scanning_ = false;
  emit changed();
  co_return true;
}

// True means the setup may go on. That includes the case where no settings record is held yet:
// then nothing is saved.
QCoro::Task<bool> SetupPrinterForm::next() {
  QPointer<SetupPrinterForm> self(this);
  error_.reset();
  emit changed();
  const BillingSettingsModel* held = ref_.read(billingSettingsProvider).record();
  if (!held) co_return true;
  // The merged copy is made before the wait, so choices changed during the save do not reach it.
  const BillingSettingsModel settings = mapped(*held, choices_);
  bool failed = false;
  try {
    QCoro::Task<void> saving = save_(settings);
    co_await std::move(saving);
  } catch (...) {
    failed = true;
  }
  if (!self) co_return !failed;
  if (failed) {
    error_ = kSaveFailed;
    emit changed();
    co_return false;
  }
  co_return true;
}

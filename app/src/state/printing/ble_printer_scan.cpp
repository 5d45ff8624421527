/*
 * Runs a Bluetooth LE search as one coroutine: support check, reset of the list and listener, scan
 * request, then a timer that ends the scanning state. Results arrive through the listener and are
 * merged into the found list, with changed emitted as the state moves. The object may be destroyed
 * during either wait, so a QPointer is tested after each.
 */
#include "state/printing/ble_printer_scan.h"

#include "base/async/detach.h"
#include "base/platform/ble_central.h"
#include "base/time/time_source.h"

#include <QPointer>

BlePrinterScan::BlePrinterScan(QObject* parent) : QObject(parent) {}

BlePrinterScan::~BlePrinterScan() = default;

void BlePrinterScan::stop() { results_.reset(); }

void BlePrinterScan::add(const QList<BleScanResult>& results) {
  // Merging only appends, so an equal size means nothing new and no signal is needed.
  const qsizetype before = found_.size();
  mergeFoundPrinters(found_, results);
  if (found_.size() != before) emit changed();
}

QCoro::Task<bool> BlePrinterScan::start(std::function<void(QString)> onStartFailure) {
  QPointer<BlePrinterScan> self(this);
  BleCentral ble;
  bool supported = false;
  try {
    QCoro::Task<bool> asking = ble.isSupported();
    supported = co_await std::move(asking);
  } catch (...) {
    supported = false;  // no service answering counts as no Bluetooth LE
  }
  if (!self || !supported) co_return false;
  const int generation = ++generation_;
  found_.clear();
  scanning_ = true;
  results_.reset();  // the old listener first (see the header)
  results_ = ble.listenScanResults([self](const QList<BleScanResult>& results) {
    if (self) self->add(results);
  });
  emit changed();
  std::optional<QString> failure;
  try {
    QCoro::Task<void> starting = ble.startScan(kScanMs);
    co_await std::move(starting);
  } catch (...) {
    failure = currentExceptionText();
  }
  if (!self) co_return true;
  // The scanning state lasts 5 seconds from the request's answer, started or not.
  TimeSource::current().singleShot(kScanMs, this, [this, generation] {
    // A timer from an earlier start must not end a later search: restarted at 3 seconds,
    // generation 2 ignores the first timer at 5 and ends with its own near 8.
    if (generation != generation_) return;
    scanning_ = false;
    emit changed();
  });
  if (failure && onStartFailure) onStartFailure(*failure);
  co_return true;
}

#include "moc_ble_printer_scan.cpp"

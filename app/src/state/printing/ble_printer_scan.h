#pragma once
// One Bluetooth LE printer search, shared by the setup wizard's printer step
// and the settings printer cards: the support check, a 5-second scan with no
// filters, and the named devices it reports, each once, in order of first
// report.
//
//   BlePrinterScan scan;
//   connect(&scan, &BlePrinterScan::changed, this, [this] { redraw(); });
//   const bool supported = co_await scan.start([](QString error) { log(error); });
//   // scan.isScanning() for the next 5 seconds; changed() on every new device
//
// The results channel keeps one listener: a new search ends the previous
// listener before it listens, since ending the old one afterwards would take
// the new one's handler away with it (and cancel the host's stream).

#include "state/printing/printer_section_rules.h"

#include <engine/event_channel.h>

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <functional>
#include <memory>

struct BleScanResult;

class BlePrinterScan : public QObject {
  Q_OBJECT
public:
  static constexpr int kScanMs = 5000;

  explicit BlePrinterScan(QObject* parent = nullptr);
  ~BlePrinterScan() override;

  // False, and nothing changes, when Bluetooth LE is not supported. Otherwise
  // empties the found list, listens to the results and starts the scan (a
  // scan that cannot start goes to `onStartFailure` with the error's text);
  // completes once the scan was asked to start. Scanning stays true for the
  // scan's 5 seconds from then.
  QCoro::Task<bool> start(std::function<void(QString)> onStartFailure = {});
  // Stops listening (the section or page closes); the found list stays.
  void stop();

  const QList<FoundPrinter>& found() const { return found_; }
  bool isScanning() const { return scanning_; }
  bool isListening() const { return results_ != nullptr; }

signals:
  void changed();

private:
  void add(const QList<BleScanResult>& results);

  QList<FoundPrinter> found_;
  bool scanning_ = false;
  int generation_ = 0;  // the latest start; only it ends the scanning state
  std::unique_ptr<engine::EventChannel::Subscription> results_;
};

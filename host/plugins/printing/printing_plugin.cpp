#include "printing/printing_plugin.h"

#include "plugin_support.h"

#include <engine/channels.h>

#include <QCborArray>
#include <QFuture>
#include <QPrinterInfo>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <optional>

namespace {

QCborArray listSystemPrinters() {
  const QString defaultName = QPrinterInfo::defaultPrinterName();
  QCborArray printers;
  for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
    QCborMap printer;
    printer.insert(QStringLiteral("name"), info.printerName());
    printer.insert(QStringLiteral("model"), info.makeAndModel());
    printer.insert(QStringLiteral("location"), info.location());
    printer.insert(QStringLiteral("comment"), info.description());
    printer.insert(QStringLiteral("isDefault"), info.printerName() == defaultName);
    printer.insert(QStringLiteral("isAvailable"), info.state() != QPrinter::Error);
    printers.append(printer);
  }
  return printers;
}

// The first listing loads the system's print support with its printing library
// and asks the print server: tens of milliseconds, hundreds on a busy machine,
// that the start-up's printer warm-up would wait for on the interface's thread.
// Listings run on a thread of their own, one at a time (the print support is
// not made for two at once). The first starts at the loop's first turn, after
// the view has loaded the application library at that same turn (the loader
// takes one library at a time), so the start-up's request finds it done.
class PrinterListing : public QObject {
public:
  PrinterListing() {
    pool_.setMaxThreadCount(1);
    QTimer::singleShot(0, this, [this] {
      if (!asked_) early_ = QtConcurrent::run(&pool_, listSystemPrinters);
    });
  }
  ~PrinterListing() override { pool_.waitForDone(); }

  void answer(const engine::MethodResult& result) {
    asked_ = true;
    QFuture<QCborArray> listing =
        early_ ? *std::exchange(early_, std::nullopt) : QtConcurrent::run(&pool_, listSystemPrinters);
    // Answered on this object's thread, the channel's; not at all once it is gone.
    listing.then(this, [result](const QCborArray& printers) { result.success(printers); });
  }

private:
  QThreadPool pool_;
  std::optional<QFuture<QCborArray>> early_;
  bool asked_ = false;
};

}  // namespace

void RegisterPrintingPlugin(engine::PluginRegistrar* registrar) {
  auto listing = std::make_shared<PrinterListing>();
  registrar->addPlugin(listing);
  std::weak_ptr<PrinterListing> weak = listing;
  host::channelOf(registrar, engine::channels::kPrinting)
      .setMethodCallHandler([weak](const engine::MethodCall& call, const engine::MethodResult& result) {
        if (call.method != QLatin1String("listPrinters")) return result.notImplemented();
        if (auto l = weak.lock()) return l->answer(result);
        result.notImplemented();
      });
}

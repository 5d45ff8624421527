#include "printing/printing_plugin.h"

#include "plugin_support.h"

#include <engine/channels.h>

#include <QCborArray>
#include <QPrinterInfo>

void RegisterPrintingPlugin(engine::PluginRegistrar* registrar) {
  host::channelOf(registrar, engine::channels::kPrinting)
      .setMethodCallHandler([](const engine::MethodCall& call, const engine::MethodResult& result) {
        if (call.method != QLatin1String("listPrinters")) return result.notImplemented();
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
        result.success(printers);
      });
}

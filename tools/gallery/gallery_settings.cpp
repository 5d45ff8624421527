/*
 * Puts fake printer and Bluetooth services on the host side of the messenger and drives the
 * settings page in the widget tree. The fakes have to be installed before the page makes its first
 * call. A scan can only start once the card with the printer section is open, so
 * openSettingsCard() comes before startPrinterScan().
 */
#include "gallery_settings.h"

#include "base/async/detach.h"
#include "ui/printing/printer_sections.h"
#include "ui/settings/settings_widgets.h"

#include <engine/channels.h>
#include <engine/event_channel.h>
#include <engine/method_channel.h>

#include <QCborArray>
#include <QCborMap>
#include <QWidget>
#include <memory>
#include <optional>

void installPrinterListFake(engine::EngineMessenger& messenger, const QStringList& names) {
  engine::MethodChannel channel(&messenger.hostSide(), QString::fromLatin1(engine::channels::kPrinting));
  // The names are captured by copy, so the handler does not depend on the caller's list.
  channel.setMethodCallHandler([names](const engine::MethodCall& call, engine::MethodResult result) {
    if (call.method != QLatin1String("listPrinters")) return result.notImplemented();
    QCborArray list;
    for (const QString& n : names) {
      QCborMap p;
      p.insert(QStringLiteral("name"), n);
      p.insert(QStringLiteral("isDefault"), false);
      p.insert(QStringLiteral("isAvailable"), true);
      list.append(p);
    }
    result.success(list);
  });
}

void installBleFake(engine::EngineMessenger& messenger, const QString& devices) {
  QCborArray results;
  for (const QString& entry : devices.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    // "01=TM-20" gives id 01 and name TM-20; without "=", value(1) yields an empty name.
    const QStringList parts = entry.split(QLatin1Char('='));
    QCborMap r;
    r.insert(QStringLiteral("remoteId"), parts.value(0));
    r.insert(QStringLiteral("advName"), parts.value(1));
    r.insert(QStringLiteral("platformName"), parts.value(1));
    r.insert(QStringLiteral("rssi"), -55);
    results.append(r);
  }
  // Shared by both channels: the event channel stores the listener here and startScan sends
  // through it.
  auto sink = std::make_shared<std::optional<engine::EventSink>>();
  engine::MethodChannel channel(&messenger.hostSide(), QString::fromLatin1(engine::channels::kBleCentral));
  channel.setMethodCallHandler([sink, results](const engine::MethodCall& call, engine::MethodResult result) {
    if (call.method == QLatin1String("isSupported")) return result.success(true);
    if (call.method == QLatin1String("startScan")) {
      // Without a listener the scan still succeeds but reports no devices.
      if (*sink) (*sink)->success(results);
      return result.success();
    }
    if (call.method == QLatin1String("stopScan") || call.method == QLatin1String("isScanning"))
      return result.success(false);
    result.notImplemented();
  });
  engine::EventChannel(&messenger.hostSide(), QString::fromLatin1(engine::channels::kBleScanResults))
      .setStreamHandler({[sink](const QCborValue&, engine::EventSink s) {
                           *sink = std::move(s);
                           return QString();
                         },
                         [sink](const QCborValue&) { sink->reset(); }});
}

bool openSettingsCard(QWidget* root, int index) {
  for (QObject* o : root->findChildren<QObject*>()) {
    if (auto* accordion = dynamic_cast<SettingsAccordion*>(o)) {
      // Only the first accordion found is considered.
      if (!accordion->card(index)) return false;
      accordion->open(index);
      return true;
    }
  }
  return false;
}

bool startPrinterScan(QWidget* root) {
  auto* section = root->findChild<PrinterSection*>();
  if (!section) return false;
  // Runs on in the background; the caller has to process events for it to advance.
  detach(section->startScan(), QStringLiteral("gallery::scan"));
  return true;
}

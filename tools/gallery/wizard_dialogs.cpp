/*
 * Supplies the gallery with the setup wizard opened at different pages, some of them with input
 * already made. Each entry pairs a preparation step, which answers the platform channels with
 * fixed sample data, with an opener that shows the dialog, advances it to the wanted page and may
 * then drive its widgets. The sample Bluetooth scan spans two channels: a method call starts it,
 * and the devices arrive on an event stream through a sink both handlers share.
 */
#include "gallery_dialogs.h"

#include "base/async/detach.h"
#include "ui/setup/setup_step_business.h"
#include "ui/setup/setup_step_invoice_settings.h"
#include "ui/setup/setup_step_widgets.h"
#include "ui/setup/setup_wizard_dialog.h"
#include "ui/shell/dialogs.h"

#include <engine/binary_messenger.h>
#include <engine/channels.h>
#include <engine/event_channel.h>
#include <engine/method_channel.h>

#include <QCborArray>
#include <QCborMap>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <memory>

namespace {

QString channel(const char* name) { return QString::fromLatin1(name); }

// The installation's config with its initial administrator password (the
// password page's chip), two system printers, and Bluetooth LE whose scan
// finds two named printers and one unnamed device.
void prepareWizard(engine::BinaryMessenger* host, const QString& tempDir) {
  // Written to the same directory that the path provider handler below reports, so the two must
  // stay in step.
  QFile config(QDir(tempDir).filePath(QStringLiteral("install_config.json")));
  if (config.open(QIODevice::WriteOnly)) config.write(R"({"initialAdminPassword": "482913"})");
  engine::MethodChannel(host, channel(engine::channels::kPathProvider))
      .setMethodCallHandler([tempDir](const engine::MethodCall& call, engine::MethodResult result) {
        // The downloads directory is answered with null; every other path request gets tempDir,
        // captured by value because the handler outlives this call.
        if (call.method == QLatin1String("getDownloadsDirectory")) return result.success(QCborValue());
        result.success(tempDir);
      });
  engine::MethodChannel(host, channel(engine::channels::kPrinting))
      .setMethodCallHandler([](const engine::MethodCall& call, engine::MethodResult result) {
        if (call.method != QLatin1String("listPrinters")) return result.notImplemented();
        QCborArray printers;
        for (const char* name : {"EPSON TM-T20III", "HP LaserJet Pro M404"}) {
          QCborMap p;
          p.insert(QStringLiteral("name"), QString::fromLatin1(name));
          p.insert(QStringLiteral("isDefault"), false);
          p.insert(QStringLiteral("isAvailable"), true);
          printers.append(p);
        }
        result.success(printers);
      });
  // Holds the current listener's sink, empty while nobody listens. Shared ownership keeps it alive
  // for both handlers after this function returns.
  auto sink = std::make_shared<std::optional<engine::EventSink>>();
  engine::MethodChannel(host, channel(engine::channels::kBleCentral))
      .setMethodCallHandler([sink](const engine::MethodCall& call, engine::MethodResult result) {
        if (call.method == QLatin1String("isSupported")) return result.success(true);
        // Any method other than isSupported and startScan succeeds with null rather than reporting
        // itself as not implemented.
        if (call.method != QLatin1String("startScan")) return result.success(QCborValue());
        QCborArray found;
        const char* devices[][2] = {{"66:12:A0:3B:09:C1", "TM-P20"},
                                    {"5C:F2:86:11:7E:04", ""},
                                    {"00:1B:10:70:A4:22", "MTP-II Bluetooth"}};
        for (const auto& d : devices) {
          QCborMap m;
          m.insert(QStringLiteral("remoteId"), QString::fromLatin1(d[0]));
          m.insert(QStringLiteral("advName"), QString::fromLatin1(d[1]));
          found.append(m);
        }
        // Devices travel over the event stream, not in the reply to startScan. Without a listener
        // they are dropped and the call still succeeds.
        if (*sink) (*sink)->success(found);
        result.success(QCborValue());
      });
  engine::EventChannel(host, channel(engine::channels::kBleScanResults))
      .setStreamHandler({[sink](const QCborValue&, engine::EventSink s) {
                           *sink = s;
                           // A new listener starts from an empty list; the three devices follow
                           // only after startScan.
                           s.success(QCborArray());
                           return QString();
                         },
                         [sink](const QCborValue&) { sink->reset(); }});
}

// The wizard, moved on to `page`; `then` acts on it once it is shown.
void openWizardAt(Ref ref, int page, std::function<void(SetupWizardDialog*)> then = {}) {
  auto* wizard = new SetupWizardDialog(ref);
  // The dialog's result is not waited for, so the paging below runs while the wizard is open.
  detach(showDialog<bool>(ref, wizard, setupWizardOptions()), QStringLiteral("gallery dialog"));
  // The page is reached by stepping from the first one: 0 stays there, 2 calls next() twice.
  for (int i = 0; i < page; ++i) wizard->next();
  if (then) then(wizard);
}

// The index and the action are captured by value, since the opener runs after this function has
// returned.
GalleryDialog page(const char* name, int index, std::function<void(SetupWizardDialog*)> then = {}) {
  return {QString::fromLatin1(name), prepareWizard, [index, then](Ref ref) { openWizardAt(ref, index, then); }};
}

}  // namespace

QList<GalleryDialog> wizardDialogs() {
  return {
      page("wizard-business", 0),
      page("wizard-business-refused", 0,
           [](SetupWizardDialog* w) {
             auto* step = w->step<SetupStepBusiness>();
             step->nameField()->setText(QStringLiteral("Panadería Sol"));
             // The domain has no dot, unlike a usual e-mail address.
             step->emailField()->setText(QStringLiteral("ventas@panaderiasol"));
             // The button is also the timer's context, so the click is dropped if the wizard is
             // gone within the 300 ms.
             QTimer::singleShot(300, step->continueButton(), &QPushButton::click);
           }),
      page("wizard-password", 1),
      page("wizard-printing", 2),
      page("wizard-bluetooth", 2,
           [](SetupWizardDialog* w) {
             // Once the billing settings are in (they would choose the type otherwise),
             // a scan; then the form scrolled down to the devices found.
             auto* step = w->step<SetupStepInvoiceSettings>();
             // Owned by the step, so polling ends with it if the wizard closes while still
             // loading.
             auto* poll = new QTimer(step);
             QObject::connect(poll, &QTimer::timeout, step, [step, poll] {
               if (step->form().isLoading()) return;
               // Deletion is deferred because this lambda runs from the timer's own signal.
               poll->deleteLater();
               step->form().setConnectionType(SetupPrinterForm::kBluetooth);
               step->scanButton()->click();
               // The scroll range depends on the laid-out content, so the maximum is read only
               // after the found devices have had time to appear.
               QTimer::singleShot(300, step, [step] {
                 for (QScrollArea* area : step->findChildren<QScrollArea*>()) {
                   area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
                 }
               });
             });
             poll->start(30);
           }),
      page("wizard-finish", 3),
  };
}

// Renders one route of the app offscreen into a PNG, so anyone can look at a
// screen without clicking through the app:
//
//   gallery --route /caja --seed demo --out caja.png [--theme purpura_grafito] [--mode dark]
//           [--width 1440] [--height 900] [--settle-ms 400]
//           [--overlay confirm|backup|snackbar|print-kept|notifications|calibration-diff|calibration-adjust]
//           [--dashboard closed|conflict|open[:panel|:opening]]
//           [--dialog <name>] [--tour step:mode] [--user name[:key,key]]
//           [--card n] [--printers a,b] [--ble id=name,id=name] [--scan] [--push page]
//
// --seed demo fills the temp database with a small bakery's data, --seed
// register-day with the worked register day (closing #7 open; see
// demo_seed.h); without it the database is a new installation's.
//
// --overlay opens one of the common dialogs (or a snack bar) over the page, to
// look at the shared controls in place; the calibration overlays store a small
// calibration for the demo products first and open the comparison with a
// changed copy, or the adjustment after a review with dough left over.
//
// --dialog opens one of the app's own dialogs over the page, by name (see
// gallery_dialogs.h; --help lists them).
//
// The window is 1440 × 900 (the design size) unless told otherwise.
//
// --tour step:mode shows the onboarding tour over the page (see tour_preview.h).

#include "ui/shell/app_router.h"
#include "dashboard_gallery.h"
#include "demo_seed.h"
#include "gallery_settings.h"
#include "gallery_user.h"
#include "gallery_dialogs.h"
#include "state/catalog/products_provider.h"
#include "state/sale/cart_provider.h"
#include "state/sale/sale_key_buffer.h"
#include "state/settings/billing_settings_provider.h"
#include "domain/settings/billing_settings_model.h"
#include "domain/customers/customer_model.h"
#include "ui/reports/report_panel_widgets.h"
#include "ui/sale/quantity_dialog.h"
#include "ui/shell/dialogs.h"
#include <cmath>
#include "ui/sale/ventas_screen.h"
#include "ui/sale/ventas_widgets.h"

#include <QKeyEvent>
#include <QLineEdit>
#include "tour_preview.h"
#include "update_dialog_gallery.h"
#include "support_chat_gallery.h"
#include "remote_support_gallery.h"
#include "ui/design/app_theme.h"
#include "base/platform/platform.h"
#include "base/state/provider_container.h"
#include "base/async/detach.h"
#include "state/catalog/products_provider.h"
#include "state/production/production_calibration_providers.h"
#include "ui/production/calibration_diff_dialog.h"
#include "ui/production/production_calibration_adjust_dialog.h"
#include "ui/shell/app_root_view.h"
#include "ui/printing/kept_pdf_notice.h"
#include "ui/shell/snack_bar_host.h"
#include "ui/shell/startup/spanish_toolkit.h"
#include "ui/widgets/app_dialog.h"
#include "ui/backup/auto_backup_progress_dialog.h"
#include "ui/notifications/notification_widgets.h"

#include <engine/binary_messenger.h>
#include <engine/method_channel.h>

#include <QApplication>
#include <QCborMap>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>

// The gallery exits with work still pending by design (a backup overlay waits
// for its timers); those suspended frames are not leaks worth reporting.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

// The temp database the route renders over: filled by the seed, or empty
// (created as a new installation's) without one.
std::optional<std::vector<ProviderOverride>> seededOverrides(const QString& seed, const QString& dir) {
  // Without a seed no database is opened here; it is created when the app first reads its
  // provider.
  if (seed.isEmpty()) return emptyDatabaseOverrides(dir);
  if (seed == QLatin1String("register-day")) {
    // The seed has to finish before countDemoRows() opens the same folder. Its errors are thrown
    // on to main(), which ends with code 1.
    std::vector<ProviderOverride> overrides = registerDaySeedOverrides(dir);
    const DemoSeedCounts c = countDemoRows(dir);
    std::printf("gallery: register-day seed: %d sales, %d open register\n", c.invoices, c.openClosures);
    return overrides;
  }
  if (seed != QLatin1String("demo")) {
    std::fprintf(stderr, "gallery: unknown seed \"%s\" (known: demo, register-day)\n", qPrintable(seed));
    // An empty result marks a usage error, which main() turns into exit code 2. That keeps it
    // apart from an exception, which means that seeding itself failed.
    return std::nullopt;
  }
  std::vector<ProviderOverride> overrides = demoSeedOverrides(dir);
  const DemoSeedCounts c = countDemoRows(dir);
  std::printf("gallery: demo seed: %d categories, %d products, %d customers, %d sales, %d open register\n",
              c.categories, c.products, c.customers, c.invoices, c.openClosures);
  return overrides;
}

// Completes at once without touching a file, so the backup dialog gets a successful outcome.
QCoro::Task<BackupOutcome> pretendBackup() { co_return BackupOutcome::done(); }

// An empty kg stands for a product whose coefficient is still pending.
ProductionCoefficient galleryCoefficient(qint64 productId, std::optional<double> kg, const char* unit) {
  ProductionCoefficient c;
  c.productId = productId;
  c.coefficientKg = kg;
  c.unit = QString::fromLatin1(unit);
  return c;
}

// "danesa" with two demo products and one pending, "salada" with one.
ProductionCalibration galleryCalibration() {
  // showCalibrationOverlay() changes this calibration by position, so the order of the mass types
  // and of their products matters: "danesa" is 0 and "salada" is 1.
  ProductionMassTypeCalibration danesa;
  danesa.id = QStringLiteral("danesa");
  danesa.name = QStringLiteral("Pasta danesa");
  danesa.roundingStepKg = 0.5;
  danesa.products = {galleryCoefficient(1, 0.35, "lata"), galleryCoefficient(3, 0.08, "unidad"),
                     galleryCoefficient(4, std::nullopt, "unidad")};
  ProductionMassTypeCalibration salada;
  salada.id = QStringLiteral("salada");
  salada.name = QStringLiteral("Masa salada");
  salada.roundingStepKg = 0.5;
  salada.products = {galleryCoefficient(2, 0.6, "lata")};
  ProductionCalibration c;
  c.calibrationVersion = QStringLiteral("1.0.3");
  c.createdAt = QDateTime::currentDateTime();
  c.massTypes = {danesa, salada};
  return c;
}

// Shows either the comparison of two versions or the adjustment after a review. It stays suspended
// while its dialog is open, so showOverlay() starts it detached and the picture is taken with the
// dialog still up.
QCoro::Task<void> showCalibrationOverlay(Ref ref, bool adjust) {
  // The calibration holds only product ids, so the product list is loaded before either dialog
  // opens.
  auto loading = ref.read(productsProvider).loadProducts();
  co_await std::move(loading);
  const ProductionCalibration current = galleryCalibration();
  if (!adjust) {
    // The copy differs from the current version in several ways, so that the comparison has
    // different kinds of change to show: a rounding step from 0.5 to 1.0, a coefficient from 0.35
    // to 0.36 with another unit, new sub-products, a pending coefficient filled in, an added
    // product and an added mass type.
    ProductionCalibration candidate = current.withVersion(QStringLiteral("1.1.0"), QDateTime::currentDateTime());
    candidate.massTypes[0].roundingStepKg = 1.0;
    candidate.massTypes[0].products[0].coefficientKg = 0.36;
    candidate.massTypes[0].products[0].unit = QStringLiteral("unidad");
    candidate.massTypes[0].products[1].subProducts = {QStringLiteral("Frutas"), QStringLiteral("Carne")};
    candidate.massTypes[0].products[2].coefficientKg = 0.11;
    candidate.massTypes[1].products.append(galleryCoefficient(5, 0.2, "unidad"));
    // Copied from the current version, not from the candidate, so the new mass type holds product
    // 2 without the product 5 just appended. The id and name are then changed on the copy.
    candidate.massTypes.append(current.massTypes[1]);
    candidate.massTypes.last().id = QStringLiteral("integral");
    candidate.massTypes.last().name = QStringLiteral("Masa integral");
    auto comparing = showCalibrationDiffDialog(ref, current, candidate);
    co_await std::move(comparing);
    co_return;
  }
  // The calibration is stored before the adjustment opens, so that the temp database holds the
  // version being adjusted.
  auto storing =
      ref.read(productionCalibrationNotifierProvider).applyNewVersion(current, QStringLiteral("manual_edit"));
  co_await std::move(storing);
  // This order exists only in memory. By the coefficients of galleryCalibration() it needs 10 ×
  // 0.35 + 4 × 0.08 = 3.82 kg before any rounding.
  ProductionOrderWithItems order;
  order.order.id = 128;
  order.order.massTypeId = QStringLiteral("danesa");
  ProductionOrderItemRow tins;
  tins.productId = 1;
  tins.quantity = 10;
  tins.unit = QStringLiteral("lata");
  ProductionOrderItemRow pieces;
  pieces.productId = 3;
  pieces.quantity = 4;
  pieces.unit = QStringLiteral("unidad");
  order.items = {tins, pieces};
  auto adjusting = showProductionCalibrationAdjustDialog(ref, 0.5, order, QStringLiteral("sobro"));
  co_await std::move(adjusting);
}

// Starts the overlay and returns without waiting for it to be closed, since nobody answers a
// dialog in an offscreen run. An empty kind does nothing, which lets main() call this on each run.
void showOverlay(Ref ref, const AppRootView& root, const QString& kind) {
  if (kind == QLatin1String("confirm")) {
    AppDialog::Options o;
    o.title = QStringLiteral("Salir");
    o.message = QStringLiteral("¿Desea cerrar completamente la aplicación?");
    o.confirmLabel = QStringLiteral("Salir del programa");
    o.icon = AppIcon::logout;
    o.iconColor = AppTheme::current().scheme.error;
    detach(AppDialog::confirm(ref, o), QStringLiteral("gallery overlay"));
  } else if (kind == QLatin1String("backup")) {
    detach(showAutoBackupProgressDialog(ref, [] { return pretendBackup(); }), QStringLiteral("gallery overlay"));
  } else if (kind == QLatin1String("snackbar")) {
    showSnackBar(&root, QStringLiteral("Venta #128 guardada correctamente"), SnackBarRole::success);
  } else if (kind == QLatin1String("print-kept")) {
    showKeptPdfNotice(
        &root,
        QStringLiteral("Error impresión: el visor de PDF (xdg-open) terminó con el código 3. El PDF quedó guardado en "
                       "/tmp/tallora-print-Xa81Qe/documento.pdf"),
        QStringLiteral("/tmp/tallora-print-Xa81Qe/documento.pdf"));
  } else if (kind == QLatin1String("notifications")) {
    detach(showNotificationCenter(ref), QStringLiteral("gallery overlay"));
  } else if (kind == QLatin1String("calibration-diff") || kind == QLatin1String("calibration-adjust")) {
    detach(showCalibrationOverlay(ref, kind == QLatin1String("calibration-adjust")), QStringLiteral("gallery overlay"));
  } else if (!kind.isEmpty()) {
    // An unknown kind is only reported: the page is still rendered and the exit code does not
    // change.
    std::fprintf(stderr, "gallery: unknown overlay \"%s\"\n", qPrintable(kind));
  }
}

QCoro::Task<void> pickReportDate() {
  auto picking = CompactDateRangeRow::pickDate(std::nullopt);
  co_await std::move(picking);
}

// Every dialog --dialog knows, by name.
QList<GalleryDialog> galleryDialogs() {
  // The reports' date picker, Qt's own calendar as the app shows it.
  const QList<GalleryDialog> pickers{
      {QStringLiteral("date-picker"), {}, [](Ref) { detach(pickReportDate(), QStringLiteral("gallery dialog")); }}};
  // findDialog() takes the first match, so a name must be unique across these groups or the later
  // dialog cannot be reached.
  return wizardDialogs() + updateDialogs() + printDesignDialogs() + registerDialogs() + catalogueDialogs() +
         productionDialogs() + productionPageDialogs() + accessDialogs() + remoteSupportDialogs() + payrollDialogs() +
         pickers;
}

// Returns null for an unknown name. The list is static, so the returned pointer stays valid while
// main() prepares and later opens the dialog.
const GalleryDialog* findDialog(const QString& name) {
  static const QList<GalleryDialog> all = galleryDialogs();
  for (const GalleryDialog& d : all) {
    if (d.name == name) return &d;
  }
  return nullptr;
}

QString dialogNames() {
  QStringList names;
  for (const GalleryDialog& d : galleryDialogs()) names << d.name;
  return names.join(QStringLiteral(", "));
}

// The one native service the rendered pages need offscreen: preferences,
// kept in memory for the run. Other channels answer nothing.
void installPreferencesFake(engine::EngineMessenger& messenger, QCborMap* store) {
  // The handler keeps the map by pointer, so the map has to live for as long as the app can call
  // the channel.
  engine::MethodChannel channel(&messenger.hostSide(), QString::fromLatin1(engine::channels::kPreferences));
  channel.setMethodCallHandler([store](const engine::MethodCall& call, engine::MethodResult result) {
    const QCborMap args = call.args.toMap();
    if (call.method == QLatin1String("getAll")) {
      result.success(*store);
    } else if (call.method.startsWith(QLatin1String("set"))) {
      store->insert(args.value(QStringLiteral("key")), args.value(QStringLiteral("value")));
      result.success(true);
    } else if (call.method == QLatin1String("remove")) {
      store->remove(args.value(QStringLiteral("key")));
      result.success(true);
    } else if (call.method == QLatin1String("clear")) {
      *store = {};
      result.success(true);
    } else {
      result.notImplemented();
    }
  });
}

// Processes events for at least the given time; zero or less returns at once. This is what moves
// the app forward here, because main() never enters app.exec().
void settle(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // processEvents() does not deliver deferred deletes when no event loop is running, so they are
    // sent by hand. Without this, widgets closed with deleteLater() would pile up and could still
    // be found or drawn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

}  // namespace

// A state of the sales screen worth looking at, set up after its start-up.
static bool showVentasState(AppRootView& root, Ref ref, const QString& state) {
  auto* screen = root.findChild<VentasScreen*>();
  if (!screen) {
    std::fprintf(stderr, "gallery: --ventas needs --route /ventas\n");
    return false;
  }
  // The check comes before the states are told apart, so each of them needs at least one product
  // in the database. With none, the run ends without a picture.
  const ProductList products = ref.read(productsProvider).state();
  if (products.isEmpty()) return false;
  if (state == QLatin1String("lines")) {
    // Adds 1, 2 and 3 units of the first three products, or fewer lines when the catalogue is
    // shorter.
    for (qsizetype i = 0; i < std::min<qsizetype>(3, products.size()); ++i)
      ref.read(cartProvider).addProductMultiple(products[i], i + 1);
    return true;
  }
  if (state == QLatin1String("dropdown")) {
    screen->search()->bar()->field()->setText(QStringLiteral("pan"));
    return true;
  }
  if (state == QLatin1String("quantity")) {
    // The buffer is started before the digits arrive, as it would be at the till. The events carry
    // key code 0, so the digit is found only in their text.
    ref.read(saleKeyBufferProvider).start();
    for (QChar c : QStringLiteral("12"))
      ref.read(saleKeyBufferProvider).handle(QKeyEvent(QEvent::KeyPress, 0, Qt::NoModifier, QString(c)));
    detach(showQuantityDialog(QPointer<QWidget>(screen), ref, products.first(), new QuantityText(), new QuantityFocus(),
                              {}),
           QStringLiteral("gallery"));
    return true;
  }
  if (state == QLatin1String("payment") || state == QLatin1String("credit") || state == QLatin1String("success")) {
    // The cart is filled before the payment dialog opens, because the session takes its total from
    // the sale.
    for (qsizetype i = 0; i < std::min<qsizetype>(3, products.size()); ++i)
      ref.read(cartProvider).addProductMultiple(products[i], i + 1);
    if (state == QLatin1String("credit")) {
      // The settings load in the background, so this waits for them in steps of 20 ms, for about
      // two seconds at most.
      for (int i = 0; i < 100 && !ref.read(billingSettingsProvider).record(); ++i) settle(20);
      const BillingSettingsModel* settings = ref.read(billingSettingsProvider).record();
      if (settings && !settings->enableCreditSales) {
        // The record is read through a const pointer, so a copy is changed and saved.
        BillingSettingsModel on = *settings;
        on.enableCreditSales = true;
        detach(ref.read(billingSettingsProvider).saveSettings(on), QStringLiteral("gallery"));
        // The dialog must not open before the saved setting is visible. If that takes more than
        // about two seconds the code goes on, and the check of the last choice below decides
        // whether credit is offered.
        for (int i = 0; i < 100; ++i) {
          const BillingSettingsModel* now = ref.read(billingSettingsProvider).record();
          if (now && now->enableCreditSales) break;
          settle(20);
        }
      }
    }
    detach(showPaymentDialog(screen, ref), QStringLiteral("gallery"));
    // Gives the dialog time to be created and to build its content, which the next lines look up
    // in the widget tree.
    settle(150);
    auto* dialog = root.findChild<PaymentDialogContainer*>();
    if (!dialog || !dialog->content()) return false;
    PaymentSession* session = dialog->session();
    // A third of the total is typed and rounded down, so 5550 gives 1850. It has to be confirmed
    // before moving on to the next method, or there would be no partial payment to show.
    if (state == QLatin1String("payment")) {
      // A partial cash payment, then the card for the rest.
      session->setAmountText(QString::number(std::floor(session->totalOriginal() / 3)));
      session->handlePaymentAction();
      session->handleNavigation(+1);
    } else if (state == QLatin1String("credit")) {
      // Credit is expected as the last choice. If it is not there, the state cannot be shown and
      // the run stops instead of rendering an ordinary payment.
      const QList<PaymentChoice> choices = session->choices();
      if (choices.isEmpty() || !choices.last().isCredit) return false;
      session->selectMethod(choices.last().id, choices.last().name, true);
      session->setAmountText(QString::number(std::floor(session->totalOriginal() / 4)));
    } else {
      // Waits a little longer than the processing step lasts, so the picture is taken after it and
      // not during it.
      session->handlePaymentAction();
      settle(PaymentSession::kProcessingMs + 100);
    }
    return true;
  }
  if (state == QLatin1String("picker")) {
    detach(showDialog<CustomerModel>(Navigator::rootOf(screen), new SelectCustomerDialog(ref)),
           QStringLiteral("gallery"));
    return true;
  }
  std::fprintf(stderr,
               "gallery: unknown --ventas state \"%s\" (lines, dropdown, quantity, payment, credit, success, picker)\n",
               qPrintable(state));
  return false;
}

// Ends with 0 when the picture was written or the names were listed, with 2 for a wrong option or
// a state that the page cannot show, and with 1 when seeding, signing in or writing the file
// failed.
int main(int argc, char** argv) {
  // Qt picks its platform plugin while QApplication is constructed, so this has to come first. A
  // value already in the environment is kept, which allows a run in a visible window.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("gallery"));
  installSpanishToolkit();  // Qt's own pickers as the app shows them

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Renders a route of Tallora POS into a PNG."));
  parser.addHelpOption();
  QCommandLineOption route(QStringLiteral("route"), QStringLiteral("Location to render."), QStringLiteral("location"));
  QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Data seed of the temp database."),
                          QStringLiteral("name"));
  QCommandLineOption out(QStringLiteral("out"), QStringLiteral("PNG file to write."), QStringLiteral("file"));
  QCommandLineOption style(QStringLiteral("theme"), QStringLiteral("Theme style id."), QStringLiteral("id"));
  QCommandLineOption mode(QStringLiteral("mode"), QStringLiteral("light, dark or system."), QStringLiteral("mode"));
  QCommandLineOption width(QStringLiteral("width"), QStringLiteral("Window width."), QStringLiteral("px"),
                           QStringLiteral("1440"));
  QCommandLineOption height(QStringLiteral("height"), QStringLiteral("Window height."), QStringLiteral("px"),
                            QStringLiteral("900"));
  QCommandLineOption settleMs(QStringLiteral("settle-ms"), QStringLiteral("Time given to the page to load."),
                              QStringLiteral("ms"), QStringLiteral("400"));
  QCommandLineOption overlay(
      QStringLiteral("overlay"),
      QStringLiteral(
          "confirm, backup, snackbar, print-kept, notifications, calibration-diff or calibration-adjust over the page."),
      QStringLiteral("kind"));
  // The names are built into the help text, so the whole dialog list is created on each start,
  // with or without --dialog.
  QCommandLineOption dialog(QStringLiteral("dialog"), QStringLiteral("A dialog over the page: %1.").arg(dialogNames()),
                            QStringLiteral("name"));
  QCommandLineOption tour(QStringLiteral("tour"), QStringLiteral("The onboarding tour over the page: step:mode."),
                          QStringLiteral("step:mode"));
  QCommandLineOption ventas(
      QStringLiteral("ventas"),
      QStringLiteral("On /ventas: lines (three cart lines), dropdown (\"pan\" typed), quantity, payment (a partial "
                     "entry), credit, success or picker."),
      QStringLiteral("state"));
  QCommandLineOption dashboard(QStringLiteral("dashboard"),
                               QStringLiteral("closed, conflict or open, signed in as admin; with :panel or :opening."),
                               QStringLiteral("state"));
  QCommandLineOption user(QStringLiteral("user"),
                          QStringLiteral("Sign this user in first: name[:key,key] (the keys are its rights)."),
                          QStringLiteral("spec"));
  QCommandLineOption card(QStringLiteral("card"),
                          QStringLiteral("Open this expandable card of a settings page (0 first)."),
                          QStringLiteral("index"));
  QCommandLineOption printers(QStringLiteral("printers"), QStringLiteral("The system printers, comma separated."),
                              QStringLiteral("names"));
  QCommandLineOption ble(QStringLiteral("ble"), QStringLiteral("Bluetooth devices a scan finds: id=name,id=name."),
                         QStringLiteral("devices"));
  QCommandLineOption scan(QStringLiteral("scan"), QStringLiteral("Start a Bluetooth scan in the open printer card."));
  QCommandLineOption push(QStringLiteral("push"),
                          QStringLiteral(
                              "On /produccion: the page it pushes beside the sidebar (history, calibration, recipes)."),
                          QStringLiteral("page"));
  QCommandLineOption chat(QStringLiteral("chat"),
                          QStringLiteral("The support chat over the page: %1.").arg(supportChatStates()),
                          QStringLiteral("state"));
  parser.addOptions({route, seed,   out,       style, mode, width,    height, settleMs, overlay, dialog,
                     tour,  ventas, dashboard, user,  card, printers, ble,    scan,     push,    chat});
  // Prints the help or reports an unknown option and ends the program itself in those cases.
  parser.process(app);
  // Handled before the check for required options, so "--dialog list" works without --route and
  // --out.
  if (parser.value(dialog) == QLatin1String("list")) {
    for (const GalleryDialog& d : galleryDialogs()) std::printf("%s\n", qPrintable(d.name));
    return 0;
  }
  if (!parser.isSet(route) || !parser.isSet(out)) {
    std::fprintf(stderr, "gallery: --route and --out are required\n");
    return 2;
  }
  // Looked up before any database is created, so a mistyped name fails straight away.
  const GalleryDialog* shownDialog = nullptr;
  if (parser.isSet(dialog)) {
    shownDialog = findDialog(parser.value(dialog));
    if (!shownDialog) {
      std::fprintf(stderr, "gallery: unknown dialog \"%s\" (known: %s)\n", qPrintable(parser.value(dialog)),
                   qPrintable(dialogNames()));
      return 2;
    }
  }

  engine::EngineMessenger messenger;
  QCborMap preferences;
  // The fakes are in place before the app side is handed to Platform, so the first call from the
  // app already finds an answer.
  installPreferencesFake(messenger, &preferences);
  if (parser.isSet(printers))
    installPrinterListFake(messenger, parser.value(printers).split(QLatin1Char(','), Qt::SkipEmptyParts));
  if (parser.isSet(ble)) installBleFake(messenger, parser.value(ble));
  Platform::setMessenger(&messenger.appSide());

  // Declared before the container so that it is destroyed after it: the app's database must be
  // closed before the folder is removed.
  QTemporaryDir tempDir;
  // Not every dialog needs fakes, so prepare may be empty. It runs while the folder is still
  // without a database.
  if (shownDialog && shownDialog->prepare) shownDialog->prepare(&messenger.hostSide(), tempDir.path());
  std::optional<std::vector<ProviderOverride>> seeded;
  try {
    seeded = seededOverrides(parser.value(seed), tempDir.path());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gallery: the seed failed: %s\n", e.what());
    return 1;
  }
  if (!seeded) return 2;
  std::vector<ProviderOverride> overrides = std::move(*seeded);
  // Without either option the theme provider is left alone. With only one, the other stays empty
  // and buildAppThemeBundle() has to choose it.
  if (parser.isSet(style) || parser.isSet(mode)) {
    std::optional<QString> styleId;
    std::optional<QString> modeText;
    if (parser.isSet(style)) styleId = parser.value(style);
    if (parser.isSet(mode)) modeText = parser.value(mode);
    overrides.push_back(
        appThemeProvider.overrideWith([styleId, modeText](Ref&) { return buildAppThemeBundle(styleId, modeText); }));
  }

  if (parser.isSet(dashboard)) {
    std::vector<ProviderOverride> session = dashboardGalleryOverrides(parser.value(dashboard));
    // No overrides at all is how an unknown dashboard state is recognised.
    if (session.empty()) {
      std::fprintf(stderr, "gallery: unknown --dashboard state \"%s\"\n", qPrintable(parser.value(dashboard)));
      return 2;
    }
    for (ProviderOverride& o : session) overrides.push_back(std::move(o));
  }

  // The backend has to be among the overrides before the container is built; the sign-in further
  // down goes through it.
  if (parser.isSet(user)) overrides.push_back(galleryUserBackend(parser.value(user)));
  if (parser.isSet(chat)) {
    for (ProviderOverride& o : supportChatGalleryOverrides()) overrides.push_back(std::move(o));
  }

  int code = 0;
  // Takes over the list of overrides, so anything that replaces a provider must have been added by
  // now.
  ProviderContainer container(std::move(overrides));
  // The dashboard and the user are set up before the window exists, so the first page is already
  // built for that session.
  if (parser.isSet(dashboard)) prepareDashboard(container.ref(), parser.value(dashboard));
  if (parser.isSet(user) && !signInGalleryUser(container.ref(), parser.value(user))) {
    std::fprintf(stderr, "gallery: could not sign in %s\n", qPrintable(parser.value(user)));
    return 1;
  }
  {
    // The window has its own block so that it is destroyed before the final settle, while the
    // container and the messenger are still alive.
    AppRootView root(container.ref(), parser.value(route));
    root.resize(parser.value(width).toInt(), parser.value(height).toInt());
    root.show();
    // Lets the first page appear before something is laid over it.
    settle(50);
    showOverlay(container.ref(), root, parser.value(overlay));
    if (parser.isSet(dashboard)) showDashboardOverlay(container.ref(), parser.value(dashboard));
    if (parser.isSet(card)) {
      settle(300);  // the page's settings arrive
      // Text that is not a number turns into 0 and opens the first card.
      if (!openSettingsCard(&root, parser.value(card).toInt())) {
        std::fprintf(stderr, "gallery: no card %s on %s\n", qPrintable(parser.value(card)),
                     qPrintable(parser.value(route)));
        return 2;
      }
      // The scan searches the widget tree for a printer section, so the card just opened gets time
      // to build its content. --scan is read only here and has no effect without --card.
      settle(300);
      if (parser.isSet(scan) && !startPrinterScan(&root)) {
        std::fprintf(stderr, "gallery: no printer card open to scan in\n");
        return 2;
      }
    }
    if (parser.isSet(push)) {
      settle(100);
      if (!pushProductionPage(&root, parser.value(push))) {
        std::fprintf(stderr, "gallery: cannot push \"%s\" on %s\n", qPrintable(parser.value(push)),
                     qPrintable(parser.value(route)));
        return 2;
      }
    }
    // Opened after the card and the pushed page, so that the dialog lies on top of them.
    if (shownDialog) shownDialog->open(container.ref());
    int settleFor = parser.value(settleMs).toInt();
    if (parser.isSet(tour)) {
      if (shownDialog) settle(800);  // the dialog in place, so the tour points into it
      if (!showTourPreview(root, parser.value(tour))) return 2;
      // Raises a short wait and keeps a longer one: the default 400 becomes 2000, while 3000 stays
      // 3000.
      settleFor = std::max(settleFor, 2000);  // the tour's entrance animations, also on a slow build
    }
    settle(settleFor);
    // Comes after the main wait because the sales states need the screen and its products loaded;
    // the extra 400 ms are for whatever the state has just opened.
    if (parser.isSet(ventas)) {
      if (!showVentasState(root, container.ref(), parser.value(ventas))) return 2;
      settle(400);
    }
    if (parser.isSet(chat)) {
      if (!showSupportChat(root, container.ref(), parser.value(chat))) {
        std::fprintf(stderr, "gallery: unknown --chat state \"%s\" (%s)\n", qPrintable(parser.value(chat)),
                     qPrintable(supportChatStates()));
        return 2;
      }
      settle(300);
    }
    // grab() draws the window and its child widgets, so an overlay appears in the picture only if
    // it lives inside the window.
    const QImage image = root.grab().toImage();
    // The format is given explicitly, so a PNG is written whatever the extension of the file name.
    if (!image.save(parser.value(out), "PNG")) {
      std::fprintf(stderr, "gallery: could not write %s\n", qPrintable(parser.value(out)));
      code = 1;
    } else if (Router* router = root.router()) {
      // Prints the location the router ended on, which differs from --route if the app redirected.
      std::printf("gallery: %s -> %s\n", qPrintable(router->currentLocation()), qPrintable(parser.value(out)));
    }
  }
  settle(20);  // lets dialogs closed with the window answer their callers
  // The messenger is a local of main(), so Platform must let go of it before it is destroyed.
  Platform::setMessenger(nullptr);
  return code;
}

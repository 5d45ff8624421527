// The printer sections offscreen over the test platform's printer list,
// Bluetooth and thermal recorder: the system panel, the Bluetooth scan and
// link, the test prints and the notes after a stored or failed change.

#include "settings/settings_pages_fixture.h"

#include "state/printing/print_output_provider.h"
#include "state/settings/billing_settings_provider.h"
#include "state/register/closing_settings_provider.h"
#include "state/settings/general_settings_provider.h"
#include "ui/settings/billing_settings_screen.h"
#include "ui/settings/cash_settings_screen.h"
#include "ui/settings/inventory_settings_screen.h"
#include "ui/printing/printer_sections.h"
#include "printing/pdf_tools.h"
#include "printing/recording_viewer_launcher.h"

#include <engine/channels.h>
#include <engine/method_channel.h>

#include <QCborArray>
#include <QCborMap>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QRadioButton>

using namespace settings_test;

namespace {

// Exercises the printer cards of the billing, cash and inventory pages over a test platform and a
// real database. A test typically seeds the stored printer with SQL, drops the container so the
// providers read the rows again, and waits for the records before opening a card. It then drives
// the PrinterSection directly and checks the note, the stored columns and what reached the viewer
// or the platform. Saves are awaited through the providers' records, while scans, retries and
// timeouts run on a virtual clock.
class PrinterSectionsTest : public SettingsPagesTest {
protected:
  // Opens the printer card of `route` and answers its section.
  PrinterSection* open(const QString& route) {
    show(route);
    SettingsAccordion* accordion = nullptr;
    int index = 0;
    // The index is the place of the printer card in that page's accordion: 1 for billing and
    // inventory, 2 for cash. Adding or moving a card ahead of it means changing the number here.
    if (auto* b = find<BillingSettingsScreen>()) accordion = b->accordion(), index = 1;
    if (auto* c = find<CashSettingsScreen>()) accordion = c->accordion(), index = 2;
    if (auto* i = find<InventorySettingsScreen>()) accordion = i->accordion(), index = 1;
    // On an unknown page the answer is null, which the tests check before using the section.
    if (!accordion) return nullptr;
    accordion->open(index);
    settle();
    auto* section = find<PrinterSection>();
    // The system printers arrive asynchronously. Waiting for them keeps a test from looking at a
    // card that is still loading, and the settle after it lets the finished list reach the
    // widgets.
    if (section) waitUntil([&] { return section->printersLoaded(); });
    settle();
    return section;
  }
  // The billing card with no printer stored: the Bluetooth panel.
  PrinterSection* openBillingWithoutPrinter() {
    // An UPDATE changes only rows that exist, so the settings records are waited for before the
    // SQL runs.
    loaded();
    exec(QStringLiteral("UPDATE billing_settings SET printer_name = '', printer_mac_address = NULL"));
    // The SQL goes past the providers, which would keep their old records. Dropping the container
    // makes the next read take the changed row.
    container.reset();
    loaded();
    return open(QStringLiteral("/ajustes/facturacion"));
  }
  // Waits for all three families' settings, whichever page a test opens, since a record is empty
  // until its provider has read the database.
  void loaded() {
    waitUntil([&] {
      return ref().read(billingSettingsProvider).record() && ref().read(closingSettingsProvider).record() &&
             ref().read(generalSettingsProvider).record();
    });
  }
  // One scan result in the map form that emitScanResults sends. Both name fields get the same
  // text, so an empty name leaves the device nameless in either field.
  static QCborMap device(const char* id, const char* name) {
    QCborMap m;
    m.insert(QStringLiteral("remoteId"), QString::fromLatin1(id));
    m.insert(QStringLiteral("advName"), QString::fromUtf8(name));
    m.insert(QStringLiteral("platformName"), QString::fromUtf8(name));
    m.insert(QStringLiteral("rssi"), -60);
    return m;
  }
};

}  // namespace

TEST_F(PrinterSectionsTest, SystemPanelShowsListedPrintersAndStoresTheChoice) {
  platform.setPrinters({QStringLiteral("Epson L3150"), QStringLiteral("HP LaserJet")});
  loaded();
  // Canon is deliberately not among the two listed printers, and without an address its name alone
  // selects the system panel.
  exec(QStringLiteral("UPDATE billing_settings SET printer_name = 'Canon', printer_mac_address = NULL"));
  container.reset();
  loaded();
  PrinterSection* section = open(QStringLiteral("/ajustes/facturacion"));
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(section->connectionType(), QStringLiteral("system"));
  ASSERT_NE(section->systemPicker(), nullptr);
  EXPECT_EQ(section->systemPicker()->currentText(), QStringLiteral("Ninguna"));  // not listed: stays stored
  EXPECT_EQ(scalar(QStringLiteral("SELECT printer_name FROM billing_settings")).toText(), QStringLiteral("Canon"));
  // Entry 0 is "Ninguna", so the listed printers start at 1 and entry 2 is the HP LaserJet.
  section->chooseSystemEntry(2);
  waitUntil([&] { return ref().read(billingSettingsProvider).record()->printerName == QStringLiteral("HP LaserJet"); });
  // A NULL column also reads as empty text, so this accepts either form of a cleared address.
  EXPECT_EQ(scalar(QStringLiteral("SELECT printer_mac_address FROM billing_settings")).toText(), QString());
  // The section is looked up again after the save, so the test does not depend on the old pointer
  // surviving a rebuild of the card.
  find<PrinterSection>()->chooseSystemEntry(0);
  waitUntil([&] { return ref().read(billingSettingsProvider).record()->printerName.isEmpty(); });
  EXPECT_EQ(scalar(QStringLiteral("SELECT printer_name FROM billing_settings")).toText(), QString());
}

TEST_F(PrinterSectionsTest, WithoutPrintersEachFamilySaysSo) {
  platform.setPrinters({});
  loaded();
  // The two placeholder names count as stored names without an address, which puts billing and
  // cash on the system panel. Inventory needs no seeding, as it starts there with nothing stored.
  exec(QStringLiteral("UPDATE billing_settings SET printer_name = 'Ninguna'"));
  exec(QStringLiteral("UPDATE closing_settings_table SET printer_name = 'None'"));
  container.reset();
  loaded();
  struct Case {
    const char* route;
    const char* text;  // none: the inventory's lone "Sin configurar"
  };
  for (const Case& c :
       {Case{"/ajustes/facturacion", "No se encontraron impresoras disponibles en el sistema operativo."},
        Case{"/ajustes/caja", "No se encontraron impresoras disponibles en el sistema."},
        Case{"/ajustes/inventario", nullptr}}) {
    PrinterSection* section = open(QString::fromLatin1(c.route));
    ASSERT_NE(section, nullptr) << c.route;
    EXPECT_EQ(section->connectionType(), QStringLiteral("system")) << c.route;
    // Billing and cash replace the picker with a message box, each in its own words. Inventory
    // keeps its picker with the single entry for no printer.
    if (c.text) {
      auto* box = section->findChild<QLabel*>(QStringLiteral("noPrinters"));
      ASSERT_NE(box, nullptr) << c.route;
      EXPECT_EQ(box->text(), QString::fromUtf8(c.text));
    } else {
      ASSERT_NE(section->systemPicker(), nullptr);
      EXPECT_EQ(section->systemPicker()->count(), 1);
      EXPECT_EQ(section->systemPicker()->itemText(0), QStringLiteral("Sin configurar"));
    }
  }
}

TEST_F(PrinterSectionsTest, BluetoothScanListsNamedDevicesOnceAndLinksAndUnlinks) {
  PrinterSection* section = openBillingWithoutPrinter();
  ASSERT_NE(section, nullptr);
  ASSERT_EQ(section->connectionType(), QStringLiteral("bluetooth"));
  // Unsupported: the note and no scan.
  platform.setBleSupported(false);
  runVirtual(section->startScan());
  EXPECT_EQ(note(), QStringLiteral("Este dispositivo no soporta Bluetooth"));
  EXPECT_FALSE(section->isScanning());
  platform.setBleSupported(true);
  // The refused attempt must not block the card: once Bluetooth is supported, the same section can
  // start a scan.
  runVirtual(section->startScan());
  EXPECT_TRUE(section->isScanning());
  platform.emitScanResults(QCborArray{device("01", "TM-20"), device("02", ""), device("03", "PT-210")});
  // The second batch repeats two devices in another order and adds one, so the list must stay free
  // of duplicates and keep the order of first sight.
  platform.emitScanResults(QCborArray{device("03", "PT-210"), device("01", "TM-20"), device("04", "MTP-II")});
  settle();
  EXPECT_EQ(section->found(), (QList<FoundPrinter>{{"01", "TM-20"}, {"03", "PT-210"}, {"04", "MTP-II"}}));
  // The scan ends by itself after five seconds, which pass on the virtual clock without real
  // waiting.
  advance(5000);
  EXPECT_FALSE(section->isScanning());
  // Index 1 is PT-210 with the identifier 03, because the nameless device 02 never entered the
  // list. That identifier is what must end up in the address column.
  section->link(section->found()[1]);
  waitUntil([&] { return ref().read(billingSettingsProvider).record()->printerName == QStringLiteral("PT-210"); });
  settle();
  EXPECT_EQ(note(), QStringLiteral("✅ Impresora vinculada: PT-210"));
  EXPECT_EQ(scalar(QStringLiteral("SELECT printer_mac_address FROM billing_settings")).toText(), QStringLiteral("03"));
  section = find<PrinterSection>();
  auto* status = section->findChild<QLabel*>(QStringLiteral("bluetoothStatusText"));
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->text(), QStringLiteral("Vinculada: PT-210\nMAC: 03"));
  // Unlinking has to clear the name and the address together; an address left behind would still
  // mean a Bluetooth printer.
  section->unlink();
  waitUntil([&] { return ref().read(billingSettingsProvider).record()->printerName.isEmpty(); });
  EXPECT_EQ(scalar(QStringLiteral("SELECT printer_mac_address FROM billing_settings")).toText(), QString());
}

TEST_F(PrinterSectionsTest, TwoScansInARowOnOneCardBothFindThePrinter) {
  PrinterSection* section = openBillingWithoutPrinter();
  ASSERT_NE(section, nullptr);
  platform.setBleSupported(true);
  for (const char* name : {"TM-20", "PT-210"}) {
    runVirtual(section->startScan());
    // Results sent while nobody listens would be lost, so the subscription is checked first. In
    // the second round this shows that the end of the first scan did not prevent a new
    // subscription.
    ASSERT_TRUE(platform.scanResultsListened()) << name;
    platform.emitScanResults(QCborArray{device(name, name)});
    settle();
    // Only the new device is looked for, which leaves open whether results of the first round stay
    // in the list.
    EXPECT_TRUE(section->found().contains(FoundPrinter{QString::fromLatin1(name), QString::fromLatin1(name)})) << name;
    advance(5000);
    EXPECT_FALSE(section->isScanning());
  }
}

TEST_F(PrinterSectionsTest, BillingTestPrintIsAnEightyMillimetrePdfWhateverThePaper) {
  auto viewer = std::make_shared<RecordingViewerLauncher>();
  platform.setPrinters({QStringLiteral("Epson L3150")});
  loaded();
  // The stored paper is 58mm on purpose, so that a test print following the setting would have a
  // different page width.
  exec(QStringLiteral("UPDATE billing_settings SET printer_name = 'Epson L3150', paper_size = '58mm'"));
  container.reset();
  loaded();
  // The output settings live in the container, so the recording viewer is set after the reset; set
  // earlier, it would be gone.
  ref().read(printOutputProvider).viewer = viewer;
  PrinterSection* section = open(QStringLiteral("/ajustes/facturacion"));
  ASSERT_NE(section, nullptr);
  ASSERT_EQ(section->connectionType(), QStringLiteral("system"));
  runVirtual(section->testPrint());
  ASSERT_EQ(viewer->calls.size(), 1u);
  QFile pdf(viewer->calls.front().arguments.last());
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  EXPECT_TRUE(pdf.fileName().endsWith(QStringLiteral("documento.pdf")));
  // 80 mm in PDF points is 80 ÷ 25.4 × 72 = 226.77, while the stored 58 mm would give 164.41. The
  // number is searched for in the raw bytes, so no PDF tool is needed.
  EXPECT_TRUE(pdf.readAll().contains("226.77"));
}

TEST_F(PrinterSectionsTest, AFailedSaveShowsTheErrorNoteAndTheStoredPaperAgain) {
  loaded();
  PrinterSection* section = open(QStringLiteral("/ajustes/caja"));
  ASSERT_NE(section, nullptr);
  // Read before writes are broken, as this is the value the buttons must return to.
  const QString stored = ref().read(closingSettingsProvider).record()->paperSize;
  breakWrites(QStringLiteral("closing_settings_table"));
  section->choosePaper(QStringLiteral("A4"));
  waitUntil([&] { return note().startsWith(QStringLiteral("No se pudo guardar el cambio: ")); });
  settle();
  EXPECT_TRUE(note().contains(QStringLiteral("disco lleno")));
  // Going through all the buttons checks both sides: the stored paper is selected again and the
  // rejected choice is not left checked.
  for (QRadioButton* r : find<PrinterSection>()->paperButtons())
    EXPECT_EQ(r->isChecked(), r->property("paper").toString() == stored) << qPrintable(r->text());
}

TEST_F(PrinterSectionsTest, CashConfirmsItsChoicesAndPrintsTheSampleClosing) {
  auto viewer = std::make_shared<RecordingViewerLauncher>();
  platform.setPrinters({QStringLiteral("Epson L3150")});
  loaded();
  ref().read(printOutputProvider).viewer = viewer;
  PrinterSection* section = open(QStringLiteral("/ajustes/caja"));
  ASSERT_NE(section, nullptr);
  ClosingSettingsNotifier& closing = ref().read(closingSettingsProvider);
  // Sunmi needs no further choice, so picking the type stores it at once. The system type waits
  // until a printer is picked from the list.
  section->chooseType(QStringLiteral("sunmi"));
  waitUntil([&] { return closing.record()->printerName == QStringLiteral("Sunmi"); });
  settle();
  EXPECT_EQ(note(), QStringLiteral("Impresora Sunmi seleccionada"));
  section->chooseType(QStringLiteral("system"));
  EXPECT_EQ(closing.record()->printerName, QStringLiteral("Sunmi"));  // choosing a type stores nothing
  section->chooseSystemEntry(1);
  waitUntil([&] { return closing.record()->printerName == QStringLiteral("Epson L3150"); });
  settle();
  EXPECT_EQ(note(), QStringLiteral("Impresora de sistema seleccionada"));
  runVirtual(section->testPrint());
  ASSERT_EQ(viewer->calls.size(), 1u);
  QFile file(viewer->calls.front().arguments.last());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The skip comes after the launch and the file have been checked, so without the tools just the
  // text comparison is left out.
  if (!pdf_tools::available()) GTEST_SKIP() << "poppler tools missing";
  const QString text = pdf_tools::text(file.readAll()).value_or(QString());
  for (const char* expected : {"TEST", "Efectivo", "Tarjeta", "Prueba de impresión del sistema."})
    EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
}

TEST_F(PrinterSectionsTest, InventoryClearsBothFieldsAndPrintsTheSampleReport) {
  auto viewer = std::make_shared<RecordingViewerLauncher>();
  platform.setPrinters({QStringLiteral("Epson L3150")});
  loaded();
  ref().read(printOutputProvider).viewer = viewer;
  GeneralSettingsNotifier& g = ref().read(generalSettingsProvider);
  // Stored through the notifier instead of SQL, so the provider already knows the value and the
  // container can stay.
  testing_support::runTask(g.updateInventoryPrinterName(QStringLiteral("Epson L3150")));
  PrinterSection* section = open(QStringLiteral("/ajustes/inventario"));
  ASSERT_NE(section, nullptr);
  ASSERT_EQ(section->connectionType(), QStringLiteral("system"));
  ASSERT_NE(section->systemPicker(), nullptr);
  EXPECT_EQ(section->systemPicker()->currentText(), QStringLiteral("Epson L3150"));
  section->chooseSystemEntry(0);  // "Sin configurar"
  // Inventory clears its name to no value, where billing stores an empty text. The isNull checks
  // below tell these apart, which a comparison of texts would not.
  waitUntil([&] { return !g.record()->inventoryPrinterName; });
  EXPECT_TRUE(scalar(QStringLiteral("SELECT inventory_printer_name FROM general_settings_table")).isNull());
  EXPECT_TRUE(scalar(QStringLiteral("SELECT inventory_printer_mac_address FROM general_settings_table")).isNull());
  // With no printer chosen the card still counts as a system printer, so the test print reaches
  // the viewer as a PDF.
  runVirtual(find<PrinterSection>()->testPrint());
  ASSERT_EQ(viewer->calls.size(), 1u);
  const QString path = viewer->calls.front().arguments.last();
  // The file name matches the sample report's title in lower case with underscores for spaces,
  // accent kept.
  EXPECT_TRUE(path.endsWith(QStringLiteral("prueba_de_impresión.pdf"))) << qPrintable(path);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  if (!pdf_tools::available()) GTEST_SKIP() << "poppler tools missing";
  // The report's face joins "fi" into one glyph, which the extracted text keeps.
  const QString text = pdf_tools::text(file.readAll()).value_or(QString()).normalized(QString::NormalizationForm_KC);
  for (const char* expected :
       {"Prueba de Impresión", "Ajustes > Inventario", "Reporte de inventario", "Conexión configurada correctamente"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
}

TEST_F(PrinterSectionsTest, WithoutASunmiServiceEachFamilySaysSoOnceAndPrintsNothing) {
  auto viewer = std::make_shared<RecordingViewerLauncher>();
  openLog();
  loaded();
  exec(QStringLiteral("UPDATE billing_settings SET printer_name = 'Sunmi', printer_mac_address = NULL"));
  exec(QStringLiteral("UPDATE closing_settings_table SET printer_name = 'Sunmi', printer_mac_address = NULL"));
  exec(QStringLiteral(
      "UPDATE general_settings_table SET inventory_printer_name = 'Sunmi', inventory_paper_size = 'A4'"));
  container.reset();
  loaded();
  ref().read(printOutputProvider).viewer = viewer;
  const QString noSunmi = QStringLiteral("⚠️ No se detectó hardware Sunmi en este dispositivo.");
  const QString billingLine = QStringLiteral("⚠️ initPrinter() devolvió false para Sunmi");
  for (const char* route : {"/ajustes/facturacion", "/ajustes/caja", "/ajustes/inventario"}) {
    SCOPED_TRACE(route);
    PrinterSection* section = open(QString::fromLatin1(route));
    ASSERT_NE(section, nullptr);
    ASSERT_EQ(section->connectionType(), QStringLiteral("sunmi"));
    // Earlier notes are removed, so the note and the waiting count below describe this test print
    // alone.
    root_->snackBarHost()->clear();
    runVirtual(section->testPrint());  // three attempts, their pauses on the virtual clock
    settle();
    EXPECT_EQ(note(), noSunmi);
    EXPECT_EQ(root_->snackBarHost()->waiting(), 0);  // one note
    const bool billing = QLatin1String(route) == QLatin1String("/ajustes/facturacion");
    // The log keeps growing over the three pages and billing comes first. A count that is still 1
    // on the later pages shows that they added no such line, so the order of the routes matters.
    EXPECT_EQ(logText().count(billingLine), 1);  // only billing wrote it
    if (billing) {
      EXPECT_EQ(logText().count(QStringLiteral("🚨 [Sunmi] Imposible conectar tras 3 intentos.")), 1);
      EXPECT_EQ(logText().count(QStringLiteral("🚀 Iniciando _testPrint con tipo: sunmi")), 1);  // the log's own words
    }
  }
  // A missing Sunmi service must not fall back to a PDF in the viewer, nor send any text to the
  // printer channel.
  EXPECT_TRUE(viewer->calls.empty());
  EXPECT_TRUE(platform.calls(engine::channels::kSunmiPrinter, QStringLiteral("printText")).isEmpty());
}

TEST_F(PrinterSectionsTest, APrinterListThatNeverAnswersIsGivenUpAfterTenSeconds) {
  openLog();
  loaded();
  exec(QStringLiteral("UPDATE billing_settings SET printer_name = 'Epson', printer_mac_address = NULL"));
  exec(QStringLiteral("UPDATE closing_settings_table SET printer_name = 'Epson', printer_mac_address = NULL"));
  container.reset();
  loaded();
  // The list request arrives and is never answered.
  auto unanswered = std::make_shared<std::vector<engine::MethodResult>>();
  // Replaces the platform's own answer to the printing channel. The results are kept in the shared
  // vector instead of being answered, which leaves the requests pending and lets the test count
  // them at the end.
  engine::MethodChannel(platform.hostMessenger(), QString::fromLatin1(engine::channels::kPrinting))
      .setMethodCallHandler([unanswered](const engine::MethodCall&, engine::MethodResult result) {
        unanswered->push_back(std::move(result));
      });
  const QString gaveUp = QStringLiteral("❌ Error cargando impresoras sistema: ");
  struct Case {
    const char* route;
    const char* empty;
    bool logged;
  };
  for (const Case& c :
       {Case{"/ajustes/facturacion", "No se encontraron impresoras disponibles en el sistema operativo.", true},
        Case{"/ajustes/caja", "No se encontraron impresoras disponibles en el sistema.", false}}) {
    SCOPED_TRACE(c.route);
    // The billing page may already have written this line when cash is tested, so just the growth
    // of the count is compared.
    const qsizetype before = logText().count(gaveUp);
    // The page is opened by hand because open() waits for the printers to load, and here that
    // happens only once the virtual clock is moved on.
    show(QString::fromLatin1(c.route));
    SettingsAccordion* accordion = nullptr;
    if (auto* b = find<BillingSettingsScreen>()) accordion = b->accordion();
    if (auto* k = find<CashSettingsScreen>()) accordion = k->accordion();
    ASSERT_NE(accordion, nullptr);
    // The logged flag also tells the two pages apart: billing has its printer card at 1, cash at
    // 2.
    accordion->open(c.logged ? 1 : 2);
    settle();
    PrinterSection* section = find<PrinterSection>();
    ASSERT_NE(section, nullptr);
    // The two steps enclose the ten-second limit: at 9.9 seconds the card is still waiting, and at
    // 10.1 it has given up.
    advance(9900);
    EXPECT_FALSE(section->printersLoaded());
    advance(200);
    ASSERT_TRUE(section->printersLoaded());
    settle();
    // Giving up leaves the card as if the system had no printers, with the same message as for an
    // empty list.
    auto* box = find<PrinterSection>()->findChild<QLabel*>(QStringLiteral("noPrinters"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QString::fromUtf8(c.empty));
    EXPECT_EQ(logText().count(gaveUp) - before, c.logged ? 1 : 0);  // cash tells only the console
  }
  // One request for each of the two pages: giving up does not make the card ask again.
  EXPECT_EQ(unanswered->size(), 2u);
}

TEST_F(PrinterSectionsTest, ClosingTheSectionDuringAScanEndsTheSubscriptionQuietly) {
  PrinterSection* section = openBillingWithoutPrinter();
  ASSERT_NE(section, nullptr);
  ASSERT_EQ(section->connectionType(), QStringLiteral("bluetooth"));
  platform.setBleSupported(true);
  runVirtual(section->startScan());
  ASSERT_TRUE(section->isScanning());
  ASSERT_TRUE(platform.scanResultsListened());
  // Cleared while the page still exists, because the snack bar host goes away with the root widget
  // on the next step.
  root_->snackBarHost()->clear();
  root_.reset();  // the page, and the section with it, closes mid-scan
  settle();
  EXPECT_FALSE(platform.scanResultsListened());
  // A late result and the end of the scan time both come after the section is gone. Neither may
  // reach the destroyed widget or store anything, so the row keeps the empty name and NULL address
  // it was seeded with.
  platform.emitScanResults(QCborArray{device("01", "TM-20")});
  advance(5000);
  settle();
  EXPECT_EQ(scalar(QStringLiteral("SELECT printer_name FROM billing_settings")).toText(), QString());
  EXPECT_TRUE(scalar(QStringLiteral("SELECT printer_mac_address FROM billing_settings")).isNull());
}

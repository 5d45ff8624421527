// Routing of the invoice print (Sunmi ticket or PDF, the PDF retry), the Sunmi
// invoice ticket's transcript through the recording fake, and the payment
// receipt's hand-off. Waits run on the virtual clock.

#include "print_test_support.h"
#include "recording_viewer_launcher.h"
#include "support/async_test.h"
#include "support/test_engine.h"

#include "base/console/console.h"
#include "base/time/virtual_time_source.h"
#include "services/log/local_log_service.h"
#include "services/sale/billing_printer_helper.h"
#include "services/receivables/payment_pdf.h"
#include "services/printing/print_hand_off.h"
#include "services/printing/sunmi_printer_service.h"
#include "services/sale/sunmi_invoice_template.h"

#include <engine/channels.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <nlohmann/json.hpp>

using testing_support::runTask;
using json = nlohmann::ordered_json;

namespace {

// Checks invoice and receipt printing end to end by what leaves the program: the chosen route, the
// printer transcript, the viewer launches, the log lines and the simulated waiting time. The
// helpers here build one fixed invoice, its design and its items, and the fixture's print() feeds
// them to the invoice helper and runs the task to its end through drive(). Fakes such as the Sunmi
// recorder, a channel answer or the viewer's result must be set before the print starts.
// Transcript, viewer calls, waited time and log accumulate within a test, so tests that print more
// than once must reset them or count across all prints.
json record(std::initializer_list<std::pair<const char*, json>> fields) {
  json r = json::object();
  for (const auto& [k, v] : fields) r[k] = v;
  return r;
}

// The amounts agree with items() and with the 13% label on the ticket: 3000 + 1500 = 4500, 4500 ×
// 0.13 = 585, and 4500 + 585 = 5085. The time 14:05 shows the 12-hour format, printed as 02:05 PM.
// Changing any value here means changing kGoldenTicket too.
InvoiceModel printedInvoice() {
  InvoiceModel inv;
  inv.id = 42;
  inv.date = QDateTime(QDate(2025, 10, 30), QTime(14, 5));
  inv.subtotal = 4500;
  inv.tax = 585;
  inv.total = 5085;
  inv.customerName = QStringLiteral("Señora Muñoz");
  inv.userName = QStringLiteral("ana");
  return inv;
}

// Alignment and the column switches other than the headers keep the model's defaults.
// kGoldenTicket depends on those defaults for its centred heading and its quantity, price and
// subtotal columns.
BillingPreviewModel design() {
  BillingPreviewModel d;
  d.businessName = QStringLiteral("La Espiga");
  d.phone = QStringLiteral("2222-3333");
  d.address = QStringLiteral("San José");
  d.showColumnHeaders = true;
  d.footerMessage = QStringLiteral("¡Gracias!");
  return d;
}

// The second record has no total, so the ticket has to work one out: 1 × 1500 is printed as
// ₡1,500.00. The first carries its total ready made.
PrintRecords items() {
  return {record({{"name", "Pan dulce"}, {"quantity", 2}, {"price", 1500.0}, {"total", 3000.0}}),
          // the ticket's own keys
          record({{"prod", "Café"}, {"cant", 1}, {"precio", 1500.0}})};
}

BillingSettingsModel printer(const char* name) {
  BillingSettingsModel s;
  s.printerName = QString::fromUtf8(name);
  return s;
}

class BillingPrintTest : public print_test::PrintHelperTest {
protected:
  // context.to(output()) attaches the fixture's output to whatever context the test passes, so a
  // test supplies only the screen and its message handler.
  InvoicePrintResult print(const char* printerName, PrintContext context = PrintContext::none()) {
    return drive(BillingPrinterHelper::printInvoice(context.to(output()), QStringLiteral("₡"), printedInvoice(),
                                                    items(), {}, design(), printer(printerName)));
  }

  // Filters on the whole line first, then drops everything up to the first "] ", which removes the
  // leading prefix but keeps a later "[Print]" because section() returns the rest of the string. A
  // matching line with no "] " would come back empty. The log is read whole, so lines from earlier
  // prints in the same test are included.
  QStringList logLines(const QString& tag) {
    QStringList lines;
    for (const QString& line : runTask(LocalLogService::readLogs()).split(QLatin1Char('\n')))
      if (line.contains(tag)) lines << line.section(QStringLiteral("] "), 1);
    return lines;
  }
};

// One entry per printer call, in call order. In "text 34bc" the parts are size 34, bold and
// centred; in "cols" lines each cell is its text, a slash and its width, then its own style. The
// comparison is exact, so a changed word, width or order fails the test. "Pago: Efectivo" is what
// an invoice without payment records prints.
const QStringList kGoldenTicket = {
    "text 34bc La Espiga",
    "text 24c Tel: 2222-3333",
    "text 24c San José",
    "text 28bc Factura N° 42",
    "printSeparatorLine",
    "text 24l Fecha: 30/10/2025 02:05 PM",
    "text 24l Cliente: Señora Muñoz",
    "text 24l Cajero: ana",
    "text 24bl Pago: Efectivo",
    "printSeparatorLine",
    "cols Producto/5 24bl | Cant/2 24bc | Precio/3 24bc | Total/3 24br",
    "cols Pan dulce/5 24l | 2/2 24c | ₡1,500.00/3 24c | ₡3,000.00/3 24r",
    "cols Café/5 24l | 1/2 24c | ₡1,500.00/3 24c | ₡1,500.00/3 24r",
    "printSeparatorLine",
    "cols Subtotal:/6 24l | ₡4,500.00/6 24r",
    "cols IVA (13%):/6 24l | ₡585.00/6 24r",
    "cols TOTAL:/5 30bl | ₡5,085.00/7 30br",
    "printSeparatorLine",
    "text 24c ¡Gracias!",
    "text 24bc Factura generada por Tallora POS",
    "feed 3",
    "cutPaper",
};

// The recorder has to be on before the print; without it the binding fails and the print goes to
// PDF, as RoutingTable shows.
TEST_F(BillingPrintTest, SunmiPrinterPrintsTheTicketAndNoPdf) {
  platform.enableSunmiRecorder();
  const InvoicePrintResult r = print("Sunmi");
  EXPECT_EQ(r.route, InvoicePrintResult::Route::Sunmi);
  EXPECT_EQ(sunmiTranscript(), kGoldenTicket);
  EXPECT_TRUE(viewer->calls.empty());
  EXPECT_EQ(waited, 1000);  // the connection's settle time
  EXPECT_EQ(logLines(QStringLiteral("[Print]")),
            (QStringList{"🚀 [Print] Intentando impresión nativa Sunmi...",
                         "✅ [Print] Impresión Sunmi exitosa. El ticket ya salió."}));
}

TEST_F(BillingPrintTest, RoutingTable) {
  struct Case {
    const char* printer;
    bool triesSunmi;
  };
  // Only "Sunmi", exactly, tries the built-in printer; on this host it has no
  // service, so binding fails on all three attempts and the PDF follows.
  const Case cases[] = {{"Sunmi", true},    {"sunmi", false}, {"SUNMI", false},      {" Sunmi", false},
                        {"Ninguna", false}, {"None", false},  {"HP LaserJet", false}};
  for (const Case& c : cases) {
    // Both counters add up over prints, so they are cleared for each case. The log is deliberately
    // left alone, which lets the check after the loop count lines over all seven cases.
    waited = 0;
    viewer->calls.clear();
    const InvoicePrintResult r = print(c.printer);
    EXPECT_EQ(r.route, InvoicePrintResult::Route::Pdf) << c.printer;
    EXPECT_EQ(r.pdfAttempts, 1) << c.printer;
    EXPECT_EQ(viewer->calls.size(), 1u) << c.printer;
    EXPECT_EQ(QFileInfo(r.outcome.filePath).fileName(), "documento.pdf") << c.printer;
    // Three attempts have two pauses between them, hence 2 × kRetryMs; no pause follows the last
    // failure. The other names must not wait at all, which shows they never tried to bind.
    EXPECT_EQ(waited, c.triesSunmi ? 2 * SunmiPrinterService::kRetryMs : 0) << c.printer;
  }
  const QStringList print = logLines(QStringLiteral("[Print]"));
  ASSERT_EQ(print.size(), 2);  // only the one "Sunmi" case wrote any
  EXPECT_EQ(print[0], QStringLiteral("🚀 [Print] Intentando impresión nativa Sunmi..."));
  EXPECT_EQ(print[1], QStringLiteral("⚠️ [Print] Hardware Sunmi no detectado. Pasando a Plan B (PDF)."));
  EXPECT_TRUE(console.contains(print[1]));
}

TEST_F(BillingPrintTest, ATicketFailingAtItsThirdOperationEndsThereAndThePdfFollows) {
  platform.enableSunmiRecorder();
  int count = 0;
  // The first two printText calls succeed (business name and phone) and the third, the address,
  // throws. The failing call is still recorded, so the expected transcript has three lines, not
  // two.
  platform.answer(engine::channels::kSunmiPrinter, QStringLiteral("printText"),
                  [&count](const QCborValue&) -> std::optional<QCborValue> {
                    if (++count == 3)
                      throw engine::PlatformException(QStringLiteral("jam"), QStringLiteral("papel atascado"));
                    return QCborValue();
                  });
  const InvoicePrintResult r = print("Sunmi");
  EXPECT_EQ(r.route, InvoicePrintResult::Route::Pdf);
  EXPECT_EQ(sunmiTranscript(), kGoldenTicket.mid(0, 3));  // nothing after the failing call, no cut
  EXPECT_EQ(viewer->calls.size(), 1u);
  const QStringList print = logLines(QStringLiteral("[Print]"));
  // One line announces the attempt and one reports the failure, which must carry the exception's
  // own text so the cause can be found in the log.
  ASSERT_EQ(print.size(), 2);
  EXPECT_TRUE(print[1].contains(QStringLiteral("papel atascado"))) << print[1].toStdString();
}

TEST_F(BillingPrintTest, AFailedWriteIsRetriedOnceThenReportedAndLogged) {
  // A temporary folder under a plain file cannot be created.
  const QString blocker = platform.root() + QStringLiteral("/no-es-carpeta");
  QFile f(blocker);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  platform.answer(engine::channels::kPathProvider, QStringLiteral("getTemporaryDirectory"),
                  QCborValue(blocker + "/tmp"));

  QObject screen;
  QStringList shown;
  // The handler collects messages in a list so that the test can tell one message from one per
  // attempt.
  const InvoicePrintResult r = print("Ninguna", PrintContext::of(&screen, [&shown](const QString& m) { shown << m; }));
  EXPECT_EQ(r.route, InvoicePrintResult::Route::Failed);
  EXPECT_EQ(r.pdfAttempts, 2);
  EXPECT_EQ(r.outcome.failure, PrintOutcome::Failure::Write);
  // A single delay lies between the two attempts; a second one would mean waiting after the final
  // failure.
  EXPECT_EQ(waited, BillingPrinterHelper::kRetryDelayMs);
  EXPECT_TRUE(viewer->calls.empty());
  ASSERT_EQ(shown.size(), 1);  // one red message, the helper's own
  EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Error impresión: no se pudo crear"))) << shown[0].toStdString();
  const QStringList print = logLines(QStringLiteral("[Print]"));
  ASSERT_EQ(print.size(), 3);
  EXPECT_TRUE(print[0].startsWith(QStringLiteral("❌ [Print] Falló intento #1: no se pudo crear")));
  EXPECT_EQ(print[1], QStringLiteral("🔄 [Print] Reintentando impresión PDF (Intento #2)..."));
  EXPECT_TRUE(print[2].startsWith(QStringLiteral("❌ [Print] Falló intento #2: ")));
  // The hand-off's own failure lines are in the log too.
  EXPECT_EQ(logLines(QStringLiteral("❌ Error al imprimir: ")).size(), 2);
}

TEST_F(BillingPrintTest, AFailingViewerKeepsTheReceiptAndTheMessageOffersItsFolder) {
  viewer->answer = {LaunchResult::Status::Exited, 3, {}};
  QObject screen;
  for (bool notice : {true, false}) {
    SCOPED_TRACE(notice ? "con aviso" : "sin aviso");
    viewer->calls.clear();
    QStringList plain;
    QList<std::pair<QString, QString>> offered;
    // The plain handler is the fallback. When showKeptPdfMessage is set and returns true, the
    // plain one must stay silent, or the user would see the same error twice.
    PrintContext context = PrintContext::of(&screen, [&plain](const QString& m) { plain << m; });
    if (notice) {
      context.showKeptPdfMessage = [&offered](const QString& m, const QString& file) {
        offered.append({m, file});
        return true;
      };
    }
    const InvoicePrintResult r = print("Ninguna", context);
    EXPECT_EQ(r.route, InvoicePrintResult::Route::Failed);
    ASSERT_EQ(viewer->calls.size(), 2u);  // the retry runs the viewer again
    // The viewer's last argument is the PDF's path. The message must name the file of the second
    // attempt, and that file must still exist although the viewer failed, since the user is told
    // where to find it.
    const QString last = viewer->calls.back().arguments.last();
    EXPECT_TRUE(QFileInfo::exists(last));
    const QString message =
        QStringLiteral("Error impresión: no se pudo abrir el visor de PDF. El PDF quedó guardado en %1").arg(last);
    if (notice) {
      EXPECT_TRUE(plain.isEmpty());
      EXPECT_EQ(offered, (QList<std::pair<QString, QString>>{{message, last}}));
    } else {
      EXPECT_EQ(plain, QStringList{message});
    }
  }
}

TEST_F(BillingPrintTest, AScreenThatIsGoneGetsNoMessage) {
  // No folder can be created under /proc, so the write fails and the helper has an error it would
  // normally show.
  platform.answer(engine::channels::kPathProvider, QStringLiteral("getTemporaryDirectory"),
                  QCborValue(QStringLiteral("/proc/no-se-puede")));
  QStringList shown;
  auto screen = std::make_unique<QObject>();
  PrintContext context = PrintContext::of(screen.get(), [&shown](const QString& m) { shown << m; });
  // The screen is destroyed before the print begins, while the context still refers to it. The
  // print must still run and report Failed, without calling the handler.
  screen.reset();
  EXPECT_EQ(print("None", context).route, InvoicePrintResult::Route::Failed);
  EXPECT_TRUE(shown.isEmpty());
}

TEST_F(BillingPrintTest, TicketStandInsAndAlternativeKeys) {
  platform.enableSunmiRecorder();
  InvoiceModel inv = printedInvoice();
  inv.customerName.reset();
  inv.userName.reset();
  inv.tax.reset();
  BillingPreviewModel d = design();
  d.businessName.clear();
  d.phone.clear();
  d.address.clear();
  d.footerMessage.clear();
  d.alignment = QStringLiteral("right");
  d.showColumnHeaders = d.showQuantity = d.showUnitPrice = d.showSubtotal = false;
  // With no name the item prints as "Producto", and its total is derived as 2 × 2.5 = $5.00 even
  // though the quantity and price columns are hidden. The ticket's TOTAL still comes from the
  // invoice, 5085, and is not summed from the items.
  const PrintRecords odd = {record({{"precio", 2.5}, {"quantity", 2}})};  // no name key, no total
  // The arguments are taken by value so that the coroutine frame holds its own copies while the
  // ticket waits on the printer. The wrapper returns a bool to give drive() a result.
  drive([](InvoiceModel i, PrintRecords it, BillingPreviewModel ds) -> QCoro::Task<bool> {
    // A payment that names no method prints N/A, which differs from having no payments at all:
    // that case yields Efectivo, as the last check confirms.
    const PrintRecords payments = {record({{"amount", 1.0}})};
    co_await SunmiInvoiceTemplate::printInvoice(QStringLiteral("$"), i, it, ds, payments);
    co_return true;
  }(inv, odd, d));
  EXPECT_EQ(sunmiTranscript(),
            (QStringList{"text 34br TU NEGOCIO", "text 28br Factura N° 42", "printSeparatorLine",
                         "text 24l Fecha: 30/10/2025 02:05 PM", "text 24l Cliente: Consumidor final",
                         "text 24l Cajero: Administrador", "text 24bl Pago: N/A", "printSeparatorLine",
                         "cols Producto/5 24l | $5.00/3 24r", "printSeparatorLine",
                         "cols IVA (13%):/6 24l | $0.00/6 24r", "cols TOTAL:/5 30bl | $5,085.00/7 30br",
                         "printSeparatorLine", "text 24bc Factura generada por Tallora POS", "feed 3", "cutPaper"}));
  EXPECT_EQ(SunmiInvoiceTemplate::paymentMethodsString({}), QStringLiteral("Efectivo"));
}

TEST_F(BillingPrintTest, NoItemsPrintSinProductos) {
  platform.enableSunmiRecorder();
  drive([]() -> QCoro::Task<bool> {
    co_await SunmiInvoiceTemplate::printInvoice(QStringLiteral("₡"), printedInvoice(), {}, design(), {});
    co_return true;
  }());
  // Only the presence of the placeholder line is checked, not its place on the ticket.
  EXPECT_TRUE(sunmiTranscript().contains(QStringLiteral("text 24c Sin productos")));
}

TEST_F(BillingPrintTest, PaymentReceiptAlwaysTakesThePdfPath) {
  platform.enableSunmiRecorder();
  BillingPreviewModel d = design();
  // Both the design's printer name and the enabled recorder invite the Sunmi route, so the empty
  // call list on its channel below is real evidence that receipts do not use it.
  d.printerName = QStringLiteral("Sunmi");
  d.paperSize = QStringLiteral("58mm");
  PaymentReceiptInput in;
  in.currencySymbol = QStringLiteral("₡");
  in.customerName = QStringLiteral("Señora Muñoz");
  in.invoiceId = 42;
  in.paymentMethod = QStringLiteral("Efectivo");
  in.previousBalance = 5000;
  in.amountPaid = 2000;
  in.remainingBalance = 3000;
  const PrintOutcome r = drive(PaymentPrinterHelper::printPayment(PrintContext::none(output()), in, d));
  ASSERT_TRUE(r.handedOver()) << r.error.toStdString();
  EXPECT_EQ(QFileInfo(r.filePath).fileName(), "documento.pdf");
  EXPECT_TRUE(r.filePath.startsWith(platform.tempDir()));
  EXPECT_EQ(viewer->calls.size(), 1u);
  EXPECT_TRUE(platform.calls(engine::channels::kSunmiPrinter).isEmpty());
  EXPECT_EQ(waited, 0);
  // Here the name is matched after trimming and without regard to case, unlike the exact match for
  // invoices. "Sunmi" and "Ninguna" give an empty name, and a real printer's name passes through
  // unchanged.
  EXPECT_EQ(paymentPdfPrinterName(QStringLiteral(" SUNMI ")), QString());
  EXPECT_EQ(paymentPdfPrinterName(QStringLiteral("Ninguna")), QString());
  EXPECT_EQ(paymentPdfPrinterName(QStringLiteral("HP")), QStringLiteral("HP"));
}

TEST_F(BillingPrintTest, AFailedReceiptHandOffShowsItsRedMessage) {
  platform.answer(engine::channels::kPathProvider, QStringLiteral("getTemporaryDirectory"),
                  QCborValue(QStringLiteral("/proc/no-se-puede")));
  QObject screen;
  QStringList shown;
  // The default-constructed input is enough because the test needs only the failed write. The
  // receipt's message begins "Error al imprimir: ", whereas the invoice helper's begins "Error
  // impresión: ".
  const PrintOutcome r = drive(PaymentPrinterHelper::printPayment(
      PrintContext::of(&screen, [&shown](const QString& m) { shown << m; }).to(output()), PaymentReceiptInput{},
      design()));
  EXPECT_FALSE(r.handedOver());
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Error al imprimir: ")));
}

TEST_F(BillingPrintTest, WarmUpRunsThroughAndSaysSo) {
  drive([]() -> QCoro::Task<bool> {
    co_await BillingPrinterHelper::warmUp();
    co_return true;
  }());
  EXPECT_EQ(console, (QStringList{"🔥 [PrinterWarmUp] Despertando sistema de impresión...",
                                  "✅ [PrinterWarmUp] Drivers despiertos.", "✅ [PrinterWarmUp] Fuentes PDF cargadas."}));
  // The second run makes listing the printers fail. warmUp() must still complete, and the two
  // console lines, the start and the warning, show that neither success line was written after the
  // error.
  platform.answerError(engine::channels::kPrinting, QStringLiteral("listPrinters"), QStringLiteral("x"),
                       QStringLiteral("sin cola de impresión"));
  // Console lines pile up across runs, so the first run's three must go before the second is
  // counted.
  console.clear();
  drive([]() -> QCoro::Task<bool> {
    co_await BillingPrinterHelper::warmUp();
    co_return true;
  }());
  ASSERT_EQ(console.size(), 2);
  EXPECT_TRUE(console[1].startsWith(QStringLiteral("⚠️ [PrinterWarmUp] Error no crítico: ")));
}

}  // namespace

// Printing a closing report: the Sunmi ticket's transcript through the
// recording fake (every switch on, every switch off), the fall back to one
// PDF when the ticket fails, the printer names of the PDF path and the mailed
// PDF rendered on a worker. Waits run on the virtual clock.

#include "closing_fixtures.h"

#include "../printing/pdf_tools.h"
#include "../printing/print_test_support.h"

#include "services/printing/layout/pdf_renderer.h"
#include "services/register/closing_printer_helper.h"
#include "services/printing/sunmi_printer_service.h"
#include "services/register/sunmi_closure_template.h"
#include "services/payroll/sunmi_payroll_template.h"

#include <gtest/gtest.h>

#include <QFileInfo>

namespace {

using namespace closing_test;

// Runs the printing coroutines to their end on the virtual clock, so a test can check the result,
// the recorded calls and the log right after the call returns.
class ClosingPrintTest : public print_test::PrintHelperTest {
protected:
  // With settings alone this prints plainReport() with no screen behind it. The context is pointed
  // at the fixture's output, which is where the fake viewer records its calls.
  ClosingPrintResult print(ClosingPreviewModel settings, ClosingReportData data = plainReport(),
                           PrintContext context = PrintContext::none()) {
    return drive(ClosingPrinterHelper::printClosing(context.to(output()), data.report(), settings));
  }

  // Keeps just the tagged lines, so other console output cannot shift the counts and indexes the
  // tests rely on.
  QStringList printLines() const { return console.filter(QStringLiteral("[Print Closing]")); }
};

// The exact name "Sunmi" is what selects the ticket route.
ClosingPreviewModel sunmi(bool on) {
  ClosingPreviewModel s = switches(design("80mm"), on);
  s.printerName = QStringLiteral("Sunmi");
  return s;
}

// One entry per printer operation, in order; the fallback test uses positions in this list, so a
// new ticket line moves them. The number after a slash is a column's width, and the widths of a
// row add up to 12. A b marks bold: the counted cell of Efectivo is bold because 89,850.00 differs
// from 90,000.00, while that of Sinpe Móvil matches and stays plain.
const QStringList kAllOn = {
    "text 34bc Panadería La Espiga",
    "text 24c Avenida 2",
    "text 24c Tel: 2222-3333",
    "feed 1",
    "text 28bc REPORTE CAJA",
    "text 24bc # 57",
    "text 24c Fecha: 05/03/2026",
    "printSeparatorLine",
    "cols Cajero:/6 24l | ana/6 24r",
    "cols Inicio:/6 24l | 6:30 AM/6 24r",
    "cols Fin:/6 24l | 8:15 PM/6 24r",
    "printSeparatorLine",
    "text 24bc RESUMEN GENERAL",
    "feed 1",
    "cols Ventas Totales:/6 24l | 120,000.00/6 24r",
    "cols Fondo Apertura:/6 24l | 25,000.00/6 24r",
    "cols Ingresos (+):/6 24l | 12,000.00/6 24r",
    "cols Retiros (-):/6 24l | 2,000.00/6 24r",
    "printSeparatorLine",
    "cols Total Esperado:/6 24bl | 130,000.00/6 24br",
    "cols Total Reportado:/6 24l | 129,850.00/6 24r",
    "cols Diferencia:/6 24bl | -150.00/6 24br",
    "printSeparatorLine",
    "text 24bc MÉTODOS DE PAGO",
    "feed 1",
    "cols Método/5 24bl | Esp./3 24br | Rep./4 24br",
    "cols Efectivo/5 24l | 90,000.00/3 24r | 89,850.00/4 24br",
    "cols Sinpe Móvil/5 24l | 40,000.00/3 24r | 40,000.00/4 24r",
    "printSeparatorLine",
    "text 24bc MOVIMIENTOS DE CAJA",
    "feed 1",
    "cols Tipo/3 24bl | Detalle/6 24bl | Monto/3 24br",
    "printSeparatorLine",
    "cols Ingreso/3 24l | Cambio del banco/6 24l | 12,000.00/3 24r",
    "cols Retiro/3 24l | GASTO PERSONAL - Almuerzo/6 24l | 2,000.00/3 24r",
    "printSeparatorLine",
    "text 24bl OBSERVACIONES:",
    "text 24l Faltaron ₡150 en el cajón.",
    "feed 1",
    "feed 1",
    "text 24c *** FIN REPORTE ***",
    "feed 3",
    "cutPaper",
};

// A bare record: stand-ins everywhere, every switch off.
const QStringList kAllOffBare = {
    "text 34bc ",
    "feed 1",
    "text 28bc REPORTE CAJA",
    "text 24c Fecha: --/--/----",
    "printSeparatorLine",
    "printSeparatorLine",
    "text 24bc RESUMEN GENERAL",
    "feed 1",
    "cols Ingresos (+):/6 24l | 5,000.00/6 24r",
    "cols Retiros (-):/6 24l | 40.00/6 24r",
    "printSeparatorLine",
    "cols Total Esperado:/6 24bl | 0.00/6 24br",
    "printSeparatorLine",
    "feed 1",
    "text 24c *** FIN REPORTE ***",
    "feed 3",
    "cutPaper",
};

TEST_F(ClosingPrintTest, TheMailedPdfIsRenderedOnAWorkerWithTheSameText) {
  if (!pdf_tools::available()) GTEST_SKIP() << "pdftotext is not installed";
  const ClosingPreviewModel a4 = design("A4");
  // Renders the same document directly, as the reference for the worker's result.
  const std::optional<QString> here =
      pdf_tools::text(doc::renderPdf(generateClosingPreviewPdf(a4, plainReport().report())));
  const std::optional<QString> worker = pdf_tools::text(drive(renderClosingPdf(a4, plainReport().report())));
  // Stops here when no text could be read, as the next line dereferences it.
  ASSERT_TRUE(worker.has_value());
  EXPECT_TRUE(worker->contains(QStringLiteral("RESUMEN GENERAL")));
  // Compares the extracted text and not the PDF bytes.
  EXPECT_EQ(worker, here);
}

TEST_F(ClosingPrintTest, SunmiTicketWithEverySwitchOn) {
  // The recorder has to be on before printing: it stands for the built-in printer's service,
  // without which binding fails and the PDF route is taken.
  platform.enableSunmiRecorder();
  const ClosingPrintResult r = print(sunmi(true));
  EXPECT_EQ(r.route, ClosingPrintResult::Route::Sunmi);
  EXPECT_EQ(sunmiTranscript(), kAllOn);
  // An untouched viewer shows that a successful ticket does not also produce a PDF.
  EXPECT_TRUE(viewer->calls.empty());
  EXPECT_EQ(waited, 1000);  // the connection's settle time
  EXPECT_EQ(printLines(), (QStringList{"🚀 [Print Closing] Intentando impresión nativa Sunmi...",
                                       "✅ [Print Closing] Cierre impreso por Sunmi exitosamente."}));
}

TEST_F(ClosingPrintTest, SunmiTicketWithEverySwitchOffAndABareRecord) {
  platform.enableSunmiRecorder();
  // Clearing the header texts drops the address and phone lines, but the business name line is
  // still printed, empty.
  ClosingPreviewModel s = sunmi(false);
  s.businessName.clear();
  s.address.clear();
  s.phone.clear();
  // A movement without a kind is a withdrawal; with movements the deposits
  // fall back to "additions" because theirs sum to 0. Shifts are not read.
  const ClosingReportData bare(rec({{"additions", "5000.00"},
                                    {"withdrawals", "999.00"},
                                    {"movementsList", json::array({movement(nullptr, "x", "40.00")})},
                                    {"observations", "no se imprime"},
                                    {"shiftsList", json::array({shift("1", "ana", 0, {})})}}));
  // The 999.00 in "withdrawals" loses to the movements, whose single entry gives the printed
  // 40.00. Both movement totals are printed although their switches are off.
  EXPECT_EQ(print(s, bare).route, ClosingPrintResult::Route::Sunmi);
  EXPECT_EQ(sunmiTranscript(), kAllOffBare);
}

TEST_F(ClosingPrintTest, TicketStandInsAndZeroMethods) {
  platform.enableSunmiRecorder();
  // Three kinds of entry: a method with zero amounts, a bare string instead of an object, and an
  // object without a name.
  const ClosingReportData r(rec(
      {{"closingNumber", ""},
       {"paymentMethods",
        json::array({method("Cheque", "0", "0.00"), "Efectivo", rec({{"expected", "10.00"}, {"amount", "10.01"}})})}}));
  // Calls the template directly, without the helper and its fallback. The record and the settings
  // are parameters, not captures, so they live in the coroutine's own frame while it is suspended.
  drive([](ClosingReportData d, ClosingPreviewModel s) -> QCoro::Task<bool> {
    co_await SunmiClosureTemplate::printClosure(d.report(), s);
    co_return true;
  }(r, sunmi(true)));
  const QStringList t = sunmiTranscript();
  EXPECT_TRUE(t.contains(QStringLiteral("text 24bc # ---")));
  EXPECT_TRUE(t.contains(QStringLiteral("cols Cajero:/6 24l | admin/6 24r")));
  EXPECT_TRUE(t.contains(QStringLiteral("cols Inicio:/6 24l | --:--/6 24r")));
  // A cent apart is not bold; the nameless method is "N/A"; "Cheque" has no line.
  EXPECT_TRUE(t.contains(QStringLiteral("cols N/A/5 24l | 10.00/3 24r | 10.01/4 24r")));
  EXPECT_FALSE(t.join(u'\n').contains(QStringLiteral("Cheque")));
  // Without an "expectedAdjusted" key the total comes from the methods: Cheque adds 0, the bare
  // string has no amount, and the nameless method gives 10.00.
  EXPECT_TRUE(t.contains(QStringLiteral("cols Total Esperado:/6 24bl | 10.00/6 24br")));
}

// The third argument of printRow turns both cells bold; left out, they are plain.
TEST_F(ClosingPrintTest, SharedSunmiRow) {
  platform.enableSunmiRecorder();
  drive([]() -> QCoro::Task<bool> {
    co_await SunmiPayrollTemplate::printRow(QStringLiteral("Salario:"), QStringLiteral("250,000.00"));
    co_await SunmiPayrollTemplate::printRow(QStringLiteral("TOTAL:"), QStringLiteral("1.00"), true);
    co_return true;
  }());
  EXPECT_EQ(sunmiTranscript(),
            (QStringList{"cols Salario:/6 24l | 250,000.00/6 24r", "cols TOTAL:/6 24bl | 1.00/6 24br"}));
}

TEST_F(ClosingPrintTest, AFailureAtAnyOperationFallsBackToOnePdf) {
  platform.enableSunmiRecorder();
  const int operations = int(kAllOn.size());
  // Captured by reference below, so each round can reset the counter and move the failure without
  // registering the answers again.
  int count = 0;
  int failAt = 0;
  const auto failing = [&count, &failAt](const QCborValue&) -> std::optional<QCborValue> {
    // The count starts at 1 for the first operation, so the initial failAt of 0 would match none.
    if (++count == failAt) throw engine::PlatformException(QStringLiteral("jam"), QStringLiteral("papel atascado"));
    return QCborValue();
  };
  // The four methods share one counter, which makes failAt a position in the whole ticket and not
  // among calls of one kind.
  for (const char* m : {"printText", "printColumns", "printSeparatorLine", "lineWrap"})
    platform.answer(engine::channels::kSunmiPrinter, QString::fromUtf8(m), failing);
  // The first, the second, a row and the last operation before the cut.
  for (const int n : {1, 2, 9, operations - 2}) {
    // With n = 9 the Cajero row throws. The recorder still notes that call, so the transcript is
    // the first nine entries of kAllOn.
    failAt = n;
    count = 0;
    platform.clearCalls();
    viewer->calls.clear();
    console.clear();
    const ClosingPrintResult r = print(sunmi(true));
    EXPECT_EQ(r.route, ClosingPrintResult::Route::Pdf) << failAt;
    // The ticket stops at the failing operation (a failure in the cut is only logged).
    EXPECT_EQ(sunmiTranscript(), kAllOn.mid(0, failAt)) << failAt;
    // Exactly one hand-off: the half-printed ticket must lead to a single PDF.
    ASSERT_EQ(viewer->calls.size(), 1u) << failAt;
    EXPECT_EQ(QFileInfo(r.outcome.filePath).fileName(), "documento.pdf");
    const QStringList lines = printLines();
    // The attempt, the failure and the PDF line; an assertion, because the indexes below depend on
    // the count.
    ASSERT_EQ(lines.size(), 3) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("⚠️ [Print Closing] Falló Sunmi: "))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("papel atascado")));
    EXPECT_EQ(lines[2], QStringLiteral("📄 [Print Closing] Generando documento PDF..."));
  }
}

// The recorder stays off here, so the ticket route cannot succeed and all five names end in a PDF.
TEST_F(ClosingPrintTest, PrinterNamesOfThePdfPath) {
  struct Case {
    const char* printer;
    const char* handedOn;  // the name printSmart receives
    bool triesSunmi;
  };
  // Only "Sunmi", exactly, tries the built-in printer; this host has no
  // service there, so binding fails on all three attempts and the PDF follows.
  const Case cases[] = {{"Sunmi", "", true},
                        {"sunmi", "sunmi", false},
                        {"Ninguna", "", false},
                        {"HP LaserJet", "HP LaserJet", false},
                        {"", "", false}};
  for (const Case& c : cases) {
    viewer->calls.clear();
    console.clear();
    // The waited time adds up over prints, so it starts again from 0 for each name.
    waited = 0;
    ClosingPreviewModel s = design("58mm");
    s.printerName = QString::fromUtf8(c.printer);
    const ClosingPrintResult r = print(s);
    EXPECT_EQ(r.route, ClosingPrintResult::Route::Pdf) << c.printer;
    EXPECT_EQ(viewer->calls.size(), 1u) << c.printer;
    // "Sunmi" and "Ninguna" are handed on as an empty name, while "sunmi" passes through like any
    // ordinary printer name.
    EXPECT_EQ(closingPdfPrinterName(s.printerName), QString::fromUtf8(c.handedOn)) << c.printer;
    EXPECT_EQ(QFileInfo(r.outcome.filePath).fileName(), "documento.pdf") << c.printer;
    EXPECT_TRUE(r.outcome.filePath.startsWith(platform.tempDir())) << c.printer;
    EXPECT_EQ(printLines().first().startsWith(QStringLiteral("🚀")), c.triesSunmi) << c.printer;
    // Three attempts have two pauses between them, hence twice the retry time; the other names do
    // not wait.
    EXPECT_EQ(waited, c.triesSunmi ? 2 * SunmiPrinterService::kRetryMs : 0) << c.printer;
  }
}

TEST_F(ClosingPrintTest, AFailedHandOffShowsItsRedMessageOnlyWhileTheScreenIsThere) {
  // Answers with a folder under /proc, where no file can be created, so saving the PDF fails.
  platform.answer(engine::channels::kPathProvider, QStringLiteral("getTemporaryDirectory"),
                  QCborValue(QStringLiteral("/proc/no-se-puede")));
  QStringList shown;
  auto screen = std::make_unique<QObject>();
  // The context is tied to the screen object, and the callback collects what would be shown there.
  const PrintContext context = PrintContext::of(screen.get(), [&shown](const QString& m) { shown << m; });
  EXPECT_EQ(print(design("A4"), plainReport(), context).route, ClosingPrintResult::Route::Failed);
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Error al imprimir: "))) << shown[0].toStdString();
  // Destroying the screen must silence the message but not change the result: the second print
  // still reports Failed, and the list stays at one entry.
  screen.reset();
  EXPECT_EQ(print(design("A4"), plainReport(), context).route, ClosingPrintResult::Route::Failed);
  EXPECT_EQ(shown.size(), 1);
}

}  // namespace

// The cash movement voucher: the cashier's name, the rows and the amount on
// the PDF, the roll widths, the Sunmi route with its console lines and the
// fall back to one PDF when the ticket fails. Runs on a temp database.

#include "../printing/pdf_tools.h"
#include "print_db_fixture.h"

#include "store/engine/app_database.h"
#include "data/register/closing_settings_repository.h"
#include "services/register/movement_pdf.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

using testing_support::runTask;

class MovementVoucherTest : public print_design_test::PrintDbTest {
protected:
  void SetUp() override {
    // Set before the base SetUp, so the fixture is built under this time. It differs from the
    // movements' own times, so a voucher printing the current time, 09:07 PM, would fail the date
    // checks.
    clock_.setNow(QDateTime(QDate(2026, 3, 5), QTime(21, 7)));
    PrintDbTest::SetUp();
    testing_support::runTask(db().run([](AppDatabase& d) {
      // Id 3 is the cashier the tests print by name. The other ids they use, 0 and 99, are not
      // inserted here and cover a movement without a user and one whose user is not found.
      d.customStatement(QStringLiteral("INSERT INTO users (id, username, password_hash, is_active, created_at) "
                                       "VALUES (3, 'ana', 'x', 1, 0)"));
      return 0;
    }));
  }

  void settings(const QString& printer, const QString& paper) {
    runTask(db().run([printer, paper](AppDatabase& d) {
      ClosingSettingsRepository dao(d);
      // Loads the settings first and changes only the fields the voucher tests need, so the rest
      // is saved back as it was.
      ClosingPreviewModel s = dao.loadSettings();
      s.printerName = printer;
      s.paperSize = paper;
      s.businessName = QStringLiteral("Panadería La Espiga");
      s.phone = QStringLiteral("2222-3333");
      s.address = QStringLiteral("Avenida 2");
      dao.saveSettings(s);
      return 0;
    }));
  }

  // Prints and answers the text of the one PDF handed to the viewer.
  QString printPdf(const CashMovementModel& m, QString* fileName = nullptr, double* width = nullptr) {
    // Cleared on each call, so a test can print several times and still demand exactly one PDF per
    // movement.
    viewer->calls.clear();
    drive(run(db(), output(), m));
    if (viewer->calls.size() != 1u) {
      // A fatal ASSERT cannot be used in a function that returns a value, so the failure is
      // recorded and an empty text returned. The console lines are added because they show which
      // route was taken.
      ADD_FAILURE() << "viewer calls: " << viewer->calls.size() << "\n" << console.join(u'\n').toStdString();
      return {};
    }
    // The viewer gets the file's path as its last argument; the text, the name and the width are
    // all taken from that file.
    const QString path = viewer->calls.front().arguments.last();
    if (fileName) *fileName = QFileInfo(path).fileName();
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    if (width) {
      // Takes the first number after "Page size:" in pdfinfo's output, which is the page width in
      // points. If the tool gives no answer the width becomes 0, and the caller's comparison
      // fails.
      const std::optional<QString> info = pdf_tools::run(QStringLiteral("pdfinfo"), {}, pdf, false);
      const QString line = info ? info->section(QStringLiteral("Page size:"), 1).section(u'\n', 0, 0) : QString();
      *width = line.trimmed().section(u' ', 0, 0).toDouble();
    }
    return pdf_tools::text(pdf).value_or(QString());
  }
  // The movement and the output are taken by value, so they live in the coroutine's frame while it
  // is suspended. The database is a reference and has to outlive the task.
  static QCoro::Task<int> run(AppDatabase& d, PrintOutput output, CashMovementModel m) {
    co_await MovementPrinterHelper::printMovement(d, m, std::move(output));
    co_return 0;
  }
};

// Chosen to reach the fallbacks: user 0, no work shift and a description made of spaces only. The
// amount is negative, so the handling of the sign can be seen too.
CashMovementModel withdrawalMovement() {
  CashMovementModel m;
  m.id = 41;
  m.closureId = 57;
  m.methodName = QStringLiteral("Efectivo");
  m.amount = -5000;
  m.type = QStringLiteral("withdraw");
  m.description = QStringLiteral("   ");
  m.userId = 0;
  m.date = QDateTime(QDate(2026, 3, 5), QTime(14, 7));
  return m;
}

TEST_F(MovementVoucherTest, PdfOfAWithdrawalWithoutUserOrShift) {
  if (!pdf_tools::available()) GTEST_SKIP() << "poppler tools missing";
  settings(QStringLiteral("Ninguna"), QStringLiteral("58mm"));
  QString name;
  double width = 0;
  const QString text = printPdf(withdrawalMovement(), &name, &width);
  EXPECT_EQ(name, "movement_41.pdf");
  // The page is as wide as the roll: 58 mm × 72 / 25.4 = 164.41 points.
  EXPECT_NEAR(width, 164.41, 0.01);
  // The blank description counts as missing, 14:07 is written on the 12-hour clock as 02:07 PM,
  // and the amount keeps its sign, with a point for thousands and a comma for decimals.
  for (const char* want : {"Panadería La Espiga", "2222-3333", "Avenida 2", "RETIRO DE CAJA", "Cierre #:", "57",
                           "SISTEMA", "05/03/2026 02:07 PM", "Efectivo", "-5.000,00", "SIN DESCRIPCIÓN",
                           "Firma Cajero: __________________", "Recibo generado por Tallora POS"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(want))) << want << "\n" << text.toStdString();
  // The movement has no work shift, so the row is left out altogether, label included.
  EXPECT_FALSE(text.contains(QStringLiteral("Turno #:")));
  EXPECT_FALSE(text.contains(QStringLiteral("Tel:")));  // the phone has no label on the PDF
  // "Ninguna" as the printer's name counts as having no printer, yet the PDF is still made.
  EXPECT_TRUE(console.contains(QStringLiteral("⚠️ No hay impresora de sistema configurada.")));
  EXPECT_TRUE(console.contains(QStringLiteral("📄 [Movement] Usando PDF para movimiento...")));
}

TEST_F(MovementVoucherTest, CashierShiftDepositAndPaper) {
  if (!pdf_tools::available()) GTEST_SKIP() << "poppler tools missing";
  struct Case {
    const char* paper;
    double width;
  };
  // A4, an unlisted roll and an empty setting all print on the 80 mm roll, 80 × 72 / 25.4 = 226.77
  // points, so even the A4 setting does not give a full page.
  for (const Case& c : {Case{"A4", 226.77}, Case{"44mm", 226.77}, Case{"80mm", 226.77}, Case{"", 226.77}}) {
    settings(QStringLiteral("HP LaserJet"), QString::fromUtf8(c.paper));
    CashMovementModel m = withdrawalMovement();
    m.userId = 3;
    m.workShiftId = 4;
    m.type = QStringLiteral("add");
    m.amount = 1234.5;
    // An empty payment method is printed as "General".
    m.methodName.clear();
    m.description = QStringLiteral("Cambio del banco");
    m.date = QDateTime(QDate(2026, 3, 5), QTime(9, 5));
    double width = 0;
    const QString text = printPdf(m, nullptr, &width);
    EXPECT_NEAR(width, c.width, 0.01) << c.paper;
    for (const char* want :
         {"INGRESO DE CAJA", "Turno #:", "ana", "05/03/2026 09:05 AM", "General", "1.234,50", "Cambio del banco"})
      EXPECT_TRUE(text.contains(QString::fromUtf8(want))) << c.paper << ": " << want;
  }
  CashMovementModel gone = withdrawalMovement();
  // A user id that is set but not found gives DESCONOCIDO, whereas id 0 in the test above gives
  // SISTEMA.
  gone.userId = 99;
  EXPECT_TRUE(printPdf(gone).contains(QStringLiteral("DESCONOCIDO")));
  EXPECT_FALSE(console.contains(QStringLiteral("⚠️ No hay impresora de sistema configurada.")));
}

TEST_F(MovementVoucherTest, SunmiTicketThenNoPdf) {
  platform.enableSunmiRecorder();
  settings(QStringLiteral("Sunmi"), QStringLiteral("80mm"));
  CashMovementModel m = withdrawalMovement();
  // Here the description has no value at all, while the PDF test passes spaces; both must lead to
  // the text for a missing description.
  m.description.reset();
  m.userId = 3;
  drive(run(db(), output(), m));
  EXPECT_TRUE(viewer->calls.empty());
  const QStringList lines = sunmiTranscript();
  // The ticket writes amounts its own way: -5000 appears without its sign and as 5,000.00, where
  // the PDF has -5.000,00.
  EXPECT_TRUE(lines.contains(QStringLiteral("cols Efectivo/6 24bl | 5,000.00/6 24br")))
      << lines.join(u'\n').toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("text 24l Sin descripción")));
  EXPECT_TRUE(lines.contains(QStringLiteral("cols Cajero:/6 24l | ana/6 24r")));
  // The complete list is compared, so a line about falling back to the PDF would fail the test, in
  // addition to the viewer having no calls.
  EXPECT_EQ(console.filter(QStringLiteral("[Movement]")),
            (QStringList{"🚀 [Movement] Intentando impresión nativa Sunmi...",
                         "✅ [Movement] Ticket impreso por Sunmi."}));
  EXPECT_GE(waited, 50);
}

TEST_F(MovementVoucherTest, AFailingTicketFallsBackToOnePdf) {
  platform.enableSunmiRecorder();
  int count = 0;
  platform.answer(engine::channels::kSunmiPrinter, QStringLiteral("printColumns"),
                  [&count](const QCborValue&) -> std::optional<QCborValue> {
                    // The first call succeeds and the second throws, so the ticket breaks off
                    // after some of it has already been sent. The counter is captured by reference
                    // and has to live until printing is over.
                    if (++count == 2)
                      throw engine::PlatformException(QStringLiteral("jam"), QStringLiteral("papel atascado"));
                    return QCborValue();
                  });
  settings(QStringLiteral("Sunmi"), QStringLiteral("80mm"));
  drive(run(db(), output(), withdrawalMovement()));
  ASSERT_EQ(viewer->calls.size(), 1u);
  EXPECT_EQ(QFileInfo(viewer->calls.front().arguments.last()).fileName(), "movement_41.pdf");
  // The pattern has two alternatives because the error line says "movimiento" and lacks the
  // [Movement] tag. The three lines are the attempt, the error and the switch to the PDF, in that
  // order.
  const QStringList lines = console.filter(QRegularExpression(QStringLiteral("Movement|movimiento")));
  ASSERT_EQ(lines.size(), 3) << console.join(u'\n').toStdString();
  EXPECT_TRUE(lines[1].startsWith(QStringLiteral("❌ Error al imprimir movimiento Sunmi: ")));
  EXPECT_TRUE(lines[1].contains(QStringLiteral("papel atascado")));
  EXPECT_EQ(lines[2], QStringLiteral("📄 [Movement] Usando PDF para movimiento..."));
}

}  // namespace

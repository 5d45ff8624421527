// The register close over a temp database: the acceptance day end to end
// (figures, detail rows, report record, cloud form, e-mail file), the one
// transaction of the write, and reporting failures after the commit.

#include "register_fixture.h"

#include "testsupport/seeds/register_day_seed.h"
#include "services/cloud/cloud_sync_service.h"
#include "state/register/cash_movement_provider.h"
#include "state/register/fiscal_closure_provider.h"
#include "state/register/register_cloud.h"

#include <QDir>
#include <nlohmann/json.hpp>

namespace {

using namespace register_test;
using json = nlohmann::ordered_json;

// Each test starts from the seeded acceptance day, with closing 7 open and shifts switched off.
// close() runs the whole close and hands back its outcome, closeFailure() turns a thrown error
// into text, and statusOf() asks the database whether the write stayed. fake and screen point to
// one object, so a test steers through fake what the service sees through screen.
class RegisterCloseTest : public RegisterTest {
protected:
  // The base must run first because it builds the container that db() reads from. general() comes
  // last: it writes the shift switch and also reloads the settings holder, so the new value is in
  // force before a test begins.
  void SetUp() override {
    RegisterTest::SetUp();
    runTask(db().transaction([](AppDatabase& d) { return seedRegisterDay(d, QDate(2026, 3, 5)).closing; }));
    general(QStringLiteral("enable_shifts = 0"));
  }
  // Blocks until the close has finished, so a test can check the tables right after it. Errors
  // thrown by the service pass through to the caller.
  ClosingOutcome close(QHash<QString, QString> counted, std::optional<QString> observations = std::nullopt,
                       qint64 id = 7) {
    return runTask(
        FiscalClosureService::saveFiscalClosureDetails(id, ref(), screen, std::move(counted), std::move(observations)));
  }
  // An empty result means that the close went through, and then it has also changed the database.
  // A test that expects a refusal must therefore check the text or the tables.
  QString closeFailure(QHash<QString, QString> counted, std::optional<QString> observations = std::nullopt) {
    try {
      close(std::move(counted), std::move(observations));
    } catch (const std::exception& e) {
      return QString::fromUtf8(e.what());
    }
    return QString();
  }
  QString statusOf(qint64 id) {
    return scalar(QStringLiteral("SELECT status FROM fiscal_closures WHERE id = ?"), {id}).toText();
  }
  // Transferencia is left out on purpose: an uncounted method still has to get its own row, with
  // zeros. The cash is typed with a thousands comma and must read as 18750, which is 250 short of
  // the expected 19000.
  static QHash<QString, QString> dayCount(const char* cash = "18,750") {
    return {{QStringLiteral("Efectivo"), QString::fromUtf8(cash)},
            {QStringLiteral("Tarjeta"), QStringLiteral("10000")}};
  }

  // Kept under its concrete type so that tests can set shown and read the collected errors.
  std::shared_ptr<FakeClosingScreen> fake = std::make_shared<FakeClosingScreen>();
  std::shared_ptr<ClosingScreenPort> screen = fake;
};

TEST_F(RegisterCloseTest, AcceptanceDay) {
  // The address is stored with a space on each side, and the e-mail file is still expected further
  // down.
  general(QStringLiteral(
      "cloud_sync_enabled = 1, cloud_business_id = 'panaderia-01', business_email = ' duena@espiga.cr '"));
  closingSettings(QStringLiteral("email_closure_report_enabled = 1, business_name = 'Panadería La Espiga'"));

  // Counted 18750 + 10000 = 28750 against an expected 29000 leaves -250, hence "faltante".
  const ClosingOutcome out = close(dayCount());
  EXPECT_EQ(out.figures.balanceStatus, QStringLiteral("faltante"));

  // The rows are packed into one JSON text inside the database unit, so that they can be compared
  // as a whole afterwards. Sorting by id checks the order in which they were inserted.
  const json rows = json::parse(
      runTask(db().run([](AppDatabase& d) {
        json all = json::array();
        for (const QueryRow& r : d.customSelect(QStringLiteral(
                 "SELECT payment_method, expected_amount, counted_amount, difference, note FROM fiscal_closure_details"
                 " WHERE closure_id = 7 ORDER BY id")))
          all.push_back({r.at(0).toText().toStdString(), r.at(1).toReal(), r.at(2).toReal(), r.at(3).toReal(),
                         r.at(4).toText().toStdString()});
        return QString::fromStdString(all.dump());
      })).toStdString());
  // Expected cash is 15500 in sales + 10000 added - 6500 withdrawn = 19000. The opening amount of
  // 50000 is not part of it while shifts are off.
  EXPECT_EQ(rows, json::parse(R"([["Efectivo",19000.0,18750.0,-250.0,""],["Tarjeta",10000.0,10000.0,0.0,""],
                                 ["Transferencia",0.0,0.0,0.0,""]])"));
  EXPECT_EQ(statusOf(7), QStringLiteral("closed"));
  EXPECT_EQ(scalar(QStringLiteral("SELECT balance_status FROM fiscal_closures WHERE id = 7")).toText(),
            QStringLiteral("faltante"));

  // The totals follow from the day: sales 15500 + 10000 = 25500, and 25500 + 10000 - 6500 = 29000
  // for expectedAdjusted. Amounts are texts with two decimals. Because this is ordered_json, the
  // comparison fails on a different key order too.
  const json golden = json::parse(R"({
    "closingNumber": "7", "date": "05/03/2026", "userOpen": "admin", "userClose": "admin",
    "openTime": "7:00 AM", "closeTime": "9:05 PM", "openingAmount": "50000.00", "totalSales": "25500.00",
    "expectedAdjusted": "29000.00", "totalReported": "28750.00", "difference": "-250.00",
    "withdrawals": "6500.00", "additions": "10000.00",
    "paymentMethods": [{"name": "Efectivo", "expected": "19000.00", "amount": "18750.00"},
                       {"name": "Tarjeta", "expected": "10000.00", "amount": "10000.00"},
                       {"name": "Transferencia", "expected": "0.00", "amount": "0.00"}],
    "observations": "",
    "movementsList": [{"type": "Retiro", "detail": "GASTO PERSONAL - Pago proveedor pan", "amount": "6500.00"},
                      {"type": "Ingreso", "detail": "Cambio de billetes", "amount": "10000.00"}],
    "shiftsList": [], "reportTitle": "REPORTE CAJA"})");
  EXPECT_EQ(out.record.toJson(), golden) << out.record.toJson().dump(1);

  ASSERT_TRUE(out.cloudForm.has_value());
  // A reference into out, which has to stay alive for the checks below.
  const json& cloud = out.cloudForm->values();
  // The 18 keys of the record above plus the eight that the cloud form adds, from businessName to
  // accumulatedInvoicesList.
  EXPECT_EQ(cloud.size(), 26u);
  EXPECT_EQ(cloud["balanceStatus"], "faltante");
  EXPECT_EQ(cloud["shiftsEnabled"], false);
  EXPECT_EQ(cloud["personalExpenses"], "6500.00");
  EXPECT_EQ(cloud["accumulatedInvoices"], "3200.00");
  EXPECT_EQ(cloud["businessName"], "Panadería La Espiga");
  EXPECT_EQ(cloud["openedAt"], "2026-03-05T07:00:00.000");
  ASSERT_EQ(cloud["accumulatedInvoicesList"].size(), 1u);
  EXPECT_EQ(cloud["accumulatedInvoicesList"][0]["description"], "Proveedor de harina");
  EXPECT_FALSE(out.record.toJson().contains("balanceStatus"));  // the cloud form is a copy
  // The upload runs in the background, so its call can be counted only after settle().
  settle();
  EXPECT_EQ(calls_.count(QStringLiteral("CloudSyncService::syncClosureReport")), 1);
  EXPECT_EQ(registerCloud(ref()).lastClosureReport(), cloud);

  ASSERT_TRUE(out.emailPdfPath.has_value());
  // The closing number is padded to three digits, so 7 becomes 007.
  EXPECT_EQ(QFileInfo(*out.emailPdfPath).fileName(), QStringLiteral("reporte_cierre_007.pdf"));
  EXPECT_GT(QFileInfo(*out.emailPdfPath).size(), 0);
  EXPECT_TRUE(out.warnings.isEmpty()) << out.warnings.join(u'\n').toStdString();
  EXPECT_TRUE(logText().contains(QStringLiteral("🔒 [CerrarCaja] closure #7 marcado status=closed en BD")));

  // The register holders follow: no open closing, the rows published.
  EXPECT_FALSE(ref().read(fiscalClosureProvider).state().openClosure.has_value());
  // Three rows although two methods were counted: the zero row for Transferencia is published as
  // well.
  EXPECT_EQ(ref().read(fiscalClosureDetailProvider).state().details.size(), 3u);
}

TEST_F(RegisterCloseTest, TheFloatInTheDrawerIsASurplusWithoutShifts) {
  // The count is the 18750 of before plus the 50000 float. With 19000 expected in cash, the
  // surplus is 68750 - 19000 = 49750, and the card matches exactly.
  const ClosingOutcome out = close(dayCount("68,750"));
  EXPECT_EQ(out.figures.balanceStatus, QStringLiteral("sobrante"));
  EXPECT_EQ(out.record.toJson()["difference"], "49750.00");
  EXPECT_FALSE(out.cloudForm.has_value());  // cloud sync off
}

// Closes the same closing several times in a row: two failed attempts must leave it open and
// without rows, the next must succeed, and one more must be refused. The order matters, since each
// step starts from what the one before left behind.
TEST_F(RegisterCloseTest, TheWriteIsOneTransaction) {
  // A 151-character observation: the row batch fails, nothing stays.
  EXPECT_FALSE(closeFailure(dayCount(), QString(151, u'x')).isEmpty());
  EXPECT_EQ(count(QStringLiteral("fiscal_closure_details")), 0);
  EXPECT_EQ(statusOf(7), QStringLiteral("open"));

  // A failure after the rows are inserted takes them back with it.
  runTask(db().run([](AppDatabase& d) {
    // The trigger lets the detail rows go in and fails the later update of the closing. In SQLite,
    // ABORT undoes just the failing statement, so finding no rows afterwards shows that the
    // surrounding transaction was rolled back.
    d.customStatement(QStringLiteral("CREATE TRIGGER fail_close BEFORE UPDATE ON fiscal_closures"
                                     " BEGIN SELECT RAISE(ABORT, 'fallo inyectado'); END"));
    return 0;
  }));
  // The database's own message has to reach the caller, not a general one.
  EXPECT_TRUE(closeFailure(dayCount()).contains(QStringLiteral("fallo inyectado")));
  EXPECT_EQ(count(QStringLiteral("fiscal_closure_details")), 0);
  EXPECT_EQ(statusOf(7), QStringLiteral("open"));
  EXPECT_TRUE(console.join(u'\n').contains(QStringLiteral("❌ Error en saveFiscalClosureDetails: ")));

  // With the trigger gone, the same closing can be closed, so a failed attempt does not block a
  // retry.
  runTask(db().run([](AppDatabase& d) {
    d.customStatement(QStringLiteral("DROP TRIGGER fail_close"));
    return 0;
  }));
  close(dayCount());
  // Three and not more: nothing from the failed attempts has been left in the table.
  EXPECT_EQ(count(QStringLiteral("fiscal_closure_details")), 3);
  // A second close of the same closing is refused and stores no second set.
  EXPECT_EQ(closeFailure(dayCount()), QStringLiteral("El cierre #7 ya está cerrado."));
  EXPECT_EQ(count(QStringLiteral("fiscal_closure_details")), 3);
}

// Breaks the cloud form, the print and the e-mail file at once. The close must still return
// normally with the closing stored as closed, and each failure must add a warning of its own
// without stopping the next step.
TEST_F(RegisterCloseTest, ReportingFailuresAfterTheCommitOnlyWarn) {
  general(QStringLiteral("cloud_sync_enabled = 1, cloud_business_id = 'panaderia-01', business_email = 'a@b.cr'"));
  closingSettings(QStringLiteral("auto_print = 1, email_closure_report_enabled = 1"));
  // The viewer cannot be started: the PDF is kept, the screen says so.
  viewer->answer.status = LaunchResult::Status::FailedToStart;
  viewer->answer.error = QStringLiteral("impresora desconectada");
  // The e-mail file cannot be written: a folder stands where it goes.
  ASSERT_TRUE(QDir().mkpath(QDir(platform.tempDir()).filePath(QStringLiteral("reporte_cierre_007.pdf"))));
  // The accumulated-invoice read fails.
  runTask(db().run([](AppDatabase& d) {
    // The cloud form needs this table, so building it fails and nothing is uploaded. That is why
    // the sync count at the end is 0.
    d.customStatement(QStringLiteral("ALTER TABLE accumulated_invoices RENAME TO accumulated_invoices_gone"));
    return 0;
  }));

  const ClosingOutcome out = close(dayCount());
  EXPECT_EQ(statusOf(7), QStringLiteral("closed"));
  // An assertion that stops the test, because the lines below index into the list. The warnings
  // come in the order of the steps: cloud, print, e-mail.
  ASSERT_EQ(out.warnings.size(), 3) << out.warnings.join(u'\n').toStdString();
  for (const QString& w : out.warnings) EXPECT_TRUE(w.startsWith(QStringLiteral("🔒 [CerrarCaja] ")));
  EXPECT_TRUE(out.warnings[0].contains(QStringLiteral("nube")));
  EXPECT_TRUE(out.warnings[1].contains(QStringLiteral("impresión")));
  EXPECT_TRUE(out.warnings[2].contains(QStringLiteral("correo")));
  const QString log = logText();
  EXPECT_TRUE(log.contains(QStringLiteral("❌ [CerrarCaja] Falló la impresión automática del cierre #7")));
  EXPECT_TRUE(console.join(u'\n').contains(QStringLiteral("⚠️ Error imprimiendo cierre: ")));
  // The print got as far as the viewer, so the failure comes from the launch and not from building
  // the PDF.
  EXPECT_EQ(viewer->calls.size(), 1u);
  ASSERT_EQ(fake->errors->size(), 1);
  EXPECT_TRUE(fake->errors->front().startsWith(QStringLiteral("Error al imprimir: ")));
  EXPECT_TRUE(console.join(u'\n').contains(QStringLiteral("⚠️ Error al generar/enviar PDF por correo: ")));
  EXPECT_EQ(calls_.count(QStringLiteral("CloudSyncService::syncClosureReport")), 0);
}

TEST_F(RegisterCloseTest, PrintsOnlyWhileTheScreenIsShownAndPadsTheFileName) {
  closingSettings(QStringLiteral("auto_print = 1"));
  // printContext() now hands out a null owner, which the close must take as a reason to skip the
  // print and not as an error.
  fake->shown = false;
  close(dayCount());
  EXPECT_EQ(statusOf(7), QStringLiteral("closed"));
  EXPECT_TRUE(viewer->calls.empty());
  EXPECT_TRUE(console.contains(QStringLiteral("⚠️ No se puede imprimir porque no hay Context UI disponible.")));

  // Shown, the close hands its report to the printer itself: the PDF reaches the viewer.
  fake->shown = true;
  sql(QStringLiteral(
          "INSERT INTO fiscal_closures (id, start_date_time, opening_amount, status) VALUES (8, ?, 0, 'open')"),
      {QDateTime(QDate(2026, 3, 5), QTime(20, 0))});
  // Closing 7 is already closed, so a fresh one is needed. It has no sales and opens at 0, which
  // makes an empty count balance.
  const ClosingOutcome printed = close({}, std::nullopt, 8);
  ASSERT_EQ(viewer->calls.size(), 1u);
  EXPECT_TRUE(printed.warnings.isEmpty()) << printed.warnings.join(u'\n').toStdString();
  EXPECT_TRUE(fake->errors->isEmpty());

  // Printing is switched off again, so the last close exercises the e-mail file on its own.
  closingSettings(QStringLiteral("auto_print = 0, email_closure_report_enabled = 1"));
  general(QStringLiteral("business_email = 'a@b.cr'"));
  sql(QStringLiteral(
          "INSERT INTO fiscal_closures (id, start_date_time, opening_amount, status) VALUES (1234, ?, 0, 'open')"),
      {QDateTime(QDate(2026, 3, 5), QTime(20, 0))});
  const ClosingOutcome out = close({}, std::nullopt, 1234);
  // Nothing expected and nothing counted gives a difference of 0, which is "ok".
  EXPECT_EQ(out.figures.balanceStatus, QStringLiteral("ok"));
  ASSERT_TRUE(out.emailPdfPath.has_value());
  // Padding sets a minimum width and cuts nothing: 5 becomes 005, while 1234 keeps its four
  // digits.
  EXPECT_EQ(QFileInfo(*out.emailPdfPath).fileName(), QStringLiteral("reporte_cierre_1234.pdf"));
  EXPECT_EQ(FiscalClosureService::emailFileName(5), QStringLiteral("reporte_cierre_005.pdf"));
}

}  // namespace

// The payroll report: its snapshot, the close sequence with its e-mail and
// print outcomes, the two printing roads, the A4 layout and the past-period
// figures.

#include "payroll_fixture.h"

#include "services/payroll/payroll_pdf.h"
#include "services/printing/layout/document_layout.h"
#include "services/printing/layout/laid_out_document.h"
#include "state/printing/print_output_provider.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using namespace payroll_test;

// Stands in for the PDF viewer and notes when the print happened.
class OrderedViewer : public PdfViewerLauncher {
public:
  // Borrows the fixture's list, which has to outlive the viewer.
  explicit OrderedViewer(QStringList* events) : events_(events) {}
  std::vector<ViewerCommand> calls;
  // Starts no program: it keeps the command and answers at once with a default result, which the
  // close records as printed.
  QCoro::Task<LaunchResult> run(ViewerCommand command) override {
    calls.push_back(command);
    *events_ << QStringLiteral("print");
    co_return LaunchResult{};
  }

private:
  QStringList* events_;
};

// Adds a viewer that writes into the same events list as the mail handler, plus the example period
// that most of these tests close.
class PayrollReportTest : public PayrollTest {
protected:
  // The base must run first: it builds the container and installs its own viewer, which is
  // replaced here.
  void SetUp() override {
    PayrollTest::SetUp();
    ref().read(printOutputProvider).viewer = orderedViewer;
  }
  // Ana with the report's example movements in an open period; closes it at
  // 18:30 two weeks later when asked.
  qint64 examplePeriod() {
    const Employee ana = employee(QStringLiteral("Ana"), 300000);
    const qint64 pid = openPeriod();
    // The minutes 1 to 3 fix the order in the snapshot. The pay comes to 300000 - 50000 + 20000 =
    // 270000; the payment of 100000 is listed but not subtracted.
    movement(ana, pid, MovementType::vale, 50000, 1, QStringLiteral("Adelanto"));
    movement(ana, pid, MovementType::bono, 20000, 2);
    movement(ana, pid, MovementType::pagoNomina, 100000, 3);
    // Only moves the clock. The period is still open on return, and the test's own close() then
    // takes this moment as the end date.
    clock_.setNow(QDateTime(QDate(2026, 1, 21), QTime(18, 30)));
    return pid;
  }
  // Reads the row anew on each call, so it sees a report_json changed through sql() in between.
  ClosedPayrollReport stored(qint64 pid) {
    return drive(ref().read(payrollReportServiceProvider).forClosedPeriod(periodRow(pid)));
  }
  // Makes the temporary folder a plain file, so no PDF can be written there.
  void breakTemporaryFolder() {
    // The folder has to go first, as a file cannot be created under a name that a directory holds.
    QDir(platform.tempDir()).removeRecursively();
    QFile blocker(platform.tempDir());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  }

  // Can take the address of events here because base class members are built before those of the
  // derived class.
  std::shared_ptr<OrderedViewer> orderedViewer = std::make_shared<OrderedViewer>(&events);
};

// Compared as text, so key order, number format and the newest-first movements all count. The
// period and employee ids are 1 because each test starts on a new database. netImpactRaw leaves
// the payroll payment out: -50000 + 20000 = -30000.
const char* const kExampleSnapshot =
    R"({"v":1,"periodId":1,"startDate":"2026-01-07T09:00:00.000","endDate":"2026-01-21T18:30:00.000",)"
    R"("totalPayroll":270000.0,"businessName":"Tallora POS","address":"","phone":"","employees":[)"
    R"({"name":"Ana","position":"Panadero","baseSalary":300000.0,"netImpactRaw":-30000.0,"finalPay":270000.0,)"
    R"("movements":[)"
    R"({"date":"2026-01-07T09:03:00.000","type":"Pago Nómina","note":null,"auth":"admin","amount":100000.0,"isNegative":false},)"
    R"({"date":"2026-01-07T09:02:00.000","type":"Extra","note":null,"auth":"admin","amount":20000.0,"isNegative":false},)"
    R"({"date":"2026-01-07T09:01:00.000","type":"Vale","note":"Adelanto","auth":"admin","amount":50000.0,"isNegative":true})"
    R"(],"employeeId":1}]})";

// The stored text is the lasting record of the period, so it is checked character by character and
// then once more after a round trip through the reader.
TEST_F(PayrollReportTest, TheCloseStoresTheSnapshotInItsKeyOrder) {
  const qint64 pid = examplePeriod();
  // A deactivated employee must appear neither in the snapshot nor in the total, which stays at
  // 270000 without the extra 1000.
  const Employee gone = employee(QStringLiteral("Inactivo"), 1000);
  runTask(ref().read(employeesProvider).deactivateEmployee(gone.id));
  const std::optional<PayrollCloseResult> result = close(false, false);
  ASSERT_TRUE(result.has_value());
  // With neither print nor mail asked for, the result equals a default one, and both status
  // columns stay null.
  EXPECT_EQ(*result, PayrollCloseResult{});
  const PayrollPeriod row = periodRow(pid);
  EXPECT_EQ(row.status, PeriodStatus::closed);
  EXPECT_EQ(row.endDate, clock_.localNow());
  EXPECT_EQ(row.totalAmount, 270000.0);
  EXPECT_EQ(row.reportJson, QString::fromUtf8(kExampleSnapshot));
  EXPECT_FALSE(row.printStatus || row.emailStatus);
  const ClosedPayrollReport back = stored(pid);
  EXPECT_FALSE(back.rebuilt);
  // Reading and writing the snapshot again gives the same text, so nothing is lost or reordered on
  // the way.
  EXPECT_EQ(back.data.toJsonText(), kExampleSnapshot);
}

// The reader fills gaps in the details but refuses a snapshot whose frame is broken. The first
// table changes a good snapshot in one respect each; the loop at the end holds the refused ones.
TEST_F(PayrollReportTest, SnapshotsAreReadByTheirRules) {
  const json base = json::parse(kExampleSnapshot);
  struct Case {
    const char* name;
    std::function<void(json&)> change;
    std::function<void(const PayrollReportData&)> check;
  };
  // The rules in short: digits past the milliseconds are cut, so .123456 becomes 123 ms; the text
  // "true" is not a boolean and counts as false; absent or null figures become 0 and absent
  // movements an empty list; unknown keys are kept.
  const Case cases[] = {
      {"six fraction digits", [](json& j) { j["startDate"] = "2026-01-07T09:00:00.123456"; },
       [](const PayrollReportData& d) { EXPECT_EQ(d.startDate, QDateTime(QDate(2026, 1, 7), QTime(9, 0, 0, 123))); }},
      {"isNegative as text", [](json& j) { j["employees"][0]["movements"][2]["isNegative"] = "true"; },
       [](const PayrollReportData& d) { EXPECT_EQ(d.employees[0]["movements"][2]["isNegative"], false); }},
      {"no business name", [](json& j) { j.erase("businessName"); },
       [](const PayrollReportData& d) { EXPECT_EQ(d.businessName, QStringLiteral("Tallora POS")); }},
      {"no employees and no total",
       [](json& j) {
         j["employees"] = json::array();
         j.erase("totalPayroll");
       },
       [](const PayrollReportData& d) {
         EXPECT_TRUE(d.employees.empty());
         EXPECT_EQ(d.totalPayroll, 0.0);
       }},
      {"null figures and extra keys",
       [](json& j) {
         j["employees"][0]["finalPay"] = nullptr;
         j["employees"][0].erase("movements");
         j["employees"][0]["extra"] = "kept";
       },
       [](const PayrollReportData& d) {
         EXPECT_EQ(d.employees[0]["finalPay"], 0.0);
         EXPECT_EQ(d.employees[0]["movements"], json::array());
         EXPECT_EQ(d.employees[0]["extra"], "kept");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Works on a fresh copy, so the change of one case does not reach the next.
    json j = base;
    c.change(j);
    c.check(PayrollReportData::fromJson(j));
  }
  // In turn: an end date that is no date, a period id given as text, and no employees key at all.
  // An empty employees list, by contrast, is accepted above.
  for (const char* broken : {R"({"periodId":1,"startDate":"2026-01-07T09:00:00.000","endDate":"x","employees":[]})",
                             R"({"periodId":"1","startDate":"2026-01-07","endDate":"2026-01-07","employees":[]})",
                             R"({"periodId":1,"startDate":"2026-01-07T09:00:00","endDate":"2026-01-07T09:00:00"})"}) {
    SCOPED_TRACE(broken);
    EXPECT_THROW(PayrollReportData::fromJson(json::parse(broken)), PayrollReportFormatError);
  }
}

// There are two ways to lose the snapshot, and both lead to a rebuild from the current tables.
// Only the unreadable one is logged.
TEST_F(PayrollReportTest, AnUnreadableOrAbsentSnapshotIsRebuiltAndMarked) {
  const qint64 pid = examplePeriod();
  ASSERT_TRUE(close(false, false));
  // The raise comes after the close, so 300000 would betray the stored copy and 310000 shows a
  // rebuild.
  sql(QStringLiteral("UPDATE employees SET base_salary = 310000"));
  const QString logLine = QStringLiteral("⚠️ [Planilla] Copia del reporte #%1 ilegible, se reconstruye").arg(pid);

  // This is valid JSON but lacks the dates and the employees, so parsing passes and the snapshot
  // rules reject it.
  sql(QStringLiteral("UPDATE payroll_periods SET report_json = ?"), {QStringLiteral(R"({"periodId":1})")});
  ClosedPayrollReport read = stored(pid);
  EXPECT_TRUE(read.rebuilt);
  EXPECT_EQ(read.data.employees[0]["baseSalary"], 310000.0);
  // The end date survives the rebuild because it comes from the period's row; the clock has not
  // moved since the close.
  EXPECT_EQ(read.data.endDate, clock_.localNow());
  EXPECT_TRUE(logText().contains(logLine));

  // Drops the line logged by the first half, which would otherwise make the last check fail.
  runTask(LocalLogService::clearLogs());
  sql(QStringLiteral("UPDATE payroll_periods SET report_json = NULL"));
  read = stored(pid);
  EXPECT_TRUE(read.rebuilt);
  // Rebuilt with the raised salary and the old movements: 310000 - 50000 + 20000 = 280000.
  EXPECT_EQ(read.data.totalPayroll, 280000.0);
  EXPECT_FALSE(logText().contains(QStringLiteral("ilegible")));
}

// Runs the full close with both outputs and checks each outcome in three places: the result, what
// the server and viewer received, and the row.
TEST_F(PayrollReportTest, TheMailGoesBeforeThePrintAndBothAreRecorded) {
  const qint64 pid = examplePeriod();
  // The spaces around the address are deliberate; the recipient checked below must arrive without
  // them.
  businessEmail(QStringLiteral("  duena@sol.cr "));
  const std::optional<PayrollCloseResult> result = close(true, true);
  ASSERT_TRUE(result.has_value());
  // Two successes, each with an empty error beside it.
  EXPECT_EQ(*result, (PayrollCloseResult{true, std::nullopt, true, std::nullopt}));
  // The server handler and the viewer append to the same list, so this compares their real order.
  EXPECT_EQ(events, (QStringList{QStringLiteral("email"), QStringLiteral("print")}));
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0]["kind"], "payroll");
  EXPECT_EQ(mails[0]["recipient"], "duena@sol.cr");
  EXPECT_EQ(mails[0]["fromName"], "Tallora POS");
  EXPECT_EQ(mails[0]["params"].dump(), R"({"periodId":1})");
  ASSERT_EQ(orderedViewer->calls.size(), 1u);
  EXPECT_EQ(QFileInfo(orderedViewer->calls[0].arguments.last()).fileName(), QStringLiteral("planilla_periodo_1.pdf"));
  const PayrollPeriod row = periodRow(pid);
  EXPECT_EQ(row.emailStatus, QStringLiteral("sent"));
  EXPECT_EQ(row.emailSentAt, clock_.localNow());
  EXPECT_EQ(row.printStatus, QStringLiteral("printed"));
  EXPECT_FALSE(period().state().has_value());
}

// The same text must reach the caller and the row, while the period still ends up closed. Only an
// answer in which the server refuses the mail is logged.
TEST_F(PayrollReportTest, MailFailuresBecomeTheirTexts) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    QString text;
    bool logged;
  };
  const Case cases[] = {
      {"blank business e-mail", [this] { businessEmail(QStringLiteral("   ")); },
       QStringLiteral("No hay correo del negocio configurado en Ajustes → Generales."), false},
      {"time-out",
       [this] {
         // The limit of 50 ms runs out well before the server's delayed answer at 400 ms.
         EmailService::setTimeout(std::chrono::milliseconds(50));
         server.setFault(QStringLiteral("/sendReportEmail"), fake_cloud::Fault::delay(400));
       },
       QStringLiteral("El servidor de correo no respondió. Revisa la conexión a internet."), false},
      {"socket", [this] { server.setFault(QStringLiteral("/sendReportEmail"), fake_cloud::Fault::drop()); },
       QStringLiteral("Sin conexión a internet."), false},
      {"refused",
       [this] {
         server.setFunctionError(QStringLiteral("sendReportEmail"), QStringLiteral("permission-denied"),
                                 QStringLiteral("Cuenta suspendida"), 403);
       },
       QStringLiteral("Cuenta suspendida"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set again for every case, since the first one leaves a blank address behind. arrange() runs
    // afterwards so that it can override it.
    businessEmail(QStringLiteral("duena@sol.cr"));
    c.arrange();
    const qint64 pid = openPeriod();
    // Cleared just before the close, so the check on the log sees this case's lines only.
    runTask(LocalLogService::clearLogs());
    const auto result = close(false, true);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->emailError, c.text);
    const PayrollPeriod row = periodRow(pid);
    EXPECT_EQ(row.status, PeriodStatus::closed);
    EXPECT_EQ(row.emailStatus, QStringLiteral("failed"));
    EXPECT_EQ(row.emailError, c.text);
    EXPECT_EQ(logText().contains(QStringLiteral("El servidor rechazó el correo del periodo #")), c.logged);
    // The faults and the short limit would otherwise carry over into the next case.
    server.clearFaults();
    EmailService::setTimeout(EmailService::kTimeout);
  }
}

// Once the period is stored as closed, later trouble may change what is reported but not the
// status. The first half breaks the outputs themselves, the second only the recording of their
// outcome.
TEST_F(PayrollReportTest, FailedPrintsAndStatusWritesNeverUndoTheClose) {
  // Both fail: no file can be written.
  qint64 pid = examplePeriod();
  businessEmail(QStringLiteral("duena@sol.cr"));
  breakTemporaryFolder();
  auto result = close(true, true);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->printError, QStringLiteral("No se pudo imprimir el reporte."));
  EXPECT_EQ(result->emailError, QStringLiteral("No se pudo enviar el correo."));
  PayrollPeriod row = periodRow(pid);
  EXPECT_EQ(row.status, PeriodStatus::closed);
  EXPECT_EQ(row.printStatus, QStringLiteral("failed"));
  EXPECT_EQ(row.emailStatus, QStringLiteral("failed"));
  // The print fails while the file is being made, before the viewer is ever called.
  EXPECT_TRUE(orderedViewer->calls.empty());
  EXPECT_TRUE(logText().contains(QStringLiteral("❌ [Planilla] Error imprimiendo el periodo #%1").arg(pid)));

  // The status columns refuse every write: the outcome still comes back.
  QDir().rmdir(platform.tempDir());
  // Puts a real folder back in place of the blocking file, so that mail and print can succeed in
  // the second half.
  QFile::remove(platform.tempDir());
  QDir().mkpath(platform.tempDir());
  // The trigger fires only for updates that set one of these two columns. The write that closes
  // the period does not, so it still passes.
  statement(QStringLiteral("CREATE TRIGGER no_status BEFORE UPDATE OF print_status, email_status ON payroll_periods "
                           "BEGIN SELECT RAISE(ABORT, 'status locked'); END"));
  pid = openPeriod();
  result = close(true, true);
  ASSERT_TRUE(result.has_value());
  // The result tells what really happened to the mail and the print, although the row could not
  // take it.
  EXPECT_EQ(*result, (PayrollCloseResult{true, std::nullopt, true, std::nullopt}));
  row = periodRow(pid);
  EXPECT_EQ(row.status, PeriodStatus::closed);
  // Both columns stay null, so here the log is where the lost status shows.
  EXPECT_FALSE(row.printStatus || row.emailStatus);
  EXPECT_TRUE(logText().contains(QStringLiteral("No se pudo guardar el estado de impresión del periodo #%1").arg(pid)));
}

// Storing the close comes before any output. When it fails, the period must stay active in the
// table and in the holder, with no mail or print for a close that never happened.
TEST_F(PayrollReportTest, AFailedStoreLeavesThePeriodActive) {
  const qint64 pid = examplePeriod();
  // Aborts any update that sets the status, which stands for a failing write of the close itself.
  statement(QStringLiteral("CREATE TRIGGER no_close BEFORE UPDATE OF status ON payroll_periods "
                           "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
  EXPECT_FALSE(close(true, true).has_value());
  EXPECT_EQ(periodRow(pid).status, PeriodStatus::active);
  ASSERT_TRUE(period().state().has_value());
  EXPECT_EQ(period().state()->id, pid);
  // Both outputs were asked for, so the empty lists show that neither was started.
  EXPECT_TRUE(mails.empty());
  EXPECT_TRUE(orderedViewer->calls.empty());
  EXPECT_TRUE(console.join(u'\n').contains(QStringLiteral("❌ Error crítico cerrando planilla: ")));
}

// The printer name chooses the ticket road. The first half has no such printer service and must
// end in the PDF; the second has a recorder and must not touch the viewer.
TEST_F(PayrollReportTest, SunmiPrintsTheTicketAndFallsBackToThePdf) {
  closingSettings(QStringLiteral("printer_name = 'Sunmi'"));
  qint64 pid = examplePeriod();
  ASSERT_TRUE(close(true, false));
  ASSERT_EQ(orderedViewer->calls.size(), 1u);  // no Sunmi service on this machine
  EXPECT_EQ(QFileInfo(orderedViewer->calls[0].arguments.last()).fileName(),
            QStringLiteral("planilla_periodo_%1.pdf").arg(pid));
  // The fallback counts as a normal success, so the row does not show which road was taken.
  EXPECT_EQ(periodRow(pid).printStatus, QStringLiteral("printed"));

  platform.enableSunmiRecorder();
  pid = openPeriod();
  ASSERT_TRUE(close(true, false));
  // Still the single call from the first half: the ticket took the place of the PDF.
  EXPECT_EQ(orderedViewer->calls.size(), 1u);
  EXPECT_EQ(periodRow(pid).printStatus, QStringLiteral("printed"));
  // The new period has no movements, so salary and net pay are both 300,000.00. Start and end show
  // the same day because the clock has stood still since examplePeriod() set it.
  const QStringList golden = {
      QStringLiteral("text 34bc Tallora POS"),
      QStringLiteral("feed 1"),
      QStringLiteral("text 28bc REPORTE DE PLANILLA"),
      QStringLiteral("text 24c Periodo #%1").arg(pid),
      QStringLiteral("text 22c Inicio: 21/01/2026  ·  Corte: 21/01/2026"),
      QStringLiteral("text 22c Colaboradores: 1"),
      QStringLiteral("printSeparatorLine"),
      QStringLiteral("text 26bl ANA"),
      QStringLiteral("text 22l Panadero"),
      QStringLiteral("cols Salario Base:/6 24l | 300,000.00/6 24r"),
      QStringLiteral("cols NETO A PAGAR:/6 24bl | 300,000.00/6 24br"),
      QStringLiteral("printSeparatorLine"),
      QStringLiteral("cols TOTAL PLANILLA:/6 24bl | 300,000.00/6 24br"),
      QStringLiteral("feed 1"),
      QStringLiteral("text 24c *** FIN REPORTE ***"),
      QStringLiteral("feed 3"),
      QStringLiteral("cutPaper"),
  };
  const QStringList transcript = sunmiTranscript();
  // Keeps the start index of mid() below from going negative.
  ASSERT_GE(transcript.size(), golden.size());
  // Compares only the tail, so calls recorded ahead of the ticket do not matter.
  EXPECT_EQ(transcript.mid(transcript.size() - golden.size()), golden) << transcript.join(u'\n').toStdString();
}

// Closes two periods, then changes the salary and removes one snapshot, so each entry shows which
// source its figures came from.
TEST_F(PayrollReportTest, PastFiguresComeFromTheSnapshotElseAreEstimated) {
  const Employee ana = employee(QStringLiteral("Ana"), 300000);
  const qint64 first = openPeriod();
  movement(ana, first, MovementType::vale, 50000);
  movement(ana, first, MovementType::pagoNomina, 100000);
  // The clock steps keep the dates of the two periods apart, which settles their order in the past
  // list.
  clock_.advance(3600000);
  ASSERT_TRUE(close(false, false));
  clock_.advance(3600000);
  const qint64 second = openPeriod();
  movement(ana, second, MovementType::abono, 2500.5);
  clock_.advance(3600000);
  ASSERT_TRUE(close(false, false));
  sql(QStringLiteral("UPDATE employees SET base_salary = 400000"));
  // Only the second period loses its snapshot; the first must go on showing the old salary.
  sql(QStringLiteral("UPDATE payroll_periods SET report_json = NULL WHERE id = ?"), {second});

  const auto& past = loaded(ref().read(pastEmployeePeriodsProvider(ana.id)));
  ASSERT_EQ(past.size(), 2u);
  EXPECT_EQ(past[0].period.id, second);
  // Estimated from the present salary and the stored movements: 400000 + 2500.5 = 402500.5, and
  // marked as an estimate.
  EXPECT_EQ(past[0].figures, (PastPeriodFigures{400000, 2500.5, 402500.5, true}));
  EXPECT_EQ(past[1].period.id, first);
  // Taken from the snapshot, so the raise to 400000 has no effect: 300000 - 50000 = 250000.
  EXPECT_EQ(past[1].figures, (PastPeriodFigures{300000, -50000, 250000, false}));
  // The same movements summed the other way: -50000 + 100000 = 50000.
  EXPECT_EQ(past[1].netMovementTotal(), 50000.0);  // the history counts the payroll payment
}

// Lays out two reports without printing them: an empty one that fits a page, and one long enough
// to break over several.
TEST_F(PayrollReportTest, TheA4LayoutRepeatsItsHeaderAndSignsItsAmounts) {
  // Sets only the id and the dates, so the business name found on the page below is the default
  // one.
  PayrollReportData empty;
  empty.periodId = 4;
  empty.startDate = QDateTime(QDate(2026, 1, 7), QTime(9, 0));
  empty.endDate = QDateTime(QDate(2026, 1, 21), QTime(18, 0));
  const doc::LaidOutDocument one = doc::layoutDocument(generatePayrollPdf(empty));
  ASSERT_EQ(one.pages.size(), 1u);
  // A4 in points, at 72 to the inch: 210 mm is 595.28 and 297 mm is 841.89.
  EXPECT_NEAR(one.pages[0].size.width(), 595.28, 0.01);
  EXPECT_NEAR(one.pages[0].size.height(), 841.89, 0.01);
  const QString text = one.pages[0].textLines().join(u'\n');
  for (const char* expected : {"Tallora POS", "REPORTE DE PLANILLA", "Periodo #4", "FECHA INICIO", "07/01/2026",
                               "21/01/2026", "DETALLE DE NÓMINA", "TOTAL SALARIOS:  0.00"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
  // A report without a phone prints no phone label, and a single page carries no page number.
  EXPECT_FALSE(text.contains(QStringLiteral("Tel:")));
  EXPECT_FALSE(text.contains(QStringLiteral("Página")));

  PayrollReportData longer = empty;
  json movements = json::array();
  // Sixty rows for each of three employees make 180, enough to force page breaks inside the
  // tables.
  for (int i = 0; i < 60; ++i)
    movements.push_back({{"date", "2026-01-08T10:00:00.000"},
                         {"type", "Vale"},
                         {"note", "Adelanto"},
                         {"auth", "admin"},
                         {"amount", 1000.0},
                         {"isNegative", true}});
  // The figures agree with each other: 60 movements of 1000 make -60000, and 58749.5 - 60000 =
  // -1250.5, a negative pay that tests the sign.
  for (int i = 0; i < 3; ++i)
    longer.employees.push_back({{"name", "Colaborador"},
                                {"position", ""},
                                {"baseSalary", 58749.5},
                                {"netImpactRaw", -60000.0},
                                {"finalPay", -1250.5},
                                {"movements", movements}});
  const doc::LaidOutDocument many =
      doc::layoutDocument(generatePayrollPdf(longer, {.isReprint = true, .rebuilt = true, .issuedAt = {}}));
  ASSERT_GE(many.pages.size(), 3u);
  // A page may be read apart from the others, so the title and the notice of rebuilt data must
  // stand on every one.
  for (const doc::LaidOutPage& page : many.pages) {
    const QString pageText = page.textLines().join(u'\n');
    EXPECT_TRUE(pageText.contains(QStringLiteral("REPORTE DE PLANILLA")));
    EXPECT_TRUE(pageText.contains(QStringLiteral("RECONSTRUIDO CON DATOS ACTUALES")));
  }
  const QString all = many.dump();
  EXPECT_TRUE(all.contains(QStringLiteral("-1,250.50")));
  // The movements hold a positive 1000.0, so the minus sign here comes from isNegative; the
  // -1,250.50 above is negative in the data itself.
  EXPECT_TRUE(all.contains(QStringLiteral("-1,000.00")));
  EXPECT_TRUE(all.contains(QStringLiteral("REIMPRESIÓN")));
}

}  // namespace

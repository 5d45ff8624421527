// The reprint of a past closing: the record rebuilt from a temp database
// (keys in order, amounts, times, movements, shifts and their users), and the
// reprint's messages and hand-off.

#include "../printing/print_test_support.h"

#include "base/state/provider_container.h"
#include "store/engine/app_database.h"
#include "data/register/closing_settings_repository.h"
#include "data/schema/creation_sequence.h"
#include "state/shell/app_database_provider.h"
#include "state/settings/general_settings_provider.h"
#include "state/register/closure_reprint_service.h"
#include "state/register/previous_closure_detail.h"
#include "state/shell/data_access_providers.h"
#include "data/register/fiscal_closure_repository.h"
#include "services/printing/format_helper.h"
#include "state/printing/print_output_provider.h"
#include "../printing/pdf_tools.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

namespace {

using testing_support::runTask;
using json = nlohmann::ordered_json;

// A local time in March 2026 as Unix seconds. The expected texts are local times too, so the tests
// do not depend on the machine's time zone.
qint64 at(int day, int hour, int minute) {
  return QDateTime(QDate(2026, 3, day), QTime(hour, minute)).toSecsSinceEpoch();
}

// Each test gets its own database in a temporary folder, with the real schema and a provider
// container over it. The helpers insert rows directly, then buildReport() or reprint() reads them
// back through the services.
class ClosureReprintTest : public print_test::PrintHelperTest {
protected:
  void SetUp() override {
    // An ending time left open is filled in from this clock, so 21:07 shows up as "09:07 PM" in
    // the record.
    clock_.setNow(QDateTime(QDate(2026, 3, 5), QTime(21, 7)));
    PrintHelperTest::SetUp();
    const QString path = dir_.path();
    container_ = std::make_unique<ProviderContainer>(
        std::vector<ProviderOverride>{appDatabaseProvider.overrideWith([path](Ref&) {
          // The path is captured by value because the database is created when the provider is
          // first read, not here.
          return std::make_unique<AppDatabase>(path, schemaMigrationStrategy(QStringLiteral("482913")));
        })});
    // Comes after the base SetUp so that the reprints use the viewer the tests inspect.
    container_->read(printOutputProvider).viewer = viewer;
    // Users 2 and 3 work the shifts. The cash movements are booked to user 1, which is not
    // inserted here.
    sql("INSERT INTO users (id, username, password_hash, is_active, created_at) VALUES "
        "(2, 'luis', 'x', 1, 0), (3, 'ana', 'x', 1, 0)");
  }
  void TearDown() override {
    // Units run in arrival order: once this one is back, background work has had its reply.
    runTask(db().run([](AppDatabase&) { return 0; }));
    // The container goes before the base fixture is torn down, since its print output still refers
    // to that fixture's viewer.
    container_.reset();
    PrintHelperTest::TearDown();
  }

  Ref ref() const { return container_->ref(); }
  AppDatabase& db() { return container_->read(appDatabaseProvider); }
  // Waits for the statement, so its effect is there for the next call. The text and the arguments
  // are copied into the unit that runs on the database.
  void sql(const char* statement, SqlArgs args = {}) {
    const QString text = QString::fromUtf8(statement);
    runTask(db().run([text, args](AppDatabase& d) {
      d.customStatement(text, args);
      return 0;
    }));
  }
  // The switch as the settings screen turns it, at any time.
  void enableShifts(bool on) {
    // The settings are loaded before they are changed, and the record is checked afterwards. A
    // failed assertion leaves this helper but not the calling test, which goes on with its next
    // line.
    auto& settings = ref().read(generalSettingsProvider);
    runTask(untilLoaded(&settings));
    runTask(settings.updateEnableShifts(on));
    ASSERT_NE(settings.record(), nullptr);
    ASSERT_EQ(settings.record()->enableShifts, on);
  }
  // Stores the closing as "closed" even when it has no end. A missing end and null observations
  // become NULL, which differs from an empty text.
  qint64 closing(qint64 start, std::optional<qint64> end, double opening, const char* observations) {
    sql("INSERT INTO fiscal_closures (start_date_time, end_date_time, opening_amount, status, observations) "
        "VALUES (?, ?, ?, ?, ?)",
        {start, end ? SqlValue(*end) : SqlValue(), opening, QStringLiteral("closed"),
         observations ? SqlValue(QString::fromUtf8(observations)) : SqlValue()});
    // The highest id is the row just inserted, as the tests insert one closing at a time.
    return runTask(db().run([](AppDatabase& d) {
      return d.customSelect(QStringLiteral("SELECT MAX(id) FROM fiscal_closures")).front().at(0).toInteger();
    }));
  }
  // The difference is counted less expected: 129850 - 130000 = -150.
  void counted(qint64 closure, const char* method, double expected, double countedAmount) {
    sql("INSERT INTO fiscal_closure_details (closure_id, payment_method, expected_amount, counted_amount, difference) "
        "VALUES (?, ?, ?, ?, ?)",
        {closure, QString::fromUtf8(method), expected, countedAmount, countedAmount - expected});
  }
  // The amount is stored with the sign given, and the tests pass withdrawals as negative numbers.
  // A description of nullopt becomes NULL, while "" stays an empty text; the report treats the two
  // differently.
  void move(qint64 closure, const char* type, double amount, std::optional<const char*> description, bool personal,
            qint64 createdAt, std::optional<qint64> shift = std::nullopt) {
    sql("INSERT INTO cash_movements (closure_id, method_id, user_id, amount, type, description, created_at, "
        "work_shift_id, is_personal_expense) VALUES (?, NULL, 1, ?, ?, ?, ?, ?, ?)",
        {closure, amount, QString::fromUtf8(type), description ? SqlValue(QString::fromUtf8(*description)) : SqlValue(),
         createdAt, shift ? SqlValue(*shift) : SqlValue(), qint64(personal ? 1 : 0)});
  }
  // A difference of nullopt means the shift has no counted result. The status is a separate
  // argument, so a shift can be closed without a difference, or still open.
  qint64 workShift(qint64 closure, qint64 user, qint64 start, std::optional<qint64> end, double opening,
                   std::optional<double> difference, const char* observations, const char* status = "closed") {
    sql("INSERT INTO work_shifts (fiscal_closure_id, user_id, start_time, end_time, opening_amount, difference, "
        "status, observations) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        {closure, user, start, end ? SqlValue(*end) : SqlValue(), opening,
         difference ? SqlValue(*difference) : SqlValue(), QString::fromUtf8(status),
         observations ? SqlValue(QString::fromUtf8(observations)) : SqlValue()});
    return runTask(db().run([](AppDatabase& d) {
      return d.customSelect(QStringLiteral("SELECT MAX(id) FROM work_shifts")).front().at(0).toInteger();
    }));
  }
  void shiftLine(qint64 shift, const char* method, double expected, double countedAmount) {
    sql("INSERT INTO work_shift_details (work_shift_id, payment_method, expected_amount, counted_amount, difference) "
        "VALUES (?, ?, ?, ?, ?)",
        {shift, QString::fromUtf8(method), expected, countedAmount, countedAmount - expected});
  }

  // Uses EXPECT because an assertion cannot return from a function with a result; a missing
  // closing fails the test and yields a null record. When lookups is given, it receives the number
  // of user lookups.
  json record(qint64 id, int* lookups = nullptr) {
    const std::optional<ClosureReprintJob> job = runTask(ClosureReprintService::buildReport(id, ref(), lookups));
    EXPECT_TRUE(job.has_value());
    return job ? job->data.toJson() : json();
  }

private:
  // Declared before the container, so it is destroyed after it and the folder outlives the open
  // database.
  QTemporaryDir dir_;
  std::unique_ptr<ProviderContainer> container_;
};

// The expected figures follow from the rows: 130000 + 50000 = 180000 expected, 129850 + 50000 =
// 179850 counted, a difference of -150. Sales are 180000 - 12000 + 2000 = 170000. The opening
// amount enters none of them.
TEST_F(ClosureReprintTest, TheRecordOfAPlainClosingKeyByKey) {
  enableShifts(false);
  const qint64 id = closing(at(5, 6, 30), at(5, 20, 15), 25000, "Cuadró al céntimo");
  counted(id, "Efectivo", 130000, 129850);
  counted(id, "Tarjeta", 50000, 50000);
  // The deposit is inserted first but listed second, because movements come newest first. The
  // withdrawal is stored as -2000 and reported as "2000.00", with the personal expense prefix on
  // its detail.
  move(id, "add", 12000, "Cambio del banco", false, at(5, 8, 0));
  move(id, "withdraw", -2000, "Almuerzo", true, at(5, 12, 0));
  // The shift opened with the register and never counted: a closing made without shifts.
  workShift(id, 2, at(5, 6, 30), std::nullopt, 25000, std::nullopt, "Apertura automática al iniciar caja", "open");

  // Parsing and dumping again removes the layout's spaces, so the texts can be compared directly.
  // Comparing texts also checks the order of the keys.
  const json expected = json::parse(R"({
    "closingNumber": "ID",
    "date": "05/03/2026",
    "userOpen": "admin",
    "userClose": "admin",
    "openTime": "06:30 AM",
    "closeTime": "08:15 PM",
    "openingAmount": "25000.00",
    "totalSales": "170000.00",
    "expectedAdjusted": "180000.00",
    "totalReported": "179850.00",
    "difference": "-150.00",
    "withdrawals": "2000.00",
    "additions": "12000.00",
    "paymentMethods": [
      {"name": "Efectivo", "amount": "129850.00", "expected": "130000.00"},
      {"name": "Tarjeta", "amount": "50000.00", "expected": "50000.00"}
    ],
    "observations": "Cuadró al céntimo",
    "movementsList": [
      {"type": "Retiro", "detail": "GASTO PERSONAL - Almuerzo", "amount": "2000.00"},
      {"type": "Ingreso", "detail": "Cambio del banco", "amount": "12000.00"}
    ],
    "shiftsList": [],
    "reportTitle": "REIMPRESIÓN CAJA",
    "businessName": "TU NEGOCIO",
    "address": "",
    "phone": ""
  })")
                            .dump();
  std::string want = expected;
  // The id is known only at run time. The 4 is the length of "ID" with its quotes, and the new
  // text brings its own quotes because the number is a string in the record.
  want.replace(want.find("\"ID\""), 4, '"' + std::to_string(id) + '"');
  EXPECT_EQ(record(id).dump(), want);
}

TEST_F(ClosureReprintTest, MovementsAndSettingsEdgeCases) {
  enableShifts(false);
  const qint64 id = closing(at(5, 6, 30), std::nullopt, 0, nullptr);
  counted(id, "Efectivo", 1000, 1000.5);
  // A missing description turns into "Movimiento" after the personal expense prefix, while the
  // empty one on the next movement stays empty.
  move(id, "withdraw", -300, std::nullopt, true, at(5, 9, 0));
  move(id, "add", 200, "", false, at(5, 10, 0));
  move(id, "ajuste", 75, "Redondeo", false, at(5, 11, 0));
  runTask(db().run([](AppDatabase& d) {
    ClosingPreviewModel s = d.member<ClosingSettingsRepository>().loadSettings();
    s.businessName = QStringLiteral("La Espiga");
    s.address = QStringLiteral("Avenida 2");
    d.member<ClosingSettingsRepository>().saveSettings(s);
    return 0;
  }));

  const json r = record(id);
  // Without an end the closing time is now (the virtual clock's 9:07 PM).
  EXPECT_EQ(r["closeTime"], "09:07 PM");
  EXPECT_EQ(r["observations"], "");
  EXPECT_EQ(r["movementsList"].dump(), json::parse(R"([{"type": "", "detail": "Redondeo", "amount": "75.00"},
                            {"type": "Ingreso", "detail": "", "amount": "200.00"},
                            {"type": "Retiro", "detail": "GASTO PERSONAL - Movimiento", "amount": "300.00"}])")
                                           .dump());
  // An unknown kind counts in neither total.
  EXPECT_EQ(r["additions"], "200.00");
  // Stored as -300 and stated without its sign. The sales are then 1000 - 200 + 300 = 1100; the 75
  // of "ajuste" takes no part.
  EXPECT_EQ(r["withdrawals"], "300.00");
  // The sales: expected total less the deposits plus the withdrawals.
  EXPECT_EQ(r["totalSales"], "1100.00");
  // 1000.5 counted less 1000 expected.
  EXPECT_EQ(r["difference"], "0.50");
  EXPECT_EQ(r["businessName"], "La Espiga");
  EXPECT_EQ(r["address"], "Avenida 2");
  EXPECT_EQ(r["phone"], "");
}

// Three shifts cover the cases: a complete one, one without a difference or lines whose user is
// deleted, and one that has no end.
TEST_F(ClosureReprintTest, ShiftsWithTheirUsersLookedUpOnce) {
  enableShifts(true);
  const qint64 id = closing(at(5, 6, 30), at(5, 20, 15), 20000, nullptr);
  counted(id, "Efectivo", 100, 100);
  // User 2 works this shift and the evening one, so a second lookup for the same user would show
  // in the count.
  const qint64 morning = workShift(id, 2, at(5, 6, 30), at(5, 11, 30), 20000, -10, "Turno de la mañana");
  const qint64 afternoon = workShift(id, 3, at(5, 11, 30), at(5, 15, 45), 10000, std::nullopt, nullptr);
  const qint64 evening = workShift(id, 2, at(5, 15, 45), std::nullopt, 10000, 5.5, "");
  shiftLine(morning, "Efectivo", 50000, 49990);
  shiftLine(morning, "Tarjeta", 8000, 8000);
  move(id, "add", 2000, "Fondo", false, at(5, 7, 0), morning);
  // Inside a shift the kind "Ingreso" counts as a deposit just like "add": 2000 + 500 gives the
  // "2500.00" expected below.
  move(id, "Ingreso", 500, "Monedas", false, at(5, 8, 0), morning);
  move(id, "withdraw", -700, "Pago", false, at(5, 9, 0), morning);
  // So the morning's withdrawals are 700 + 40 = 740. In the closing's own totals the same kind is
  // left out of both sums.
  move(id, "ajuste", 40, "Redondeo", false, at(5, 10, 0), morning);  // a withdrawal in its shift's totals
  // Belongs to another shift, and must appear in that one's total of 100.00 and not in the
  // morning's.
  move(id, "withdraw", -100, "Otro turno", false, at(5, 12, 0), afternoon);
  // The user of the afternoon shift is gone (a restored backup, say).
  sql("PRAGMA foreign_keys = OFF");
  // The afternoon shift still refers to this user, so the delete needs the foreign key check off;
  // it is turned on again for the rest of the test.
  sql("DELETE FROM users WHERE id = 3");
  sql("PRAGMA foreign_keys = ON");

  int lookups = 0;
  const json r = record(id, &lookups);
  // Three shifts but two distinct users. The deleted one also costs a single lookup, and its name
  // falls back to the id.
  EXPECT_EQ(lookups, 2);
  const json& shifts = r["shiftsList"];
  // Stops on a wrong count, since the lines below index into the list.
  ASSERT_EQ(shifts.size(), 3u);
  // Newest start first.
  EXPECT_EQ(shifts[0]["id"], std::to_string(evening));
  EXPECT_EQ(shifts[1]["id"], std::to_string(afternoon));
  EXPECT_EQ(shifts[2]["id"], std::to_string(morning));
  EXPECT_EQ(shifts[0]["user"], "luis");
  EXPECT_EQ(shifts[1]["user"], "Cajero #3");
  // A shift without an end gets a placeholder, unlike a closing, which takes the current time.
  EXPECT_EQ(shifts[0]["end"], "--:--");
  // Taken from the stored difference, as this shift has no lines; the missing difference of the
  // next shift reads as 0.00.
  EXPECT_EQ(shifts[0]["diff"], "5.50");
  EXPECT_EQ(shifts[1]["diff"], "0.00");
  EXPECT_EQ(shifts[1]["observations"], "");
  EXPECT_EQ(shifts[1]["withdrawals"], "100.00");
  // A shift without lines carries an empty list, not a missing key.
  EXPECT_EQ(shifts[1]["details"], json::array());
  // Shift hours have no leading zero, "6:30 AM", while the closing's own times do, "06:30 AM". The
  // dump fixes the order of the keys here as well.
  std::string want = json::parse(R"({
    "id": "ID", "user": "luis", "start": "6:30 AM", "end": "11:30 AM", "sales": "0.00", "diff": "-10.00",
    "details": [
      {"method": "Efectivo", "expected": "50000.00", "reported": "49990.00", "diff": "-10.00"},
      {"method": "Tarjeta", "expected": "8000.00", "reported": "8000.00", "diff": "0.00"}
    ],
    "observations": "Turno de la mañana", "openingAmount": "20000.00", "additions": "2500.00", "withdrawals": "740.00"
  })")
                         .dump();
  want.replace(want.find("\"ID\""), 4, '"' + std::to_string(morning) + '"');
  EXPECT_EQ(shifts[2].dump(), want);

  // A closing without shifts: an empty list.
  const qint64 quiet = closing(at(6, 6, 30), at(6, 18, 0), 0, nullptr);
  // The switch is still on here, so the empty list comes from the closing having no shifts.
  EXPECT_EQ(record(quiet)["shiftsList"], json::array());
}

TEST_F(ClosureReprintTest, ReprintHandsTheReportToThePdfViewer) {
  enableShifts(true);
  const qint64 id = closing(at(5, 6, 30), at(5, 20, 15), 20000, nullptr);
  counted(id, "Efectivo", 100, 100);
  const qint64 s = workShift(id, 2, at(5, 6, 30), at(5, 20, 15), 20000, 0, nullptr);
  shiftLine(s, "Efectivo", 100, 100);
  // The context refers to this object, so it has to live until the reprint is done.
  QObject screen;
  QStringList shown;
  runTask(
      ClosureReprintService::reprint(id, PrintContext::of(&screen, [&shown](const QString& m) { shown << m; }), ref()));
  // The call itself is checked, because reprint() returns nothing a test could inspect.
  ASSERT_EQ(viewer->calls.size(), 1u);
  // The viewer receives the file's path as its last argument.
  EXPECT_EQ(QFileInfo(viewer->calls[0].arguments.last()).fileName(), "documento.pdf");
  EXPECT_TRUE(shown.isEmpty());
  EXPECT_TRUE(console.contains(QStringLiteral("📄 [Print Closing] Generando documento PDF...")));
}

// The totals as the printed report states them, read from the PDF's text:
// the first amount on the lines that open with "Total Esperado", "Total
// Reportado" and "Diferencia" (A4 tables and roll rows alike).
struct PrintedTotals {
  // A total stays empty when its line is not found, and the comparison with the expected amount
  // then fails.
  QString expected, counted, difference;
};
PrintedTotals printedTotals(const QString& text) {
  PrintedTotals t;
  // An optional minus, digits with commas and exactly two decimals: it finds "57,300.00" and
  // "-100.00" in a line.
  static const QRegularExpression amount(QStringLiteral("-?[0-9][0-9,]*\\.[0-9]{2}"));
  for (const QString& raw : text.split(u'\n')) {
    const QString line = raw.trimmed();
    QString* into = line.startsWith(QStringLiteral("Total Esperado"))    ? &t.expected
                    : line.startsWith(QStringLiteral("Total Reportado")) ? &t.counted
                    : line.startsWith(QStringLiteral("Diferencia"))      ? &t.difference
                                                                         : nullptr;
    // The first amount found stays. A line that has the label but no amount leaves the total
    // empty, so a later line can still fill it.
    if (into && into->isEmpty()) *into = amount.match(line).captured(0);
  }
  return t;
}

// Two closings with the same totals, one made without shifts and one with them, are reprinted on
// both kinds of paper while the switch says the opposite.
TEST_F(ClosureReprintTest, AReprintPrintsWhatTheClosingWasWhateverTheSwitchSaysToday) {
  if (!pdf_tools::available()) GTEST_SKIP() << "pdftotext not installed";
  // Made with shifts off: the register's automatic shift was never counted or closed.
  const qint64 plain = closing(at(5, 6, 30), at(5, 20, 15), 22500, "Cuadre del día");
  // Expected 47300 + 10000 = 57300, counted 47200 + 10000 = 57200, a difference of -100. The other
  // closing gets the same lines, so one set of checks serves both.
  counted(plain, "Efectivo", 47300, 47200);
  counted(plain, "Tarjeta", 10000, 10000);
  workShift(plain, 2, at(5, 6, 30), std::nullopt, 22500, std::nullopt, "Apertura automática al iniciar caja", "open");
  // Made with shifts on: both shifts counted and closed before the register.
  const qint64 shifted = closing(at(6, 6, 30), at(6, 20, 15), 22500, "Cierre Global Automático (Turnos)");
  counted(shifted, "Efectivo", 47300, 47200);
  counted(shifted, "Tarjeta", 10000, 10000);
  const qint64 morning = workShift(shifted, 2, at(6, 6, 30), at(6, 13, 0), 22500, -100, nullptr);
  // The shift lines add up to the closing's own: cash 40300 + 7000 = 47300 expected and 40200 +
  // 7000 = 47200 counted, with the 10000 by card in the afternoon.
  shiftLine(morning, "Efectivo", 40300, 40200);
  const qint64 afternoon = workShift(shifted, 3, at(6, 13, 0), at(6, 20, 0), 10000, 0, nullptr);
  shiftLine(afternoon, "Efectivo", 7000, 7000);
  shiftLine(afternoon, "Tarjeta", 10000, 10000);

  for (const char* paper : {"A4", "80mm"}) {
    // The reprint takes its paper from the saved settings, so the size is changed there and not
    // passed as an argument.
    runTask(db().run([paper](AppDatabase& d) {
      ClosingPreviewModel s = d.member<ClosingSettingsRepository>().loadSettings();
      s.paperSize = QString::fromUtf8(paper);
      d.member<ClosingSettingsRepository>().saveSettings(s);
      return 0;
    }));
    for (const auto& [id, withShifts] : {std::pair(plain, false), std::pair(shifted, true)}) {
      // Today's switch says the opposite of what the closing was.
      enableShifts(!withShifts);
      // Names the paper and the closing in failure messages, since the same checks run four times.
      const std::string where = std::string(paper) + (withShifts ? " con turnos" : " sin turnos");
      // Clears the calls of the previous round, so that the count and the path below belong to
      // this reprint.
      viewer->calls.clear();
      QObject screen;
      runTask(ClosureReprintService::reprint(id, PrintContext::of(&screen, [](const QString&) {}), ref()));
      ASSERT_EQ(viewer->calls.size(), 1u) << where;
      QFile file(viewer->calls[0].arguments.last());
      ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << where;
      // The -layout option keeps a label and its amount on the same line, which printedTotals()
      // depends on.
      const std::optional<QString> text = pdf_tools::text(file.readAll(), {QStringLiteral("-layout")});
      ASSERT_TRUE(text) << where;
      // This heading must follow how the closing was made, not the switch.
      EXPECT_EQ(text->contains(QStringLiteral("CIERRE CON TURNOS")), withShifts) << where << "\n"
                                                                                 << text->toStdString();

      // The screen's figures: the closing's own counted lines.
      auto read = ref().read(fiscalClosureDetailRepositoryProvider).run([id = id](FiscalClosureDetailRepository& r) {
        return r.getByClosureId(id);
      });
      // Computed from the stored lines by the function behind the screen's figures, so the printed
      // totals are checked against another path to the same numbers.
      const DetailTotals shown = detailTotals(runTask(std::move(read)));
      const PrintedTotals printed = printedTotals(*text);
      EXPECT_EQ(printed.expected, FormatHelper::money(shown.expected, u"")) << where << "\n" << text->toStdString();
      EXPECT_EQ(printed.counted, FormatHelper::money(shown.counted, u"")) << where;
      EXPECT_EQ(printed.difference, FormatHelper::money(shown.difference, u"")) << where;
      // Fixed amounts as well, because the comparison above would also pass if both sides were
      // wrong in the same way.
      EXPECT_EQ(printed.expected, QStringLiteral("57,300.00")) << where;
      EXPECT_EQ(printed.difference, QStringLiteral("-100.00")) << where;
    }
  }
}

TEST_F(ClosureReprintTest, AMissingClosingAndAFailingRead) {
  enableShifts(false);
  QObject screen;
  QStringList shown;
  PrintContext context = PrintContext::of(&screen, [&shown](const QString& m) { shown << m; });
  // Timed messages go into the same list with their duration attached, so one list shows both the
  // kind of message and the order.
  context.showTimedErrorMessage = [&shown](const QString& m, int ms) { shown << m + QStringLiteral(" @%1").arg(ms); };

  // No closing has this id: the result is empty, not an error.
  EXPECT_FALSE(runTask(ClosureReprintService::buildReport(404, ref())).has_value());
  runTask(ClosureReprintService::reprint(404, context, ref()));
  // A missing closing is reported through the timed message, for 4000 ms, and the viewer is left
  // alone.
  EXPECT_EQ(shown, QStringList{QStringLiteral("No se encontró el cierre. @4000")});
  EXPECT_TRUE(viewer->calls.empty());

  shown.clear();
  const qint64 id = closing(at(5, 6, 30), at(5, 20, 15), 0, nullptr);
  // The closing itself is still found, but reading its movements now throws.
  sql("DROP TABLE cash_movements");
  runTask(ClosureReprintService::reprint(id, context, ref()));
  ASSERT_EQ(shown.size(), 1);
  // The failure arrives as a plain message, without a duration, and carries the database's own
  // text, which names the missing table.
  EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Error al reimprimir: "))) << shown[0].toStdString();
  EXPECT_TRUE(shown[0].contains(QStringLiteral("cash_movements"))) << shown[0].toStdString();
  // The same failure is logged once, and nothing reaches the viewer.
  ASSERT_EQ(console.filter(QStringLiteral("❌ Error reimprimiendo cierre: ")).size(), 1);
  EXPECT_TRUE(viewer->calls.empty());
}

}  // namespace

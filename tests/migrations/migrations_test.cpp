// Upgrading files of older schema versions, built from hand-written SQL
// fixtures, through the real opening of AppDatabase.

#include "support/async_test.h"
#include "support/scoped_console_sink.h"
#include "raw_db.h"

#include "domain/register/closing_preview_model.h"
#include "store/engine/database_records.h"
#include "data/register/closing_settings_repository.h"
#include "data/schema/app_database_migrations.h"
#include "store/register/closing_settings_table.h"
#include "store/settings/general_settings_table.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

using migration_test::RawDb;
using testing_support::runTask;

namespace {

const QString kPassword = QStringLiteral("482913");

QString fixturePath(const char* name) {
  return QDir(QStringLiteral(MIGRATION_FIXTURES_DIR)).filePath(QString::fromLatin1(name));
}

// Builds a file from its fixture (and optional extra SQL), opens it through
// AppDatabase and keeps the console lines the upgrade printed.
class Upgrade {
public:
  // The name has to be the one AppDatabase opens inside the same folder; otherwise the fixture and
  // the upgrade would work on two different files.
  QString file() const { return QDir(dir_.path()).filePath(QStringLiteral("app_database.sqlite")); }

  void load(const char* fixture, const QString& extraSql = {}) {
    // The raw connection is local, so it is closed before open() starts the upgrade. The extra SQL
    // runs after the fixture and can therefore alter or drop the tables it made.
    RawDb raw(file());
    raw.exec(migration_test::readText(fixturePath(fixture)));
    if (!extraSql.isEmpty()) raw.exec(extraSql);
  }

  // Opens the file with the application's strategy; `unit` runs once it is open.
  template <class F>
  auto open(F unit) {
    // The database lives only for this call. When it returns, the upgrade is finished and the file
    // can be inspected through RawDb; an upgrade that fails leaves here as an exception, and unit
    // does not get its turn.
    AppDatabase db(dir_.path(), AppDatabaseMigrations::migrationStrategy(kPassword));
    return runTask(db.run(std::move(unit)));
  }
  void open() {
    open([](AppDatabase&) {});
  }

  std::vector<std::string> lines() {
    // Returns a copy made under the mutex the sink also takes, so callers can walk the lines
    // without holding the lock.
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  bool printed(const std::string& line) {
    for (const auto& l : lines())
      if (l == line) return true;
    return false;
  }
  bool printedStartingWith(const std::string& prefix) {
    // rfind with position 0 can match only at the very start, so text in the middle of a line does
    // not count.
    for (const auto& l : lines())
      if (l.rfind(prefix, 0) == 0) return true;
    return false;
  }

private:
  QTemporaryDir dir_;
  std::mutex mutex_;
  std::vector<std::string> lines_;
  // Declared last and therefore destroyed first: the sink is gone before the mutex and the vector
  // its callback uses.
  testing_support::ScopedConsoleSink console_{[this](const QString& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(line.toStdString());
  }};
};

// The shape of every table in a new file.
const std::map<std::string, migration_test::TableShape>& newFileShape() {
  // Built once, on first use, and then shared by all tests. No fixture is loaded, so opening
  // creates the file from the current table definitions, and that result is the reference for
  // every upgraded file.
  static const auto shape = [] {
    Upgrade fresh;
    fresh.open();
    RawDb raw(fresh.file());
    return migration_test::schemaShape(raw);
  }();
  return shape;
}

// An expected console line; one ending in ": " is a failure message whose
// error must be the duplicate column.
void expectTranscript(const std::vector<std::string>& actual, const std::vector<std::string>& expected) {
  // A size mismatch ends only this function, not the calling test, and prints all the actual
  // lines, because comparing by index would make no sense after a missing line.
  ASSERT_EQ(actual.size(), expected.size()) << [&] {
    std::string all;
    for (const auto& l : actual) all += l + "\n";
    return all;
  }();
  for (size_t i = 0; i < expected.size(); ++i) {
    const std::string& e = expected[i];
    // "⚠️ Error en migración 66: " ends in ": ", so only that prefix is compared and the rest must
    // name a duplicate column. "💸 Migración 73: gasto personal y facturas acumuladas..." has its
    // colon in the middle and must match whole. The size test keeps the subtraction from wrapping
    // on very short strings.
    if (e.size() >= 2 && e.compare(e.size() - 2, 2, ": ") == 0) {
      EXPECT_EQ(actual[i].substr(0, e.size()), e) << "line " << i;
      EXPECT_NE(actual[i].find("duplicate column name"), std::string::npos) << actual[i];
    } else {
      EXPECT_EQ(actual[i], e) << "line " << i;
    }
  }
}

// Joins transcripts for the fixture table below. The left side is taken by value, so the shared
// constants stay unchanged.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Steps 65 to 74 on any file older than 65: the production tables are created
// whole, so 66, 67 and 69 meet their columns already there.
const std::vector<std::string> kFrom65 = {
    "🏭 Migración 65: Creando tablas de Producción...",
    "✅ Migración 65 completada.",
    "📖 Migración 66: Agregando scaleMode a Recipes...",
    "⚠️ Error en migración 66: ",
    "🔗 Migración 67: Agregando massTypeId a Recipes...",
    "⚠️ Error en migración 67: ",
    "🏢 Migración 68: Agregando businessName a GeneralSettings...",
    "✅ Migración 68 completada.",
    "🍞 Migración 69: Agregando subProductBreakdownJson a ProductionOrderItems...",
    "⚠️ Error en migración 69: ",
    "🛡️ Migración 70: Agregando hideClosingIndicator a GeneralSettings...",
    "✅ Migración 70 completada.",
    "📜 Migración 71: Agregando historial de reporte a PayrollPeriods...",
    "✅ Migración 71 completada.",
    "🎓 Migración 72: Agregando estado del tutorial a GeneralSettings...",
    "✅ Migración 72 completada.",
    "💸 Migración 73: gasto personal y facturas acumuladas...",
};

// Steps 49 to 64 on a file that already has every column up to 48.
const std::vector<std::string> k49To64 = {
    "⏱️ Migración 49: Creando infraestructura de Turnos...",
    "✅ Migración 49 completada con éxito.",
    "📊 Migración 50: Creando tabla de Detalles de Turno (Arqueo)...",
    "✅ Migración 50 completada con éxito.",
    "💰 Migración 54: Creando tabla de Abonos (CreditPayments)...",
    "✅ Migración 54 completada.",
    "🧾 Migración 55: Agregando isCredit y balance a Invoices...",
    "✅ Migración 55 completada.",
    "🧾 Migración 56: Agregando enableCreditSales a BillingSettings...",
    "✅ Migración 56 completada.",
    "📦 Migración 57: Creando kardex y agregando status/enableInventory...",
    "✅ Migración 57 completada.",
    "📦 Migración 58: Agregando lowStockAlertThreshold y blockSaleWhenOutOfStock...",
    "✅ Migración 58 completada.",
    "🖨️ Migración 59: Agregando inventoryPrinterName y inventoryPaperSize...",
    "✅ Migración 59 completada.",
    "🖨️ Migración 60: Agregando inventoryPrinterMacAddress...",
    "✅ Migración 60 completada.",
    "💱 Migración 61: Agregando currencyCode, themeMode y themeStyleId...",
    "✅ Migración 61 completada.",
    "💾 Migración 62: Creando auto_backup_settings...",
    "✅ Migración 62 completada.",
    "💾 Migración 63: Agregando switches de app móvil y correo de cierre...",
    "✅ Migración 63 completada.",
    "⌨️ Migración 64: Agregando keyboardFloatingFieldsEnabled...",
    "✅ Migración 64 completada.",
};

// A file older than 36 gets the general settings in full from step 36, so
// every later general-settings addition under a step guard fails, as does
// step 63 before it reaches closing_settings_table; the reconciliation then
// adds that column.
const std::vector<std::string> kFrom35 = {
    "⚠️ Error en migración 41: ",
    "⚠️ Error en migración 42: ",
    "⚠️ Error en migración 46: ",
    "☁️ Migración 47: Agregando isSynced a Invoices...",
    "✅ Migración 47 completada. Historial marcado como sincronizado.",
    "🛡️ Migración 48: Agregando opciones de privacidad y turnos...",
    "⚠️ Error en migración 48: ",
    "⏱️ Migración 49: Creando infraestructura de Turnos...",
    "✅ Migración 49 completada con éxito.",
    "📊 Migración 50: Creando tabla de Detalles de Turno (Arqueo)...",
    "✅ Migración 50 completada con éxito.",
    "⚠️ Error en migración 53: ",
    "💰 Migración 54: Creando tabla de Abonos (CreditPayments)...",
    "✅ Migración 54 completada.",
    "🧾 Migración 55: Agregando isCredit y balance a Invoices...",
    "✅ Migración 55 completada.",
    "🧾 Migración 56: Agregando enableCreditSales a BillingSettings...",
    "✅ Migración 56 completada.",
    "📦 Migración 57: Creando kardex y agregando status/enableInventory...",
    "⚠️ Error en migración 57 (enableInventory): ",
    "✅ Migración 57 completada.",
    "📦 Migración 58: Agregando lowStockAlertThreshold y blockSaleWhenOutOfStock...",
    "⚠️ Error en migración 58: ",
    "🖨️ Migración 59: Agregando inventoryPrinterName y inventoryPaperSize...",
    "⚠️ Error en migración 59: ",
    "🖨️ Migración 60: Agregando inventoryPrinterMacAddress...",
    "⚠️ Error en migración 60: ",
    "💱 Migración 61: Agregando currencyCode, themeMode y themeStyleId...",
    "⚠️ Error en migración 61: ",
    "💾 Migración 62: Creando auto_backup_settings...",
    "✅ Migración 62 completada.",
    "💾 Migración 63: Agregando switches de app móvil y correo de cierre...",
    "⚠️ Error en migración 63: ",
    "⌨️ Migración 64: Agregando keyboardFloatingFieldsEnabled...",
    "⚠️ Error en migración 64: ",
    "🏭 Migración 65: Creando tablas de Producción...",
    "✅ Migración 65 completada.",
    "📖 Migración 66: Agregando scaleMode a Recipes...",
    "⚠️ Error en migración 66: ",
    "🔗 Migración 67: Agregando massTypeId a Recipes...",
    "⚠️ Error en migración 67: ",
    "🏢 Migración 68: Agregando businessName a GeneralSettings...",
    "⚠️ Error en migración 68: ",
    "🍞 Migración 69: Agregando subProductBreakdownJson a ProductionOrderItems...",
    "⚠️ Error en migración 69: ",
    "🛡️ Migración 70: Agregando hideClosingIndicator a GeneralSettings...",
    "⚠️ Error en migración 70: ",
    "📜 Migración 71: Agregando historial de reporte a PayrollPeriods...",
    "⚠️ Error en migración 71: ",
    "🎓 Migración 72: Agregando estado del tutorial a GeneralSettings...",
    "⚠️ Error en migración 72: ",
    "💸 Migración 73: gasto personal y facturas acumuladas...",
    "⚠️ Migración 73 (personalExpenseEnabled): ",
    "⚠️ Migración 74 (accumulatedInvoiceEnabled): ",
    "🩹 Esquema: columna agregada closing_settings_table.email_closure_report_enabled",
};

struct FixtureCase {
  const char* file;
  // The user_version the fixture file must record before the upgrade; it decides which steps run.
  int version;
  // The console lines expected from the upgrade, complete and in order, in the form
  // expectTranscript reads.
  std::vector<std::string> transcript;
};

// GoogleTest finds this by the parameter's namespace and shows the file name; without it, a
// failing case would be printed as raw bytes.
void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.file; }

class EveryFixture : public ::testing::TestWithParam<FixtureCase> {};

// These entries copy the transcripts above, which must stay defined earlier in the file because
// globals are initialized in order of definition. A file at version 62 needs only the last four
// lines of k49To64, the pairs for steps 63 and 64. From version 73 only step 74 is left, and it
// prints nothing when it succeeds.
const std::vector<FixtureCase> kFixtures = {
    {"v35.sql", 35, kFrom35},
    {"v46.sql", 46,
     std::vector<std::string>{"☁️ Migración 47: Agregando isSynced a Invoices...",
                              "✅ Migración 47 completada. Historial marcado como sincronizado.",
                              "🛡️ Migración 48: Agregando opciones de privacidad y turnos...",
                              "✅ Migración 48 completada."} +
         k49To64 + kFrom65},
    {"v48.sql", 48, k49To64 + kFrom65},
    {"v62_with_report_permission.sql", 62, std::vector<std::string>(k49To64.end() - 4, k49To64.end()) + kFrom65},
    {"v62_without_report_permission.sql", 62, std::vector<std::string>(k49To64.end() - 4, k49To64.end()) + kFrom65},
    {"v64.sql", 64, kFrom65},
    {"v73.sql", 73, {}},
};

}  // namespace

// After any upgrade the file has exactly the tables and column definitions of
// a new file, version 74, the steps' messages in order, and settings rows that
// the record kit reads.
TEST_P(EveryFixture, ReachesTheCurrentSchema) {
  const FixtureCase& c = GetParam();
  Upgrade up;
  up.load(c.file);
  {
    RawDb before(up.file());
    // Checked first, since a fixture with a wrong version would run other steps and make the
    // transcript differences hard to read. The inner block closes this connection before the
    // upgrade opens the file.
    ASSERT_EQ(before.userVersion(), c.version);
  }
  // Both tables are read through the typed records while the database is open, so a column that is
  // missing or has an unreadable value shows up here as well as in the shape comparison.
  const auto [closing, general] = up.open([](AppDatabase& d) {
    return std::make_pair(d.selectFrom<ClosingSettingsTableData>().get(),
                          d.selectFrom<GeneralSettingsTableData>().get());
  });

  RawDb raw(up.file());
  EXPECT_EQ(raw.userVersion(), 74);
  const auto shape = migration_test::schemaShape(raw);
  // The loop below goes through the new file's tables only and would not notice an extra one in
  // the upgraded file; this count does.
  ASSERT_EQ(shape.size(), 32u);
  for (const auto& [table, expected] : newFileShape()) {
    // Asserted before at(), which would throw for a missing table and hide its name.
    ASSERT_TRUE(shape.count(table)) << table;
    EXPECT_EQ(shape.at(table).columns, expected.columns) << table;
    EXPECT_EQ(shape.at(table).constraints, expected.constraints) << table;
  }
  expectTranscript(up.lines(), c.transcript);

  ASSERT_EQ(closing.size(), 1u);
  EXPECT_EQ(closing[0].businessName, QStringLiteral("Panadería La Espiga"));
  // The column arrives by different routes, through step 63 or through the reconciliation, and
  // must hold false either way.
  EXPECT_FALSE(closing[0].emailClosureReportEnabled);
  ASSERT_EQ(general.size(), 1u);
  EXPECT_EQ(general[0].id, 1);
  // Data written before the upgrade stays; the seeds complete the catalogue.
  EXPECT_EQ(raw.scalar("SELECT count(*) FROM invoices"), "3");
  EXPECT_EQ(raw.scalar("SELECT count(*) FROM permissions"), "35");
  EXPECT_TRUE(raw.rows("PRAGMA foreign_key_check").empty());
}

// GoogleTest accepts only letters, digits and underscores in these names, so the extension is cut:
// "v62_with_report_permission.sql" becomes "v62_with_report_permission".
INSTANTIATE_TEST_SUITE_P(Migrations, EveryFixture, ::testing::ValuesIn(kFixtures), [](const auto& info) {
  std::string name = info.param.file;
  return name.substr(0, name.find('.'));
});

namespace {

// Only the first cell of each row is kept. Queries that need several columns join them with '|' or
// ':' in SQL, so a whole row is compared as one string.
std::vector<std::string> column(RawDb& raw, const char* sql) {
  std::vector<std::string> out;
  for (const auto& r : raw.rows(QString::fromUtf8(sql))) out.push_back(r.at(0));
  return out;
}

using Lines = std::vector<std::string>;

}  // namespace

TEST(MigrationSteps, Version73RunsOnlyStep74AndKeepsTheRow) {
  Upgrade up;
  up.load("v73.sql");
  up.open();
  EXPECT_TRUE(up.lines().empty());
  RawDb raw(up.file());
  // The 0 is the default of the column step 74 adds; USD, dark and 2 are not the defaults and show
  // that the stored row was kept.
  EXPECT_EQ(column(raw, "SELECT accumulated_invoice_enabled || '|' || currency_code || '|' || theme_mode || '|' || "
                        "onboarding_tour_status FROM general_settings_table"),
            Lines{"0|USD|dark|2"});
}

TEST(MigrationSteps, Version46MarksTheHistorySyncedAndReseedsTheGrants) {
  Upgrade up;
  up.load("v46.sql");
  up.open();
  RawDb raw(up.file());
  // is_synced is 1 because step 47 marks the existing invoices; the credit, balance and status
  // values are the defaults of columns that steps 55 and 57 add.
  EXPECT_EQ(column(raw,
                   "SELECT is_synced || '|' || is_credit || '|' || balance || '|' || status FROM invoices ORDER BY id"),
            (Lines{"1|0|0.0|active", "1|0|0.0|active", "1|0|0.0|active"}));
  EXPECT_TRUE(up.printed("✅ Migración 47 completada. Historial marcado como sincronizado."));
  // Step 57 re-ran the seeds: the inventory keys exist and the standard grants are rewritten.
  EXPECT_EQ(column(raw, "SELECT r.name || ':' || count(*) FROM role_permissions rp JOIN roles r ON r.id = rp.role_id "
                        "GROUP BY r.name ORDER BY r.name"),
            (Lines{"Administrador:35", "Supervisor:35", "Vendedor:11"}));
}

TEST(MigrationSteps, Step63FindsTheReportPermissionAndAddsOnlyItsColumns) {
  Upgrade up;
  up.load("v62_with_report_permission.sql");
  std::vector<std::string> before;
  {
    RawDb raw(up.file());
    // Ids are part of the text, so the later comparison would also catch a permission that was
    // deleted and inserted again under another id.
    before = column(raw, "SELECT id || ':' || name || ':' || module FROM permissions ORDER BY id");
  }
  up.open();
  RawDb raw(up.file());
  EXPECT_TRUE(raw.hasColumn("general_settings_table", "cloud_sync_enabled"));
  EXPECT_TRUE(raw.hasColumn("closing_settings_table", "email_closure_report_enabled"));
  EXPECT_EQ(column(raw, "SELECT id || ':' || name || ':' || module FROM permissions ORDER BY id"), before);
  EXPECT_TRUE(up.printed("✅ Migración 63 completada."));
}

TEST(MigrationSteps, Step63InsertsTheReportPermissionForTheAdministratorOnly) {
  Upgrade up;
  up.load("v62_without_report_permission.sql");
  up.open();
  RawDb raw(up.file());
  EXPECT_EQ(column(raw, "SELECT name || '|' || module FROM permissions WHERE key = 'planilla.imprimirreporte'"),
            Lines{"Imprimir Reporte de Planilla|Planilla"});
  // The list must hold exactly one role; a grant to any other would add a second entry.
  EXPECT_EQ(column(raw, "SELECT r.name FROM role_permissions rp JOIN roles r ON r.id = rp.role_id "
                        "JOIN permissions p ON p.id = rp.permission_id WHERE p.key = 'planilla.imprimirreporte'"),
            Lines{"Administrador"});
  // The upgrade from 62 must not bring this role back, as a full run of the seeds would; compare
  // the version 46 file, which passes step 57 and ends with a Supervisor.
  EXPECT_EQ(raw.scalar("SELECT count(*) FROM roles WHERE name = 'Supervisor'"), "0");
}

TEST(MigrationSteps, Version64GetsTheProductionTablesAndTheSeedCalibration) {
  Upgrade up;
  up.load("v64.sql");
  up.open();
  RawDb raw(up.file());
  // columnNames gives an empty list for a table that does not exist, so this loop checks that the
  // tables were created, not what they contain.
  for (const char* t : {"production_calibrations", "production_orders", "production_order_items", "recipes"})
    EXPECT_FALSE(raw.columnNames(QString::fromLatin1(t)).empty()) << t;
  EXPECT_EQ(column(raw, "SELECT version || '|' || source || '|' || is_active FROM production_calibrations"),
            Lines{"1.0.0|seed|1"});
  // The seed matched the stored catalogue ("Francés" is product 1).
  EXPECT_NE(raw.scalar("SELECT calibration_json FROM production_calibrations").find("\"productId\":1"),
            std::string::npos);
  // Step 72's back-fill: the first setup was completed, so the tour counts as done.
  EXPECT_EQ(raw.scalar("SELECT onboarding_tour_status FROM general_settings_table"), "1");
  EXPECT_EQ(raw.userVersion(), 74);
}

TEST(MigrationSteps, AColumnAddedByHandFailsItsStepAndTheNextStepRuns) {
  Upgrade up;
  // The column that step 64 adds is already there before the upgrade, so its ALTER TABLE fails
  // while the steps around it have nothing in their way.
  up.load("v62_with_report_permission.sql",
          QStringLiteral("ALTER TABLE general_settings_table ADD COLUMN keyboard_floating_fields_enabled "
                         "INTEGER NOT NULL DEFAULT 0;"));
  up.open();
  const auto lines = up.lines();
  const auto start =
      std::find(lines.begin(), lines.end(), "⌨️ Migración 64: Agregando keyboardFloatingFieldsEnabled...");
  ASSERT_NE(start, lines.end());
  // Four entries are needed from here on, since start[0] to start[3] are read without further
  // bounds checks.
  ASSERT_GE(lines.end() - start, 4);
  EXPECT_EQ(start[1].rfind("⚠️ Error en migración 64: ", 0), 0u) << start[1];
  EXPECT_NE(start[1].find("duplicate column name: keyboard_floating_fields_enabled"), std::string::npos);
  EXPECT_EQ(start[2], "🏭 Migración 65: Creando tablas de Producción...");
  EXPECT_EQ(start[3], "✅ Migración 65 completada.");
  EXPECT_FALSE(up.printed("✅ Migración 64 completada."));
  RawDb raw(up.file());
  // A guarded step that fails does not hold the version back: the column exists already, and the
  // file still ends at 74.
  EXPECT_EQ(raw.userVersion(), 74);
}

TEST(MigrationSteps, Version35EndsWithEveryColumnAndAReadableClosingRow) {
  Upgrade up;
  up.load("v35.sql");
  // getSingle also requires that the upgrade left exactly one closing row.
  const auto closing = up.open([](AppDatabase& d) { return d.selectFrom<ClosingSettingsTableData>().getSingle(); });
  EXPECT_FALSE(closing.emailClosureReportEnabled);
  EXPECT_FALSE(closing.showUsers);  // stored values survive
  RawDb raw(up.file());
  EXPECT_TRUE(raw.hasColumn("closing_settings_table", "email_closure_report_enabled"));
  // Step 36 made the general-settings row with its defaults.
  EXPECT_EQ(column(raw, "SELECT id || '|' || is_first_setup_completed || '|' || currency_code || '|' || "
                        "inventory_paper_size FROM general_settings_table"),
            Lines{"1|0|CRC|A4"});
  // The permission step 63 skipped came back with the seeds of steps 45 and 57.
  EXPECT_EQ(raw.scalar("SELECT count(*) FROM permissions WHERE key = 'planilla.imprimirreporte'"), "1");
}

TEST(MigrationSteps, AFailingGeneralSettingsRowLeavesTheVersionForTheNextOpening) {
  Upgrade up;
  // A general-settings table of another shape: step 36 keeps it and the row cannot be written.
  up.load("v35.sql", QStringLiteral("CREATE TABLE general_settings_table (\"id\" INTEGER NOT NULL DEFAULT 1, "
                                    "\"is_first_setup_completed\" INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (\"id\"));"));
  // Step 36 fails outside any guard here, so the error reaches the caller instead of becoming a
  // console line.
  EXPECT_THROW(up.open(), DbError);
  {
    RawDb raw(up.file());
    // The version and the schema changes are undone together. If the version had moved on, the
    // next opening would skip steps whose tables were never made.
    EXPECT_EQ(raw.userVersion(), 35);
    EXPECT_TRUE(raw.columnNames(QStringLiteral("employees")).empty());  // rolled back with the rest
    EXPECT_FALSE(raw.hasColumn("cash_movements", "user_id"));
    // Removes the obstacle, so that the second opening can repeat the whole upgrade from 35 with
    // nothing left over from the first attempt.
    raw.exec(QStringLiteral("DROP TABLE general_settings_table;"));
  }
  up.open();
  RawDb raw(up.file());
  EXPECT_EQ(raw.userVersion(), 74);
}

TEST(MigrationSteps, ASilentGuardPrintsErrorsOtherThanADuplicateColumn) {
  Upgrade up;
  // Step 39 needs this table. Its guard keeps quiet about duplicate columns only, so "no such
  // table" has to be printed.
  up.load("v35.sql", QStringLiteral("DROP TABLE billing_settings;"));
  up.open();
  const auto lines = up.lines();
  ASSERT_FALSE(lines.empty());
  const auto failure = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.rfind("⚠️ Error en migración 39: ", 0) == 0;
  });
  ASSERT_NE(failure, lines.end());
  EXPECT_NE(failure->find("no such table: billing_settings"), std::string::npos) << *failure;
  // Step 37's duplicate column stays silent.
  EXPECT_FALSE(up.printedStartingWith("⚠️ Error en migración 37: "));
  // No step recreates the dropped table; the reconciliation at the end does, and the shape
  // comparison below shows that it matches a new file's.
  EXPECT_TRUE(up.printed("🩹 Esquema: tabla creada billing_settings"));
  RawDb raw(up.file());
  EXPECT_EQ(raw.userVersion(), 74);
  EXPECT_EQ(migration_test::schemaShape(raw).at("billing_settings"), newFileShape().at("billing_settings"));
}

TEST(MigrationSteps, AReconciliationFailureFailsTheOpening) {
  Upgrade up;
  // A column whose default is an expression cannot be added to an existing table.
  up.load("v73.sql", QStringLiteral("ALTER TABLE users DROP COLUMN created_at;"));
  // SQLite refuses ALTER TABLE ADD COLUMN with a default in parentheses on a table that has rows,
  // so created_at cannot be put back and the opening has to fail.
  EXPECT_THROW(up.open(), DbError);
  RawDb raw(up.file());
  EXPECT_EQ(raw.userVersion(), 73);
  // Step 74 had already added this column; its absence shows that the step is rolled back together
  // with the failed reconciliation.
  EXPECT_FALSE(raw.hasColumn("general_settings_table", "accumulated_invoice_enabled"));
}

// A file can record the current version without a column (an older program's
// upgrade left it out): every opening completes the schema, not only an upgrade.
TEST(MigrationSteps, AFileAtTheCurrentVersionGainsAMissingColumnWhenItOpens) {
  Upgrade up;
  // Adds by hand what step 74 would add, removes another column and then records version 74, so no
  // step is due and only the reconciliation can repair the file.
  up.load("v73.sql", QStringLiteral("ALTER TABLE general_settings_table ADD COLUMN accumulated_invoice_enabled "
                                    "INTEGER NOT NULL DEFAULT 0;"
                                    "ALTER TABLE closing_settings_table DROP COLUMN email_closure_report_enabled;"
                                    "PRAGMA user_version = 74;"));
  // Reading through the repository shows that the column is in place before the first query of the
  // application runs.
  const auto closing = up.open([](AppDatabase& d) { return d.member<ClosingSettingsRepository>().loadSettings(); });
  EXPECT_FALSE(closing.emailClosureReportEnabled);
  EXPECT_EQ(closing.businessName, QStringLiteral("Panadería La Espiga"));
  // Exactly one line: the reconciliation reports its repair, and no migration step has run.
  EXPECT_EQ(up.lines(), Lines{"🩹 Esquema: columna agregada closing_settings_table.email_closure_report_enabled"});
  RawDb raw(up.file());
  EXPECT_EQ(migration_test::schemaShape(raw).at("closing_settings_table"), newFileShape().at("closing_settings_table"));
  EXPECT_EQ(raw.userVersion(), 74);
}

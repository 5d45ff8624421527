// The full backup: exact file text, round trip, legacy fallbacks and the
// checks that refuse a file which would leave the database unusable.

#include "access_data_fixture.h"

#include "infrastructure/domain/repositories/backup_repository.h"
#include "support/test_engine.h"

#include <engine/channels.h>

#include <QDir>
#include <QFile>
#include <QTimeZone>

using access_data_test::DataTest;
using Json = nlohmann::ordered_json;

namespace {

// 2026-03-05 14:07:09.512348 local time.
std::int64_t exampleMicros(int micros = 348) {
  // The epoch value is in whole milliseconds, so multiplying by 1000 leaves the last three digits
  // free: 512 ms plus 348 gives .512348. Building it from local time keeps the expected texts
  // independent of the machine's time zone.
  return QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9, 512)).toMSecsSinceEpoch() * 1000 + micros;
}

// These are the SQL names, which can differ from the keys in the file: closing_settings_table is
// written as closing_settings.
const char* const kBackupTables[] = {
    "user_roles", "role_permissions", "user_permissions", "employee_movements", "credit_payments",
    "work_shift_details", "stock_movements", "invoice_items", "payments", "cash_movements", "accumulated_invoices",
    "fiscal_closure_details", "work_shifts", "invoices", "fiscal_closures", "products", "customers", "categories",
    "payment_methods", "payroll_periods", "employees", "users", "roles", "permissions", "billing_settings",
    "closing_settings_table", "general_settings_table"};

// Fixes the repository's clock at exampleMicros, so generated_at and the file names are
// predictable, and collects its console lines in a list that tests can inspect.
class BackupTest : public DataTest {
 protected:
  BackupTest() : backup(*db, platform.messenger(), [] { return exampleMicros(); }) {
    // The sink is static and captures this, so it outlives the fixture unless the destructor
    // clears it; a later line would then reach a destroyed list.
    BackupRepository::setConsoleSink([this](const QString& line) { console << line; });
  }
  ~BackupTest() override { BackupRepository::setConsoleSink({}); }

  // Reads the database through the exporter itself, so comparing two results shows a change in
  // what the backup covers. Tables outside the backup need their own check.
  Json data() { return await(backup.buildBackupJson())["data"]; }
  QString write(const Json& document) {
    // Goes through backupText, so the file has the form of a real export. The name is fixed:
    // restore from one file before writing the next.
    return tmp.write(QStringLiteral("in.json"), QByteArray::fromStdString(BackupRepository::backupText(document)));
  }
  Json document() { return await(backup.buildBackupJson()); }
  // A restore that left enforcement off would let later writes on the connection break references
  // unnoticed.
  bool referencesOn() { return scalar("PRAGMA foreign_keys").toInteger() == 1; }

  // Some business data on top of the seeds.
  void addSales() {
    // One linked chain: product 10 in category 3 is sold on invoice 1 within closure 1 and paid by
    // method 1. The amounts agree: 1327.43 + 172.57 = 1500, and 2000 received less 500 change is
    // 1500. Customer 1 and user 1 come from the seeds. The withdrawal is flagged as a personal
    // expense so that the legacy test can see the flag fall to 0.
    exec("INSERT INTO categories (id, name) VALUES (3, 'Panadería');"
         "INSERT INTO products (id, name, category_id, price, stock) VALUES (10, 'Pan de ñame', 3, 1500, 4);"
         "INSERT INTO payment_methods (id, name, accepts_change) VALUES (1, 'Efectivo', 1);"
         "INSERT INTO fiscal_closures (id, start_date_time, opening_amount, total_cash, total_card, status) "
         "VALUES (1, 1767225600, 20000, 0, 0, 'open');"
         "INSERT INTO invoices (id, customer_id, fiscal_close_id, user_id, date, subtotal, tax, total) "
         "VALUES (1, 1, 1, 1, 1767229200, 1327.43, 172.57, 1500);"
         "INSERT INTO invoice_items (id, invoice_id, product_id, quantity, price, total) VALUES (1, 1, 10, 1, 1500, 1500);"
         "INSERT INTO payments (id, invoice_id, method_id, amount, received_amount, change_given, date) "
         "VALUES (1, 1, 1, 1500, 2000, 500, 1767229200);"
         "INSERT INTO cash_movements (id, closure_id, method_id, user_id, amount, type, created_at, is_personal_expense) "
         "VALUES (1, 1, 1, 1, 2500.5, 'withdrawal', 1767229300, 1);"
         "INSERT INTO employees (id, name, base_salary, entry_date, created_at) VALUES (1, 'José', 350000, 1767225600, 1767225600);");
  }

  // Must stay above backup, which takes its messenger during construction and is destroyed before
  // it.
  testing_support::TestEngine platform;
  BackupRepository backup;
  QStringList console;
};

TEST_F(BackupTest, ExactTextOfASmallFixture) {
  run([](AppDatabase& d) {
    d.customStatement("PRAGMA foreign_keys = OFF");
    for (const char* t : kBackupTables) d.customStatement(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
    d.customStatement("PRAGMA foreign_keys = ON");
  });
  // The name holds a quote, which JSON must escape, and an ñ, which must stay as it is. Columns
  // left out here show how NULL is written.
  exec("INSERT INTO categories (id, name) VALUES (1, 'Pan ñ \"dulce\"');"
       "INSERT INTO products (id, name, category_id, price, stock, is_active, is_favorite) "
       "VALUES (1, 'Baguette', 1, 1500, 5, 1, 0);"
       "INSERT INTO users (id, username, password_hash, is_active, created_at) VALUES (1, 'admin', 'h', 1, 1767225600);");
  // Key order counts, because the comparison is on text. Values are converted on the way: price
  // 1500 becomes 1500.0 while stock stays 5, flags 1 and 0 become true and false, and 1767225600
  // seconds becomes 1767225600000 milliseconds. A table without rows is still written, as [].
  const std::string expected = R"({
  "metadata": {
    "version": "2.0",
    "schema_version": 74,
    "generated_at": "2026-03-05T14:07:09.512348",
    "platform": "macos",
    "note": "Backup completo del sistema POS"
  },
  "data": {
    "categories": [
      {
        "id": 1,
        "name": "Pan ñ \"dulce\"",
        "description": null
      }
    ],
    "products": [
      {
        "id": 1,
        "name": "Baguette",
        "description": null,
        "categoryId": 1,
        "barcode": null,
        "price": 1500.0,
        "cost": null,
        "stock": 5,
        "lowStockThreshold": null,
        "tax": null,
        "isActive": true,
        "isFavorite": false
      }
    ],
    "customers": [],
    "stock_movements": [],
    "payment_methods": [],
    "invoices": [],
    "invoice_items": [],
    "payments": [],
    "credit_payments": [],
    "fiscal_closures": [],
    "fiscal_closure_details": [],
    "cash_movements": [],
    "accumulated_invoices": [],
    "work_shifts": [],
    "work_shift_details": [],
    "billing_settings": [],
    "closing_settings": [],
    "general_settings": [],
    "users": [
      {
        "id": 1,
        "username": "admin",
        "passwordHash": "h",
        "isActive": true,
        "createdAt": 1767225600000
      }
    ],
    "roles": [],
    "permissions": [],
    "role_permissions": [],
    "user_roles": [],
    "user_permissions": [],
    "employees": [],
    "payroll_periods": [],
    "employee_movements": []
  }
})";
  EXPECT_EQ(BackupRepository::backupText(document()), expected);

  // The clock stands at 14:07:09, and the name keeps the minutes but drops the seconds.
  const QString path = await(backup.exportToFolder(tmp.path()));
  EXPECT_EQ(path, tmp.path() + "/auto_backup_20260305_1407.json");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll().toStdString(), expected);  // no byte-order mark, no final newline
}

TEST_F(BackupTest, GeneratedAtShowsMicrosecondsOnlyWhenSet) {
  // 512348 microseconds print as six digits, 512000 as three.
  EXPECT_EQ(BackupRepository::generatedAtText(exampleMicros(348)), "2026-03-05T14:07:09.512348");
  EXPECT_EQ(BackupRepository::generatedAtText(exampleMicros(0)), "2026-03-05T14:07:09.512");
  EXPECT_EQ(backup.getDate(), "20260305_1407");
}

TEST_F(BackupTest, SaveDialogExportAndPick) {
  EXPECT_FALSE(await(backup.exportDatabase()));  // the fake dialog answers "cancelled"
  const QString target = tmp.filePath("elegido.json");
  // From here the fake dialog returns a path, so the same call now writes the file.
  platform.answer(engine::channels::kFileSelector, "getSavePath", target);
  EXPECT_TRUE(await(backup.exportDatabase()));
  const auto calls = platform.calls(engine::channels::kFileSelector, "getSavePath");
  // The cancelled attempt is recorded too, so the last call is the one to examine; last() needs a
  // list that is not empty.
  ASSERT_FALSE(calls.isEmpty());
  EXPECT_EQ(calls.last().args.toMap().value(QStringLiteral("suggestedName")).toString(), "backup_20260305_1407.json");
  EXPECT_TRUE(QFile::exists(target));

  // openFile has no answer yet, so picking counts as cancelled and gives an empty optional.
  EXPECT_FALSE(await(backup.pickBackupFile()).has_value());
  platform.answer(engine::channels::kFileSelector, "openFile", target);
  EXPECT_EQ(await(backup.pickBackupFile()), target);
}

TEST_F(BackupTest, RoundTripGivesTheSameDataAndKeepsTheOtherTables) {
  addSales();
  exec("INSERT INTO auto_backup_settings_table (id, enabled, folder_path) VALUES (1, 1, '/r')");
  const qint64 calibrations = count("production_calibrations");
  const Json before = document();
  const QString file = write(before);
  // Damages the database after the backup, so the equality below can only come from the restore.
  exec("DELETE FROM invoice_items; UPDATE products SET stock = 0");

  await(backup.restoreFromImport(file));
  EXPECT_EQ(data(), before["data"]);
  EXPECT_EQ(scalar("SELECT folder_path FROM auto_backup_settings_table").toText(), "/r");
  EXPECT_EQ(count("production_calibrations"), calibrations);
  EXPECT_TRUE(referencesOn());
}

TEST_F(BackupTest, LegacyFallbacksWorkAndAnyOtherMissingMemberFails) {
  addSales();
  const Json before = data();

  Json broken = document();
  broken["data"]["general_settings"][0].erase("keyboardFloatingFieldsEnabled");
  // Makes the file differ from the database: a failed restore that kept part of its work would
  // show up in the comparison below.
  broken["data"]["categories"] = Json::array();
  // The exception type is left open here, unlike in the damaged-file cases.
  EXPECT_ANY_THROW(await(backup.restoreFromImport(write(broken))));
  EXPECT_EQ(data(), before);
  EXPECT_TRUE(referencesOn());
  ASSERT_FALSE(console.isEmpty());
  EXPECT_TRUE(console.last().startsWith("❌ Error restaurando: "));

  // Both flags start at 1, so the 0 checked below must come from the fallback and not from the old
  // row.
  exec("UPDATE general_settings_table SET personal_expense_enabled = 1, accumulated_invoice_enabled = 1");
  Json legacy = document();
  legacy["data"]["general_settings"][0].erase("personalExpenseEnabled");
  legacy["data"]["general_settings"][0].erase("accumulatedInvoiceEnabled");
  legacy["data"]["cash_movements"][0].erase("isPersonalExpense");
  // addSales created one employee, so an empty table at the end is the restore's doing.
  legacy["data"].erase("employees");
  await(backup.restoreFromImport(write(legacy)));
  EXPECT_EQ(scalar("SELECT personal_expense_enabled + accumulated_invoice_enabled FROM general_settings_table").toInteger(), 0);
  EXPECT_EQ(scalar("SELECT is_personal_expense FROM cash_movements").toInteger(), 0);
  EXPECT_EQ(count("employees"), 0);  // a missing key empties its table
}

// Each case alters its own copy of a good document. They share one database, so a refusal that
// left traces would also spoil the cases after it.
TEST_F(BackupTest, DamagedFilesAreRefusedAndChangeNothing) {
  addSales();
  const Json good = document();
  const Json before = good["data"];

  Json orphan = good;
  // addSales creates only invoice 1, so this payment points to nothing.
  orphan["data"]["payments"][0]["invoiceId"] = 999;
  Json noUsers = good;
  noUsers["data"]["users"] = Json::array();
  // The link rows of the removed users go too. The invoice and the cash movement still name user
  // 1, yet the message expected below is about the missing active user, so that check has to speak
  // first.
  noUsers["data"]["user_roles"] = Json::array();
  noUsers["data"]["user_permissions"] = Json::array();
  Json inactive = good;
  // The rows stay, which separates having users from having an active one.
  for (auto& u : inactive["data"]["users"]) u["isActive"] = false;
  Json twoBilling = good;
  twoBilling["data"]["billing_settings"] = Json::array();
  // Distinct ids avoid a key clash, so the second row itself is the fault.
  for (int id : {1, 2}) {
    // The row is filled in fully, since an absent member could be refused for a different reason.
    Json row = {{"id", id}, {"autoPrint", false}, {"showQuantityDialog", true}, {"enableCreditSales", false},
                {"paperSize", "80mm"}, {"printerName", "Ninguna"}, {"businessName", ""}, {"alignment", "center"},
                {"showColumnHeaders", false}, {"showQuantity", true}, {"showUnitPrice", true},
                {"showSubtotal", true}, {"showIva", true}, {"showDiscount", true},
                {"footerMessage", "¡GRACIAS POR SU COMPRA!"}, {"updatedAt", 1767225600000}};
    twoBilling["data"]["billing_settings"].push_back(row);
  }
  Json noData = good;
  // A missing table key can be accepted, as with employees in the legacy test; a missing data
  // member cannot.
  noData.erase("data");

  // detail is a fragment of the expected message. It ties each refusal to its intended cause, so a
  // file refused for another reason still fails the test.
  const struct {
    const char* name;
    Json document;
    const char* detail;
  } cases[] = {
      {"orphan payment", orphan, "referencias rotas"},
      {"no users", noUsers, "usuario activo"},
      {"no active user", inactive, "usuario activo"},
      {"two billing rows", twoBilling, "más de una fila"},
      {"no data", noData, "\"data\""},
  };
  for (const auto& c : cases) {
    // A plain try block is used because the message text is checked as well. Reaching ADD_FAILURE
    // means the file was accepted; an exception of another type leaves the loop and fails the
    // test.
    try {
      await(backup.restoreFromImport(write(c.document)));
      ADD_FAILURE() << c.name;
    } catch (const BackupFileError& e) {
      const std::string what = e.what();
      // Searching backwards from position 0 can match only at the start, so 0 means the message
      // begins with this prefix.
      EXPECT_EQ(what.rfind("El archivo de respaldo no es válido: ", 0), 0u) << c.name << ": " << what;
      EXPECT_NE(what.find(c.detail), std::string::npos) << c.name << ": " << what;
    }
    EXPECT_EQ(data(), before) << c.name;
    EXPECT_TRUE(referencesOn()) << c.name;
  }

  tmp.write("text.json", "no es json");
  // Readable text that is not JSON counts as a bad backup file, while for a file that does not
  // exist the test asks only for a runtime_error.
  EXPECT_THROW(await(backup.restoreFromImport(tmp.filePath("text.json"))), BackupFileError);
  EXPECT_THROW(await(backup.restoreFromImport(tmp.filePath("missing.json"))), std::runtime_error);
  EXPECT_EQ(data(), before);
}

}  // namespace

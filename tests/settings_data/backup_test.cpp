// The full backup: exact file text, round trip, legacy fallbacks and the
// checks that refuse a file which would leave the database unusable.

#include "settings_data_fixture.h"

#include "base/io/atomic_file.h"
#include "data/backup/backup_file_reader.h"
#include "data/backup/backup_repository.h"
#include "store/access/users_table.h"
#include "store/catalog/categories_table.h"
#include "store/catalog/products_table.h"
#include "store/register/cash_movements_table.h"
#include "store/sale/invoices_table.h"
#include "services/backup/backup_service.h"
#include "support/scoped_console_sink.h"
#include "support/test_engine.h"

#include <engine/channels.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <cerrno>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>

using settings_data::DataTest;
using Json = nlohmann::ordered_json;

namespace {

// 2026-03-05 14:07:09.512348 local time.
std::int64_t exampleMicros(int micros = 348) {
  // Built from local time, so the expected texts hold in whatever time zone the tests run. The
  // milliseconds are scaled by 1000 and the rest added: 512 ms and 348 µs give .512348.
  return QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9, 512)).toMSecsSinceEpoch() * 1000 + micros;
}

// SQL names of the tables that a backup carries. The file's keys differ for two of them,
// closing_settings and general_settings, which drop the "_table" ending. Referring tables come
// before the ones they refer to, such as payments before invoices and products before categories,
// so that the rows can be deleted in this order.
const char* const kBackupTables[] = {"user_roles",
                                     "role_permissions",
                                     "user_permissions",
                                     "employee_movements",
                                     "credit_payments",
                                     "work_shift_details",
                                     "stock_movements",
                                     "invoice_items",
                                     "payments",
                                     "cash_movements",
                                     "accumulated_invoices",
                                     "fiscal_closure_details",
                                     "work_shifts",
                                     "invoices",
                                     "fiscal_closures",
                                     "products",
                                     "customers",
                                     "categories",
                                     "payment_methods",
                                     "payroll_periods",
                                     "employees",
                                     "users",
                                     "roles",
                                     "permissions",
                                     "billing_settings",
                                     "closing_settings_table",
                                     "general_settings_table"};

class BackupTest : public DataTest {
protected:
  // The clock is passed in and fixed, which makes generated_at and the file names predictable. The
  // service takes platform's messenger, so platform has to be declared before backup.
  BackupTest() : backup(*db, platform.messenger(), [] { return exampleMicros(); }) {}

  // Just the "data" section, so that comparisons before and after a restore leave the metadata
  // out.
  Json data() { return await(backup.buildBackupJson())["data"]; }
  // Writes the document to in.json with the backup's own text writer; a second call within a test
  // replaces the first file.
  QString write(const Json& document) {
    return tmp.write(QStringLiteral("in.json"), QByteArray::fromStdString(BackupRepository::backupText(document)));
  }
  Json document() { return await(backup.buildBackupJson()); }
  // Restores must leave SQLite's foreign key checks switched on, also when they fail; the tests
  // ask through this.
  bool referencesOn() { return scalar("PRAGMA foreign_keys").toInteger() == 1; }

  // Some business data on top of the seeds.
  void addSales() {
    // Rows go in with parents first: category before product, invoice before its items and
    // payments. Customer 1 and user 1 come from the seeds. Dates are stored in seconds, while the
    // backup file gives milliseconds. The withdrawal is flagged as a personal expense so that the
    // fallback for a file without that member can be told from the stored value.
    exec(
        "INSERT INTO categories (id, name) VALUES (3, 'Panadería');"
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

  testing_support::TestEngine platform;
  BackupService backup;
  QStringList console;
  // Declared after console because its callback appends to that list; members are destroyed in
  // reverse order, so the sink goes first.
  testing_support::ScopedConsoleSink consoleSink{[this](const QString& line) { console << line; }};
};

TEST_F(BackupTest, ExactTextOfASmallFixture) {
  // The seeds are cleared so that the expected text holds just the rows inserted below.
  run([](AppDatabase& d) {
    d.customStatement("PRAGMA foreign_keys = OFF");
    for (const char* t : kBackupTables) d.customStatement(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
    d.customStatement("PRAGMA foreign_keys = ON");
  });
  exec(
      "INSERT INTO categories (id, name) VALUES (1, 'Pan ñ \"dulce\"');"
      "INSERT INTO products (id, name, category_id, price, stock, is_active, is_favorite) "
      "VALUES (1, 'Baguette', 1, 1500, 5, 1, 0);"
      "INSERT INTO users (id, username, password_hash, is_active, created_at) VALUES (1, 'admin', 'h', 1, 1767225600);");
  // The text is compared byte for byte, so member order, indentation and number form all count. A
  // whole price still prints as 1500.0 while stock prints as 5, stored 0 and 1 become false and
  // true, seconds become milliseconds, and an empty table is still written as []. The schema
  // version stands in the text, so raising it means changing this expectation.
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

  // The name is "auto_backup_" plus the clock's date, hour and minute, and the call returns the
  // full path.
  const QString path = await(backup.exportToFolder(tmp.path()));
  EXPECT_EQ(path, tmp.path() + "/auto_backup_20260305_1407.json");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Comparing with the same text ties the streamed file to the document built in memory.
  EXPECT_EQ(file.readAll().toStdString(), expected);  // no byte-order mark, no final newline
}

TEST_F(BackupTest, GeneratedAtShowsMicrosecondsOnlyWhenSet) {
  // The fraction has six digits when there are microseconds and three when they are zero: .512348
  // against .512.
  EXPECT_EQ(BackupRepository::generatedAtText(exampleMicros(348)), "2026-03-05T14:07:09.512348");
  EXPECT_EQ(BackupRepository::generatedAtText(exampleMicros(0)), "2026-03-05T14:07:09.512");
  EXPECT_EQ(backup.getDate(), "20260305_1407");
}

TEST_F(BackupTest, SaveDialogExportAndPick) {
  // Cancelling is reported as false, not as an error.
  EXPECT_FALSE(await(backup.exportDatabase()));  // the fake dialog answers "cancelled"
  const QString target = tmp.filePath("elegido.json");
  platform.answer(engine::channels::kFileSelector, "getSavePath", target);
  EXPECT_TRUE(await(backup.exportDatabase()));
  // The recorded calls include the cancelled one, so the last entry belongs to the export that was
  // answered.
  const auto calls = platform.calls(engine::channels::kFileSelector, "getSavePath");
  ASSERT_FALSE(calls.isEmpty());
  // A manual export suggests "backup_"; the folder export above uses "auto_backup_". Both take
  // their time from the same clock.
  EXPECT_EQ(calls.last().args.toMap().value(QStringLiteral("suggestedName")).toString(), "backup_20260305_1407.json");
  EXPECT_EQ(calls.last().args.toMap().value(QStringLiteral("title")).toString(), "Guardar Copia de Seguridad");
  EXPECT_TRUE(QFile::exists(target));

  // The open dialog has no answer set yet, so picking gives no value; after the next line it gives
  // the chosen path unchanged.
  EXPECT_FALSE(await(backup.pickBackupFile()).has_value());
  platform.answer(engine::channels::kFileSelector, "openFile", target);
  EXPECT_EQ(await(backup.pickBackupFile()), target);
}

// The export streams the file a table at a time; it must stay the file the
// whole-document export wrote (restores and other readers rely on its text).
TEST_F(BackupTest, StreamedExportIsThePreviousTextAndRestoresRowForRow) {
  addSales();
  // The rows cover values that are easy to write differently when streaming. 9007199254740993 is
  // 2^53 + 1, which a double can't hold, so a detour through one would change it. The byte FF is
  // never valid in UTF-8, and the recursive query adds 6000 products.
  exec(
      // Escapes, non-ASCII, a text that is not UTF-8 and a blob in text columns.
      "INSERT INTO categories (id, name, description) VALUES "
      "(4, 'a\"b\\c/' || char(1, 8, 9, 10, 12, 13, 31, 127) || 'ñ€😀', CAST(X'41FF42' AS TEXT)),"
      "(5, '', X'00E282AC');"
      // Reals that print in exponent form or signed, a real and a large value in
      // integer columns.
      "INSERT INTO products (id, name, price, cost, stock, tax, is_active) VALUES "
      "(11, 'r', 0.1, 1e20, 2.5, -0.0, 1), (12, 's', 1e-7, 123456789012.5, 9007199254740993, 13, 0);"
      // Enough rows for the file to be written in several pieces.
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6000) "
      "INSERT INTO products (id, name, description, barcode, price, stock) "
      "SELECT 100 + i, 'Producto de prueba con un nombre largo ' || i, 'Descripción ' || i, '7441' || i, i * 1.25, i "
      "FROM n;");
  // The text and data of the whole document, taken before any export, are what the streamed file
  // and the later restore are measured against.
  const std::string previous = BackupRepository::backupText(document());
  const Json before = data();
  // The file must be larger than 2 MiB, or the write fault below, set at 1 MiB, would not strike
  // in the middle.
  ASSERT_GT(previous.size(), size_t(2 << 20));

  // A disk that fills up half way leaves the backup of the same name as it was.
  const QString path = tmp.write(QStringLiteral("auto_backup_20260305_1407.json"), "anterior");
  {
    // Writing fails with "no space left" after 1 MiB. The fault lasts until the end of this block,
    // so the next export can succeed.
    const ScopedFileWriteFault diskFull(1 << 20, ENOSPC);
    EXPECT_THROW(await(backup.exportToFolder(tmp.path())), FileWriteError);
  }
  // The new text may replace the old file only once it is complete; writing straight into the
  // target would have destroyed "anterior".
  EXPECT_EQ(tmp.read(QStringLiteral("auto_backup_20260305_1407.json")), "anterior");

  // What an export killed midway left beside it goes with the next export.
  tmp.write(QStringLiteral("auto_backup_20260301_0900.json.tmp-k3x9a"), "parcial");
  // The clock has not moved, so this export has the same name and replaces the old file.
  EXPECT_EQ(await(backup.exportToFolder(tmp.path())), path);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const std::string streamed = file.readAll().toStdString();
  EXPECT_EQ(streamed.size(), previous.size());
  EXPECT_TRUE(streamed == previous);  // not EXPECT_EQ: a diff of megabytes helps nobody
  // Hidden files are listed as well, so a temporary file left by either export would show up here.
  EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(path).fileName()});

  // The database is made to differ from the file first; otherwise a restore that did nothing would
  // pass.
  exec("DELETE FROM invoice_items; DELETE FROM products WHERE id > 1000; UPDATE products SET stock = 0");
  await(backup.restoreFromImport(path));
  EXPECT_EQ(data(), before);
}

TEST_F(BackupTest, RoundTripGivesTheSameDataAndKeepsTheOtherTables) {
  addSales();
  // These settings are not part of the backup, so a restore has to leave the row alone.
  exec("INSERT INTO auto_backup_settings_table (id, enabled, folder_path) VALUES (1, 1, '/r')");
  const qint64 calibrations = count("production_calibrations");
  // SQLite's cache size belongs to the connection. It is read before and after, so a restore that
  // changes it must put it back.
  const qint64 cacheSize = scalar("PRAGMA cache_size").toInteger();
  const Json before = document();
  const QString file = write(before);
  // Lost items and zeroed stock give the restore something to bring back.
  exec("DELETE FROM invoice_items; UPDATE products SET stock = 0");

  await(backup.restoreFromImport(file));
  EXPECT_EQ(data(), before["data"]);
  EXPECT_EQ(scalar("SELECT folder_path FROM auto_backup_settings_table").toText(), "/r");
  EXPECT_EQ(count("production_calibrations"), calibrations);
  EXPECT_TRUE(referencesOn());
  EXPECT_EQ(scalar("PRAGMA cache_size").toInteger(), cacheSize);
}

TEST_F(BackupTest, LegacyFallbacksWorkAndAnyOtherMissingMemberFails) {
  addSales();
  const Json before = data();

  Json broken = document();
  // This member has no fallback, so its absence must refuse the file. The emptied categories would
  // show in data() if part of the file had been kept.
  broken["data"]["general_settings"][0].erase("keyboardFloatingFieldsEnabled");
  broken["data"]["categories"] = Json::array();
  EXPECT_ANY_THROW(await(backup.restoreFromImport(write(broken))));
  EXPECT_EQ(data(), before);
  EXPECT_TRUE(referencesOn());
  // last() needs a line to exist, so an empty console ends the test here.
  ASSERT_FALSE(console.isEmpty());
  EXPECT_TRUE(console.last().startsWith("❌ Error restaurando: "));

  // Both flags are switched on before the file is made, so the zeros after the restore come from
  // the fallback and not from old values.
  exec("UPDATE general_settings_table SET personal_expense_enabled = 1, accumulated_invoice_enabled = 1");
  Json legacy = document();
  legacy["data"]["general_settings"][0].erase("personalExpenseEnabled");
  legacy["data"]["general_settings"][0].erase("accumulatedInvoiceEnabled");
  // The stored movement has this flag set; a file without the member has to restore it as 0.
  legacy["data"]["cash_movements"][0].erase("isPersonalExpense");
  legacy["data"].erase("employees");
  await(backup.restoreFromImport(write(legacy)));
  // Adding the two flags gives 0 only if both were reset.
  EXPECT_EQ(
      scalar("SELECT personal_expense_enabled + accumulated_invoice_enabled FROM general_settings_table").toInteger(),
      0);
  EXPECT_EQ(scalar("SELECT is_personal_expense FROM cash_movements").toInteger(), 0);
  EXPECT_EQ(count("employees"), 0);  // a missing key empties its table
}

TEST_F(BackupTest, DamagedFilesAreRefusedAndChangeNothing) {
  addSales();
  // A second, closed closure gives the "two open closures" case a row at index 1 to reopen.
  exec("INSERT INTO fiscal_closures (id, start_date_time, opening_amount, total_cash, total_card, status) "
       "VALUES (2, 1767225600, 0, 0, 0, 'closed')");
  const Json good = document();
  const Json before = good["data"];
  // Kept so that each error message can be searched for it: a refusal must not repeat a password
  // hash from the file.
  const std::string storedHash = scalar("SELECT password_hash FROM users LIMIT 1").toText().toStdString();
  // An empty hash would be found in any text, which would make that search meaningless.
  ASSERT_FALSE(storedHash.empty());
  // Each case starts from a fresh copy of the good document, so a fault never carries over to the
  // next one.
  const auto changed = [&](const std::function<void(Json&)>& change) {
    Json copy = good;
    change(copy);
    return BackupRepository::backupText(copy);
  };
  // Repeats the opening and closing texts 100,000 times around the inner one. A reader that
  // recursed once per level without a limit could exhaust the stack, so a refusal naming the
  // levels is expected.
  const auto deep = [](const std::string& open, const std::string& inner, const std::string& close) {
    std::string text;
    for (int i = 0; i < 100000; ++i) text += open;
    text += inner;
    for (int i = 0; i < 100000; ++i) text += close;
    return text;
  };
  // Drops the last character. The backup text has no final newline, so this is the closing brace
  // of the document.
  const auto cutShort = [](std::string text) {
    text.pop_back();
    return text;
  };
  const std::string megabyte(1 << 20, 'x');
  // One more than the largest signed 64-bit integer, 9223372036854775807. It must be refused,
  // since converting it to that type would give a negative number.
  const std::uint64_t twoTo63 = std::uint64_t(1) << 63;

  // Each case names a damaged text and a piece of the message expected for it, so a file refused
  // for another reason still fails the test.
  const struct {
    const char* name;
    std::string text;
    const char* detail;
  } cases[] = {
      {"orphan payment", changed([](Json& f) { f["data"]["payments"][0]["invoiceId"] = 999; }), "referencias rotas"},
      {"no users", changed([](Json& f) {
         // The tables that refer to users are emptied too, so that the missing user is reported
         // and not a broken reference.
         f["data"]["users"] = Json::array();
         f["data"]["user_roles"] = Json::array();
         f["data"]["user_permissions"] = Json::array();
       }),
       "usuario activo"},
      {"no active user", changed([](Json& f) {
         // Users are present but none is active, which gives the same refusal as having none:
         // nobody could sign in after the restore.
         for (auto& u : f["data"]["users"]) u["isActive"] = false;
       }),
       "usuario activo"},
      {"two billing rows", changed([](Json& f) {
         f["data"]["billing_settings"] = Json::array();
         // The ids differ, so the rows don't clash by key and it is the limit of one settings row
         // that refuses the file.
         for (int id : {1, 2})
           f["data"]["billing_settings"].push_back({{"id", id},
                                                    {"autoPrint", false},
                                                    {"showQuantityDialog", true},
                                                    {"enableCreditSales", false},
                                                    {"paperSize", "80mm"},
                                                    {"printerName", "Ninguna"},
                                                    {"businessName", ""},
                                                    {"alignment", "center"},
                                                    {"showColumnHeaders", false},
                                                    {"showQuantity", true},
                                                    {"showUnitPrice", true},
                                                    {"showSubtotal", true},
                                                    {"showIva", true},
                                                    {"showDiscount", true},
                                                    {"footerMessage", "¡GRACIAS POR SU COMPRA!"},
                                                    {"updatedAt", 1767225600000}});
       }),
       "más de una fila"},
      {"no data", changed([](Json& f) { f.erase("data"); }), "falta la sección \"data\""},
      {"not JSON", "no es json", "no es un documento JSON"},
      {"arrays nested 100,000 deep",
       R"({"metadata": {"version": "2.0"}, "data": {"categories": )" + deep("[", "", "]") + "}}", "niveles"},
      {"objects nested 100,000 deep", deep(R"({"a": )", "1", "}"), "niveles"},
      {"stock 2^63", changed([&](Json& f) { f["data"]["products"][0]["stock"] = twoTo63; }), "fuera de rango"},
      {"stock 2^64 - 1", changed([](Json& f) { f["data"]["products"][0]["stock"] = ~std::uint64_t(0); }),
       "fuera de rango"},
      {"date 2^63 ms", changed([&](Json& f) { f["data"]["invoices"][0]["date"] = twoTo63; }), "fuera de rango"},
      {"price given as a text", changed([](Json& f) { f["data"]["products"][0]["price"] = "mil"; }),
       "\"price\" debe ser un número"},
      {"row that is not an object",
       changed([](Json& f) { f["data"]["categories"].insert(f["data"]["categories"].begin(), 1); }),
       "\"categories\", fila 1: no es un objeto"},
      {"duplicate product id",
       changed([](Json& f) { f["data"]["products"].insert(f["data"]["products"].begin(), f["data"]["products"][0]); }),
       "\"products\", fila 2: su clave ya la tiene otra fila"},
      {"repeated id deep in a long table", changed([](Json& f) {
         Json& rows = f["data"]["categories"];
         rows = Json::array();
         // Row 173 takes id 5, already used by row 5; the other ids are unique. The message must
         // count rows from 1 and name the later of the two, however long the table is.
         for (int i = 1; i <= 250; ++i)
           rows.push_back(
               {{"id", i == 173 ? 5 : i}, {"name", "Categoría " + std::to_string(i)}, {"description", nullptr}});
       }),
       "\"categories\", fila 173: su clave ya la tiene otra fila"},
      {"settings row twice with the same id", changed([](Json& f) {
         // The copy goes in front, so the original becomes row 2, the one reported.
         auto& rows = f["data"]["general_settings"];
         rows.insert(rows.begin(), rows[0]);
       }),
       "\"general_settings\", fila 2: su clave ya la tiene otra fila"},
      {"two open closures", changed([](Json& f) { f["data"]["fiscal_closures"][1]["status"] = "open"; }),
       "más de un cierre de caja abierto"},
      {"no metadata", changed([](Json& f) { f.erase("metadata"); }), "falta la sección \"metadata\""},
      {"metadata not an object", changed([](Json& f) { f["metadata"] = "2.0"; }), "\"metadata\" no es un objeto"},
      {"version 1.0", changed([](Json& f) { f["metadata"]["version"] = "1.0"; }), "no es la 2.0"},
      {"schema 99", changed([](Json& f) { f["metadata"]["schema_version"] = 99; }), "esquema 99"},
      {"no user_roles", changed([](Json& f) { f["data"].erase("user_roles"); }), "falta la tabla \"user_roles\""},
      {"user_permissions null", changed([](Json& f) { f["data"]["user_permissions"] = nullptr; }),
       "falta la tabla \"user_permissions\""},
      {"users only", changed([](Json& f) {
         // A file reduced to its users is refused for its missing tables, although a few tables,
         // such as employees, may be absent.
         f["data"] = Json{{"users", f["data"]["users"]}};
       }),
       "falta la tabla"},
      {"second admin", changed([](Json& f) {
         // The new id avoids a key clash, so the name alone is at fault: " ADMIN " normalises to
         // admin.
         Json other = f["data"]["users"][0];
         other["id"] = 99;
         other["username"] = " ADMIN ";
         f["data"]["users"].push_back(other);
       }),
       "más de un usuario llamado \"admin\""},
      {"second admin with a zero-width space", changed([](Json& f) {
         Json other = f["data"]["users"][0];
         other["id"] = 99;
         // The zero-width space can't be seen, so the two accounts would look the same on screen;
         // it is dropped before names are compared.
         other["username"] = "admin\u200b";
         f["data"]["users"].push_back(other);
       }),
       "más de un usuario llamado \"admin\""},
      {"second admin with a NUL", changed([](Json& f) {
         Json other = f["data"]["users"][0];
         other["id"] = 99;
         // The length 6 keeps the NUL in the string; without it the text would end at "admin".
         other["username"] = std::string("admin\0", 6);
         f["data"]["users"].push_back(other);
       }),
       "más de un usuario llamado \"admin\""},
      {"second admin in full width", changed([](Json& f) {
         Json other = f["data"]["users"][0];
         other["id"] = 99;
         // Full-width letters are different characters from ASCII but count as the same name once
         // normalised.
         other["username"] = "ａｄｍｉｎ";
         f["data"]["users"].push_back(other);
       }),
       "más de un usuario llamado \"admin\""},
      {"administrator's hash the sign-in cannot check", changed([](Json& f) {
         // "x" is not a hash that the sign-in can verify, so restoring this file would lock
         // everybody out even though the users are active.
         for (auto& u : f["data"]["users"]) u["passwordHash"] = "x";
       }),
       "ningún administrador activo"},
      {"administrator's hash of 1 MB", changed([&](Json& f) {
         // The same refusal for a huge hash, whose text must not end up in the message either.
         for (auto& u : f["data"]["users"]) u["passwordHash"] = megabyte;
       }),
       "ningún administrador activo"},
      {"only a cashier can sign in", changed([&](Json& f) {
         // The cashier gets a copy of the working hash before the first user's is spoiled.
         // Somebody could still sign in, but no administrator, and that is what the check asks
         // for.
         Json cashier = f["data"]["users"][0];
         cashier["id"] = 98;
         cashier["username"] = "cajera";
         f["data"]["users"][0]["passwordHash"] = "x";
         f["data"]["users"].push_back(cashier);
       }),
       "ningún administrador activo"},
      {"user name too short", changed([](Json& f) { f["data"]["users"][0]["username"] = "ab"; }),
       "passwordHash: <redacted>"},
      {"1 MB user name", changed([&](Json& f) { f["data"]["users"][0]["username"] = megabyte; }),
       "\"username\" debe tener entre 3 y 50 caracteres"},
      {"1 MB product name on a repeated id", changed([&](Json& f) {
         Json copy = f["data"]["products"][0];
         // The long name sits on the repeated row, so a message that quoted the row would break
         // the length limit checked below.
         copy["name"] = megabyte;
         f["data"]["products"].push_back(copy);
       }),
       "su clave ya la tiene otra fila"},
      // The rows go in while the file is read; a fault of the file after a
      // row the database refused is still the one told, small file or large.
      {"repeated id, then the file cut short",
       cutShort(changed([](Json& f) { f["data"]["products"].push_back(f["data"]["products"][0]); })),
       "no es un documento JSON"},
      {"repeated id in a 1 MB file, then a second admin", changed([&](Json& f) {
         // The repeated product comes before the users in the file, yet the second admin is the
         // fault expected: reading goes on to the end before the refusal is chosen.
         f["data"]["products"].push_back(f["data"]["products"][0]);
         // The megabyte of text makes this the large-file version of the case.
         f["data"]["categories"][0]["description"] = megabyte;
         Json other = f["data"]["users"][0];
         other["id"] = 99;
         other["username"] = "Admin";
         f["data"]["users"].push_back(other);
       }),
       "más de un usuario llamado \"admin\""},
      {"repeated id in a 1 MB file, then the file cut short", cutShort(changed([&](Json& f) {
         // Two faults again, this time with the end of the file missing. The broken JSON outranks
         // the repeated id, as in the small file above.
         f["data"]["products"].push_back(f["data"]["products"][0]);
         f["data"]["categories"][0]["description"] = megabyte;
       })),
       "no es un documento JSON"},
  };
  for (const auto& c : cases) {
    // Cleared for each case, so that the last line checked below was printed by this restore.
    console.clear();
    try {
      await(backup.restoreFromImport(tmp.write(QStringLiteral("in.json"), QByteArray::fromStdString(c.text))));
      // Reached only if the damaged file was accepted. An exception of another type is not caught
      // here and fails the test as well.
      ADD_FAILURE() << c.name;
    } catch (const BackupFileError& e) {
      const QString what = QString::fromUtf8(e.what());
      EXPECT_TRUE(what.startsWith("El archivo de respaldo no es válido: ")) << c.name << ": " << e.what();
      EXPECT_TRUE(what.contains(QString::fromUtf8(c.detail))) << c.name << ": " << e.what();
      // The limit holds for the cases with a megabyte in one value too, so a message can't simply
      // quote what it found.
      EXPECT_LE(what.size(), 300) << c.name;
      EXPECT_EQ(std::string(e.what()).find(storedHash), std::string::npos) << c.name;
    }
    // The data must equal what it was before the first case, so a partial restore shows up at the
    // case that caused it.
    EXPECT_EQ(data(), before) << c.name;
    EXPECT_TRUE(referencesOn()) << c.name;
    ASSERT_FALSE(console.isEmpty()) << c.name;
    EXPECT_TRUE(console.last().startsWith("❌ Error restaurando: El archivo de respaldo no es válido: ")) << c.name;
  }

  // A file that does not exist is an error as well, and it must leave the data alone.
  EXPECT_THROW(await(backup.restoreFromImport(tmp.filePath("missing.json"))), std::runtime_error);
  EXPECT_EQ(data(), before);
}

TEST_F(BackupTest, ValuesAtTheEdgesRestoreAsWritten) {
  addSales();
  // Quotes, a backslash, a line break, a tab and a control character all have to survive being
  // escaped and read back.
  exec("INSERT INTO categories (id, name, description) "
       "VALUES (4, 'Pan \"dulce\" \\ ñ 😀', 'línea' || char(10) || 'otra' || char(9) || char(1))");
  Json file = document();
  // The largest and smallest 64-bit integers must come back exactly; the cases refused for their
  // range begin one step beyond the largest.
  for (auto& p : file["data"]["products"]) p["stock"] = std::numeric_limits<std::int64_t>::max();
  Json lowest = file["data"]["products"][0];
  // An unused id keeps this copy of the first product from being a repeated key.
  lowest["id"] = 9999;
  lowest["stock"] = std::numeric_limits<std::int64_t>::min();
  file["data"]["products"].push_back(lowest);
  // Copied before the date is turned into a text, so it keeps the number that an export gives.
  const Json expected = file["data"];
  // A date-time may also come as an ISO-8601 text.
  file["data"]["invoices"][0]["date"] = "2026-01-01T10:00:00.000";
  // Escaped characters, a surrogate pair among them, read as the characters themselves.
  std::string text = BackupRepository::backupText(file);
  const std::string emoji = "😀";
  // The emoji is U+1F600, written in JSON as the pair d83d and de00. The reader has to join the
  // two halves into one character.
  text.replace(text.find(emoji), emoji.size(), R"(\ud83d\ude00)");

  await(backup.restoreFromImport(tmp.write(QStringLiteral("in.json"), QByteArray::fromStdString(text))));
  Json restored = data();
  // The text carries no time zone, so it is read as local time and comes back in milliseconds.
  EXPECT_EQ(restored["invoices"][0]["date"], QDateTime(QDate(2026, 1, 1), QTime(10, 0)).toMSecsSinceEpoch());
  // The original date is put back so that everything else can be compared in one step.
  restored["invoices"][0]["date"] = expected["invoices"][0]["date"];
  EXPECT_EQ(restored, expected);
  EXPECT_TRUE(referencesOn());
}

// Every member of "data" as the reader hands it on, in one text.
class RecordedRows : public backup_file::RowSink {
public:
  void begin(const backup_file::TableSpec& table) override { log += std::string("begin ") + table.key + "\n"; }
  void end(const backup_file::TableSpec& table) override { log += std::string("end ") + table.key + "\n"; }
  // Cells come as one flat array, row after row, so column c of row r sits at r * columns + c.
  // With 12 columns, column 3 of row 2 is cell 27.
  void rows(const backup_file::TableSpec& table, const backup_file::Cell* cells, std::size_t count,
            std::size_t first) override {
    using backup_file::Cell;
    const std::size_t columns = table.table->columns().size();
    for (std::size_t r = 0; r < count; ++r) {
      // Logging first + r gives the row's number in its table, so the log doesn't depend on how
      // many rows are handed over at once.
      log.append(table.key).append(" ").append(std::to_string(first + r)).append(":");
      for (std::size_t c = 0; c < columns; ++c) {
        const Cell& v = cells[r * columns + c];
        log.append(" ");
        // The kind tells which field of the cell to read. Reals are printed with 17 digits, enough
        // to tell any two doubles apart, and texts are copied by length, so they need no end mark.
        if (v.kind == Cell::Integer)
          log.append(std::to_string(v.integer));
        else if (v.kind == Cell::Real)
          log.append(QString::number(v.real, 'g', 17).toStdString());
        else if (v.kind == Cell::Text)
          log.append("\"").append(v.text, v.size).append("\"");
        else
          log.append("null");
      }
      log += "\n";
    }
  }
  std::string log;
};

// The file is read a piece at a time: whatever the size of the pieces, and so
// wherever a value, an escape or a character is cut between two reads, the
// rows handed on and the refusal of a damaged file are the same.
TEST_F(BackupTest, ReadingInPiecesOfAnySizeGivesTheSameRowsAndFaults) {
  addSales();
  exec("INSERT INTO categories (id, name, description) VALUES "
       "(4, 'a\"b\\c/' || char(1, 8, 9, 10, 12, 13, 31) || 'ñ€😀', NULL), (5, 'Pan ñ', 'x')");
  Json file = document();
  // Emptied to keep the text short: it is read in full once for each piece size, so the time grows
  // with the square of its length.
  for (const char* key : {"permissions", "role_permissions", "user_permissions", "general_settings", "billing_settings",
                          "closing_settings"})
    file["data"][key] = Json::array();
  // The longest integer, 20 characters with its sign, gives many places to cut a number; 1e-7 does
  // the same for an exponent.
  file["data"]["products"][0]["stock"] = std::numeric_limits<std::int64_t>::min();
  file["data"]["products"][0]["cost"] = 1e-7;
  // A nested member that the table does not know must be skipped whole, wherever it is cut.
  file["data"]["products"][0]["extra"] = Json{{"a", Json::array({1, "x", nullptr, true})}};
  // Allowed to be missing, because the list of tables below names it as optional.
  file["data"]["cash_movements"][0].erase("isPersonalExpense");
  file["data"]["invoices"][0]["date"] = "2026-01-01T10:00:00.000";
  // The same for an unknown section at the top level, with an empty object and extreme numbers in
  // it.
  file["unknown"] = Json::array({Json::object(), -0.0, 9223372036854775807LL});
  // The three bytes in front are the UTF-8 byte-order mark, which the reader has to accept even
  // though the export never writes it.
  std::string text = "\xEF\xBB\xBF" + BackupRepository::backupText(file);
  // Escapes the writer does not use, a surrogate pair among them.
  const auto swap = [&text](const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    // If the text is not there the replacement would be lost unnoticed; the assertion leaves the
    // lambda before replace gets an invalid position.
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
  };
  swap("😀", R"(\ud83d\ude00)");
  // Mixes both letter cases of hex digits and an escaped slash; the result must read as "Pan ñ/€".
  swap("Pan ñ", R"(Pan \u00f1\/\u20AC)");

  // Each entry has the key in the file, the table's columns and the members that may be missing.
  // Sections of the file that are not listed here are passed over.
  const std::vector<backup_file::TableSpec> specs = {
      {"categories", &CategoriesTable::descriptor(), {}},
      {"products", &ProductsTable::descriptor(), {}},
      {"invoices", &InvoicesTable::descriptor(), {}},
      {"cash_movements", &CashMovementsTable::descriptor(), {QStringLiteral("isPersonalExpense")}},
      {"users", &UsersTable::descriptor(), {}},
  };
  // The rows, or the refusal, of `bytes` read in pieces of `piece` bytes.
  const QString path = tmp.filePath(QStringLiteral("pieces.json"));
  std::string written;
  const auto read = [&](const std::string& bytes, std::size_t piece) {
    // The file is rewritten only when the bytes change, so the loop over piece sizes reads one
    // file thousands of times without writing it again.
    if (bytes != written || !QFile::exists(path)) {
      QFile::remove(path);  // rather than truncated, which the file system may flush at once
      tmp.write(QStringLiteral("pieces.json"), QByteArray::fromStdString(bytes));
      written = bytes;
    }
    RecordedRows rows;
    try {
      backup_file::BackupFile backupFile(path, piece);
      const backup_file::Summary summary = backupFile.read(specs, rows);
      rows.log += "version " + summary.metadata.version.value_or(QString()).toStdString() + "\n";
      for (const backup_file::TableSpec* t : summary.present) rows.log += std::string("present ") + t->key + "\n";
    } catch (const BackupFileError& e) {
      // Added after the rows already handed on, so comparing two logs covers both the rows before
      // a fault and the message itself.
      rows.log += std::string("refused: ") + e.what();
    }
    return rows.log;
  };

  // The reading with the normal buffer size is the reference for the others.
  const std::string whole = read(text, backup_file::BackupFile::kBufferBytes);
  ASSERT_EQ(whole.find("refused"), std::string::npos) << whole;
  // The expected bytes are spelled out, because comparing readings with each other would miss a
  // mistake that they all share.
  EXPECT_NE(whole.find("categories 1: 4 \"a\"b\\c/\x01\b\t\n\f\r\x1f\xC3\xB1\xE2\x82\xAC\xF0\x9F\x98\x80\" null"),
            std::string::npos)
      << whole;
  EXPECT_NE(whole.find("\"Pan \xC3\xB1/\xE2\x82\xAC\" \"x\""), std::string::npos) << whole;
  EXPECT_NE(whole.find(" -9223372036854775808"), std::string::npos) << whole;
  EXPECT_NE(whole.find("present users"), std::string::npos) << whole;
  // A piece of one byte cuts every escape and every multi-byte character; a piece as long as the
  // text reads it in one go. The first difference stops the test and prints the size.
  for (std::size_t piece = 1; piece <= text.size(); ++piece) ASSERT_EQ(read(text, piece), whole) << piece;

  // Cut short anywhere, or with a byte that is never valid anywhere: the same
  // refusal, at the same line and column.
  for (std::size_t at = 0; at < text.size(); ++at) {
    // Runs from an empty file to one lacking just its last character, and each has to be refused.
    const std::string cut = text.substr(0, at);
    const std::string expected = read(cut, backup_file::BackupFile::kBufferBytes);
    ASSERT_NE(expected.find("refused"), std::string::npos) << at;
    // The piece size goes round from 1 to 7 instead of trying each size at each cut, which would
    // take far too long. A cut at 10 is read 4 bytes at a time.
    ASSERT_EQ(read(cut, 1 + at % 7), expected) << at;
    std::string damaged = text;
    // The byte FF cannot occur in UTF-8, so it is wrong inside a text as well as between values.
    damaged[at] = '\xFF';
    ASSERT_EQ(read(damaged, 1 + at % 5), read(damaged, backup_file::BackupFile::kBufferBytes)) << at;
  }
}

}  // namespace

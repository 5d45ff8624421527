// The big-shop generator: a seed gives one shop, always the same, and the shop
// holds together the way the app's own writes would leave it.

#include "store/engine/app_database.h"
#include "data/schema/creation_sequence.h"
#include "testsupport/seeds/big_shop_seed.h"
#include "support/async_test.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <memory>
#include <string>
#include <vector>

namespace {

// The generator's tables only: the seeds' own rows carry creation times and a
// salted hash (the walk-in customer is left out for its creation time).
const char* const kGeneratedTables[] = {
    "products",           "categories",         "customers",      "fiscal_closures", "fiscal_closure_details",
    "work_shifts",        "work_shift_details", "invoices",       "invoice_items",   "payments",
    "credit_payments",    "stock_movements",    "cash_movements", "employees",       "payroll_periods",
    "employee_movements", "payment_methods"};

// Builds a temporary shop database from a set of options and lets the tests query it. The
// constructor creates the schema and runs fillBigShop in one unit of work, so a GeneratedShop is
// complete once constructed. digest() reduces the generated tables to comparable hashes, used to
// tell two shops apart or to show that one did not change, while count() answers the consistency
// queries.
struct GeneratedShop {
  // Declared before db on purpose: members are destroyed in reverse order, so the database closes
  // before its folder is removed.
  testing_support::TempDir dir;
  std::unique_ptr<AppDatabase> db;

  explicit GeneratedShop(const BigShopOptions& options) {
    db = std::make_unique<AppDatabase>(dir.path(), schemaMigrationStrategy(QStringLiteral("482913")));
    testing_support::runTask(db->run([options](AppDatabase& d) {
      fillBigShop(d.connectionHandle(), options);
      return 0;
    }));
  }

  // One hash per table, so a difference names its table.
  std::vector<std::string> digest() {
    return testing_support::runTask(db->run([](AppDatabase& d) {
      std::vector<std::string> out;
      for (const char* table : kGeneratedTables) {
        // A new hash for each table keeps a difference in one from spreading to the entries after
        // it.
        QCryptographicHash hash(QCryptographicHash::Sha256);
        // The walk-in customer is the row with the lowest id; the generated customers come after
        // it.
        const QString where = QLatin1String(table) == QLatin1String("customers")
                                  ? QStringLiteral(" WHERE id > (SELECT MIN(id) FROM customers)")
                                  : QString();
        // ORDER BY rowid fixes the order, without which equal tables could hash differently. The
        // '|' after each value keeps the columns apart: "1", "23" and "12", "3" would otherwise
        // feed the same bytes.
        for (const QueryRow& row :
             d.customSelect(QStringLiteral("SELECT * FROM %1%2 ORDER BY rowid").arg(QLatin1String(table), where)))
          for (int i = 0; i < row.size(); ++i) hash.addData(row.at(i).debugText().toUtf8() + '|');
        // Twelve hex digits are 48 bits of the hash, enough to tell shops apart and short enough
        // to read in a failed comparison.
        out.push_back(std::string(table) + ' ' + hash.result().toHex().left(12).toStdString());
      }
      return out;
    }));
  }

  // The query must return at least one row with an integer in its first column, since front() is
  // taken without a check. SELECT COUNT(*) always does.
  qint64 count(const QString& sql) {
    return testing_support::runTask(
        db->run([sql](AppDatabase& d) { return d.customSelect(sql).front().at(0).toInteger(); }));
  }
};

// Everything but the seed is fixed, including the last day, so a shop does not depend on the day
// the test runs. The invoice count and that day appear again in the expectations of
// TheShopHoldsTogether and must change with them.
BigShopOptions smallShop(std::uint64_t seed) {
  BigShopOptions o;
  o.seed = seed;
  o.products = 300;
  o.customers = 40;
  o.invoices = 3000;
  o.days = 60;
  o.employees = 3;
  o.lastDay = QDate(2026, 3, 5);
  return o;
}

TEST(BigShopSeed, TheSameSeedGivesTheSameShopAndAnotherSeedAnother) {
  // Three separate databases: a and b have equal options and nothing else in common, while c
  // differs only in its seed.
  GeneratedShop a(smallShop(7)), b(smallShop(7)), c(smallShop(8));
  const std::vector<std::string> first = a.digest();
  EXPECT_EQ(first, b.digest());
  // One differing table is enough for this to pass; it does not ask that all of them differ.
  EXPECT_NE(first, c.digest());
}

TEST(BigShopSeed, TheShopHoldsTogether) {
  GeneratedShop shop(smallShop(3));
  struct Case {
    const char* what;
    const char* sql;
    qint64 expected;
  };
  // Apart from the first two, each query counts the rows that break a rule, so 0 is the good
  // answer. Movements chain when each starts where the product's previous one ended: 10 to 8 and
  // then 8 to 7 is fine, 10 to 8 and then 9 to 8 counts as one. Money is compared with a tolerance
  // of 0.01 because the sums are floating point. COALESCE makes a credit sale without repayments
  // owe its full total.
  const Case cases[] = {
      {"invoices", "SELECT COUNT(*) FROM invoices", 3000},
      {"one open closing, on the last day",
       "SELECT COUNT(*) FROM fiscal_closures WHERE status = 'open'"
       " AND date(start_date_time, 'unixepoch', 'localtime') = '2026-03-05'",
       1},
      {"broken references", "SELECT COUNT(*) FROM pragma_foreign_key_check", 0},
      {"stock that is not its last movement's",
       "SELECT COUNT(*) FROM products p WHERE p.stock <> (SELECT new_stock FROM stock_movements m"
       " WHERE m.product_id = p.id ORDER BY m.id DESC LIMIT 1)",
       0},
      {"negative stock", "SELECT COUNT(*) FROM products WHERE stock < 0", 0},
      {"movements that do not chain",
       "SELECT COUNT(*) FROM stock_movements m JOIN stock_movements n ON n.product_id = m.product_id AND n.id ="
       " (SELECT MIN(id) FROM stock_movements x WHERE x.product_id = m.product_id AND x.id > m.id)"
       " WHERE n.previous_stock <> m.new_stock",
       0},
      {"invoices whose items do not add up",
       "SELECT COUNT(*) FROM invoices i WHERE abs(i.total - (SELECT SUM(total) FROM invoice_items WHERE invoice_id = i.id)) > 0.01",
       0},
      {"paid sales whose payments do not add up",
       "SELECT COUNT(*) FROM invoices i WHERE i.is_credit = 0 AND abs(i.total - (SELECT SUM(amount) FROM payments"
       " WHERE invoice_id = i.id)) > 0.01",
       0},
      {"credit balances that are not the total less what was paid back",
       "SELECT COUNT(*) FROM invoices i WHERE i.is_credit = 1 AND abs(i.balance - (i.total - COALESCE((SELECT SUM(amount)"
       " FROM credit_payments WHERE invoice_id = i.id), 0))) > 0.01",
       0},
      {"sales to the walk-in customer on credit",
       "SELECT COUNT(*) FROM invoices WHERE is_credit = 1 AND customer_id = (SELECT MIN(id) FROM customers)", 0},
      {"voided sales without their stock back",
       "SELECT COUNT(*) FROM invoices i WHERE i.status = 'voided' AND (SELECT COUNT(*) FROM stock_movements"
       " WHERE reference_invoice_id = i.id AND type = 'sale_reversal') <> (SELECT COUNT(*) FROM invoice_items"
       " WHERE invoice_id = i.id)",
       0},
  };
  // EXPECT lets the remaining rules run after a failure, and c.what tells which one broke.
  for (const Case& c : cases) EXPECT_EQ(shop.count(QString::fromUtf8(c.sql)), c.expected) << c.what;
  // Without any credit sale, the credit rules above would hold with nothing to test.
  EXPECT_GT(shop.count(QStringLiteral("SELECT COUNT(*) FROM invoices WHERE is_credit = 1")), 0);
  // The file the reports read has every index the opening makes.
  for (const QString& index : AppDatabase::indexNames())
    EXPECT_EQ(shop.count(
                  QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = '%1'").arg(index)),
              1)
        << index.toStdString();
  // The same guard for the rule on voided sales.
  EXPECT_GT(shop.count(QStringLiteral("SELECT COUNT(*) FROM invoices WHERE status = 'voided'")), 0);
}

TEST(BigShopSeed, AFileWithSalesIsLeftAsItWas) {
  GeneratedShop shop(smallShop(3));
  const std::vector<std::string> before = shop.digest();
  // The second fill uses another seed, so any rows it managed to write would show in the digest.
  // It has to fail on a shop that already has sales.
  EXPECT_ANY_THROW(testing_support::runTask(shop.db->run([](AppDatabase& d) {
    fillBigShop(d.connectionHandle(), smallShop(4));
    return 0;
  })));
  EXPECT_EQ(shop.digest(), before);
}

}  // namespace

// Products, categories, stock movements, customers and the currency table.

#include "data_fixture.h"

#include "base/format/app_currencies.h"
#include "data/catalog/categories_repository.h"
#include "data/customers/customer_dao.h"
#include "data/catalog/products_dao.h"
#include "store/catalog/categories_table.h"
#include "store/catalog/products_table.h"
#include "store/inventory/stock_movements_table.h"
#include "store/sale/customers_table.h"
#include "data/customers/customer_repository.h"
#include <limits>
#include "data/sale/invoice_repository.h"
#include "data/catalog/product_repository.h"
#include "data/inventory/stock_movements_repository.h"
#include "store/engine/database_records.h"
#include "store/engine/watch.h"

#include <algorithm>
#include <ctime>
#include <functional>

namespace {

using CatalogDataTest = DataTest;

// The category name is looked up when a product is read and is not stored with it. A product
// without a category and one whose category has been deleted both read with no name, and an
// unknown product id gives an empty result.
TEST_F(CatalogDataTest, ProductsCarryTheirCategoryNameOrNone) {
  const qint64 cat = run([](AppDatabase& d) {
    return d.member<CategoriesRepository>().addCategory(CategoriesCompanion::insert(QStringLiteral("Panes")));
  });
  addProduct(10, QStringLiteral("Baguette"), 5, cat);
  addProduct(11, QStringLiteral("Suelto"), 5);
  auto byId = [this](qint64 id) {
    return run([id](AppDatabase& d) { return ProductRepository(d).getProductById(id); });
  };
  EXPECT_EQ(byId(10)->categoryName, QStringLiteral("Panes"));
  EXPECT_EQ(byId(11)->categoryName, std::nullopt);
  EXPECT_FALSE(byId(12));

  run([cat](AppDatabase& d) { d.member<CategoriesRepository>().deleteCategory(cat); });
  const auto all = run([](AppDatabase& d) { return ProductRepository(d).getAllProducts(); });
  // Both products are still listed after the category is gone. The lookup must not drop a product
  // merely because its category has no row.
  ASSERT_EQ(all.size(), 2);
  for (const auto& p : all) EXPECT_EQ(p.categoryName, std::nullopt) << p.name.toStdString();
  // Deleting a category does not clear its id from the products, so a product with a categoryId is
  // no proof that the category still exists.
  EXPECT_EQ(byId(10)->categoryId, cat);

  // Updates need an id.
  ProductsCompanion noId;
  // A companion carries the fields that were set, and here the id is not one of them. There is no
  // row to aim at, so the call throws std::invalid_argument.
  noId.stock = 3;
  EXPECT_THROW(run([noId](AppDatabase& d) { ProductRepository(d).updateProduct(noId); }), std::invalid_argument);
  CategoriesCompanion noCategoryId;
  noCategoryId.name = QStringLiteral("X");
  EXPECT_THROW(run([noCategoryId](AppDatabase& d) {
                 return d.member<CategoriesRepository>().updateCategory(noCategoryId);
               }),
               std::invalid_argument);
}

// A sale of 3 from a stock of 2 is not refused and leaves 2 - 3 = -1. The reversal adds the same 3
// back, -1 + 3 = 2, as a second movement; the first one stays in the history unchanged.
TEST_F(CatalogDataTest, SalesMayDriveStockNegativeAndReversalsAddBackWithTheirNote) {
  openClosure();
  addProduct(7, QStringLiteral("Queque"), 2);
  // The invoice is added first because registerSale needs its id, and the transaction keeps the
  // invoice and its stock change together.
  const qint64 invoice = transaction([](AppDatabase& d) {
    const qint64 id = InvoiceRepository(d).addInvoice(sale(), {});
    StockMovementsRepository(d).registerSale(7, 3, id, 1);
    StockMovementsRepository(d).registerSale(999, 3, id, 1);  // no such product: nothing happens
    return id;
  });
  auto product = run([](AppDatabase& d) { return ProductRepository(d).getProductById(7); });
  EXPECT_EQ(product->stock, -1);

  transaction([invoice](AppDatabase& d) {
    StockMovementsRepository(d).reverseSale(7, 3, invoice, 1, StockMovementsRepository::reversalNote(invoice));
  });
  product = run([](AppDatabase& d) { return ProductRepository(d).getProductById(7); });
  EXPECT_EQ(product->stock, 2);

  // Sorted by id and not by time, since the sale and its reversal can fall within the same second.
  const auto moves =
      run([](AppDatabase& d) { return d.selectFrom<StockMovement>().orderBy(StockMovementsTable::id()).get(); });
  // Two and not three: the sale of product 999 left no movement behind.
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[0].type, QStringLiteral("sale"));
  // The quantity is stored as a positive number; the type and the two stock values tell which way
  // it went.
  EXPECT_EQ(moves[0].quantity, 3);
  EXPECT_EQ(moves[0].previousStock, 2);
  EXPECT_EQ(moves[0].newStock, -1);
  EXPECT_EQ(moves[0].referenceInvoiceId, invoice);
  EXPECT_EQ(moves[0].note, std::nullopt);
  EXPECT_EQ(moves[1].type, QStringLiteral("sale_reversal"));
  EXPECT_EQ(moves[1].previousStock, -1);
  EXPECT_EQ(moves[1].newStock, 2);
  EXPECT_EQ(moves[1].note, QStringLiteral("Reversión por anulación de factura #%1").arg(invoice));
}

// The stored text must match exactly, letter case included. A text that matches no type, the empty
// one among them, reads as adjustmentIn and raises no error, so a row with an unexpected type can
// still be listed.
TEST(StockMovementTypeTest, StoredTextsLabelsAndFallback) {
  EXPECT_EQ(StockMovementTypeX::fromDbValue(QStringLiteral("sale_reversal")), StockMovementType::saleReversal);
  EXPECT_EQ(StockMovementTypeX::fromDbValue(QStringLiteral("adjustment_out")), StockMovementType::adjustmentOut);
  for (const char* text : {"SALE", "", "refund"})
    EXPECT_EQ(StockMovementTypeX::fromDbValue(QString::fromUtf8(text)), StockMovementType::adjustmentIn) << text;
  EXPECT_EQ(StockMovementTypeX::label(StockMovementType::purchase), QStringLiteral("Compra / Entrada"));
  EXPECT_EQ(StockMovementTypeX::toString(StockMovementType::adjustmentIn),
            QStringLiteral("StockMovementType.adjustmentIn"));
  EXPECT_FALSE(StockMovementTypeX::isInbound(StockMovementType::adjustmentOut));
}

// Stores four movements 100 seconds apart and narrows them by date range, product ids and type,
// alone and together. The filter's fields stand in the order start, end, product ids, type; an
// empty field does not restrict the list.
TEST_F(CatalogDataTest, KardexFilters) {
  addProduct(1, QStringLiteral("A"), 10);
  addProduct(2, QStringLiteral("B"), 10);
  const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'700'000'000);
  // Quantity and stock values are the same for every movement, so rows differ just in product,
  // type, time and user, the things that the checks below look at.
  auto move = [this](qint64 product, const char* type, QDateTime at, std::optional<qint64> user) {
    run([=](AppDatabase& d) {
      return d.member<StockMovementsDao>().insertMovement(StockMovementsCompanion::insert(
          product, QString::fromUtf8(type), 1, 10, 9, {}, {}, Value<qint64>::fromOptional(user), {}, at));
    });
  };
  move(1, "sale", t0, 1);
  move(2, "purchase", t0.addSecs(100), std::nullopt);
  move(1, "sale", t0.addSecs(200), 1);
  // insertMovement stores the type text without checking it. This row heads the list below and
  // reads as adjustmentIn, by the same fallback that StockMovementTypeTest covers.
  move(2, "weird", t0.addSecs(300), 1);

  auto kardex = [this](StockMovementFilter f) {
    return run([f](AppDatabase& d) { return d.member<StockMovementsDao>().getMovements(f); });
  };
  const auto all = kardex({});
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0].createdAt, t0.addSecs(300));  // newest first
  EXPECT_EQ(all[0].type, StockMovementType::adjustmentIn);
  // Counting back from the newest, this is the purchase at t0 + 100, which has no user. It is
  // listed all the same, with an empty user name.
  EXPECT_EQ(all[2].userName, std::nullopt);
  EXPECT_EQ(all[3].userName, QStringLiteral("admin"));
  EXPECT_EQ(all[3].productName, QStringLiteral("A"));

  // Applied by itself, this start would leave one row, the one at t0 + 300. The full four show
  // that a range counts only when both ends are given; the next check does the same with an end
  // alone.
  EXPECT_EQ(kardex({t0.addSecs(250), std::nullopt, {}, std::nullopt}).size(), 4u);  // one date: no filter
  EXPECT_EQ(kardex({std::nullopt, t0, {}, std::nullopt}).size(), 4u);
  // The limits fall exactly on the movements at t0 + 100 and t0 + 200, so leaving out either end
  // would give fewer than 2.
  EXPECT_EQ(kardex({t0.addSecs(100), t0.addSecs(200), {}, std::nullopt}).size(), 2u);  // both ends included
  EXPECT_EQ(kardex({std::nullopt, std::nullopt, {2}, std::nullopt}).size(), 2u);
  EXPECT_EQ(kardex({std::nullopt, std::nullopt, {1}, StockMovementType::sale}).size(), 2u);
  // All the filters at once: the range holds the sale at t0 and the purchase at t0 + 100, both
  // products are allowed, and the type keeps just the purchase.
  EXPECT_EQ(kardex({t0, t0.addSecs(150), {1, 2}, StockMovementType::purchase}).size(), 1u);

  // Movements of a product that no longer exists are not listed.
  withoutForeignKeys(QStringLiteral("DELETE FROM products WHERE id = 2"));
  EXPECT_EQ(kardex({}).size(), 2u);
}

TEST_F(CatalogDataTest, KardexTimesAreLocalAcrossMidnightsAndClockChanges) {
  // The whole list places a day's seconds by that day's offset from UTC: each
  // row must still read as the local time of its second, in a zone without
  // clock changes (the shop's) and in one with them.
  addProduct(1, QStringLiteral("A"), 10);
  const QByteArray savedZone = qgetenv("TZ");
  for (const char* zone : {"America/Costa_Rica", "America/New_York"}) {
    qputenv("TZ", zone);
    // The C library takes up a changed TZ when tzset runs, so this comes before any local time is
    // built for the new zone.
    tzset();
    std::vector<qint64> stored;
    // The times are local, so each zone stores its own set of seconds. In New York the clock jumps
    // from 2:00 to 3:00 on 8 March, which puts 1:59:59 and 3:00 one second apart; in Costa Rica
    // they are an hour and a second apart.
    for (const QDateTime& local :
         {QDateTime(QDate(2026, 3, 7), QTime(23, 59, 59)),  // the night before a spring-forward
          QDateTime(QDate(2026, 3, 8), QTime(0, 0)), QDateTime(QDate(2026, 3, 8), QTime(1, 59, 59)),
          QDateTime(QDate(2026, 3, 8), QTime(3, 0)), QDateTime(QDate(2026, 3, 8), QTime(23, 59, 59)),
          QDateTime(QDate(2026, 3, 9), QTime(0, 0)), QDateTime(QDate(2026, 11, 1), QTime(0, 30)),
          QDateTime(QDate(2026, 11, 1), QTime(1, 30)), QDateTime(QDate(2026, 11, 1), QTime(23, 0))})
      stored.push_back(local.toSecsSinceEpoch());
    // The last entry is 23:00 on 1 November, after the change, and 22 hours earlier is 01:00 by
    // the same offset, so in the second pass. It is reached by subtracting seconds because the
    // wall time 01:00 alone would not say which pass is meant.
    stored.push_back(stored.back() - 3600 * 22);  // the repeated hour of the fall-back night, in its second pass
    // Removes the rows of the previous zone, which would otherwise be counted in the size check
    // below.
    withoutForeignKeys(QStringLiteral("DELETE FROM stock_movements"));
    for (qint64 at : stored)
      run([at](AppDatabase& d) {
        return d.member<StockMovementsDao>().insertMovement(StockMovementsCompanion::insert(
            1, QStringLiteral("sale"), 1, 10, 9, {}, {}, {}, {}, QDateTime::fromSecsSinceEpoch(at)));
      });
    const auto all = run([](AppDatabase& d) { return d.member<StockMovementsDao>().getMovements({}); });
    ASSERT_EQ(all.size(), stored.size()) << zone;
    // The stored seconds are all different, so newest first allows a single order, and row i of
    // the list can be compared with stored[i].
    std::sort(stored.begin(), stored.end(), std::greater<>());
    for (size_t i = 0; i < all.size(); ++i) {
      // Qt converts each second by itself here, independent of the per-day offset that the list
      // uses, which makes it a fair measure for the list.
      const QDateTime expected = QDateTime::fromSecsSinceEpoch(stored[i], Qt::LocalTime);
      EXPECT_EQ(all[i].createdAt.toSecsSinceEpoch(), stored[i]) << zone << " row " << i;
      EXPECT_EQ(all[i].createdAt.date(), expected.date()) << zone << " row " << i;
      EXPECT_EQ(all[i].createdAt.time(), expected.time()) << zone << " row " << i;
      // Needed besides date and time: in the repeated hour both passes show the same wall clock,
      // and only the offset tells them apart.
      EXPECT_EQ(all[i].createdAt.offsetFromUtc(), expected.offsetFromUtc()) << zone << " row " << i;
    }
  }
  qputenv("TZ", savedZone);
  tzset();
}

TEST_F(CatalogDataTest, KardexWholeListNamesProductsWhateverTheirIds) {
  // The whole list sizes its name table from the catalogue's highest id: a
  // catalogue whose ids are all negative, or one holding the largest id, still
  // names every row.
  const std::vector<std::vector<qint64>> catalogues = {{-7, -3}, {5, std::numeric_limits<qint64>::max()}};
  for (const auto& ids : catalogues) {
    withoutForeignKeys(QStringLiteral("DELETE FROM stock_movements"));
    withoutForeignKeys(QStringLiteral("DELETE FROM products"));
    for (qint64 id : ids) {
      // The name is built from the id, so the final loop can work out the expected name from each
      // row's productId. It need not know the order of the rows, which all share one second.
      addProduct(id, QStringLiteral("P%1").arg(id), 10);
      run([id](AppDatabase& d) {
        return d.member<StockMovementsDao>().insertMovement(StockMovementsCompanion::insert(
            id, QStringLiteral("sale"), 1, 10, 9, {}, {}, {}, {}, QDateTime::fromSecsSinceEpoch(1'700'000'000)));
      });
    }
    const auto all = run([](AppDatabase& d) { return d.member<StockMovementsDao>().getMovements({}); });
    ASSERT_EQ(all.size(), ids.size());
    for (const auto& m : all) EXPECT_EQ(m.productName, QStringLiteral("P%1").arg(m.productId));
  }
}

// A watch gives its current result on the first next and a fresh one after a commit that changes
// it. The first result is taken before anything is sold, so the empty list is seen before the sale
// appears.
TEST_F(CatalogDataTest, KardexWatchReEmitsAfterCommits) {
  addProduct(1, QStringLiteral("A"), 10);
  auto watch = StockMovementsRepository::watchMovements(db(), {});
  testing_support::runTask(watch->next());
  EXPECT_TRUE(watch->latest()->empty());
  openClosure();
  transaction([](AppDatabase& d) {
    // addInvoice is an argument of registerSale, so it has finished, and the invoice exists,
    // before the movement that refers to it is written.
    StockMovementsRepository(d).registerSale(1, 2, InvoiceRepository(d).addInvoice(sale(), {}), 1);
  });
  testing_support::runTask(watch->next());
  ASSERT_EQ(watch->latest()->size(), 1u);
  // 10 in stock minus the 2 sold: the new result was read after the commit and holds the finished
  // movement.
  EXPECT_EQ(watch->latest()->front().newStock, 8);
}

// A product in use cannot be deleted, and the exception names one reason even when several apply.
// Each of the first three cases sets up two reasons and expects the one that ranks higher:
// invoices over recipes, stock movements over production orders, production orders over recipes.
TEST_F(CatalogDataTest, DeleteProductRefusalsInPriorityOrder) {
  openClosure();
  struct Case {
    const char* name;
    std::vector<QString> references;
    const char* message;  // nullptr: deleted
  };
  const QString item = QStringLiteral(
      "INSERT INTO invoice_items (invoice_id, product_id, quantity, price, total) VALUES (1, %1, 1, 1.0, 1.0)");
  const QString move = QStringLiteral(
      "INSERT INTO stock_movements (product_id, type, quantity, previous_stock, new_stock) VALUES (%1, 'sale', 1, 1, 0)");
  // No production order is stored in this test, so order_id 1 points to nothing. That is why the
  // references are inserted with foreign keys switched off.
  const QString order = QStringLiteral(
      "INSERT INTO production_order_items (order_id, product_id, quantity, unit, coefficient_used_kg) VALUES (1, %1, 1.0, 'kg', 1.0)");
  const QString recipe = QStringLiteral(
      "INSERT INTO recipes (name, type, product_id, ingredients_json, instructions_json) VALUES ('r', 't', %1, '[]', '[]')");
  transaction([](AppDatabase& d) { return InvoiceRepository(d).addInvoice(sale(), {}); });
  const Case cases[] = {
      {"sold and in a recipe", {item, recipe}, ProductsDao::kInUseByInvoices},
      {"moved and ordered", {move, order}, ProductsDao::kInUseByStockMovements},
      {"ordered and in a recipe", {order, recipe}, ProductsDao::kInUseByProductionOrders},
      {"recipe only", {recipe}, ProductsDao::kInUseByRecipes},
      {"unused", {}, nullptr},
  };
  // Each case gets a product of its own, 101 to 105, so the references left by one case cannot
  // block the deletion in another.
  qint64 id = 100;
  for (const Case& c : cases) {
    ++id;
    addProduct(id, QString::fromUtf8(c.name), 1);
    for (const QString& sql : c.references) withoutForeignKeys(sql.arg(id));
    try {
      run([id](AppDatabase& d) { ProductRepository(d).deleteProduct(id); });
      // Reached when the deletion went through, which is right only for the case without a
      // message.
      EXPECT_EQ(c.message, nullptr) << c.name;
    } catch (const ProductInUseException& e) {
      ASSERT_NE(c.message, nullptr) << c.name;
      EXPECT_EQ(e.message(), QString::fromUtf8(c.message)) << c.name;
    }
    // Checks the table as well as the exception: a refused product must still have its row, and a
    // deleted one must not.
    EXPECT_EQ(count(QStringLiteral("products"), QStringLiteral("id = %1").arg(id)), c.message ? 1 : 0) << c.name;
  }
}

// Customer 1 exists from the start and counts in the pages: 119 customers are added here, and the
// pages hold 50 + 50 + 20 = 120. The rest of the test shows that this customer cannot be deleted
// and is put back when missing.
TEST_F(CatalogDataTest, CustomersPageByNameAndCustomerOneStays) {
  run([](AppDatabase& d) {
    // The number is padded to three digits, so sorting by text matches sorting by number: C009
    // comes before C010 and C099 before C100.
    for (int i = 2; i <= 120; ++i)
      d.member<CustomerDao>().insertClient(
          CustomersCompanion::insert(QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0')),
                                     QStringLiteral("Cédula Fisica"), QDateTime::currentDateTime(), qint64(i)));
  });
  std::vector<size_t> pages;
  std::vector<QString> names;
  for (int offset = 0;;) {
    const auto page = run([offset](AppDatabase& d) { return CustomerRepository(d).getClientsPaginated(offset); });
    pages.push_back(page.size());
    for (const auto& c : page) names.push_back(c.name);
    // The offset moves on by the rows actually received, and a page shorter than 50 ends the loop.
    // With a total that is a multiple of 50, one extra empty page would end it.
    offset += int(page.size());
    if (page.size() < 50) break;
  }
  EXPECT_EQ(pages, (std::vector<size_t>{50, 50, 20}));
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ(names.front(), QStringLiteral("C002"));

  // Deleting customer 1 is turned down with 0 rows and no exception. The next check gets the same
  // 0 for an unknown id, so the result does not tell the two apart.
  EXPECT_EQ(run([](AppDatabase& d) { return CustomerRepository(d).deleteClient(1); }), 0);
  EXPECT_EQ(run([](AppDatabase& d) { return CustomerRepository(d).deleteClient(4040); }), 0);
  EXPECT_EQ(run([](AppDatabase& d) { return CustomerRepository(d).deleteClient(2); }), 1);
  EXPECT_EQ(count(QStringLiteral("customers"), QStringLiteral("id = 1")), 1);

  // Customer 1 missing (outside change): restored.
  withoutForeignKeys(QStringLiteral("DELETE FROM customers WHERE id = 1"));
  run([](AppDatabase& d) { CustomerRepository(d).insertDefaultClient(); });
  const auto one = run([](AppDatabase& d) { return d.member<CustomerDao>().getClientById(1); });
  ASSERT_TRUE(one);
  EXPECT_EQ(one->name, QStringLiteral("Consumidor final"));
  EXPECT_EQ(one->customerType, QStringLiteral("consumer_final"));
}

// The caller chooses the id and addClient returns it unchanged. The value does not fit in 32 bits,
// so the id has to stay a 64-bit number all the way to the table and back.
TEST_F(CatalogDataTest, CustomerModelRoundTripsAndUpdates) {
  CustomerModel m{1700000000123,
                  QStringLiteral("Ana"),
                  QStringLiteral("1-111"),
                  std::nullopt,
                  QStringLiteral("a@x.cr"),
                  std::nullopt,
                  QStringLiteral("Pasaporte"),
                  QDateTime::fromSecsSinceEpoch(1'700'000'000)};
  EXPECT_EQ(run([m](AppDatabase& d) { return CustomerRepository(d).addClient(m); }), m.id);
  m.phone = QStringLiteral("8888");
  // An emptied field must be written as null and not skipped. If updateClient left unset fields
  // alone, the old "1-111" would come back and the comparison with m would fail.
  m.identification.reset();
  EXPECT_TRUE(run([m](AppDatabase& d) { return CustomerRepository(d).updateClient(m); }));
  const auto row = run([id = m.id](AppDatabase& d) { return d.member<CustomerDao>().getClientById(id); });
  EXPECT_EQ(CustomerModel::fromRow(*row), m);
  // No customer has id 5, so the update reports false; it does not add the customer instead.
  CustomerModel ghost = m;
  ghost.id = 5;
  EXPECT_FALSE(run([ghost](AppDatabase& d) { return CustomerRepository(d).updateClient(ghost); }));
  // addClient does not replace an existing row: using the same id again is an error from the
  // database.
  EXPECT_THROW(run([m](AppDatabase& d) { return CustomerRepository(d).addClient(m); }), DbError);
}

// Fixes the currency list and its order, so adding or moving an entry means changing this test
// too. byCode wants the exact code in capitals; for anything else it returns a currency with the ₡
// sign and does not fail.
TEST(AppCurrenciesTest, ListAndLookup) {
  const auto& all = AppCurrencies::all();
  ASSERT_EQ(all.size(), 19u);
  EXPECT_EQ(all.front().code, QStringLiteral("CRC"));
  EXPECT_EQ(all.back().code, QStringLiteral("CUP"));
  const QStringList order{"CRC", "USD", "EUR", "MXN", "GTQ", "HNL", "NIO", "PAB", "DOP", "COP",
                          "VES", "BRL", "ARS", "CLP", "PYG", "UYU", "BOB", "PEN", "CUP"};
  // The size was asserted to be 19 above, the same as the length of this list, so the index stays
  // within range.
  for (int i = 0; i < order.size(); ++i) EXPECT_EQ(all[size_t(i)].code, order[i]);
  EXPECT_EQ(AppCurrencies::byCode(QStringLiteral("USD")),
            (AppCurrency{QStringLiteral("USD"), QStringLiteral("$"), QStringLiteral("Dólar estadounidense")}));
  EXPECT_EQ(AppCurrencies::byCode(QStringLiteral("PYG")).symbol, QStringLiteral("₲"));
  for (const char* code : {"usd", "", "XYZ"})
    EXPECT_EQ(AppCurrencies::byCode(QString::fromUtf8(code)).symbol, QStringLiteral("₡")) << code;
}

}  // namespace

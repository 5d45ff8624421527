// The catalogue's held lists over a real database: the search rule, the next
// id, the writes and what they leave in the list, the category list, the
// low-stock count and the product form's rules.

#include "catalogue_fixture.h"

#include "data/catalog/products_dao.h"
#include "store/engine/db_errors.h"
#include "state/catalog/categories_provider.h"
#include "state/catalog/product_form.h"
#include "state/catalog/products_provider.h"
#include "state/inventory/low_stock_alert_count_provider.h"
#include "support/event_loop.h"

#include <QTest>
#include <limits>

using testing_support::runTask;

namespace {

// Keeps the order of the list, so comparing ids also checks each product's place.
QList<qint64> idsOf(const ProductList& list) {
  QList<qint64> ids;
  for (const domain::Product& p : list) ids << p.id;
  return ids;
}

// A product with no category, description or barcode, and with tax and cost at zero. It carries no
// low-stock threshold either, which the add and edit tests rely on.
domain::Product makeProduct(qint64 id, const QString& name, qint64 stock = 3) {
  domain::Product p;
  p.id = id;
  p.name = name;
  p.description = QString();
  p.categoryId = 0;
  p.barcode = QString();
  p.price = 500;
  p.cost = 0;
  p.tax = 0;
  p.stock = stock;
  return p;
}

class CatalogueStateTest : public CatalogueTest {
protected:
  // Loads from the database on every call, so rows staged beforehand are in the list. Call it
  // after addProducts; rows staged later need another load or a refresh.
  ProductsNotifier& products() {
    ProductsNotifier& n = ref().read(productsProvider);
    runTask(n.loadProducts());
    return n;
  }
};

TEST_F(CatalogueStateTest, SearchMatchesNamesBarcodesAndLeadingIdDigits) {
  addProducts({{1, QStringLiteral("Pan"), 10, 100, QStringLiteral("7501")},
               {2, QStringLiteral("Torta 1kg")},
               {3, QStringLiteral("Galleta"), 10, 100, QStringLiteral("9912")},
               {5, QStringLiteral("Jugo")},
               {7, QStringLiteral("Avena"), 10, 100, std::nullopt, /*active=*/false},
               {10, QStringLiteral("Queso")},
               {12, QStringLiteral("Leche")},
               {100, QStringLiteral("Café")}});
  ProductsNotifier& n = products();
  // The query "1" shows the three ways to match: ids 1, 10, 12 and 100 begin with it, "Torta 1kg"
  // has it in the name, and 9912 has it inside the barcode. Case is ignored but accents are not,
  // so "cafe" misses "Café". A blank query returns everything, and the inactive "Avena" is found
  // like the others.
  const struct {
    const char* query;
    QList<qint64> ids;
  } cases[] = {
      {"", {1, 2, 3, 5, 7, 10, 12, 100}},
      {"   ", {1, 2, 3, 5, 7, 10, 12, 100}},
      {"1", {1, 2, 3, 10, 12, 100}},
      {"PAN", {1}},
      {"cafe", {}},
      {"Café", {100}},
      {"750", {1}},
      {"jugo", {5}},
      {"avena", {7}},
      {"0", {1}},  // only the barcode 7501: no id begins with 0
  };
  for (const auto& c : cases) EXPECT_EQ(idsOf(n.search(QString::fromUtf8(c.query))), c.ids) << c.query;
}

TEST_F(CatalogueStateTest, NextIdIsTheSmallestPositiveIdNotHeld) {
  // Gaps are filled before the list grows: 1, 2, 4 gives 3, and 2, 3 gives 1. The last row is
  // unsorted, so the answer may not depend on the order of the list.
  const struct {
    QList<qint64> ids;
    qint64 next;
  } cases[] = {{{}, 1}, {{1, 2, 4}, 3}, {{2, 3}, 1}, {{1, 2, 3}, 4}, {{3, 1, 2, 5}, 4}};
  for (const auto& c : cases) {
    ProductList list;
    for (qint64 id : c.ids) list << makeProduct(id, QStringLiteral("P"));
    EXPECT_EQ(ProductsNotifier::nextFreeId(list), c.next) << c.ids.size();
  }
}

TEST_F(CatalogueStateTest, AddAppendsAndIsSearchableAtOnceADuplicateChangesNothing) {
  addProducts({{1, QStringLiteral("Pan")}});
  ProductsNotifier& n = products();
  // Id 1 is held, so the next id is 2 and the new product lands at the end.
  runTask(n.addProduct(makeProduct(n.getNextId(), QStringLiteral("Bizcocho"))));
  EXPECT_EQ(idsOf(n.state()), (QList<qint64>{1, 2}));
  // The counter's search follows the write without a reload.
  EXPECT_EQ(idsOf(n.search(QStringLiteral("bizco"))), (QList<qint64>{2}));
  // Read straight from the table, because the held product would not tell a threshold stored as
  // NULL from one stored as a number.
  EXPECT_EQ(run([](AppDatabase& d) {
              return d.customSelect(QStringLiteral("SELECT low_stock_threshold IS NULL FROM products WHERE id = 2"))
                  .front()
                  .at(0)
                  .toInteger();
            }),
            1);

  // A copy, since the state itself is what the failing add could alter. Id 1 is taken, so the
  // insert must throw and leave both the list and the table with two products.
  const ProductList before = n.state();
  EXPECT_THROW(runTask(n.addProduct(makeProduct(1, QStringLiteral("Otro")))), DbError);
  EXPECT_EQ(n.state(), before);
  EXPECT_EQ(count(QStringLiteral("products")), 2);
}

TEST_F(CatalogueStateTest, EditKeepsTheStoredThresholdAndThePlaceAndWritesNoMovement) {
  addProducts({{1, QStringLiteral("Pan"), 10, 100, std::nullopt, true, 7}, {2, QStringLiteral("Queso")}});
  ProductsNotifier& n = products();
  // The edited product brings a new name and stock but no threshold, so an edit that wrote every
  // column would lose the stored 7.
  domain::Product edited = makeProduct(1, QStringLiteral("Pan casero"), 40);
  runTask(n.editProduct(edited));
  EXPECT_EQ(idsOf(n.state()), (QList<qint64>{1, 2}));
  EXPECT_EQ(n.state().front(), edited);
  // One count over all the conditions: it is 1 only if the same row has the old threshold and the
  // new stock. The jump from 10 to 40 is a plain edit, so the movements table stays empty.
  EXPECT_EQ(count(QStringLiteral("products"), QStringLiteral("id = 1 AND low_stock_threshold = 7 AND stock = 40")), 1);
  EXPECT_EQ(count(QStringLiteral("stock_movements")), 0);
}

TEST_F(CatalogueStateTest, DeleteOfAProductInUseNamesTheInvoicesAndKeepsIt) {
  addProducts({{1, QStringLiteral("Pan")}, {2, QStringLiteral("Queso")}});
  // No invoice 1 exists, so the row can only be staged with the reference checks off.
  withoutForeignKeys(QStringLiteral(
      "INSERT INTO invoice_items (invoice_id, product_id, quantity, price, total) VALUES (1, 1, 1, 1.0, 1.0)"));
  // Product 1 now has both an invoice line and a stock movement. The message expected below is the
  // one about invoices, so that reason must win when both apply.
  withoutForeignKeys(QStringLiteral(
      "INSERT INTO stock_movements (product_id, type, quantity, previous_stock, new_stock) VALUES (1, 'sale', 1, 1, 0)"));
  ProductsNotifier& n = products();
  try {
    runTask(n.deleteProduct(1));
    // Reached only when the delete returned normally; without it the test would pass although
    // nothing was refused.
    ADD_FAILURE() << "deleted a product in use";
  } catch (const ProductInUseException& e) {
    EXPECT_EQ(e.message(), QString::fromUtf8(ProductsDao::kInUseByInvoices));
  }
  EXPECT_EQ(idsOf(n.state()), (QList<qint64>{1, 2}));
  // Nothing refers to product 2, so the same call removes it from the list and the table.
  runTask(n.deleteProduct(2));
  EXPECT_EQ(idsOf(n.state()), (QList<qint64>{1}));
  EXPECT_EQ(count(QStringLiteral("products")), 1);
}

TEST_F(CatalogueStateTest, CategoriesTakeTheDatabaseIdAndADeleteLeavesProductsTheirId) {
  CategoriesNotifier& categories = ref().read(categoriesProvider);
  // Lets events already queued run first, so that they do not mix with the writes that follow.
  testing_support::drainEvents();
  // The id passed in does not count: 99 here and 0 below are both replaced by the one the database
  // assigns, which the held category must then carry.
  runTask(categories.addCategory({99, QStringLiteral("Panes"), QString()}));
  runTask(categories.addCategory({0, QStringLiteral("Bebidas"), QStringLiteral("Frías")}));
  ASSERT_EQ(categories.state().size(), 2);
  const qint64 panes = categories.state()[0].id;
  EXPECT_EQ(count(QStringLiteral("categories"), QStringLiteral("id = %1 AND name = 'Panes'").arg(panes)), 1);
  EXPECT_NE(panes, 99);

  runTask(categories.editCategory({panes, QStringLiteral("Panadería"), QString()}));
  EXPECT_EQ(categories.state()[0].name, QStringLiteral("Panadería"));

  // The last field puts the product in the new category, so that the delete below has a product
  // pointing at it.
  addProducts({{1, QStringLiteral("Pan"), 10, 100, std::nullopt, true, std::nullopt, panes}});
  runTask(categories.deleteCategory(panes));
  EXPECT_EQ(categories.state().size(), 1);
  // products() loads after the delete, so this is what the database returns: the product still has
  // its category id, but no category is left to supply a name.
  const domain::Product pan = products().state().front();
  EXPECT_EQ(pan.categoryId, panes);
  EXPECT_EQ(pan.categoryName, std::nullopt);
}

TEST_F(CatalogueStateTest, LowStockCountFollowsTheGeneralSettings) {
  addProducts({{1, QStringLiteral("A"), 5},
               {2, QStringLiteral("B"), 0},
               {3, QStringLiteral("C"), -2, 1, std::nullopt, false},
               {4, QStringLiteral("D"), 6}});
  // Watched, as the notification centre watches it.
  auto sub = ref().listen<FutureNotifier<std::optional<int>>>(lowStockAlertCountProvider,
                                                              [](FutureNotifier<std::optional<int>>&) {});
  // Each case changes the settings and may start a new count, so this waits up to five seconds for
  // loading to end. An empty optional is a valid count here, meaning no alert applies, so a failed
  // provider gives -99 instead and cannot pass for it.
  auto countNow = [&]() -> std::optional<int> {
    // Reads the provider anew at each poll, since a state copied once would stay loading forever.
    auto current = [&] { return ref().read(lowStockAlertCountProvider).state(); };
    EXPECT_TRUE(QTest::qWaitFor([&] { return !current().isLoading(); }, 5000));
    const AsyncValue<std::optional<int>> value = current();
    return value.hasValue() ? *value.valueOrNull() : std::optional<int>(-99);
  };
  // The threshold itself counts as low: at 5 the stocks 5, 0 and -2 make 3, and at 6 all four do.
  // The product with -2 is inactive and still counted. With inventory off, or without a threshold,
  // there is no count at all rather than a zero.
  const struct {
    bool inventory;
    std::optional<int> threshold;
    std::optional<int> count;
  } cases[] = {{true, 5, 3}, {false, 5, std::nullopt}, {true, std::nullopt, std::nullopt}, {true, 6, 4}};
  for (const auto& c : cases) {
    setInventory(c.inventory, c.threshold);
    EXPECT_EQ(countNow(), c.count) << c.inventory << " " << c.threshold.value_or(-1);
  }
}

namespace {
// The result's field under the key the cases check.
QVariant resultField(const catalogue::ProductFormResult& r, const QString& key) {
  // No id becomes a null variant, which keeps "none given" apart from an id of 0.
  if (key == "id") return r.id ? QVariant(*r.id) : QVariant();
  if (key == "name") return r.name;
  if (key == "price") return r.price;
  if (key == "cost") return r.cost;
  if (key == "stock") return r.stock;
  if (key == "tax") return r.tax;
  // A misspelt key must fail here; the null returned afterwards would otherwise satisfy a case
  // that expects no value.
  ADD_FAILURE() << "no field " << key.toStdString();
  return {};
}
}  // namespace

TEST(ProductFormRulesTest, ValidationRefusesAndBuildsAsTheFormDoes) {
  using catalogue::ProductModalState;
  struct Case {
    const char* name;
    std::function<void(ProductModalState&)> edit;
    std::optional<QString> idError, nameError, priceError;
    // An empty optional means the form refuses the input. A map means it accepts, and only the
    // listed keys are compared.
    std::optional<QVariantMap> expect;  // the keys checked, when accepted
  };
  // The least a form needs to be accepted. The blanks around the name are there to show that the
  // built product gets "Pan".
  auto base = [](ProductModalState& s) {
    s.name = QStringLiteral(" Pan ");
    s.price = QStringLiteral("1500");
  };
  const QString bad = QStringLiteral("Campo obligatorio");
  // Price must be a whole number above zero, so "12.50" and "0" are refused, while the same
  // "12.50" as a cost is accepted and reads 0. A typed id of "0" or "x" is an error, but an empty
  // one passes and leaves the product without an id. Tax "13" counts only once noTax is off. The
  // last case skips base and breaks three fields, so the checks must not stop at the first error.
  const Case cases[] = {
      {"price with decimals",
       [&](auto& s) {
         base(s);
         s.price = QStringLiteral("12.50");
       },
       {},
       {},
       bad,
       {}},
      {"price 0",
       [&](auto& s) {
         base(s);
         s.price = QStringLiteral("0");
       },
       {},
       {},
       bad,
       {}},
      {"cost and stock with decimals read 0",
       [&](auto& s) {
         base(s);
         s.cost = QStringLiteral("12.50");
         s.stock = QString();
       },
       {},
       {},
       {},
       QVariantMap{{"name", QStringLiteral("Pan")}, {"price", 1500}, {"cost", 0}, {"stock", 0}, {"id", QVariant()}}},
      {"id 0 typed",
       [&](auto& s) {
         base(s);
         s.autoId = false;
         s.id = QStringLiteral("0");
       },
       QStringLiteral("ID inválido"),
       {},
       {},
       {}},
      {"empty id typed",
       [&](auto& s) {
         base(s);
         s.autoId = false;
         s.id = QString();
       },
       {},
       {},
       {},
       QVariantMap{{"id", QVariant()}}},
      {"id typed",
       [&](auto& s) {
         base(s);
         s.autoId = false;
         s.id = QStringLiteral("42");
       },
       {},
       {},
       {},
       QVariantMap{{"id", 42}}},
      {"tax under no tax",
       [&](auto& s) {
         base(s);
         s.tax = QStringLiteral("13");
       },
       {},
       {},
       {},
       QVariantMap{{"tax", 0}}},
      {"tax",
       [&](auto& s) {
         base(s);
         s.noTax = false;
         s.tax = QStringLiteral("13");
       },
       {},
       {},
       {},
       QVariantMap{{"tax", 13}}},
      {"blank name and a bad price show both",
       [&](auto& s) {
         s.autoId = false;
         s.id = QStringLiteral("x");
         s.name = QStringLiteral("  ");
         s.price = QStringLiteral("a");
       },
       QStringLiteral("ID inválido"),
       bad,
       bad,
       {}},
  };
  for (const Case& c : cases) {
    // Every case starts from a blank form, which has the automatic id and no tax switched on; that
    // is why the cases turn them off.
    ProductModalState s = ProductModalState::fromProduct(std::nullopt, {});
    c.edit(s);
    // The call does two things: it returns the product or nothing, and it writes the error texts
    // into the state, which the next lines read.
    const std::optional<catalogue::ProductFormResult> result = s.validateAndBuildProduct();
    EXPECT_EQ(s.idError, c.idError) << c.name;
    EXPECT_EQ(s.nameError, c.nameError) << c.name;
    EXPECT_EQ(s.priceError, c.priceError) << c.name;
    // Has to stop the test on a mismatch, because the result is dereferenced below.
    ASSERT_EQ(result.has_value(), c.expect.has_value()) << c.name;
    if (!c.expect) continue;
    for (auto it = c.expect->begin(); it != c.expect->end(); ++it) {
      const QVariant got = resultField(*result, it.key());
      // Handled apart because a null variant turns into an empty string, so comparing texts would
      // let an empty value pass for a missing one.
      if (it->isNull())
        EXPECT_TRUE(got.isNull()) << c.name << " " << it.key().toStdString();
      else
        EXPECT_EQ(got.toString(), it->toString()) << c.name << " " << it.key().toStdString();
    }
  }
}

TEST(ProductFormRulesTest, FiltersAndShownNumbers) {
  // Only the valid beginning is kept, with at most two decimals: "12.345" gives "12.34", "1-2"
  // gives "1", and "a12" gives nothing. "12." stays as it is, so a decimal can still be typed
  // after the point.
  const struct {
    const char* typed;
    const char* kept;
  } numbers[] = {{"12.345", "12.34"}, {"a12", ""}, {"12a", "12"}, {"12.", "12."}, {"1-2", "1"}, {"", ""}};
  for (const auto& c : numbers)
    EXPECT_EQ(catalogue::filterNumberInput(QString::fromUtf8(c.typed)), QString::fromUtf8(c.kept)) << c.typed;
  // Unlike the number filter, this one drops single characters and goes on: "a@b_c" becomes "abc".
  // Spaces, commas, hyphens and the accented letters of the first two rows stay, but "ü" does not.
  const struct {
    const char* typed;
    const char* kept;
  } texts[] = {{"Café-1, ok!", "Café-1, ok"}, {"Ñandú a@b_c", "Ñandú abc"}, {"ü€", ""}};
  for (const auto& c : texts)
    EXPECT_EQ(catalogue::filterTextInput(QString::fromUtf8(c.typed)), QString::fromUtf8(c.kept)) << c.typed;

  // A stored number shows cut toward zero; none, or one that is not finite, shows "0".
  const struct {
    std::optional<double> stored;
    const char* shown;
  } shown[] = {{std::nullopt, "0"},
               {1500.75, "1500"},
               {-3.7, "-3"},
               {42.0, "42"},
               {std::numeric_limits<double>::infinity(), "0"}};
  // One stored value goes through cost, tax and price alike. Price is not optional, so a missing
  // value becomes 0.0 there. -3.7 shows as "-3", where rounding down would give "-4".
  for (const auto& c : shown) {
    domain::Product p = makeProduct(8, QStringLiteral("Pan"));
    p.cost = c.stored;
    p.tax = c.stored;
    p.price = c.stored.value_or(0.0);
    const catalogue::ProductModalState s = catalogue::ProductModalState::fromProduct(p, {});
    EXPECT_EQ(s.cost, QString::fromUtf8(c.shown));
    EXPECT_EQ(s.tax, QString::fromUtf8(c.shown));
    EXPECT_EQ(s.price, QString::fromUtf8(c.shown));
  }

  // A price with a thousands comma counts as filled in, a zero does not.
  EXPECT_TRUE(catalogue::priceFieldDone(QStringLiteral("1,500")));
  EXPECT_FALSE(catalogue::priceFieldDone(QStringLiteral("0")));
}

TEST(ProductFormRulesTest, OpeningValuesAndStockBadges) {
  using catalogue::ProductModalState;
  const QList<domain::Category> categories{{3, QStringLiteral("Panes"), std::nullopt}};
  // Only the name and a zero tax are set. The form must take it for a new product, with the
  // automatic id on, and turn the zero tax into the noTax switch.
  domain::Product named;  // a new product's first values
  named.name = QStringLiteral("Pan");
  named.tax = 0.0;
  ProductModalState onlyName = ProductModalState::fromProduct(named, categories);
  EXPECT_TRUE(onlyName.autoId);
  EXPECT_EQ(onlyName.id, QStringLiteral("0"));
  EXPECT_TRUE(onlyName.noTax);

  domain::Product p = makeProduct(8, QStringLiteral("Pan"));
  // The decimals are cut when the form opens, not rounded, so 1500 is expected and not 1501.
  p.price = 1500.75;
  p.categoryId = 9;  // deleted category: none chosen
  ProductModalState edit = ProductModalState::fromProduct(p, categories);
  EXPECT_EQ(edit.price, QStringLiteral("1500"));
  EXPECT_FALSE(edit.autoId);
  EXPECT_EQ(edit.categoryId, std::nullopt);
  // The same product with a category from the list keeps its choice, which shows that 9 was
  // dropped only because the list does not have it.
  p.categoryId = 3;
  EXPECT_EQ(ProductModalState::fromProduct(p, categories).categoryId, 3);

  using catalogue::StockLevel;
  // Only a stock of exactly 0 is an error. Up to 5 it is a warning, from 6 on a success, and a
  // negative stock is a warning too, so the check for zero cannot be widened to "zero or less".
  const std::pair<qint64, StockLevel> badges[] = {{0, StockLevel::error},
                                                  {3, StockLevel::warning},
                                                  {5, StockLevel::warning},
                                                  {6, StockLevel::success},
                                                  {-1, StockLevel::warning}};
  for (const auto& [stock, level] : badges) EXPECT_EQ(catalogue::stockLevel(stock), level) << stock;
}

}  // namespace

namespace {

class CatalogueRefreshTest : public CatalogueTest {};

TEST_F(CatalogueRefreshTest, ARefreshReadsOnlyTheGivenProductsAndKeepsTheRestAndTheSearch) {
  addProducts({{1, QStringLiteral("Pan"), 10}, {2, QStringLiteral("Queso"), 5}, {3, QStringLiteral("Leche"), 7}});
  ProductsNotifier& n = ref().read(productsProvider);
  runTask(n.loadProducts());
  // What a sale and another till did meanwhile: only product 2 is asked for.
  run([](AppDatabase& d) {
    d.customStatement(QStringLiteral("UPDATE products SET stock = 4 WHERE id = 2"));
    d.customStatement(QStringLiteral("UPDATE products SET stock = 0 WHERE id = 3"));
    return 0;
  });
  // Id 404 has no row. It must be passed over without an error and without adding an entry, so the
  // list stays at three.
  runTask(n.refreshProducts({2, 404}));
  ASSERT_EQ(n.state().size(), 3);
  EXPECT_EQ(n.state()[1].stock, 4);
  // The table already says 0 for product 3. The held 7 shows that the refresh read the ids it was
  // given and not the whole table.
  EXPECT_EQ(n.state()[2].stock, 7) << "a product not sold is not read";
  EXPECT_EQ(n.search(QStringLiteral("que")).size(), 1);

  // A renamed product is found under its new name after its refresh.
  run([](AppDatabase& d) {
    // The new name shares no "que" with the old one, so the two searches below tell whether the
    // search follows the renamed product or still answers from the old name.
    d.customStatement(QStringLiteral("UPDATE products SET name = 'Cuajada' WHERE id = 2"));
    return 0;
  });
  runTask(n.refreshProducts({2}));
  EXPECT_TRUE(n.search(QStringLiteral("que")).isEmpty());
  EXPECT_EQ(n.search(QStringLiteral("cuaj")).size(), 1);

  // An add that lands while the read runs stays in the list.
  auto refresh = n.refreshProducts({3});
  // The refresh was started but not awaited, so this add overlaps it. A refresh that put back a
  // list taken at its start would lose product 9.
  runTask(n.addProduct(makeProduct(9, QStringLiteral("Bizcocho"))));
  runTask(std::move(refresh));
  ASSERT_EQ(n.state().size(), 4);
  // Product 3 was set to 0 in the table earlier, and this refresh is the first to ask for it. It
  // keeps its place at index 2, before the added product.
  EXPECT_EQ(n.state()[2].stock, 0);
  EXPECT_EQ(n.search(QStringLiteral("bizc")).size(), 1);
}

}  // namespace

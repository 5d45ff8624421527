// The counter's holders over the database: next number, last change, payment
// methods, the catalogue search, the items with product names.

#include "state/catalog/products_provider.h"
#include "state/register/fiscal_closure_provider.h"
#include "state/sale/invoice_item_provider.h"
#include "state/sale/invoice_provider.h"
#include "state/sale/payment_method_provider.h"
#include "state/sale/payment_provider.h"
#include "state/sale/checkout_processor.h"
#include "sales_fixture.h"

namespace {

using testing_support::runTask;

class SalesProvidersTest : public SalesTest {
protected:
  // Saves a sale directly, without a payment dialog result or the sales port. Total and subtotal
  // are taken from the single payment, so a caller passing items must make them add up to that
  // amount. User 1 and customer 1 are rows the new database already has.
  qint64 sale(PaymentEntry payment, std::vector<InvoiceItemModel> items = {}) {
    SaleWrite write;
    write.userId = 1;
    write.invoice.customerId = 1;
    write.invoice.userId = 1;
    write.invoice.date = QDateTime::currentDateTime();
    write.invoice.total = write.invoice.subtotal = payment.amount;
    write.payments = {payment};
    write.items = std::move(items);
    return runTask(CheckoutProcessor::saveSale(db(), write)).invoiceId;
  }
};

TEST_F(SalesProvidersTest, NextInvoiceNumberIsHighestIdPlusOne) {
  const qint64 cash = addMethod(QStringLiteral("Efectivo"));
  openRegister();
  // The subscription is held to the end of the test, so the stream has a listener while the sales
  // are written.
  auto sub = container().listen<StreamNotifier<qint64>>(nextInvoiceNumberStreamProvider, [](auto&) {});
  auto& next = ref().read(nextInvoiceNumberStreamProvider);
  ASSERT_TRUE(waitFor([&] { return next.state().hasValue(); }));
  // With no invoices yet, the number starts at 1.
  EXPECT_EQ(next.state().value(), 1);

  qint64 last = 0;
  for (int i = 0; i < 5; ++i) last = sale(PaymentEntry{cash, QString(), 100.0, std::nullopt, std::nullopt});
  // Five sales in a new table take ids 1 to 5, so the next number is 6. Voiding invoice 5 must not
  // change that: its number is not given out again, and the reversal does not use up an invoice
  // id.
  runTask(ref().read(invoiceProvider).voidInvoiceWithReversal(last, 1));
  ASSERT_TRUE(waitFor([&] { return next.state().hasValue() && next.state().value() == 6; }));
}

TEST_F(SalesProvidersTest, LastChangeFollowsTheNewestPaymentOfTheDay) {
  const qint64 cash = addMethod(QStringLiteral("Efectivo"));
  openRegister();
  auto sub = container().listen<StreamNotifier<std::optional<double>>>(lastChangeProvider, [](auto&) {});
  auto& change = ref().read(lastChangeProvider);
  ASSERT_TRUE(waitFor([&] { return change.state().hasValue(); }));
  // No payment yet is an empty value, distinct from the 0.0 expected below for a payment that gave
  // no change.
  EXPECT_EQ(change.state().value(), std::nullopt);

  sale(PaymentEntry{cash, QString(), 3000.0, 5000.0, 2000.0});
  // The save returns before the stream has necessarily emitted, so the test waits for the value
  // instead of reading it once. hasValue() comes first because value() needs one.
  ASSERT_TRUE(waitFor([&] { return change.state().hasValue() && change.state().value() == 2000.0; }));
  // This payment carries neither received nor change. The 2000 of the earlier sale must give way
  // to 0.0 and not linger.
  sale(PaymentEntry{cash, QString(), 1000.0, std::nullopt, std::nullopt});
  ASSERT_TRUE(waitFor([&] { return change.state().hasValue() && change.state().value() == 0.0; }));
}

TEST_F(SalesProvidersTest, PaymentMethodsAreSeededOnceAndInactiveOnesStayListed) {
  auto& methods = ref().read(paymentMethodProvider);
  // The test adds no method itself, so the two that appear come from the provider's own seeding.
  ASSERT_TRUE(waitFor([&] { return methods.state().methods.size() == 2 && !methods.state().isLoading; }));
  EXPECT_EQ(methods.state().methods[0].name, QStringLiteral("Efectivo"));
  EXPECT_TRUE(methods.state().methods[0].acceptsChange);
  EXPECT_EQ(methods.state().methods[1].name, QStringLiteral("Tarjeta"));
  EXPECT_FALSE(methods.state().methods[1].acceptsChange);

  // Deactivates the card method; the list must keep it at the same position with only its active
  // flag cleared.
  runTask(methods.updateMethod(methods.state().methods[1].copyWith(std::nullopt, false)));
  EXPECT_EQ(methods.state().methods.size(), 2);
  EXPECT_FALSE(methods.state().methods[1].isActive);

  // Forces the next read to build a new holder, which loads from the table again. The earlier
  // reference belongs to the discarded one, hence the second name.
  container().invalidate(paymentMethodProvider);
  auto& again = ref().read(paymentMethodProvider);
  ASSERT_TRUE(waitFor([&] { return again.state().methods.size() == 2 && !again.state().isLoading; }));
  EXPECT_EQ(count("payment_methods"), 2) << "nothing seeded when methods exist";
}

// The search is a static function over a list, so this test needs neither the fixture nor a
// database.
TEST(ProductSearchTest, MatchesNameBarcodeOrIdPrefix) {
  auto make = [](qint64 id, QString name, std::optional<QString> barcode, bool active = true) {
    domain::Product p;
    p.id = id;
    p.name = std::move(name);
    p.barcode = std::move(barcode);
    p.isActive = active;
    return p;
  };
  // The ids are out of order on purpose: results must keep the order of the list. Product 100 is
  // inactive and must still be found.
  const ProductList list = {make(1, "Café", "7441001"), make(10, "Pan", std::nullopt), make(12, "Leche", "999"),
                            make(100, "Queso", std::nullopt, false), make(5, "Té verde", "ABC")};
  auto ids = [&](const QString& q) {
    QList<qint64> out;
    for (const auto& p : ProductsNotifier::searchIn(list, q)) out << p.id;
    return out;
  };
  EXPECT_EQ(ids(""), (QList<qint64>{1, 10, 12, 100, 5}));
  EXPECT_EQ(ids("   "), (QList<qint64>{1, 10, 12, 100, 5}));
  // Ids 1, 10, 12 and 100 start with the digit; product 5 has no 1 in its name, barcode or id.
  EXPECT_EQ(ids("1"), (QList<qint64>{1, 10, 12, 100}));
  EXPECT_EQ(ids("CAFÉ"), (QList<qint64>{1}));
  // Case is ignored, even for É, but accents count: without its accent the word finds nothing.
  EXPECT_EQ(ids("cafe"), (QList<qint64>{}));
  EXPECT_EQ(ids("abc"), (QList<qint64>{5}));
  EXPECT_EQ(ids("queso"), (QList<qint64>{100}));
}

TEST_F(SalesProvidersTest, CatalogueLoadsEveryProductAndItemsGetTheirNames) {
  const qint64 cash = addMethod(QStringLiteral("Efectivo"));
  openRegister();
  addProduct(1, QStringLiteral("Café"), 1000.0, 3);
  addProduct(2, QStringLiteral("Pan"), 500.0, 3);
  auto& products = ref().read(productsProvider);
  ASSERT_TRUE(waitFor([&] { return products.state().size() == 2; }));

  // The two items, 1000 and 500, add up to the 1500 paid.
  const qint64 id = sale(PaymentEntry{cash, QString(), 1500.0, std::nullopt, std::nullopt},
                         {{0, 0, 1, 1, 1000.0, 1000.0}, {0, 0, 2, 1, 500.0, 500.0}});
  run([](AppDatabase& d) {
    d.customStatement(QStringLiteral("PRAGMA foreign_keys = OFF"));
    d.customUpdate(QStringLiteral("DELETE FROM products WHERE id = 2"), {}, {QStringLiteral("products")},
                   WriteKind::Delete);
    d.customStatement(QStringLiteral("PRAGMA foreign_keys = ON"));
  });
  auto sub = container().listen<FutureNotifier<std::vector<InvoiceItemWithProduct>>>(invoiceItemWithProductProvider(id),
                                                                                     [](auto&) {});
  ASSERT_TRUE(waitFor([&] {
    // The state is read anew on each pass, because the pointer refers to a value that a later
    // result may replace.
    const auto* v = ref().read(invoiceItemWithProductProvider(id)).state().valueOrNull();
    return v && v->size() == 2;
  }));
  const auto named = ref().read(invoiceItemWithProductProvider(id)).state().value();
  EXPECT_EQ(named[0].productName, QStringLiteral("Café"));
  // An item whose product is gone stays in the list under a placeholder name instead of dropping
  // out.
  EXPECT_EQ(named[1].productName, QStringLiteral("Desconocido"));
}

TEST_F(SalesProvidersTest, RegisterSummaryAndTodayInvoicesFollowTheOpenClosure) {
  auto sub = container().listen<StreamNotifier<std::vector<InvoiceModel>>>(todayInvoicesStreamProvider, [](auto&) {});
  // With no register open, the stream must deliver an empty list and not stay loading.
  ASSERT_TRUE(waitFor([&] {
    const auto* v = ref().read(todayInvoicesStreamProvider).state().valueOrNull();
    return v && v->empty();
  }));

  const qint64 cash = addMethod(QStringLiteral("Efectivo"));
  // addMethod gives both methods the same flags, so only name and id distinguish cash from card in
  // the totals below.
  const qint64 card = addMethod(QStringLiteral("Tarjeta"));
  openRegister();
  sale(PaymentEntry{cash, QString(), 1200.5, std::nullopt, std::nullopt});
  sale(PaymentEntry{card, QString(), 800.0, std::nullopt, std::nullopt});
  // Discards the held summary so that it is worked out again with both sales in it.
  container().invalidate(currentClosureProvider);
  ASSERT_TRUE(waitFor([&] {
    const auto* v = ref().read(todayInvoicesStreamProvider).state().valueOrNull();
    return v && v->size() == 2;
  }));
  const auto* summary = ref().read(currentClosureProvider).state().valueOrNull();
  ASSERT_TRUE(summary && summary->closure);
  EXPECT_EQ(summary->closure->totalCash, 1200.5);
  EXPECT_EQ(summary->closure->totalCard, 800.0);
  // 1200.5 in cash plus 800 by card. These sums are exact in binary floating point, so plain
  // equality is enough.
  EXPECT_EQ(summary->totalGeneral, 2000.5);
}

}  // namespace

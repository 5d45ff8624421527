// The checkout: one transaction per sale, what happens after the commit, and
// what a failure leaves behind.

#include "base/time/virtual_time_source.h"
#include "data/register/fiscal_closure_dao.h"
#include "data/register/work_shifts_dao.h"
#include "testsupport/cloud/service_call_log.h"
#include "state/register/fiscal_closure_provider.h"
#include "state/sale/cart_provider.h"
#include "state/sale/invoice_provider.h"
#include "state/sale/payment_method_provider.h"
#include "state/sale/checkout_printer_service.h"
#include "state/sale/checkout_processor.h"
#include "sales_fixture.h"
#include "support/scoped_clock.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

// Takes a filled cart and a payment result through CheckoutProcessor and reads the outcome from
// the database tables, the providers and the port. SetUp prepares what a sale needs: two payment
// methods, an open register, three products and the settings; fillCart then makes the usual sale
// of 5500. The port answers for settings and user and collects dialogs, error bars and receipts.
// The tests cover what a sale stores and shows, credit with its down payment, the flag that allows
// one sale at a time, and failures that must leave tables and cart as they were.
class CheckoutTest : public SalesTest {
protected:
  void SetUp() override {
    cash_ = addMethod(QStringLiteral("Efectivo"));
    card_ = addMethod(QStringLiteral("Tarjeta"));
    closure_ = openRegister();
    addProduct(1, QStringLiteral("Café"), 1000.0, 10);
    // One unit in stock against the three that fillCart sells, so a full sale drives this product
    // below zero.
    addProduct(2, QStringLiteral("Pan"), 500.0, 1);
    addProduct(3, QStringLiteral("Leche"), 1500.0, 4);
    SalesSettings settings;
    settings.enableInventory = true;
    settings.cloudSyncEnabled = true;
    // Long enough to be kept as it is; a shorter identifier is replaced before the sale is sent.
    settings.cloudBusinessId = QStringLiteral("negocio-abc234");
    port().settings = settings;
  }

  // Reads the row afresh on each call, so a product put in the cart carries the price and stock
  // the database has at that moment, also after earlier sales of the same test.
  domain::Product product(qint64 id) {
    const auto row = run([id](AppDatabase& d) {
      return d.customSelect(QStringLiteral("SELECT name, price, stock FROM products WHERE id = ?"), {id}).front();
    });
    domain::Product p;
    p.id = id;
    p.name = row.at(0).toText();
    p.price = row.at(1).toReal();
    p.stock = row.at(2).toInteger();
    return p;
  }

  // 1 × Café 1000, 3 × Pan 500 (stock 1), 2 × Leche 1500: 5500.
  void fillCart() {
    auto& cart = ref().read(cartProvider);
    cart.addProduct(product(1));
    cart.addProductMultiple(product(2), 3);
    cart.addProductMultiple(product(3), 2);
  }

  // Makes the insert of a sale's second item fail inside the transaction.
  void failOnSecondItem() {
    // The trigger counts the items the invoice already has: the first insert sees 0 and passes,
    // the second sees 1 and aborts. By then the invoice and one item are written. ABORT undoes
    // only the failing statement in SQLite, so the rest can disappear only if the checkout rolls
    // its transaction back.
    run([](AppDatabase& d) {
      d.customStatement(
          QStringLiteral("CREATE TRIGGER fail_second_item BEFORE INSERT ON invoice_items"
                         " WHEN (SELECT COUNT(*) FROM invoice_items WHERE invoice_id = NEW.invoice_id) >= 1"
                         " BEGIN SELECT RAISE(ABORT, 'injected item failure'); END"));
    });
  }

  qint64 cash_ = 0;
  qint64 card_ = 0;
  qint64 closure_ = 0;
};

TEST_F(CheckoutTest, CashSaleOfThreeLinesStoresEverythingOnceAndResetsTheCounter) {
  fillCart();
  port().autoPrint = true;
  // The customer hands over 6000 for 5500. The amount, what was received and the change are stored
  // apart, so the change never inflates the payment.
  checkout(confirmed({entry(cash_, QStringLiteral("Efectivo"), 5500.0, 6000.0, 500.0)}));

  // The port notes whether the checkout was running each time the settings were asked for; the
  // first note falls within the sale.
  ASSERT_FALSE(port().runningAtSettings.isEmpty());
  EXPECT_TRUE(port().runningAtSettings.front()) << "the flag is up while the sale is stored";
  EXPECT_FALSE(CheckoutProcessor::isRunning(ref()));
  EXPECT_EQ(count("invoices", QStringLiteral("id = 1 AND is_credit = 0 AND balance = 0 AND status = 'active'"
                                             " AND total = 5500 AND customer_id = 1 AND fiscal_close_id = %1")
                                  .arg(closure_)),
            1);
  EXPECT_EQ(count("invoice_items", "invoice_id = 1"), 3);
  EXPECT_EQ(
      count("invoice_items", "invoice_id = 1 AND product_id = 2 AND quantity = 3 AND price = 500 AND total = 1500"), 1);
  EXPECT_EQ(count("payments", "invoice_id = 1 AND amount = 5500 AND received_amount = 6000 AND change_given = 500"), 1);
  EXPECT_EQ(count("payments"), 1);
  EXPECT_EQ(count("stock_movements", "type = 'sale' AND reference_invoice_id = 1"), 3);
  EXPECT_EQ(count("credit_payments"), 0);
  // Each stock falls by the quantity sold: 10 - 1 = 9, 1 - 3 = -2 and 4 - 2 = 2.
  EXPECT_EQ(stockOf(1), 9);
  EXPECT_EQ(stockOf(2), -2) << "the checkout never refuses for stock";
  EXPECT_EQ(stockOf(3), 2);
  EXPECT_EQ(calls_.count(QStringLiteral("CloudSyncService::syncSale")), 1);

  EXPECT_TRUE(ref().read(cartProvider).state().isEmpty());
  EXPECT_FALSE(ref().read(selectedCustomerProvider).state().has_value());
  // The invoice list is read again in the background after the sale, so the test waits for it.
  ASSERT_TRUE(waitFor([&] { return ref().read(invoiceProvider).state().invoices.size() == 1; }));

  ASSERT_EQ(port().printed.size(), 1u);
  const ReceiptPrintJob& job = port().printed.front();
  // No customer was chosen, so the sale went to customer 1, whose name the receipt takes.
  EXPECT_EQ(job.invoice.customerName, QStringLiteral("Consumidor final"));
  EXPECT_EQ(job.invoice.userName, QStringLiteral("admin"));
  EXPECT_EQ(job.currencySymbol, QStringLiteral("₡"));
  EXPECT_EQ(job.items.size(), 3);
  EXPECT_EQ(job.items[1].toMap().value("name").toString(), QStringLiteral("Pan"));
  EXPECT_TRUE(port().dialogs.isEmpty());
  EXPECT_TRUE(logText().contains(QStringLiteral("✅ Venta guardada localmente ID: 1 (Es Crédito: false)")));
}

TEST_F(CheckoutTest, SuccessTextShowsForFourSecondsAndALaterSaleRestartsThem) {
  VirtualTimeSource clock;
  testing_support::ScopedClock onClock(clock);  // put back even when an assertion ends the test
  fillCart();
  checkout(confirmed({entry(cash_, QStringLiteral("Efectivo"), 5500.0)}));
  // Gives queued work a turn before the message is read.
  QCoreApplication::processEvents();
  EXPECT_EQ(ref().read(topMessageProvider).state(), QStringLiteral("Venta #1 guardada correctamente"));

  // Uses 3 of the first message's 4 seconds before the second sale is made.
  clock.advance(3000);
  fillCart();
  checkout(confirmed({entry(cash_, QStringLiteral("Efectivo"), 5500.0)}));
  QCoreApplication::processEvents();
  EXPECT_EQ(ref().read(topMessageProvider).state(), QStringLiteral("Venta #2 guardada correctamente"));
  // Now 6 seconds after the first sale: its own time would have ended at 4, so the message still
  // stands only because the second sale restarted the count.
  clock.advance(3000);
  EXPECT_TRUE(ref().read(topMessageProvider).state().has_value());
  // 3 + 4 = 7 seconds: the second message reaches its end exactly here.
  clock.advance(1000);
  EXPECT_FALSE(ref().read(topMessageProvider).state().has_value());
}

TEST_F(CheckoutTest, InventoryOffWritesNoMovementsAndLeavesStock) {
  // With inventory off the items are still stored, but Pan keeps its 1 unit although 3 are sold.
  port().settings->enableInventory = false;
  fillCart();
  checkout(confirmed({entry(cash_, QStringLiteral("Efectivo"), 5500.0)}));
  EXPECT_EQ(count("invoice_items"), 3);
  EXPECT_EQ(count("stock_movements"), 0);
  EXPECT_EQ(stockOf(2), 1);
}

TEST_F(CheckoutTest, CreditSaleStoresBalanceDownPaymentAndNothingForTheUnpaidRest) {
  // For this insert customUpdate returns the number of rows written, hence the 1 below; the
  // customer's id is the 77 set in the statement.
  const qint64 customer = run([](AppDatabase& d) {
    return d.customUpdate(
        QStringLiteral(
            "INSERT INTO customers (id, name, customer_type, created_at) VALUES (77, 'Ana Mora', 'Pasaporte', 0)"),
        {}, {QStringLiteral("customers")}, WriteKind::Insert);
  });
  ASSERT_EQ(customer, 1);
  ref().read(cartProvider).addProductMultiple(product(1), 10);  // 10000
  port().autoPrint = true;
  // Of the 10000, 2500 is paid now and 7500 is the entry that stands for the unpaid rest. That
  // entry is not money received: it becomes the invoice's balance and gets no payment row.
  checkout(confirmed({entry(card_, QStringLiteral("Tarjeta de Crédito"), 2500.0),
                      entry(kCreditRestMethodId, QStringLiteral("Crédito / Cuenta por Cobrar"), 7500.0)},
                     qint64(77)));

  EXPECT_EQ(count("invoices", "id = 1 AND is_credit = 1 AND balance = 7500 AND customer_id = 77"), 1);
  EXPECT_EQ(count("payments"), 1);
  EXPECT_EQ(count("payments", QStringLiteral("amount = 2500 AND method_id = %1").arg(card_)), 1);
  // The down payment is written twice, as a payment of the invoice and as a credit payment of the
  // customer. The second row carries the open register, so the money can be counted in that
  // closure.
  EXPECT_EQ(count("credit_payments",
                  QStringLiteral("invoice_id = 1 AND customer_id = 77 AND amount = 2500 AND method_id = %1"
                                 " AND fiscal_close_id = %2 AND note = 'Prima / Adelanto inicial'")
                      .arg(card_)
                      .arg(closure_)),
            1);
  EXPECT_EQ(count("credit_payments"), 1);
  EXPECT_EQ(count("payments", "method_id = -999"), 0);

  // The receipt names the unpaid rest by its own name, not as cash.
  ASSERT_EQ(port().printed.size(), 1u);
  const QVariantList payments = port().printed.front().payments;
  ASSERT_EQ(payments.size(), 2);
  // The stored name of the method wins over the entry's own "Tarjeta de Crédito".
  EXPECT_EQ(payments[0].toMap().value("method").toString(), QStringLiteral("Tarjeta"));
  EXPECT_EQ(payments[1].toMap().value("method").toString(), QStringLiteral("Crédito / Cuenta por Cobrar"));
  EXPECT_EQ(port().printed.front().invoice.customerName, QStringLiteral("Ana Mora"));
}

// The receipt template reads each payment as {"method", "amount"}: the method's
// current name by id, else the entry's own name, else "Efectivo".
TEST_F(CheckoutTest, ReceiptPaymentRecordsKeepTheirKeysAndValues) {
  auto& methods = ref().read(paymentMethodProvider);
  // Without the loaded methods the lookup by id would find nothing and the first case would show
  // the entry's own name.
  testing_support::runTask(methods.loadMethods());
  struct Case {
    const char* name;
    PaymentEntry entry;
    QString method;
    double amount;
  };
  const std::vector<Case> cases = {
      {"a known method", entry(card_, QStringLiteral("Tarjeta de Crédito"), 2500.0, 3000.0, 500.0),
       QStringLiteral("Tarjeta"), 2500.0},
      {"the unpaid rest", entry(kCreditRestMethodId, QStringLiteral("Crédito / Cuenta por Cobrar"), 7500.0),
       QStringLiteral("Crédito / Cuenta por Cobrar"), 7500.0},
      {"an unknown method without a name", entry(4242, QString(), 10.55), QStringLiteral("Efectivo"), 10.55},
      {"no method id", PaymentEntry{std::nullopt, QStringLiteral("Sinpe"), 0.0, std::nullopt, std::nullopt},
       QStringLiteral("Sinpe"), 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QVariantList records = CheckoutPrinterService::paymentRecords({c.entry}, methods);
    ASSERT_EQ(records.size(), 1);
    const QVariantMap record = records.front().toMap();
    // A QVariantMap keeps its keys sorted, so this order does not depend on the order of
    // insertion.
    EXPECT_EQ(record.keys(), (QStringList{QStringLiteral("amount"), QStringLiteral("method")}));
    EXPECT_EQ(record.value("method").toString(), c.method);
    EXPECT_EQ(record.value("amount").typeId(), QMetaType::Double);
    EXPECT_EQ(record.value("amount").toDouble(), c.amount);
  }
}

TEST_F(CheckoutTest, CreditWithoutDownPaymentAndDownPaymentCoveringTheTotal) {
  ref().read(cartProvider).addProductMultiple(product(1), 10);
  // The whole total is left unpaid, so the balance is the full 10000 and neither payment table
  // gets a row.
  checkout(confirmed({entry(kCreditRestMethodId, QStringLiteral("Crédito / Cuenta por Cobrar"), 10000.0)}, qint64(1)));
  EXPECT_EQ(count("invoices", "id = 1 AND is_credit = 1 AND balance = 10000"), 1);
  EXPECT_EQ(count("payments"), 0);
  EXPECT_EQ(count("credit_payments"), 0);

  // 0.1 + 0.2 in cents is exactly 0.3: the whole total is paid, a normal sale.
  ref().read(cartProvider).addProduct(product(1));
  run([](AppDatabase& d) {
    return d.customUpdate(QStringLiteral("UPDATE products SET price = 0.3 WHERE id = 1"), {},
                          {QStringLiteral("products")});
  });
  // The line added before the update was built with the old price of 1000, so the cart is emptied
  // and filled again from the database.
  ref().read(cartProvider).clearCart();
  ref().read(cartProvider).addProduct(product(1));
  checkout(confirmed({entry(cash_, QStringLiteral("Efectivo"), 0.1), entry(card_, QStringLiteral("Tarjeta"), 0.2)},
                     qint64(1)));
  // A customer is given here too, yet the sale is not on credit: what decides is whether anything
  // remains to be paid.
  EXPECT_EQ(count("invoices", "id = 2 AND is_credit = 0 AND balance = 0"), 1);
  EXPECT_EQ(count("payments", "invoice_id = 2"), 2);
  EXPECT_EQ(count("credit_payments"), 0);
  EXPECT_TRUE(logText().contains(QStringLiteral("(Es Crédito: false)")));
}

// The screen's copy of the register may lag behind the database: closed and
// reopened elsewhere (stale) or not loaded yet (missing). The down payment
// belongs where the invoice went.
TEST_F(CheckoutTest, DownPaymentGoesToTheRegisterAndShiftTheInvoiceWasStampedWith) {
  struct Case {
    const char* name;
    bool keepHeldCopy;  // false: the held state has no open register
  };
  for (const Case c : {Case{"stale register id", true}, Case{"no register copy yet", false}}) {
    SCOPED_TRACE(c.name);
    // Closes the register by a direct statement, so the provider's state is not told. The open one
    // is read before the update, since afterwards none would be found. In the second round this
    // closes the register that the first round opened.
    const qint64 previous = run([](AppDatabase& d) {
      const auto open = d.member<FiscalClosureDao>().getOpenClosure();
      d.customUpdate(QStringLiteral(
                         "UPDATE fiscal_closures SET status = 'closed', end_date_time = 0 WHERE status = 'open'"),
                     {}, {QStringLiteral("fiscal_closures")});
      return open ? open->id : 0;
    });
    // At this point no register is open, so loading now leaves the held state empty; a later load
    // would find the new register and spoil the case.
    if (!c.keepHeldCopy) testing_support::runTask(ref().read(fiscalClosureProvider).loadOpenClosure());
    const auto held = ref().read(fiscalClosureProvider).state().openClosure;
    // Makes sure the held copy really is stale or missing, as otherwise the test would pass
    // without proving anything.
    ASSERT_EQ(held ? held->id : 0, c.keepHeldCopy ? previous : 0);
    // Reopened elsewhere, with the seller's shift in it; the screen is not told.
    const auto [closure, shift] = run([](AppDatabase& d) {
      const qint64 id = d.member<FiscalClosureDao>().openClosure(0.0);
      return std::pair(id,
                       d.member<WorkShiftsDao>().createShift(id, std::nullopt, QDateTime::currentDateTime(), 1, 0.0));
    });

    // 4 × 1000 = 4000, paid with 1000 down and 3000 left as balance.
    ref().read(cartProvider).addProductMultiple(product(1), 4);  // 4000
    checkout(confirmed({entry(cash_, QStringLiteral("Efectivo"), 1000.0),
                        entry(kCreditRestMethodId, QStringLiteral("Crédito / Cuenta por Cobrar"), 3000.0)},
                       qint64(1)));

    EXPECT_TRUE(port().dialogs.isEmpty()) << port().dialogs.join(QLatin1Char('\n')).toStdString();
    // One condition serves both tables, so the down payment must carry the same register and shift
    // as its invoice. The ids are new in each round, which is why a count of 1 holds in both.
    const QString stamped = QStringLiteral("fiscal_close_id = %1 AND work_shift_id = %2").arg(closure).arg(shift);
    EXPECT_EQ(count("invoices", stamped + " AND is_credit = 1 AND balance = 3000"), 1);
    EXPECT_EQ(count("credit_payments", stamped + " AND amount = 1000"), 1);
  }
}

// Only the run that took the checkout-running flag clears it: a second call
// with the same cart stores nothing, and a sale started while the previous
// receipt prints stays guarded when that receipt is done.
TEST_F(CheckoutTest, TheRunningFlagGuardsOneSaleAtATime) {
  fillCart();
  // The task starts running at the call and takes the flag before it first suspends. The second
  // call therefore already finds the flag up and ends without storing anything.
  auto first =
      CheckoutProcessor::processPaymentResult(&view_, confirmed({entry(cash_, QStringLiteral("Efectivo"), 5500.0)}),
                                              ref());
  auto second =
      CheckoutProcessor::processPaymentResult(&view_, confirmed({entry(cash_, QStringLiteral("Efectivo"), 5500.0)}),
                                              ref());
  // Both tasks are run to their end before the counts, so a second sale that was merely late would
  // still be seen.
  testing_support::runTask(std::move(first));
  testing_support::runTask(std::move(second));
  EXPECT_EQ(count("invoices"), 1);
  EXPECT_EQ(count("payments"), 1);
  EXPECT_EQ(stockOf(1), 9);
  EXPECT_FALSE(CheckoutProcessor::isRunning(ref()));

  // Holds the print of the receipt until release() is called, which keeps the first sale
  // unfinished while another begins.
  testing_support::Gate printing;
  port().autoPrint = true;
  port().printGate = &printing;
  fillCart();
  auto printingSale =
      CheckoutProcessor::processPaymentResult(&view_, confirmed({entry(cash_, QStringLiteral("Efectivo"), 5500.0)}),
                                              ref());
  ASSERT_TRUE(waitFor([&] { return printing.waiting(); }));
  // The flag covers the storing of the sale only and is given back before the print.
  EXPECT_FALSE(CheckoutProcessor::isRunning(ref())) << "the next sale may start while the receipt prints";

  // Only later prints read this pointer; the receipt already waiting stays held by the gate, while
  // the next sale's receipt passes freely.
  port().printGate = nullptr;
  fillCart();
  auto next =
      CheckoutProcessor::processPaymentResult(&view_, confirmed({entry(cash_, QStringLiteral("Efectivo"), 5500.0)}),
                                              ref());
  // The precondition of the check below: the new sale has the flag before the old run is let go.
  ASSERT_TRUE(CheckoutProcessor::isRunning(ref()));
  printing.release();  // the earlier run ends here, before the next sale is stored
  EXPECT_TRUE(CheckoutProcessor::isRunning(ref())) << "the next sale keeps its guard";
  testing_support::runTask(std::move(printingSale));
  testing_support::runTask(std::move(next));
  // One sale from the first part and two from this one. Two receipts were printed because
  // automatic printing was still off for the first sale.
  EXPECT_EQ(count("invoices"), 3);
  EXPECT_EQ(port().printed.size(), 2u);
  EXPECT_FALSE(CheckoutProcessor::isRunning(ref()));
}

// The flag is the container's: a sale running in one leaves another free.
TEST_F(CheckoutTest, TheRunningFlagBelongsToItsContainer) {
  fillCart();
  auto sale =
      CheckoutProcessor::processPaymentResult(&view_, confirmed({entry(cash_, QStringLiteral("Efectivo"), 5500.0)}),
                                              ref());
  // The sale has started but is not finished, so its flag is up while the other container is
  // asked.
  ASSERT_TRUE(CheckoutProcessor::isRunning(ref()));
  ProviderContainer other;
  EXPECT_FALSE(CheckoutProcessor::isRunning(other.ref()));
  // The started sale is run to its end, so that it does not outlive the fixture it works on.
  testing_support::runTask(std::move(sale));
  EXPECT_EQ(count("invoices"), 1);
}

// The system's own failures reach the cashier in Spanish; the log keeps the
// technical wording.
TEST_F(CheckoutTest, OwnFailuresShowASpanishTextAndLogTheTechnicalOne) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    PaymentEntry payment;
    QString shown;
    QString logged;
  };
  // The first case breaks the reading of the seller's shift, where two open rows answer a read
  // that expects one. The second breaks the payment itself, which has no method id. Each pairs the
  // text for the cashier with a different text for the log.
  const std::vector<Case> cases = {
      {"two open shifts of the seller",
       [this] {
         run([this](AppDatabase& d) {
           for (int i = 0; i < 2; ++i)
             d.member<WorkShiftsDao>().createShift(closure_, std::nullopt, QDateTime::currentDateTime(), 1, 0.0);
           return 0;
         });
       },
       entry(cash_, QStringLiteral("Efectivo"), 5500.0),
       QStringLiteral("Hay registros repetidos donde solo debe haber uno"),
       QStringLiteral("Too many rows: a single-row read of work_shifts found 2")},
      {"a payment without a method id", [] {},
       PaymentEntry{std::nullopt, QString(), 5500.0, std::nullopt, std::nullopt},
       QStringLiteral("Uno de los pagos tiene datos no válidos."),
       QStringLiteral("Payment entry: \"methodId\" is not an integer")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the shifts of the case before; left in place, they would make the payment case fail
    // for the wrong reason.
    run([](AppDatabase& d) {
      return d.customUpdate(QStringLiteral("DELETE FROM work_shifts"), {}, {QStringLiteral("work_shifts")},
                            WriteKind::Delete);
    });
    port().dialogs.clear();
    c.arrange();
    // A failed sale keeps its cart, so without this the next fillCart would add to the old lines
    // and the payment of 5500 would no longer match.
    ref().read(cartProvider).clearCart();
    fillCart();
    checkout(confirmed({c.payment}));
    EXPECT_EQ(count("invoices"), 0);
    ASSERT_EQ(port().dialogs.size(), 1);
    // The port records a dialog as its title and text joined by a bar.
    EXPECT_TRUE(port().dialogs.front().startsWith(QStringLiteral("Error al Guardar|Detalle: ") + c.shown))
        << port().dialogs.front().toStdString();
    // The two wordings must not mix: the technical one belongs to the log, where the next line
    // looks for it.
    EXPECT_FALSE(port().dialogs.front().contains(c.logged));
    EXPECT_TRUE(logText().contains(c.logged));
  }
}

TEST_F(CheckoutTest, FailureOnTheSecondItemLeavesNothingAndKeepsCartAndHeldState) {
  auto& invoices = ref().read(invoiceProvider);
  // Waits for the first load of the list, so that an empty list at the end comes from the failed
  // sale and not from a load still under way.
  ASSERT_TRUE(waitFor([&] { return !invoices.state().isLoading; }));
  fillCart();
  CustomerModel chosen;
  chosen.id = 1;
  chosen.name = QStringLiteral("Consumidor final");
  ref().read(selectedCustomerProvider).set(chosen);
  // A copy taken before the attempt, against which the cart is compared afterwards.
  const CartList before = ref().read(cartProvider).state();
  failOnSecondItem();

  checkout(confirmed({entry(cash_, QStringLiteral("Efectivo"), 5500.0)}));

  for (const char* table : {"invoices", "invoice_items", "payments", "stock_movements", "credit_payments"})
    EXPECT_EQ(count(table), 0) << table;
  // Café keeps its 10 units although the first item had been accepted before the failure.
  EXPECT_EQ(stockOf(1), 10);
  EXPECT_EQ(ref().read(cartProvider).state(), before);
  EXPECT_TRUE(ref().read(selectedCustomerProvider).state().has_value());
  EXPECT_TRUE(ref().read(invoiceProvider).state().invoices.isEmpty());
  // Being the same object shows that the provider was not thrown away and built again.
  EXPECT_EQ(&ref().read(invoiceProvider), &invoices) << "a failed sale does not rebuild the list";
  EXPECT_FALSE(CheckoutProcessor::isRunning(ref()));
  ASSERT_EQ(port().dialogs.size(), 1);
  EXPECT_TRUE(port().dialogs.front().startsWith(QStringLiteral("Error al Guardar|Detalle: ")));
  // The trigger's own words reach the dialog here, unlike the foreign key error of the next test,
  // which is put into Spanish.
  EXPECT_TRUE(port().dialogs.front().contains(QStringLiteral("injected item failure")));
  EXPECT_EQ(calls_.count(QStringLiteral("CloudSyncService::syncSale")), 0);
  EXPECT_TRUE(logText().contains(QStringLiteral("🔥 ERROR CRÍTICO CHECKOUT")));
}

TEST_F(CheckoutTest, WithoutAnOpenRegisterTheInvoiceCannotBeStored) {
  // Takes the register out of the database, and the load below takes it out of the held state too.
  // The invoice then has no closure to point to and the foreign key refuses it.
  run([](AppDatabase& d) {
    return d.customUpdate(QStringLiteral("DELETE FROM fiscal_closures"), {}, {QStringLiteral("fiscal_closures")},
                          WriteKind::Delete);
  });
  testing_support::runTask(ref().read(fiscalClosureProvider).loadOpenClosure());
  ASSERT_FALSE(ref().read(fiscalClosureProvider).state().openClosure);
  fillCart();
  checkout(confirmed({entry(cash_, QStringLiteral("Efectivo"), 5500.0)}));
  EXPECT_EQ(count("invoices"), 0);
  EXPECT_EQ(count("stock_movements"), 0);
  ASSERT_EQ(port().dialogs.size(), 1);
  // The cashier reads why in Spanish; SQLite's wording stays in the log.
  EXPECT_TRUE(port().dialogs.front().startsWith(QStringLiteral("Error al Guardar|Detalle: La operación se refiere a un "
                                                               "dato que ya no existe")))
      << port().dialogs.front().toStdString();
  EXPECT_FALSE(port().dialogs.front().contains(QStringLiteral("FOREIGN KEY")));
  EXPECT_TRUE(logText().contains(QStringLiteral("FOREIGN KEY constraint failed")));
  // The three lines are still in the cart, so the cashier can try again once a register is open.
  EXPECT_EQ(ref().read(cartProvider).state().size(), 3);
}

TEST_F(CheckoutTest, RefusalsAndUnconfirmedResultsWriteNothing) {
  fillCart();
  // Neither this empty result nor the next one is confirmed, even though the next carries a full
  // payment. Both end silently: the error bars below come only from the two refusals.
  checkout(PaymentDialogResult{});
  checkout(PaymentDialogResult{false, {entry(cash_, QStringLiteral("Efectivo"), 5500.0)}, 0.0, true, std::nullopt});

  port().tempAdmin = true;
  checkout(confirmed({entry(cash_, QStringLiteral("Efectivo"), 5500.0)}));
  // The temporary session is ended first, so that the next refusal can come only from the missing
  // user.
  port().tempAdmin = false;
  port().user.reset();
  checkout(confirmed({entry(cash_, QStringLiteral("Efectivo"), 5500.0)}));

  EXPECT_EQ(
      port().errorBars,
      (QStringList{QStringLiteral("Hay una sesión temporal de administrador abierta. Termínela para poder vender."),
                   QStringLiteral("Error crítico: No hay usuario en sesión.")}));
  EXPECT_EQ(count("invoices"), 0);
  EXPECT_EQ(ref().read(cartProvider).state().size(), 3);
  // A refused sale must not leave the flag up, as it would block the sales after it.
  EXPECT_FALSE(CheckoutProcessor::isRunning(ref()));
}

TEST_F(CheckoutTest, LeavingTheViewDuringTheSaleSkipsMessageAndReceipt) {
  fillCart();
  port().autoPrint = true;
  // Deleted by hand from the timer, which fires once the event loop turns while the sale is still
  // running. The QPointer handed to the checkout then becomes null, which is how the checkout
  // learns that the view is gone.
  auto* view = new QObject;
  QTimer::singleShot(0, [view] { delete view; });
  testing_support::runTask(CheckoutProcessor::processPaymentResult(
      QPointer<QObject>(view), confirmed({entry(cash_, QStringLiteral("Efectivo"), 5500.0)}), ref()));
  QCoreApplication::processEvents();
  // Leaving the view does not stop the sale, only what would have been shown or printed after it.
  EXPECT_EQ(count("invoices"), 1);
  EXPECT_TRUE(port().printed.empty());
  EXPECT_FALSE(ref().read(topMessageProvider).state().has_value());
  EXPECT_TRUE(logText().contains(QStringLiteral("⚠️ Usuario navegó fuera. Se omite notificación e impresión.")));
}

TEST_F(CheckoutTest, ShortCloudIdentifierIsReplacedBeforeTheSendAndReceiptKeyDecides) {
  // Too short to be used, so a new identifier is made from the closing settings' name: "La
  // Panadería del Sol" gives the stem "panaderia". It is stored once and the sale is still sent.
  port().settings->cloudBusinessId = QStringLiteral("ab");
  port().closingName = QStringLiteral("La Panadería del Sol");
  port().autoPrint = true;
  fillCart();
  checkout(confirmed({entry(cash_, QStringLiteral("Efectivo"), 5500.0)}, std::nullopt, false));
  ASSERT_EQ(port().storedBusinessIds.size(), 1);
  EXPECT_TRUE(port().storedBusinessIds.front().startsWith(QStringLiteral("panaderia-")));
  EXPECT_EQ(calls_.count(QStringLiteral("CloudSyncService::syncSale")), 1);
  EXPECT_TRUE(port().printed.empty()) << "printReceipt false wins over automatic printing";

  // The opposite case: automatic printing is off, but the explicit true of the payment result
  // prints the receipt. The currency code is changed along with it to see the symbol follow.
  port().autoPrint = false;
  port().settings->currencyCode = QStringLiteral("USD");
  fillCart();
  checkout(confirmed({entry(cash_, QStringLiteral("Efectivo"), 5500.0)}, std::nullopt, true));
  ASSERT_EQ(port().printed.size(), 1u);
  EXPECT_EQ(port().printed.front().currencySymbol, QStringLiteral("$"));

  // Without the billing settings nothing is printed even when the result asks for it, so the count
  // stays at 1.
  port().autoPrint.reset();  // billing settings not loaded
  fillCart();
  checkout(confirmed({entry(cash_, QStringLiteral("Efectivo"), 5500.0)}, std::nullopt, true));
  EXPECT_EQ(port().printed.size(), 1u);

  port().autoPrint = true;
  // Calls the print step directly with an invoice number that no sale made, since a normal
  // checkout always passes the one it has just stored.
  testing_support::runTask(CheckoutPrinterService::handleAutoPrint(&view_, QStringLiteral("Consumidor final"), 99,
                                                                   PaymentDialogResult{}, ref()));
  EXPECT_EQ(port().printed.size(), 1u) << "an invoice the database does not find prints nothing";
}

}  // namespace

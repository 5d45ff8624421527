// Voiding a sale: the stock reversal, the claim that makes a second void a
// refusal, and the rollback of a failed reversal.

#include "testsupport/cloud/service_call_log.h"
#include "state/sale/invoice_provider.h"
#include "state/sale/checkout_processor.h"
#include "sales_fixture.h"

namespace {

using testing_support::runTask;

// Voids cash sales through the invoice notifier and reads the rows back to see what changed. SetUp
// leaves an open register, three products at 10 units each and cloud sync switched on. sale()
// stores its invoice directly through the checkout's write, so a test controls the sale's
// inventory flag separately from the settings the void may see. The tests then compare the invoice
// status, its payments, the reversal movements and the product stock, because a void has to change
// them together or not at all.
class VoidTest : public SalesTest {
protected:
  void SetUp() override {
    cash_ = addMethod(QStringLiteral("Efectivo"));
    openRegister();
    addProduct(1, QStringLiteral("Café"), 1000.0, 10);
    addProduct(2, QStringLiteral("Pan"), 500.0, 10);
    addProduct(3, QStringLiteral("Leche"), 1500.0, 10);
    SalesSettings settings;
    settings.enableInventory = true;
    // With sync switched on, a sync count of 0 in a test comes from the invoice or the outcome of
    // the void, not from the feature being off.
    settings.cloudSyncEnabled = true;
    settings.cloudBusinessId = QStringLiteral("negocio-abc234");
    port().settings = settings;
  }

  // A sale of 2 × Café, 1 × Pan, 3 × Leche paid in cash, through the checkout's storage path.
  qint64 sale(bool inventory = true) {
    SaleWrite write;
    write.userId = 1;
    write.invoice.customerId = 1;
    write.invoice.userId = 1;
    write.invoice.date = QDateTime::currentDateTime();
    // 2 × 1000 + 1 × 500 + 3 × 1500 = 7000. The payment below and the item totals must add up to
    // the same amount when the basket changes.
    write.invoice.total = write.invoice.subtotal = 7000.0;
    write.payments = {PaymentEntry{cash_, QString(), 7000.0, std::nullopt, std::nullopt}};
    // Each row names the product, the quantity, the unit price and the line total in its last four
    // values. From 10 units each, a sale with inventory leaves Café at 8, Pan at 9 and Leche at 7.
    write.items = {{0, 0, 1, 2, 1000.0, 2000.0}, {0, 0, 2, 1, 500.0, 500.0}, {0, 0, 3, 3, 1500.0, 4500.0}};
    write.inventory = inventory;
    return runTask(CheckoutProcessor::saveSale(db(), write)).invoiceId;
  }

  InvoiceNotifier& invoices() { return ref().read(invoiceProvider); }

  qint64 cash_ = 0;
};

TEST_F(VoidTest, VoidReversesStockOnceAndASecondVoidIsRefused) {
  const qint64 id = sale();
  // Proves the sale took 3 units; without this, finding 10 after the void would say nothing about
  // a reversal.
  ASSERT_EQ(stockOf(3), 7);
  runTask(invoices().voidInvoiceWithReversal(id, 1));

  EXPECT_EQ(count("invoices", QStringLiteral("id = %1 AND status = 'voided' AND balance = 0").arg(id)), 1);
  EXPECT_EQ(count("payments"), 0);
  // One reversal per item line, so three for this basket. QString::arg fills both places marked %1
  // with the same id.
  EXPECT_EQ(count("stock_movements",
                  QStringLiteral("type = 'sale_reversal' AND reference_invoice_id = %1 AND user_id = 1"
                                 " AND note = 'Reversión por anulación de factura #%1'")
                      .arg(id)),
            3);
  EXPECT_EQ(stockOf(1), 10);
  EXPECT_EQ(stockOf(3), 10);
  // A voided invoice stays in the notifier's list, marked, instead of dropping out of it.
  EXPECT_EQ(invoices().state().invoices.size(), 1);
  EXPECT_TRUE(invoices().state().invoices.front().isVoided());
  EXPECT_EQ(calls_.count(QStringLiteral("CloudSyncService::syncVoidInvoice")), 0) << "never mirrored";

  // The refusal is an exception of its own type. A second reversal would have left six movements
  // and Leche at 13.
  EXPECT_THROW(runTask(invoices().voidInvoiceWithReversal(id, 1)), InvoiceAlreadyVoidedError);
  EXPECT_EQ(count("stock_movements", "type = 'sale_reversal'"), 3);
  EXPECT_EQ(stockOf(3), 10);
}

TEST_F(VoidTest, TwoVoidsStartedTogetherReverseTheStockOnce) {
  const qint64 id = sale();
  // Marks the invoice as already synced, which is what makes the winning void call the cloud. The
  // test above leaves the mark alone and expects no call.
  run([id](AppDatabase& d) {
    return d.customUpdate(QStringLiteral("UPDATE invoices SET is_synced = 1 WHERE id = ?"), {id},
                          {QStringLiteral("invoices")});
  });
  // Both voids are created before either is run to its end, so the claim on the invoice has to
  // decide between them. The loser throws, adds no stock (Pan ends at 10, not 11) and makes no
  // cloud call.
  auto first = invoices().voidInvoiceWithReversal(id, 1);
  auto second = invoices().voidInvoiceWithReversal(id, 1);
  runTask(std::move(first));
  EXPECT_THROW(runTask(std::move(second)), InvoiceAlreadyVoidedError);
  EXPECT_EQ(count("stock_movements", "type = 'sale_reversal'"), 3);
  EXPECT_EQ(stockOf(2), 10);
  EXPECT_EQ(calls_.count(QStringLiteral("CloudSyncService::syncVoidInvoice")), 1);
}

TEST_F(VoidTest, VoidOfAMissingInvoiceWritesNothingAndSucceeds) {
  sale();
  // An unknown id is not an error, unlike an invoice that is already voided. The real sale keeps
  // its payment.
  EXPECT_NO_THROW(runTask(invoices().voidInvoiceWithReversal(42, 1)));
  EXPECT_EQ(count("stock_movements", "type = 'sale_reversal'"), 0);
  EXPECT_EQ(count("payments"), 1);
  EXPECT_EQ(calls_.count(QStringLiteral("CloudSyncService::syncVoidInvoice")), 0);
}

TEST_F(VoidTest, FailureOnTheSecondReversalRollsEverythingBack) {
  const qint64 id = sale();
  // The trigger counts the reversals already stored for the invoice: 0 lets the first one in, 1
  // aborts the second. The failure therefore comes when part of the work is already written.
  run([](AppDatabase& d) {
    d.customStatement(
        QStringLiteral("CREATE TRIGGER fail_second_reversal BEFORE INSERT ON stock_movements"
                       " WHEN NEW.type = 'sale_reversal' AND (SELECT COUNT(*) FROM stock_movements"
                       " WHERE type = 'sale_reversal' AND reference_invoice_id = NEW.reference_invoice_id) >= 1"
                       " BEGIN SELECT RAISE(ABORT, 'injected reversal failure'); END"));
  });
  EXPECT_ANY_THROW(runTask(invoices().voidInvoiceWithReversal(id, 1)));
  EXPECT_EQ(count("stock_movements", "type = 'sale_reversal'"), 0);
  EXPECT_EQ(count("invoices", "status = 'active'"), 1);
  EXPECT_EQ(count("payments"), 1);
  // 10 − 2 = 8, as the sale left it: no reversal survived the rollback.
  EXPECT_EQ(stockOf(1), 8);
}

// The stock comes back for exactly what the sale took: the inventory setting
// may have been switched between the sale and the void.
TEST_F(VoidTest, VoidPutsBackWhatTheSaleTookWhateverTheSettingIsNow) {
  struct Case {
    const char* name;
    bool atSale;
    bool atVoid;
    qint64 stockAfterSale;  // of Leche, sold 3 of 10
    // Follows atSale alone: three when the sale moved stock, none otherwise.
    int reversals;
  };
  for (const Case c :
       {Case{"off at the sale, on at the void", false, true, 10, 0},
        Case{"on at the sale, off at the void", true, false, 7, 3}, Case{"off at both", false, false, 10, 0}}) {
    SCOPED_TRACE(c.name);
    // The cases share one database, so stock returns to 10 before each sale. Earlier invoices and
    // movements remain, which is why the counts below filter by invoice id.
    run([](AppDatabase& d) {
      return d.customUpdate(QStringLiteral("UPDATE products SET stock = 10"), {}, {QStringLiteral("products")});
    });
    port().settings->enableInventory = c.atSale;
    const qint64 id = sale(c.atSale);
    ASSERT_EQ(stockOf(3), c.stockAfterSale);
    port().settings->enableInventory = c.atVoid;
    // No user id is given here; the void must work without one.
    runTask(invoices().voidInvoiceWithReversal(id, std::nullopt));

    EXPECT_EQ(count("invoices", QStringLiteral("id = %1 AND status = 'voided'").arg(id)), 1);
    EXPECT_EQ(count("payments", QStringLiteral("invoice_id = %1").arg(id)), 0);
    EXPECT_EQ(count("stock_movements", QStringLiteral("type = 'sale_reversal' AND reference_invoice_id = %1").arg(id)),
              c.reversals);
    EXPECT_EQ(stockOf(1), 10);
    // Every case ends at 10. Going by the current setting would give 13 in the first case and
    // leave 7 in the second.
    EXPECT_EQ(stockOf(3), 10);
  }
}

}  // namespace

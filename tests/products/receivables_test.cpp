// Accounts receivable from the held invoices, and the debt payment over a
// real database: its three rows in one transaction, cents, and the refusals
// of a stale or voided balance.

#include "catalogue_fixture.h"

#include "domain/customers/customer_model.h"
#include "data/register/fiscal_closure_dao.h"
#include "data/sale/payment_method_repository.h"
#include "data/customers/customer_repository.h"
#include "data/sale/invoice_repository.h"
#include "state/receivables/receivables_rules.h"
#include "state/register/fiscal_closure_provider.h"
#include "state/sale/invoice_provider.h"
#include "state/receivables/debt_payment.h"

#include <QTest>

using testing_support::runTask;
using namespace receivables;

namespace {

// Builds a credit sale in memory only. A caller that needs a stored one, such as sale() below,
// passes id 0 and uses the id the database returns.
InvoiceModel creditInvoice(qint64 id, qint64 customer, double total, double balance,
                           QString status = QStringLiteral("active"), std::optional<QString> name = std::nullopt) {
  InvoiceModel m;
  m.id = id;
  m.customerId = customer;
  m.total = total;
  m.balance = balance;
  m.isCredit = true;
  m.status = std::move(status);
  m.customerName = std::move(name);
  return m;
}

TEST(ReceivablesRulesTest, GroupsNamesAndCounts) {
  CustomerModel ana;
  ana.id = 2;
  ana.name = QStringLiteral("Ana");
  const QList<CustomerModel> customers{ana};
  // A cash sale with a balance, for the same customer as the first two. If it were counted, Ana's
  // debt would read 1299 instead of 300.
  InvoiceModel cash = creditInvoice(9, 2, 999, 999);
  cash.isCredit = false;
  const QList<InvoiceModel> invoices{
      creditInvoice(1, 2, 500, 300),  // Ana, open
      creditInvoice(2, 2, 200, 0),    // Ana, paid off
      creditInvoice(3, 3, 100, 0, QStringLiteral("active"), QStringLiteral("Beto")),
      creditInvoice(4, 3, 250, -0.004, QStringLiteral("active"), QStringLiteral("  ")),  // rounding past zero: finished
      creditInvoice(5, 4, 80, 80),                                                       // nobody known
      creditInvoice(6, 5, 70, 70, QStringLiteral("voided"), QStringLiteral("Anulada")),
      cash,
  };
  // The active group adds up balances. Ana's paid-off sale adds nothing to her count, and the
  // voided sale keeps customer 5 out altogether.
  EXPECT_EQ(groupDebtors(invoices, DebtGroup::active, &customers),
            (QList<DebtorSummary>{{2, QStringLiteral("Ana"), 300, 1}, {4, kUnnamedDebtor, 80, 1}}));
  // The finished group adds up totals instead: customer 3 has 100 + 250 = 350 over two invoices.
  // The name on the first of them does not carry the group, as the second one's is blank.
  EXPECT_EQ(groupDebtors(invoices, DebtGroup::finished, &customers),
            (QList<DebtorSummary>{{2, QStringLiteral("Ana"), 200, 1}, {3, kUnnamedDebtor, 350, 2}}));
  // Customers not loaded: only the invoices' own names.
  EXPECT_EQ(groupDebtors(invoices, DebtGroup::active, nullptr).front().name, kUnnamedDebtor);
  // The voided credit sale is owed by nobody and not pending.
  EXPECT_TRUE(pendingInvoicesOf(invoices, 5).isEmpty());
  // Of Ana's three invoices only the open one is pending; the paid-off and the cash sale are left
  // out.
  EXPECT_EQ(pendingInvoicesOf(invoices, 2).size(), 1);

  // Two debtors are searched, Ana and an unnamed one. "ANA" matches without regard to case, and
  // "sin nombre" finds the debtor by the placeholder it is shown with.
  const QList<DebtorSummary> finished = groupDebtors(invoices, DebtGroup::finished, &customers);
  const struct {
    const char* search;
    int shown;
  } searches[] = {{"", 2}, {"ANA", 1}, {"sin nombre", 1}, {"zz", 0}};
  for (const auto& s : searches)
    EXPECT_EQ(filterDebtors(finished, QString::fromUtf8(s.search)).size(), s.shown) << s.search;

  EXPECT_EQ(avatarLetter(QString()), QStringLiteral("?"));
  EXPECT_EQ(avatarLetter(QStringLiteral("ana")), QStringLiteral("A"));
  EXPECT_EQ(invoiceCountText(1), QStringLiteral("1 factura"));
  EXPECT_EQ(invoiceCountText(3), QStringLiteral("3 facturas"));
  // Two decimals and no thousands separator, unlike the typed amounts, which may contain one.
  EXPECT_EQ(colonAmount(12500), QStringLiteral("₡12500.00"));
}

TEST(ReceivablesRulesTest, AmountsAndOfferedMethods) {
  // Amounts are compared as whole cents. The comma and the outer spaces are dropped, 100.004 is
  // 10000.4 cents and becomes 10000, and 0.005 is half a cent and becomes 1. Text that is no
  // number gives 0, and a minus sign is kept.
  const struct {
    const char* typed;
    std::int64_t cents;
  } amounts[] = {{"1,500.50", 150050}, {" 100.004 ", 10000}, {"abc", 0}, {"-5", -500}, {"0.005", 1}};
  for (const auto& a : amounts) EXPECT_EQ(roundedCents(typedAmount(QString::fromUtf8(a.typed))), a.cents) << a.typed;
  // Only id 3 is held back. The accented "Crédito" stays on offer, and so does id 4 although its
  // third field is false.
  const QList<PaymentMethodModel> methods{{1, QStringLiteral("Efectivo"), true, true},
                                          {2, QStringLiteral("Crédito"), true, false},
                                          {3, QStringLiteral("CREDITO interno"), true, false},
                                          {4, QStringLiteral("Tarjeta"), false, false}};
  QList<qint64> offered;
  for (const auto& m : offeredMethods(methods)) offered << m.id;
  // Comparing the ids as a list also checks that the methods keep their order.
  EXPECT_EQ(offered, (QList<qint64>{1, 2, 4}));
}

// A free function, because a coroutine keeps its own copies of its parameters, whereas a capturing
// lambda's captures die with the lambda. `out` must outlive the task.
QCoro::Task<void> recordReceipt(std::vector<PaymentReceiptInput>* out, PaymentReceiptInput input, BillingPreviewModel) {
  out->push_back(input);
  co_return;
}

// Payments run against a real database with a user signed in, one method and customer 2. The
// register stays closed until a test calls openRegister, so the refusal without one can be tested
// too.
class DebtPaymentTest : public CatalogueTest {
protected:
  DebtPaymentTest() {
    signIn({});
    // Keeps the id the database gave the method; the 0 in the model is only a placeholder for a
    // new row.
    efectivo = run([](AppDatabase& d) {
      return d.member<PaymentMethodRepository>().addPaymentMethod(
          PaymentMethodModel{0, QStringLiteral("Efectivo"), true, true});
    });
    run([](AppDatabase& d) {
      CustomerModel ana;
      ana.id = 2;
      ana.name = QStringLiteral("Ana");
      ana.customerType = QStringLiteral("Cédula Fisica");
      ana.createdAt = QDateTime::currentDateTime();
      return CustomerRepository(d).addClient(ana);
    });
  }

  // Both steps are needed: the first opens the closure in the database, the second makes the
  // provider hold it.
  void openRegister() {
    run([](AppDatabase& d) { return d.member<FiscalClosureDao>().openClosure(0.0); });
    runTask(ref().read(fiscalClosureProvider).loadOpenClosure());
  }
  // Stores a sale owed in full and reads it back, so the payment starts from the stored row with
  // its real id. The result is a snapshot and does not follow later writes.
  InvoiceModel sale(double balance) {
    InvoiceModel m = creditInvoice(0, 2, balance, balance);
    m.date = QDateTime::currentDateTime();
    m.userId = 1;
    const qint64 id = run([m](AppDatabase& d) {
      const qint64 stored = InvoiceRepository(d).addInvoice(m, {});
      // As the checkout leaves a credit sale: its balance owed.
      d.customUpdate(QStringLiteral("UPDATE invoices SET is_credit = 1, balance = ? WHERE id = ?"),
                     {SqlValue(m.balance), SqlValue(stored)}, {QStringLiteral("invoices")});
      return stored;
    });
    return run([id](AppDatabase& d) { return *InvoiceRepository(d).getInvoiceById(id); });
  }
  // Runs a whole payment to its end. The receipt goes to `receipts` instead of a printer, so tests
  // can check its figures or that none was made.
  DebtPaymentOutcome pay(const InvoiceModel& invoice, const QString& amount, std::optional<qint64> method) {
    const QList<PaymentMethodModel> methods{{efectivo, QStringLiteral("Efectivo"), true, true}};
    return runTask(processDebtPayment(ref(), invoice, QStringLiteral("Ana"), amount, method, methods,
                                      [this](PaymentReceiptInput in, BillingPreviewModel d) {
                                        return recordReceipt(&receipts, std::move(in), std::move(d));
                                      }));
  }
  // Read from the table itself, so it shows what was committed and not what a provider holds. The
  // invoice must exist, as the first row is taken unchecked.
  double balanceOf(qint64 id) {
    return run([id](AppDatabase& d) {
      return d.customSelect(QStringLiteral("SELECT balance FROM invoices WHERE id = ?"), {id}).front().at(0).toReal();
    });
  }
  // A recorded payment adds 2, one row in each table, and a refusal must add 0. The changed
  // balance is an update of the invoice and is checked with balanceOf.
  qint64 written() { return count(QStringLiteral("credit_payments")) + count(QStringLiteral("cash_movements")); }

  qint64 efectivo = 0;
  std::vector<PaymentReceiptInput> receipts;
};

// The three rows are the payment, the cash movement and the invoice's new balance. Paying exactly
// what is owed must leave 0.0, with no rest from the arithmetic.
TEST_F(DebtPaymentTest, PayingTheWholeBalanceWritesThreeRowsAndFinishesTheDebt) {
  openRegister();
  const InvoiceModel invoice = sale(1500.50);
  const DebtPaymentOutcome out = pay(invoice, QStringLiteral("1,500.50"), efectivo);
  EXPECT_EQ(out.kind, DebtPaymentOutcome::Kind::recorded);
  EXPECT_EQ(out.message, QStringLiteral("Abono registrado correctamente."));
  EXPECT_EQ(balanceOf(invoice.id), 0.0);
  // No work shift is started here, so the column stays null on the payment.
  EXPECT_EQ(count(QStringLiteral("credit_payments"),
                  QStringLiteral(
                      "amount = 1500.5 AND note = 'Abono de deuda' AND customer_id = 2 AND work_shift_id IS NULL")),
            1);
  // The description carries the invoice's number and the name of the method, and the user is the
  // one signed in.
  EXPECT_EQ(
      count(QStringLiteral("cash_movements"),
            QStringLiteral(
                "amount = 1500.5 AND type = 'add' AND user_id = 1 AND description = 'Abono Factura #%1 (Efectivo)'")
                .arg(invoice.id)),
      1);
  ASSERT_EQ(receipts.size(), 1u);
  // The receipt states the balance from before the payment as well as what is left.
  EXPECT_EQ(receipts[0].previousBalance, 1500.5);
  EXPECT_EQ(receipts[0].remainingBalance, 0.0);
  EXPECT_EQ(receipts[0].currencySymbol, QStringLiteral("₡"));

  // The invoice list reloads and the debtor moves to the finished group.
  InvoiceNotifier& invoices = ref().read(invoiceProvider);
  // The notifier is loaded after the payment, so its list has the new balance. No customers are
  // passed, since only the group matters here.
  runTask(invoices.loadInvoices());
  EXPECT_TRUE(groupDebtors(invoices.state().invoices, DebtGroup::active, nullptr).isEmpty());
  EXPECT_EQ(groupDebtors(invoices.state().invoices, DebtGroup::finished, nullptr).size(), 1);
}

// The same figures are reached in two ways, by walking the held invoices and by database sums.
// They must agree to the last bit, in the same order and with the same names.
TEST_F(DebtPaymentTest, TheDatabaseSumsGiveTheFiguresOfTheHeldList) {
  openRegister();
  run([](AppDatabase& d) {
    CustomerModel beto;
    beto.id = 3;
    beto.name = QStringLiteral("Beto");
    beto.customerType = QStringLiteral("Pasaporte");
    beto.createdAt = QDateTime::currentDateTime();
    CustomerRepository(d).addClient(beto);
    // A copy of Beto, so only the id and the name need changing.
    CustomerModel caro = beto;
    caro.id = 4;
    caro.name = QStringLiteral("Caro");
    return CustomerRepository(d).addClient(caro);
  });
  // Open, paid off, past zero by rounding, voided, cash: interleaved customers.
  // Caro's amounts give another double when added in another order than the list's.
  const struct {
    qint64 customer;
    double total, balance;
    bool credit;
    const char* status;
  } rows[] = {{3, 100, 0, true, "active"},       {2, 500, 300, true, "active"},     {2, 200, 0, true, "active"},
              {3, 250, -0.004, true, "active"},  {2, 70, 70, true, "voided"},       {2, 999, 999, false, "active"},
              {3, 80.25, 80.25, true, "active"}, {2, 100.1, 100.1, true, "active"}, {1, 40, 40, true, "active"},
              {4, 0.3, 0.3, true, "active"},     {4, 0.3, 0, true, "active"},       {4, 0.2, 0.2, true, "active"},
              {4, 0.2, 0, true, "active"},       {4, 0.1, 0.1, true, "active"},     {4, 0.1, 0, true, "active"}};
  // Order matters for Caro: 0.3 + 0.2 + 0.1 gives 0.6 in doubles, but 0.1 + 0.2 + 0.3 gives
  // 0.6000000000000001.
  for (const auto& r : rows) {
    InvoiceModel m = creditInvoice(0, r.customer, r.total, r.balance);
    m.date = QDateTime::currentDateTime();
    m.userId = 1;
    run([m, r](AppDatabase& d) {
      const qint64 id = InvoiceRepository(d).addInvoice(m, {});
      // Sets the flag, the balance and the status by hand, because the table needs cash and voided
      // rows that creditInvoice does not produce.
      return d.customUpdate(QStringLiteral("UPDATE invoices SET is_credit = ?, balance = ?, status = ? WHERE id = ?"),
                            {SqlValue(r.credit), SqlValue(r.balance), SqlValue(QString::fromLatin1(r.status)),
                             SqlValue(id)},
                            {QStringLiteral("invoices")});
    });
  }
  // Caro's stored name is blank: her debts fall back to the loaded customers.
  run([](AppDatabase& d) {
    return d.customUpdate(QStringLiteral("UPDATE customers SET name = ' ' WHERE id = 4"), {},
                          {QStringLiteral("customers")});
  });
  // The list as the walk reads it, each invoice carrying its customer's stored name.
  const auto all = run([](AppDatabase& d) {
    std::vector<InvoiceModel> out = InvoiceRepository(d).getAllInvoices();
    for (InvoiceModel& m : out)
      if (auto full = InvoiceRepository(d).getInvoiceById(m.id)) m.customerName = full->customerName;
    return out;
  });
  const QList<InvoiceModel> held(all.begin(), all.end());
  // Read once, then named for both groups, with and without customers, in the loops below.
  const auto totals = run([](AppDatabase& d) { return debtorTotals(d); });
  // Beto is named with no customer loaded; customer 5 has no row and stays unnamed.
  const QList<DebtorSummary> unloaded = nameDebtors(totals, DebtGroup::finished, nullptr);
  ASSERT_FALSE(unloaded.isEmpty());
  // Beto's 350 is 100 + 250; the sale at -0.004 counts as finished.
  EXPECT_EQ(unloaded.front(), (DebtorSummary{3, QStringLiteral("Beto"), 350, 2}));
  CustomerModel ana;
  ana.id = 2;
  ana.name = QStringLiteral("Ana");
  const QList<CustomerModel> customers{ana};
  // The cast gives both entries one type; a bare nullptr would leave the type of the braced list
  // undeducible.
  for (const QList<CustomerModel>* known : {&customers, static_cast<const QList<CustomerModel>*>(nullptr)}) {
    for (DebtGroup group : {DebtGroup::active, DebtGroup::finished}) {
      const QList<DebtorSummary> expected = groupDebtors(held, group, known);
      const QList<DebtorSummary> summed = nameDebtors(totals, group, known);
      // Stops here on a different size, because the loop indexes both lists.
      ASSERT_EQ(summed.size(), expected.size());
      for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(summed[i].customerId, expected[i].customerId);
        EXPECT_EQ(summed[i].name, expected[i].name);
        EXPECT_EQ(summed[i].amount, expected[i].amount);  // the same additions in the same order
        EXPECT_EQ(summed[i].invoiceCount, expected[i].invoiceCount);
      }
    }
  }
  // Customer 5 has no invoices, so both sides must be empty. For the others the ids must match in
  // order, not just in number.
  for (qint64 customer : {1, 2, 3, 4, 5}) {
    const auto pending = run([customer](AppDatabase& d) { return pendingInvoicesFor(d, customer); });
    const QList<InvoiceModel> expected = pendingInvoicesOf(held, customer);
    ASSERT_EQ(qsizetype(pending.size()), expected.size()) << customer;
    for (qsizetype i = 0; i < expected.size(); ++i) EXPECT_EQ(pending[size_t(i)].id, expected[i].id);
  }
}

TEST_F(DebtPaymentTest, MoreThanTwoDecimalsAreRoundedBeforeTheyAreChecked) {
  openRegister();
  const InvoiceModel invoice = sale(100.004);
  // The typed 100.004 becomes 10000 cents, so 100.00 is stored and 0.004 stays on the invoice.
  EXPECT_EQ(pay(invoice, QStringLiteral("100.004"), efectivo).kind, DebtPaymentOutcome::Kind::recorded);
  // 100.004 has no exact binary form, so the rest is compared with a tolerance.
  EXPECT_NEAR(balanceOf(invoice.id), 0.004, 1e-9);
  EXPECT_EQ(count(QStringLiteral("credit_payments"), QStringLiteral("amount = 100.0")), 1);
}

TEST_F(DebtPaymentTest, RefusalsWriteNothing) {
  runTask(ref().read(fiscalClosureProvider).loadOpenClosure());
  // Invoice 77 is not in the database, yet the answer is noRegister: the missing register is found
  // before the stored invoice matters.
  EXPECT_EQ(pay(creditInvoice(77, 2, 100, 100), QStringLiteral("50"), efectivo).kind,
            DebtPaymentOutcome::Kind::noRegister);
  openRegister();
  const InvoiceModel invoice = sale(100);
  const InvoiceModel voided = sale(50);
  // Voided after sale() read it, so the model passed to pay still says active. The refusal has to
  // come from the stored row.
  run([id = voided.id](AppDatabase& d) {
    return d.customUpdate(QStringLiteral("UPDATE invoices SET status = 'voided' WHERE id = ?"), {SqlValue(id)},
                          {QStringLiteral("invoices")});
  });
  const QString stale = QStringLiteral("Error al guardar: La factura ya no tiene ese saldo pendiente.");
  // 100.01 is one cent above the balance. A wrong amount is refused without a message, while a
  // missing method and a stale invoice each give one.
  const struct {
    const char* name;
    InvoiceModel invoice;
    const char* amount;
    std::optional<qint64> method;
    DebtPaymentOutcome::Kind kind;
    QString message;
  } cases[] = {
      {"above the balance", invoice, "100.01", efectivo, DebtPaymentOutcome::Kind::invalidAmount, {}},
      {"zero", invoice, "0", efectivo, DebtPaymentOutcome::Kind::invalidAmount, {}},
      {"no method", invoice, "10", std::nullopt, DebtPaymentOutcome::Kind::noMethod,
       QStringLiteral("Por favor seleccione un método de pago.")},
      {"voided invoice", voided, "10", efectivo, DebtPaymentOutcome::Kind::stale, stale},
  };
  for (const auto& c : cases) {
    const DebtPaymentOutcome out = pay(c.invoice, QString::fromUtf8(c.amount), c.method);
    EXPECT_EQ(out.kind, c.kind) << c.name;
    EXPECT_EQ(out.message, c.message) << c.name;
    EXPECT_EQ(written(), 0) << c.name;
  }
  EXPECT_EQ(balanceOf(voided.id), 50.0);

  // A second payment from a card built before the first: refused, nothing more written.
  EXPECT_EQ(pay(invoice, QStringLiteral("60"), efectivo).kind, DebtPaymentOutcome::Kind::recorded);
  // The card still says 100, so 60 passes the amount check; the stored balance is 40 by then and
  // the payment is refused as stale.
  EXPECT_EQ(pay(invoice, QStringLiteral("60"), efectivo).message, stale);
  EXPECT_EQ(balanceOf(invoice.id), 40.0);
  // Both rows belong to the first payment.
  EXPECT_EQ(written(), 2);
}

// The failure comes in the middle of the payment. Whatever was written before it must be undone,
// so neither a payment row nor a lower balance may remain.
TEST_F(DebtPaymentTest, AFailedCashMovementInsertLeavesNoRow) {
  openRegister();
  const InvoiceModel invoice = sale(100);
  run([](AppDatabase& d) {
    // In SQLite, ABORT undoes only the failing statement and leaves the transaction open, so the
    // payment itself has to roll back the rest.
    d.customStatement(QStringLiteral(
        "CREATE TRIGGER refuse_cash BEFORE INSERT ON cash_movements BEGIN SELECT RAISE(ABORT, 'sin espacio'); END"));
  });
  const DebtPaymentOutcome out = pay(invoice, QStringLiteral("40"), efectivo);
  EXPECT_EQ(out.kind, DebtPaymentOutcome::Kind::failed);
  // Only the prefix is compared, since the rest of the text comes from the database error.
  EXPECT_TRUE(out.message.startsWith(QStringLiteral("Error al guardar: "))) << out.message.toStdString();
  EXPECT_EQ(balanceOf(invoice.id), 100.0);
  EXPECT_EQ(written(), 0);
  // No receipt may be printed for a payment that was not stored.
  EXPECT_TRUE(receipts.empty());
}

}  // namespace

// Invoices, invoice items, payments and payment methods over a created database.

#include "data_fixture.h"

#include "data/register/fiscal_closure_dao.h"
#include "data/sale/invoice_dao.h"
#include "data/sale/invoice_item_dao.h"
#include "data/sale/payment_repository.h"
#include "data/sale/payment_method_repository.h"
#include "store/sale/invoices_table.h"
#include "data/sale/invoice_item_repository.h"
#include "data/sale/invoice_repository.h"
#include "store/engine/watch.h"
#include "base/time/virtual_time_source.h"
#include "support/scoped_clock.h"

#include <QSignalSpy>
#include <sqlite3.h>

namespace {

// Leaves the received amount and the change empty, so addInvoice has to fill them in: an entry of
// 40 is stored with 40 received and 0 change. Tests that need other values set the fields on the
// returned entry.
PaymentEntry entry(qint64 methodId, double amount) {
  return PaymentEntry{methodId, QString(), amount, std::nullopt, std::nullopt};
}

class InvoiceDataTest : public DataTest {
protected:
  // The invoice and its payments are written in one transaction, so a payment that fails takes the
  // invoice with it. Exceptions reach the caller, which the failure tests rely on.
  qint64 addInvoice(const InvoiceModel& invoice, std::vector<PaymentEntry> payments = {}) {
    return transaction(
        [invoice, payments](AppDatabase& d) { return InvoiceRepository(d).addInvoice(invoice, payments); });
  }
};

// The reads must not drop a row because a row it refers to is missing. The stored ids stay as they
// are, here 999 for the customer, and just the names are replaced by fixed texts.
TEST_F(InvoiceDataTest, JoinedReadsKeepTheBaseRowWithTheirFallbackNames) {
  const qint64 closure = openClosure();
  const qint64 invoice = addInvoice(sale());
  // A customer and a seller that no longer exist, and an item whose product is gone.
  withoutForeignKeys(QStringLiteral("UPDATE invoices SET customer_id = 999, user_id = 998 WHERE id = %1").arg(invoice));
  // Product 4242 was never added, so a read that kept matching products alone would return no item
  // here.
  withoutForeignKeys(
      QStringLiteral("INSERT INTO invoice_items (invoice_id, product_id, quantity, price, total) VALUES (%1, 4242, 2, "
                     "5.0, 10.0)")
          .arg(invoice));

  const auto full = run([invoice](AppDatabase& d) { return InvoiceRepository(d).getInvoiceById(invoice); });
  ASSERT_TRUE(full);
  EXPECT_EQ(full->customerName, QStringLiteral("Consumidor final"));
  EXPECT_EQ(full->userName, QStringLiteral("Administrador"));
  EXPECT_EQ(full->customerId, 999);

  // The closure was never set on the model; the invoice is found by it because addInvoice stamped
  // the open one.
  const auto listed = run([closure](AppDatabase& d) { return d.member<InvoiceDao>().getInvoicesByClosure(closure); });
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].customerName, QStringLiteral("Consumidor final"));

  const auto items =
      run([invoice](AppDatabase& d) { return InvoiceItemRepository(d).getItemsWithProductName(invoice); });
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0], (InvoiceItemNameRow{QStringLiteral("Desconocido"), 2, 5.0, 10.0}));

  // With the rows present the real names come through.
  withoutForeignKeys(QStringLiteral("UPDATE invoices SET customer_id = 1, user_id = 1"));
  const auto named = run([invoice](AppDatabase& d) { return d.member<InvoiceDao>().getInvoiceFullById(invoice); });
  // Customer 1 bears the same name as the fallback, so this check passes either way. The seller's
  // name below is what tells a real join from the fallback: "admin" against "Administrador".
  EXPECT_EQ(named->customerName, QStringLiteral("Consumidor final"));
  EXPECT_EQ(named->userName, QStringLiteral("admin"));
}

// The invoice and its payment are written first and are valid by themselves; the item comes last
// and breaks the reference. Zero rows afterwards therefore prove a rollback, not an early refusal.
TEST_F(InvoiceDataTest, AMissingProductFailsWithTheReferenceErrorAndRollsTheSaleBack) {
  openClosure();
  const qint64 cash = addMethod(QStringLiteral("Efectivo"));
  // A try block instead of EXPECT_THROW, because the error's code is checked as well as its type.
  try {
    transaction([cash](AppDatabase& d) {
      const qint64 id = InvoiceRepository(d).addInvoice(sale(), {entry(cash, 100.0)});
      InvoiceItemRepository(d).addItem(InvoiceItemModel{0, id, 777, 1, 100.0, 100.0});
      return id;
    });
    FAIL() << "the item was stored";
  } catch (const DbError& e) {
    // SQLITE_CONSTRAINT_FOREIGNKEY, the extended form of the constraint error: 19 + 3 * 256 = 787.
    EXPECT_EQ(e.extendedCode(), 787);
  }
  EXPECT_EQ(count(QStringLiteral("invoices")), 0);
  EXPECT_EQ(count(QStringLiteral("payments")), 0);
}

TEST_F(InvoiceDataTest, TheWatchShowsCommittedWritesOnly) {
  const qint64 closure = openClosure();
  auto watch = InvoiceRepository::watchInvoicesByClosure(db(), closure);
  std::vector<size_t> seen;
  // Set before the first next(), so the empty starting list is recorded as the 0 in `seen`.
  watch->setListener([&seen](const std::vector<InvoiceModel>& list) { seen.push_back(list.size()); });
  testing_support::runTask(watch->next());
  ASSERT_EQ(watch->latest()->size(), 0u);

  // A sale whose transaction rolls back.
  EXPECT_THROW(transaction([](AppDatabase& d) {
                 // The insert itself succeeds and the throw comes after it, so the row exists for
                 // a moment inside the transaction. The watch must not report it.
                 InvoiceRepository(d).addInvoice(sale(), {});
                 throw std::runtime_error("checkout failed");
                 return 0;
               }),
               std::runtime_error);
  addInvoice(sale());
  testing_support::runTask(watch->next());
  EXPECT_EQ(watch->latest()->size(), 1u);
  // Exactly two reports: the empty list and the list with the committed sale. A report caused by
  // the rolled back sale would add a further entry.
  EXPECT_EQ(seen, (std::vector<size_t>{0, 1}));
}

TEST_F(InvoiceDataTest, AddInvoiceStampsTheOpenClosureAndTheSellersShift) {
  const qint64 cash = addMethod(QStringLiteral("Efectivo"));
  // No open closure: the invoice keeps what it came with.
  const qint64 old = openClosure();
  // Gives the closure an end, so that no closure is open when the first invoice is added.
  run([old](AppDatabase& d) { FiscalClosureDao(d).updateClosure(old, QDateTime::currentDateTime()); });
  InvoiceModel given = sale();
  given.fiscalCloseId = old;
  const qint64 first = addInvoice(given);
  auto row = run([first](AppDatabase& d) { return d.member<InvoiceDao>().getInvoiceById(first); });
  EXPECT_EQ(row->fiscalCloseId, old);
  EXPECT_FALSE(row->workShiftId);

  // Open closure, no shift of the seller: the closure id, no shift.
  const qint64 closure = openClosure();
  const qint64 second = addInvoice(sale());
  row = run([second](AppDatabase& d) { return d.member<InvoiceDao>().getInvoiceById(second); });
  EXPECT_EQ(row->fiscalCloseId, closure);
  EXPECT_FALSE(row->workShiftId);

  // With the seller's shift; payments default received to the amount and change to 0.
  const qint64 shift = openShift(closure, 1, 0.0);
  // The customer hands over 100, gets 40 back and so pays 60; with the plain entry of 40 the two
  // payments cover the sale of 100.
  PaymentEntry withChange = entry(cash, 60.0);
  withChange.receivedAmount = 100.0;
  withChange.changeGiven = 40.0;
  const qint64 third = addInvoice(sale(), {entry(cash, 40.0), withChange});
  row = run([third](AppDatabase& d) { return d.member<InvoiceDao>().getInvoiceById(third); });
  EXPECT_EQ(row->workShiftId, shift);
  EXPECT_EQ(row->status, QStringLiteral("active"));
  const auto payments =
      run([third](AppDatabase& d) { return d.member<PaymentRepository>().getPaymentsByInvoice(third); });
  ASSERT_EQ(payments.size(), 2u);
  // The payments come back in the order of the entries: first the one with defaults, then the one
  // with its own values.
  EXPECT_EQ(payments[0].receivedAmount, 40.0);
  EXPECT_EQ(payments[0].changeGiven, 0.0);
  EXPECT_EQ(payments[1].receivedAmount, 100.0);
  EXPECT_EQ(payments[1].changeGiven, 40.0);
}

// Three ways for addInvoice to fail, each with its own exception type. The counts after them show
// that nothing is left behind, whichever step failed.
TEST_F(InvoiceDataTest, AddInvoiceFailsAndStoresNothing) {
  const qint64 closure = openClosure();
  const qint64 cash = addMethod(QStringLiteral("Efectivo"));
  // An unknown method, an entry without a usable method id, and two open shifts of the seller.
  EXPECT_THROW(addInvoice(sale(), {entry(cash, 50.0), entry(999, 50.0)}), DbError);
  EXPECT_THROW(addInvoice(sale(), {PaymentEntry{std::nullopt, QString(), 5.0, std::nullopt, std::nullopt}}),
               std::invalid_argument);
  EXPECT_EQ(count(QStringLiteral("invoices")), 0);
  EXPECT_EQ(count(QStringLiteral("payments")), 0);

  openShift(closure, 1, 0.0);
  // createShift accepts a second open shift for the same user. The refusal comes later, in
  // addInvoice, which expects at most one open shift for the seller and throws instead of picking
  // one.
  openShift(closure, 1, 0.0);
  EXPECT_THROW(addInvoice(sale()), TooManyRowsError);
  EXPECT_EQ(count(QStringLiteral("invoices")), 0);
}

TEST_F(InvoiceDataTest, VoidDeletesPaymentsAndClearsACreditBalance) {
  const qint64 closure = openClosure();
  const qint64 cash = addMethod(QStringLiteral("Efectivo"));
  // A closure without payments gives an empty list, not an error.
  EXPECT_TRUE(
      run([closure](AppDatabase& d) { return d.member<PaymentRepository>().getPaymentsByClosure(closure); }).empty());

  const qint64 id = addInvoice(sale(), {entry(cash, 30.0)});
  // 30 of the 100 is paid, which leaves a balance of 70. The returned 1 is the number of changed
  // rows.
  EXPECT_EQ(run([id](AppDatabase& d) { return d.member<InvoiceDao>().markAsCredit(id, 70.0); }), 1);
  const auto credit = run([id](AppDatabase& d) { return InvoiceRepository(d).getInvoiceById(id); });
  EXPECT_TRUE(credit->isCredit);
  EXPECT_EQ(credit->balance, 70.0);
  EXPECT_EQ(run([closure](AppDatabase& d) {
              return d.member<PaymentRepository>().getPaymentsByClosure(closure);
            }).size(),
            1u);

  // Voiding touches both the payments and the invoice, so it runs in a transaction: a failure
  // between the two would otherwise leave an active invoice without its payments.
  transaction([id](AppDatabase& d) { InvoiceRepository(d).voidInvoice(id); });
  const auto voided = run([id](AppDatabase& d) { return InvoiceRepository(d).getInvoiceById(id); });
  EXPECT_TRUE(voided->isVoided());
  EXPECT_EQ(voided->balance, 0.0);
  // The credit mark survives the void; what tells that nothing is owed any more is the balance of
  // 0.
  EXPECT_TRUE(voided->isCredit);
  EXPECT_TRUE(
      run([closure](AppDatabase& d) { return d.member<PaymentRepository>().getPaymentsByClosure(closure); }).empty());
  // Voiding again changes nothing more.
  transaction([id](AppDatabase& d) { InvoiceRepository(d).voidInvoice(id); });
  EXPECT_EQ(count(QStringLiteral("invoices"), QStringLiteral("status = 'voided'")), 1);
}

// The void's claim changes an invoice once; the next number is the highest
// id plus one, so deleting the newest invoice gives its number back.
TEST_F(InvoiceDataTest, VoidClaimHoldsOnceAndNextNumberFollowsTheHighestId) {
  // Small wrappers that run one DAO call each, so the steps below read as a sequence of numbers.
  auto next = [this] { return run([](AppDatabase& d) { return d.member<InvoiceDao>().nextInvoiceNumber(); }); };
  auto claim = [this](qint64 id) {
    return run([id](AppDatabase& d) { return d.member<InvoiceDao>().claimForVoid(id); });
  };
  auto exists = [this](qint64 id) {
    return run([id](AppDatabase& d) { return d.member<InvoiceDao>().invoiceExists(id); });
  };
  // An empty table has no highest id, and the number then starts at 1.
  EXPECT_EQ(next(), 1);

  openClosure();
  const qint64 a = addInvoice(sale());
  const qint64 b = addInvoice(sale());
  EXPECT_EQ(next(), b + 1);
  // Gives the invoice a balance, so that the claim has something to clear and the check for
  // balance = 0 means something.
  run([b](AppDatabase& d) { d.member<InvoiceDao>().markAsCredit(b, 40.0); });

  // Attached after the set-up writes, so the signals counted are those of the claims.
  QSignalSpy spy(&db(), &AppDatabase::tablesChanged);
  EXPECT_EQ(claim(b), 1);
  ASSERT_EQ(spy.count(), 1);
  // The claim reports the invoices table alone, so watches on other tables have no reason to read
  // again.
  EXPECT_EQ(spy.last().at(0).value<QSet<QString>>(), QSet<QString>{QStringLiteral("invoices")});
  EXPECT_EQ(count(QStringLiteral("invoices"), QStringLiteral("id = %1 AND status = 'voided' AND balance = 0").arg(b)),
            1);

  // Already voided: nothing changes, yet the invoice is there (the caller's refusal).
  EXPECT_EQ(claim(b), 0);
  EXPECT_TRUE(exists(b));
  // Missing: nothing changes and nothing is there.
  EXPECT_EQ(claim(b + 1), 0);
  EXPECT_FALSE(exists(b + 1));
  // The other invoice is untouched, so the claim is limited to the id it was given.
  EXPECT_EQ(count(QStringLiteral("invoices"), QStringLiteral("id = %1 AND status = 'active'").arg(a)), 1);

  run([b](AppDatabase& d) {
    d.customUpdate(QStringLiteral("DELETE FROM invoices WHERE id = ?"), {b}, {QStringLiteral("invoices")},
                   WriteKind::Delete);
  });
  // With ids 1 and 2 the next number was 3; once 2 is deleted the highest id is 1 and the next
  // number is 2 again.
  EXPECT_EQ(next(), b);
}

// Callback for sqlite3_trace_v2, with the signature SQLite asks for. The second argument is the
// pointer given at registration, here the int to count in.
int countStatements(unsigned, void* counter, void*, void*) {
  ++*static_cast<int*>(counter);
  return 0;
}

// Follows three invoices through the sync mark: each step moves some of them in or out of the
// pending list, and the list is then read back.
TEST_F(InvoiceDataTest, SyncMarks) {
  openClosure();
  const qint64 a = addInvoice(sale());
  const qint64 b = addInvoice(sale());
  const qint64 c = addInvoice(sale());

  const int statements = run([](AppDatabase& d) {
    int counter = 0;
    // Tracing is set on the unit's own connection, so a statement sent for the empty list would
    // raise the counter.
    sqlite3_trace_v2(d.connectionHandle(), SQLITE_TRACE_STMT, countStatements, &counter);
    d.member<InvoiceDao>().markManyAsSynced({});
    // A mask of 0 ends the tracing. This must happen before the unit returns, because the counter
    // is a local variable and a later statement would write through a dead pointer.
    sqlite3_trace_v2(d.connectionHandle(), 0, nullptr, nullptr);
    return counter;
  });
  EXPECT_EQ(statements, 0);

  run([a, b](AppDatabase& d) { d.member<InvoiceDao>().markManyAsSynced({a, b}); });
  auto pending = run([](AppDatabase& d) { return d.member<InvoiceDao>().getPendingInvoices(); });
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].id, c);

  // Back to pending: active invoices from the date on, not voided or older ones.
  run([a, c](AppDatabase& d) {
    // Everything is marked as synced first, so an invoice found pending at the end can have come
    // from markActiveUnsyncedSince alone.
    d.member<InvoiceDao>().markAllPendingAsSynced();
    d.member<InvoiceDao>().voidInvoice(a);
    // Dates are stored in seconds, so 86400 moves the invoice back by one day, well before the
    // limit of one hour ago used below.
    d.customUpdate(QStringLiteral("UPDATE invoices SET date = date - 86400 WHERE id = ?"), {c},
                   {QStringLiteral("invoices")});
  });
  const int changed = run([](AppDatabase& d) {
    return d.member<InvoiceDao>().markActiveUnsyncedSince(QDateTime::currentDateTime().addSecs(-3600));
  });
  // Of the three, a is voided and c is too old, which leaves b.
  EXPECT_EQ(changed, 1);
  pending = run([](AppDatabase& d) { return d.member<InvoiceDao>().getPendingInvoices(); });
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].id, b);
}

TEST_F(InvoiceDataTest, LastChangeGivenFollowsTheNewestPaymentAfterSince) {
  openClosure();
  const qint64 cash = addMethod(QStringLiteral("Efectivo"));
  // The limit lies a minute in the past, so the payments made in this test fall after it.
  auto watch = PaymentRepository::watchLastChangeGiven(db(), QDateTime::currentDateTime().addSecs(-60));
  testing_support::runTask(watch->next());
  // With no payment since the limit the watch still reports, and what it reports is an empty
  // optional. That differs from a payment whose change is 0.
  EXPECT_EQ(*watch->latest(), std::nullopt);

  PaymentEntry p = entry(cash, 60.0);
  p.changeGiven = 40.0;
  addInvoice(sale(), {p});
  testing_support::runTask(watch->next());
  EXPECT_EQ(*watch->latest(), 40.0);
  p.changeGiven = 5.5;
  addInvoice(sale(), {p});
  testing_support::runTask(watch->next());
  // The two sales follow each other within moments, and the later one's 5.5 must still replace the
  // 40.0.
  EXPECT_EQ(*watch->latest(), 5.5);
}

// Unlike the joined invoice reads, this one drops a row whose partner is missing. Of payments of
// 60 and 40 just the 60 comes back, so a sum over these rows can be lower than what was paid.
TEST_F(InvoiceDataTest, PaymentsWithMethodsLeaveOutPaymentsWithoutAMethodRow) {
  openClosure();
  const qint64 cash = addMethod(QStringLiteral("Efectivo"));
  const qint64 id = addInvoice(sale(), {entry(cash, 60.0)});
  withoutForeignKeys(
      QStringLiteral("INSERT INTO payments (invoice_id, method_id, amount) VALUES (%1, 555, 40.0)").arg(id));
  const auto rows =
      run([id](AppDatabase& d) { return d.member<PaymentRepository>().getPaymentsWithMethodsByInvoice(id); });
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].method.name, QStringLiteral("Efectivo"));
  EXPECT_EQ(rows[0].payment.amount, 60.0);
}

TEST_F(DataTest, PaymentMethodSeedingAndUpdates) {
  run([](AppDatabase& d) { d.member<PaymentMethodRepository>().seedDefaultMethods(); });
  // The second call finds rows in the table and adds nothing, so seeding can be repeated without
  // duplicates.
  run([](AppDatabase& d) { d.member<PaymentMethodRepository>().seedDefaultMethods(); });
  auto methods = run([](AppDatabase& d) { return d.member<PaymentMethodRepository>().getAllMethods(); });
  ASSERT_EQ(methods.size(), 2u);
  EXPECT_EQ(methods[0], (PaymentMethodModel{1, QStringLiteral("Efectivo"), true, true}));
  EXPECT_EQ(methods[1], (PaymentMethodModel{2, QStringLiteral("Tarjeta"), true, false}));

  // The empty first argument keeps the name; the second switches the method off.
  EXPECT_TRUE(run([m = methods[1].copyWith(std::nullopt, false)](AppDatabase& d) {
    return d.member<PaymentMethodRepository>().updatePaymentMethod(m);
  }));
  // No row has id 99, and the update says so by returning false; it neither throws nor inserts.
  EXPECT_FALSE(run([](AppDatabase& d) {
    return d.member<PaymentMethodRepository>().updatePaymentMethod(
        PaymentMethodModel{99, QStringLiteral("X"), true, false});
  }));
  methods = run([](AppDatabase& d) { return d.member<PaymentMethodRepository>().getAllMethods(); });
  // An inactive method stays in the list, so callers that want usable methods must filter for
  // themselves.
  ASSERT_EQ(methods.size(), 2u);
  EXPECT_FALSE(methods[1].isActive);
}

// Seeding looks for rows of any kind, not for active ones. One inactive method is enough to keep
// the defaults out.
TEST_F(DataTest, PaymentMethodSeedingSkipsATableOfInactiveMethods) {
  addMethod(QStringLiteral("Vieja"), false);
  run([](AppDatabase& d) { d.member<PaymentMethodRepository>().seedDefaultMethods(); });
  const auto methods = run([](AppDatabase& d) { return d.member<PaymentMethodRepository>().getAllMethods(); });
  ASSERT_EQ(methods.size(), 1u);
  EXPECT_EQ(methods[0].name, QStringLiteral("Vieja"));
}

// A date no real clock shows while the suite runs, so a row stamped by the
// wall clock cannot pass.
class DatedInvoiceDataTest : public InvoiceDataTest {
protected:
  // Declared before onClock, which refers to it and so must be destroyed first. Both are made
  // after the base class, so the database is created before the virtual clock is in place.
  VirtualTimeSource clock{QDateTime(QDate(2031, 5, 6), QTime(7, 8, 9))};
  testing_support::ScopedClock onClock{clock};
};

TEST_F(DatedInvoiceDataTest, APaymentAndItsClosureAreDatedByTheTimeSource) {
  const qint64 cash = addMethod(QStringLiteral("Efectivo"));
  const qint64 closure = openClosure();
  // The step is in milliseconds: 90 seconds take 07:08:09 to 07:09:39, the time expected on the
  // payment. The closure keeps the earlier one.
  clock.advance(90'000);  // the sale comes later: each row takes its own now
  const qint64 id = addInvoice(sale(), {entry(cash, 100.0)});
  const auto opened = run([closure](AppDatabase& d) { return d.member<FiscalClosureDao>().getById(closure); });
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(opened->startDateTime, QDateTime(QDate(2031, 5, 6), QTime(7, 8, 9)));
  const auto payments = run([id](AppDatabase& d) { return d.member<PaymentRepository>().getPaymentsByInvoice(id); });
  ASSERT_EQ(payments.size(), 1u);
  EXPECT_EQ(payments[0].date, QDateTime(QDate(2031, 5, 6), QTime(7, 9, 39)));
}

}  // namespace

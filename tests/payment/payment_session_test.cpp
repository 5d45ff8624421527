// The rules of the payment dialog without widgets: choices, typed amounts,
// partial payments, the no-change cap, credit sales and the confirmation.

#include "base/time/virtual_time_source.h"
#include "state/sale/payment_session.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Installs its virtual clock as the current time source for as long as it lives. The member is
// built before the constructor body runs and destroyed after the destructor body, so the global
// pointer never refers to a dead clock.
struct SessionClock {
  SessionClock() { TimeSource::setCurrent(&time); }
  ~SessionClock() { TimeSource::setCurrent(nullptr); }
  VirtualTimeSource time;
};

// The tests lean on the ids and on this order: expected entries spell out 1 and 2, and one step
// right from cash reaches card. The last flag differs because cash may take more than is due and
// give change, while card is capped.
const QList<PaymentMethodModel> kCashAndCard{{1, QStringLiteral("Efectivo"), true, true},
                                             {2, QStringLiteral("Tarjeta"), true, false}};

// One entry as "id name amount/received/change".
QString entryText(const PaymentEntry& e) {
  // Each arg fills the lowest marker still left, so the calls must follow the template's order.
  // Empty optionals print as 0, the same as a stored zero. Qt prints a double here with six
  // significant digits, so 45.98 and 12000 come out as written, but a longer expected amount would
  // be rounded.
  return QStringLiteral("%1 %2 %3/%4/%5")
      .arg(e.methodId.value_or(0))
      .arg(e.methodName)
      .arg(e.amount)
      .arg(e.receivedAmount.value_or(0.0))
      .arg(e.changeGiven.value_or(0.0));
}

// Keeps the order of the payments, so one list comparison checks their number, order and contents
// together.
QStringList entriesOf(const PaymentDialogResult& result) {
  QStringList out;
  for (const PaymentEntry& e : result.payments) out << entryText(e);
  return out;
}

// Needs a spy that has recorded at least one signal, since first() on an empty one is invalid.
// Callers check the size beforehand.
PaymentDialogResult resultOf(const QSignalSpy& spy) { return spy.first().first().value<PaymentDialogResult>(); }

class PaymentSessionTest : public ::testing::Test {
protected:
  // Hands over a session as the dialog would first show it: methods set, first choice made, amount
  // filled in. The caller owns it. Opening another session replaces the spy, so closeWith()
  // follows the latest one.
  std::unique_ptr<PaymentSession> open(double total, bool credit = false,
                                       QList<PaymentMethodModel> methods = kCashAndCard) {
    auto s = std::make_unique<PaymentSession>(total, credit, false);
    s->setMethods(std::move(methods));
    // Must come after setMethods(), because the choice is made from that list. With an empty list
    // nothing gets selected.
    s->chooseFirst();
    // Attached before the test acts on the session, so no later finished signal is missed.
    finished_ = std::make_unique<QSignalSpy>(s.get(), &PaymentSession::finished);
    return s;
  }
  // Runs the confirmation to its end and answers the result it closed with.
  PaymentDialogResult closeWith() {
    // Processing, success and fade follow one another, so the clock has to move by the sum of the
    // three before the session reports its result.
    clock_.time.advance(PaymentSession::kProcessingMs + PaymentSession::kSuccessMs + PaymentSession::kFadeMs);
    EXPECT_EQ(finished_->size(), 1);
    // An empty result stands in when nothing was emitted, so the test fails on its expectations
    // instead of reading from an empty spy.
    return finished_->isEmpty() ? PaymentDialogResult{} : resultOf(*finished_);
  }

  // Declared before the spy and outliving the sessions, which are locals of the test bodies, so
  // virtual time is in place for their whole life.
  SessionClock clock_;
  std::unique_ptr<QSignalSpy> finished_;
};

TEST_F(PaymentSessionTest, WorkedExampleSplitsCashAndCardAndGivesChangeOnCash) {
  struct Case {
    QString cashTyped;
    QStringList entries;
    double change;
  };
  // All against a total of 10000. 4000 leaves 6000 for the card, 10000 covers it exactly, and
  // 12000 is entered as 10000 paid, 12000 received and 2000 change.
  const QList<Case> cases{
      {QStringLiteral("4000"),
       {QStringLiteral("1 Efectivo 4000/4000/0"), QStringLiteral("2 Tarjeta 6000/6000/0")},
       0.0},
      {QStringLiteral("10000"), {QStringLiteral("1 Efectivo 10000/10000/0")}, 0.0},
      {QStringLiteral("12000"), {QStringLiteral("1 Efectivo 10000/12000/2000")}, 2000.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cashTyped.toStdString());
    auto s = open(10000);
    EXPECT_EQ(s->amountText(), QStringLiteral("10000.00"));
    s->setAmountText(c.cashTyped);
    // True for 4000 alone. The other two amounts cover the total and go straight to the
    // confirmation.
    if (s->isPartial()) {
      EXPECT_EQ(s->handlePaymentAction(), PaymentSession::Outcome::partialAdded);  // F3
      // Adding a part leaves cash selected. The move to card is what fills its field with the
      // rest, 10000 - 4000 = 6000.
      s->handleNavigation(+1);
      EXPECT_EQ(s->selectedMethodName(), QStringLiteral("Tarjeta"));
      EXPECT_EQ(s->amountText(), QStringLiteral("6000.00"));
    }
    EXPECT_EQ(s->handlePaymentAction(), PaymentSession::Outcome::confirmed);  // Enter
    const PaymentDialogResult result = closeWith();
    EXPECT_EQ(entriesOf(result), c.entries);
    EXPECT_EQ(result.totalChange, c.change);
    EXPECT_TRUE(result.confirmed);
    EXPECT_FALSE(result.customerId.has_value());
  }
}

// 4.02 and 45.98 have no exact binary form, so a plain subtraction from 50 could leave a sliver.
// The rest must equal the typed 45.98, or the last payment would count as partial and never
// confirm.
TEST_F(PaymentSessionTest, RemainingAmountsAreExactCents) {
  auto s = open(50);
  s->setAmountText(QStringLiteral("4.02"));
  EXPECT_EQ(s->handlePaymentAction(), PaymentSession::Outcome::partialAdded);
  s->handleNavigation(+1);
  EXPECT_EQ(s->amountText(), QStringLiteral("45.98"));
  // 45.9 is 0.08 short of the rest, a state passed through while typing. It must leave nothing
  // behind once the full amount stands in the field.
  s->setAmountText(QStringLiteral("45.9"));
  s->setAmountText(QStringLiteral("45.98"));  // typed as shown
  EXPECT_FALSE(s->isPartial());
  EXPECT_EQ(s->handlePaymentAction(), PaymentSession::Outcome::confirmed);
  const PaymentDialogResult result = closeWith();
  EXPECT_EQ(entriesOf(result),
            (QStringList{QStringLiteral("1 Efectivo 4.02/4.02/0"), QStringLiteral("2 Tarjeta 45.98/45.98/0")}));
  EXPECT_EQ(result.totalChange, 0.0);
}

TEST_F(PaymentSessionTest, FirstChoiceOfferedMethodsAndTheOpeningAmount) {
  struct Case {
    QList<PaymentMethodModel> methods;
    bool credit;
    QString first;
    QStringList offered;
  };
  // In the first case the name equal to cash in any letter case beats an earlier one that merely
  // contains the word. In the second there is no cash, so the first method is taken. Names
  // starting with credit, accented or not, are left out, and the session's own credit choice is
  // put last.
  const QList<Case> cases{
      {{{1, QStringLiteral("Efectivo Caja"), true, true}, {2, QStringLiteral("EFECTIVO"), true, true}},
       false,
       QStringLiteral("EFECTIVO"),
       {QStringLiteral("Efectivo Caja"), QStringLiteral("EFECTIVO")}},
      {{{1, QStringLiteral("Tarjeta"), true, false},
        {2, QStringLiteral("Crédito Tienda"), true, true},
        {3, QStringLiteral("CREDITO dos"), true, true},
        {4, QStringLiteral("Sinpe"), false, false}},
       true,
       QStringLiteral("Tarjeta"),
       {QStringLiteral("Tarjeta"), QStringLiteral("Sinpe"), QStringLiteral("Venta a Crédito")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first.toStdString());
    auto s = open(1234.5, c.credit, c.methods);
    EXPECT_EQ(s->selectedMethodName(), c.first);
    QStringList offered;
    for (const PaymentChoice& choice : s->choices()) offered << choice.name;
    EXPECT_EQ(offered, c.offered);
    EXPECT_EQ(s->amountText(), QStringLiteral("1234.50"));
    // Calling it again must not move the selection, and false tells the caller that nothing was
    // chosen.
    EXPECT_FALSE(s->chooseFirst());  // a choice exists already
  }
  // Nothing to choose: no choice, nothing confirms.
  auto none = open(100, true, {});
  // Holds even for a credit sale: with no methods given, the credit choice is not selected by
  // itself.
  EXPECT_FALSE(none->selectedMethodId().has_value());
  EXPECT_EQ(none->handlePaymentAction(), PaymentSession::Outcome::none);
}

// The field reads amounts as the program prints them; a text that reads no
// amount confirms nothing, not even a credit sale with no down payment.
TEST_F(PaymentSessionTest, TypedTextIsReadAsAmountsArePrinted) {
  struct Case {
    QString text;
    double paid;
    bool unreadable;
  };
  // Commas are accepted as thousands separators, so 1,500 is 1500 but 12,5 reads as nothing. 1.000
  // is refused for its three decimals, and exponents and inf are not amounts. A blank field is
  // zero yet still readable, which matters under credit.
  for (const Case& c : {Case{QStringLiteral("1,500"), 1500, false}, Case{QStringLiteral("1,000.50"), 1000.5, false},
                        Case{QStringLiteral(" 12.5 "), 12.5, false}, Case{QStringLiteral(""), 0, false},
                        Case{QStringLiteral("12,5"), 0, true}, Case{QStringLiteral("1.000"), 0, true},
                        Case{QStringLiteral("1e3"), 0, true}, Case{QStringLiteral("inf"), 0, true},
                        Case{QStringLiteral("abc"), 0, true}}) {
    SCOPED_TRACE(c.text.toStdString());
    auto s = open(10000, /*credit=*/true);
    s->setAmountText(c.text);
    EXPECT_EQ(s->currentPaidAmount(), c.paid);
    EXPECT_EQ(s->amountUnreadable(), c.unreadable);
    // Blank and unreadable texts both give 0 here, and neither may confirm a cash payment.
    if (c.paid == 0) {
      EXPECT_EQ(s->handlePaymentAction(), PaymentSession::Outcome::none);
    }
    // Under the credit choice an unreadable down payment is refused, a blank one is none.
    s->handleNavigation(+1);
    // The second step goes from card to the credit choice, the last stop.
    s->handleNavigation(+1);
    ASSERT_TRUE(s->isCreditSelected());
    s->setAmountText(c.text);
    // A customer is passed because credit never confirms without one. That leaves the reading of
    // the text as the one thing deciding the outcome.
    EXPECT_EQ(s->handlePaymentAction(7) == PaymentSession::Outcome::none, c.unreadable);
  }
}

TEST_F(PaymentSessionTest, AMethodWithoutChangeIsCappedWithANoteForFourSeconds) {
  auto s = open(10000);
  s->handleNavigation(+1);  // card
  s->setAmountText(QStringLiteral("15000"));
  EXPECT_EQ(s->currentPaidAmount(), 10000.0);
  EXPECT_EQ(s->amountText(), QStringLiteral("10000.00"));
  EXPECT_EQ(s->adjustNote().value_or(QString()), PaymentSession::kAdjustNote);
  // The same amount as the one shown but a different text, so it counts as an edit. It needs no
  // cap, and the note goes.
  s->setAmountText(QStringLiteral("10000.0"));  // the next key clears it at once
  EXPECT_FALSE(s->adjustNote().has_value());
  s->setAmountText(QStringLiteral("20000"));
  // One millisecond short of the limit the note still stands, and the next one removes it. The
  // count starts from the newest cap, not from the earlier one.
  clock_.time.advance(PaymentSession::kAdjustNoteMs - 1);
  EXPECT_TRUE(s->adjustNote().has_value());
  clock_.time.advance(1);
  EXPECT_FALSE(s->adjustNote().has_value());
  // Cash gives change: never capped.
  s->handleNavigation(-1);
  s->setAmountText(QStringLiteral("15000"));
  EXPECT_EQ(s->currentPaidAmount(), 15000.0);
  EXPECT_FALSE(s->adjustNote().has_value());
}

TEST_F(PaymentSessionTest, NavigationStopsAtTheEndsAndKeepsATypedPart) {
  auto s = open(10000, /*credit=*/true);
  s->handleNavigation(-1);
  // Moving left from the first method stays there instead of wrapping round to the credit choice.
  EXPECT_EQ(s->selectedMethodId(), 1);
  s->setAmountText(QStringLiteral("2500"));
  s->handleNavigation(+1);  // the part typed for cash is kept
  EXPECT_EQ(s->paidWith(1), 2500.0);
  // Card opens with what the stored cash part leaves, 10000 - 2500 = 7500.
  EXPECT_EQ(s->amountText(), QStringLiteral("7500.00"));
  s->handleNavigation(+1);
  s->handleNavigation(+1);
  // The first of these two steps passes card without storing its untouched 7500. That is why the
  // payments are empty further down once the cash part alone is removed.
  EXPECT_EQ(s->selectedMethodId(), kCreditRestMethodId);
  EXPECT_EQ(s->amountText(), QStringLiteral("0.00"));
  // Removing the current method's own entry refills its field with the whole remaining amount.
  s->handleNavigation(-1);
  s->handleNavigation(-1);
  // Back on a method that has a stored part, the field shows that part and not the rest.
  EXPECT_EQ(s->amountText(), QStringLiteral("2500.00"));
  s->removePayment(1);
  EXPECT_TRUE(s->payments().isEmpty());
  EXPECT_EQ(s->amountText(), QStringLiteral("10000.00"));
}

// Keys kept while the dialog opened: the arrows move first, then the text
// goes into the field of the method reached; nothing is stored on the way.
TEST_F(PaymentSessionTest, KeptKeysMoveFirstThenFillTheFieldAndStoreNothing) {
  struct Case {
    int moves;
    QString typed;
    QString method;
    QString text;
    double paid;
  };
  // Three methods plus the credit choice make four stops, so 3 moves reach credit, 5 stop there
  // too, and -1 stays on cash.
  const QList<PaymentMethodModel> three{{1, QStringLiteral("Efectivo"), true, true},
                                        {2, QStringLiteral("Tarjeta"), true, false},
                                        {3, QStringLiteral("Sinpe"), true, false}};
  // With no text the field keeps the amount the reached method opens with, 0.00 for credit. Typed
  // text stays as it was written, even an unreadable 1.000, unless the cap steps in: 12000 on card
  // becomes 10000.00.
  for (const Case& c :
       {Case{2, QStringLiteral("12.5"), QStringLiteral("Sinpe"), QStringLiteral("12.5"), 12.5},
        Case{5, QString(), PaymentSession::kCreditChoiceName, QStringLiteral("0.00"), 0},
        Case{-1, QStringLiteral("3"), QStringLiteral("Efectivo"), QStringLiteral("3"), 3},
        Case{0, QStringLiteral("1,000"), QStringLiteral("Efectivo"), QStringLiteral("1,000"), 1000},
        Case{3, QStringLiteral("1,000"), PaymentSession::kCreditChoiceName, QStringLiteral("1,000"), 1000},
        Case{1, QStringLiteral("12000"), QStringLiteral("Tarjeta"), QStringLiteral("10000.00"), 10000},
        Case{1, QStringLiteral("1.000"), QStringLiteral("Tarjeta"), QStringLiteral("1.000"), 0}}) {
    SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.moves).arg(c.typed).toStdString());
    auto s = open(10000, /*credit=*/true, three);
    s->setAmountText(QStringLiteral("2500"));  // a part, had an arrow of the field's own moved on
    // handleNavigation() would have stored the 2500 as a cash part on leaving. This path drops it,
    // so the full 10000 is still due at the method reached.
    s->takeOver(c.moves, c.typed);
    EXPECT_EQ(s->selectedMethodName(), c.method);
    EXPECT_EQ(s->amountText(), c.text);
    EXPECT_EQ(s->currentPaidAmount(), c.paid);
    EXPECT_TRUE(s->payments().isEmpty());
  }
}

TEST_F(PaymentSessionTest, CancelReturnsOnlyNotConfirmedAndConfirmingRunsOnce) {
  auto s = open(10000);
  s->setAmountText(QStringLiteral("1000"));
  s->handlePaymentAction();
  s->handleNavigation(+1);
  s->setAmountText(QStringLiteral("1000"));
  s->handlePaymentAction();
  ASSERT_EQ(s->payments().size(), 2);
  EXPECT_TRUE(s->cancel());
  ASSERT_EQ(finished_->size(), 1);
  // Equal to a default result, so the two stored parts of 1000 do not leak out of a cancelled
  // dialog.
  EXPECT_EQ(resultOf(*finished_), PaymentDialogResult{});

  auto t = open(500);
  QSignalSpy closed(t.get(), &PaymentSession::finished);
  EXPECT_EQ(t->handlePaymentAction(), PaymentSession::Outcome::confirmed);
  EXPECT_TRUE(t->isProcessing());
  // While the first confirmation is being processed, a second Enter does nothing and cancelling is
  // refused, so the sale cannot be recorded twice or dropped halfway.
  EXPECT_EQ(t->handlePaymentAction(), PaymentSession::Outcome::none);
  EXPECT_FALSE(t->cancel());
  clock_.time.advance(PaymentSession::kProcessingMs - 1);
  EXPECT_FALSE(t->showSuccess());
  clock_.time.advance(1);
  EXPECT_TRUE(t->showSuccess());
  clock_.time.advance(PaymentSession::kSuccessMs);
  EXPECT_TRUE(t->isFadingOut());
  // The fade has begun, but the result is held back until it ends.
  EXPECT_TRUE(closed.isEmpty());
  clock_.time.advance(PaymentSession::kFadeMs);
  ASSERT_EQ(closed.size(), 1);
  EXPECT_EQ(resultOf(closed).payments.size(), 1);
}

TEST_F(PaymentSessionTest, CreditSalesRecordTheDownPaymentAndTheDebt) {
  struct Case {
    const char* name;
    QString partialCash;  // added with cash before the credit choice
    QString down;
    std::optional<qint64> advanceMethod;
    QStringList entries;
    double change;
  };
  // A down payment comes first and the debt takes the rest: 10000 - 2500 = 7500. With 0 down there
  // is just the debt entry. 12000 covers everything, so no debt is written and 2000 goes back. A
  // 3000 part and 2000 down stay two separate cash entries and leave 5000.
  const QList<Case> cases{
      {"card down payment",
       {},
       QStringLiteral("2500"),
       2,
       {QStringLiteral("2 Tarjeta 2500/2500/0"), QStringLiteral("-999 Crédito / Cuenta por Cobrar 7500/7500/0")},
       0},
      {"no down payment",
       {},
       QStringLiteral("0"),
       {},
       {QStringLiteral("-999 Crédito / Cuenta por Cobrar 10000/10000/0")},
       0},
      {"down payment above the debt",
       {},
       QStringLiteral("12000"),
       {},
       {QStringLiteral("1 Efectivo 10000/12000/2000")},
       2000},
      {"partials first",
       QStringLiteral("3000"),
       QStringLiteral("2000"),
       {},
       {QStringLiteral("1 Efectivo 3000/3000/0"), QStringLiteral("1 Efectivo 2000/2000/0"),
        QStringLiteral("-999 Crédito / Cuenta por Cobrar 5000/5000/0")},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = open(10000, /*credit=*/true);
    if (!c.partialCash.isEmpty()) {
      s->setAmountText(c.partialCash);
      s->handlePaymentAction();
    }
    s->selectMethod(kCreditRestMethodId, PaymentSession::kCreditChoiceName, true);
    s->setAmountText(c.down);
    // Without a customer the credit choice never confirms.
    EXPECT_EQ(s->handlePaymentAction(), PaymentSession::Outcome::none);
    std::optional<QString> advanceName;
    if (c.advanceMethod) advanceName = c.advanceMethod == 2 ? QStringLiteral("Tarjeta") : QStringLiteral("Efectivo");
    // Cases without a method of their own fall back to cash, id 1, for the down payment. The
    // customer id 7 is what lets this second attempt confirm after the first was refused.
    EXPECT_EQ(s->handlePaymentAction(7, c.advanceMethod.value_or(1), advanceName.value_or(QStringLiteral("Efectivo"))),
              PaymentSession::Outcome::confirmed);
    const PaymentDialogResult result = closeWith();
    EXPECT_EQ(entriesOf(result), c.entries);
    EXPECT_EQ(result.totalChange, c.change);
    EXPECT_EQ(result.customerId, 7);
  }
}

// Unlike a part typed for cash, 2500 typed under credit is a down payment that counts only on
// confirming. Stepping back to card therefore finds the full 10000 still due.
TEST_F(PaymentSessionTest, LeavingTheCreditChoiceStoresNothing) {
  auto s = open(10000, /*credit=*/true);
  s->handleNavigation(+1);
  s->handleNavigation(+1);
  ASSERT_TRUE(s->isCreditSelected());
  s->setAmountText(QStringLiteral("2500"));
  s->handleNavigation(-1);
  EXPECT_TRUE(s->payments().isEmpty());
  EXPECT_EQ(s->amountText(), QStringLiteral("10000.00"));
  EXPECT_EQ(s->remainingAmount(), 10000.0);
}

}  // namespace

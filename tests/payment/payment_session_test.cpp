// The rules of the payment dialog without widgets: choices, typed amounts,
// partial payments, the no-change cap, credit sales and the confirmation.

#include "base/time/virtual_time_source.h"
#include "state/sale/payment_session.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

struct SessionClock {
  SessionClock() { TimeSource::setCurrent(&time); }
  ~SessionClock() { TimeSource::setCurrent(nullptr); }
  VirtualTimeSource time;
};

const QList<PaymentMethodModel> kCashAndCard{{1, QStringLiteral("Efectivo"), true, true},
                                             {2, QStringLiteral("Tarjeta"), true, false}};

// One entry as "id name amount/received/change".
QString entryText(const PaymentEntry& e) {
  return QStringLiteral("%1 %2 %3/%4/%5")
      .arg(e.methodId.value_or(0))
      .arg(e.methodName)
      .arg(e.amount)
      .arg(e.receivedAmount.value_or(0.0))
      .arg(e.changeGiven.value_or(0.0));
}

QStringList entriesOf(const PaymentDialogResult& result) {
  QStringList out;
  for (const PaymentEntry& e : result.payments) out << entryText(e);
  return out;
}

PaymentDialogResult resultOf(const QSignalSpy& spy) { return spy.first().first().value<PaymentDialogResult>(); }

class PaymentSessionTest : public ::testing::Test {
protected:
  std::unique_ptr<PaymentSession> open(double total, bool credit = false,
                                       QList<PaymentMethodModel> methods = kCashAndCard) {
    auto s = std::make_unique<PaymentSession>(total, credit, false);
    s->setMethods(std::move(methods));
    s->chooseFirst();
    finished_ = std::make_unique<QSignalSpy>(s.get(), &PaymentSession::finished);
    return s;
  }
  // Runs the confirmation to its end and answers the result it closed with.
  PaymentDialogResult closeWith() {
    clock_.time.advance(PaymentSession::kProcessingMs + PaymentSession::kSuccessMs + PaymentSession::kFadeMs);
    EXPECT_EQ(finished_->size(), 1);
    return finished_->isEmpty() ? PaymentDialogResult{} : resultOf(*finished_);
  }

  SessionClock clock_;
  std::unique_ptr<QSignalSpy> finished_;
};

TEST_F(PaymentSessionTest, WorkedExampleSplitsCashAndCardAndGivesChangeOnCash) {
  struct Case {
    QString cashTyped;
    QStringList entries;
    double change;
  };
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
    if (s->isPartial()) {
      EXPECT_EQ(s->handlePaymentAction(), PaymentSession::Outcome::partialAdded);  // F3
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

TEST_F(PaymentSessionTest, RemainingAmountsAreExactCents) {
  auto s = open(50);
  s->setAmountText(QStringLiteral("4.02"));
  EXPECT_EQ(s->handlePaymentAction(), PaymentSession::Outcome::partialAdded);
  s->handleNavigation(+1);
  EXPECT_EQ(s->amountText(), QStringLiteral("45.98"));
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
    EXPECT_FALSE(s->chooseFirst());  // a choice exists already
  }
  // Nothing to choose: no choice, nothing confirms.
  auto none = open(100, true, {});
  EXPECT_FALSE(none->selectedMethodId().has_value());
  EXPECT_EQ(none->handlePaymentAction(), PaymentSession::Outcome::none);
}

TEST_F(PaymentSessionTest, TypedTextIsReadStrictly) {
  struct Case {
    QString text;
    double paid;
  };
  for (const Case& c : {Case{QStringLiteral("1,500"), 0}, Case{QStringLiteral("1e3"), 0},
                        Case{QStringLiteral("inf"), 0}, Case{QStringLiteral("nan"), 0}, Case{QStringLiteral(""), 0},
                        Case{QStringLiteral(" 12.5 "), 12.5}, Case{QStringLiteral("abc"), 0}}) {
    SCOPED_TRACE(c.text.toStdString());
    auto s = open(10000);
    s->setAmountText(c.text);
    EXPECT_EQ(s->currentPaidAmount(), c.paid);
    if (c.paid == 0) {
      EXPECT_EQ(s->handlePaymentAction(), PaymentSession::Outcome::none);
    }
  }
}

TEST_F(PaymentSessionTest, AMethodWithoutChangeIsCappedWithANoteForFourSeconds) {
  auto s = open(10000);
  s->handleNavigation(+1);  // card
  s->setAmountText(QStringLiteral("15000"));
  EXPECT_EQ(s->currentPaidAmount(), 10000.0);
  EXPECT_EQ(s->amountText(), QStringLiteral("10000.00"));
  EXPECT_EQ(s->adjustNote().value_or(QString()), PaymentSession::kAdjustNote);
  s->setAmountText(QStringLiteral("10000.0"));  // the next key clears it at once
  EXPECT_FALSE(s->adjustNote().has_value());
  s->setAmountText(QStringLiteral("20000"));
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
  EXPECT_EQ(s->selectedMethodId(), 1);
  s->setAmountText(QStringLiteral("2500"));
  s->handleNavigation(+1);  // the part typed for cash is kept
  EXPECT_EQ(s->paidWith(1), 2500.0);
  EXPECT_EQ(s->amountText(), QStringLiteral("7500.00"));
  s->handleNavigation(+1);
  s->handleNavigation(+1);
  EXPECT_EQ(s->selectedMethodId(), kCreditRestMethodId);
  EXPECT_EQ(s->amountText(), QStringLiteral("0.00"));
  // Removing the current method's own entry refills its field with the whole remaining amount.
  s->handleNavigation(-1);
  s->handleNavigation(-1);
  EXPECT_EQ(s->amountText(), QStringLiteral("2500.00"));
  s->removePayment(1);
  EXPECT_TRUE(s->payments().isEmpty());
  EXPECT_EQ(s->amountText(), QStringLiteral("10000.00"));
}

// Keys typed while the dialog opened act as in the field, in their order: an
// arrow after a part keeps the part, a later character replaces the next
// method's selected text, a method without change caps what is typed.
TEST_F(PaymentSessionTest, BufferedKeysAreReplayedOnOpeningInTheirOrder) {
  struct Case {
    const char* keys;  // 'v' arrow down, '^' arrow up, else a character
    QString method;
    QString text;
    QList<PaymentEntry> payments;
  };
  const QList<PaymentMethodModel> three{{1, QStringLiteral("Efectivo"), true, true},
                                        {2, QStringLiteral("Tarjeta"), true, false},
                                        {3, QStringLiteral("Sinpe"), true, false}};
  const PaymentEntry cashPart{1, QStringLiteral("Efectivo"), 12.5, 12.5, 0.0};
  for (const Case& c : {Case{"vv12.5", QStringLiteral("Sinpe"), QStringLiteral("12.5"), {}},
                        Case{"vvvvv", QStringLiteral("Sinpe"), QStringLiteral("10000.00"), {}},
                        Case{"^3", QStringLiteral("Efectivo"), QStringLiteral("3"), {}},
                        Case{"12.5v", QStringLiteral("Tarjeta"), QStringLiteral("9987.50"), {cashPart}},
                        Case{"12.5v4", QStringLiteral("Tarjeta"), QStringLiteral("4"), {cashPart}},
                        Case{"v12000", QStringLiteral("Tarjeta"), QStringLiteral("10000.00"), {}}}) {
    SCOPED_TRACE(c.keys);
    auto s = open(10000, false, three);
    QList<SaleKeyBuffer::Key> keys;
    for (const char* k = c.keys; *k; ++k) {
      const int move = *k == 'v' ? 1 : *k == '^' ? -1 : 0;
      keys.append(SaleKeyBuffer::Key{move, move ? QChar() : QChar::fromLatin1(*k)});
    }
    s->replay(keys);
    EXPECT_EQ(s->selectedMethodName(), c.method);
    EXPECT_EQ(s->amountText(), c.text);
    EXPECT_EQ(s->payments(), c.payments);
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
  EXPECT_EQ(resultOf(*finished_), PaymentDialogResult{});

  auto t = open(500);
  QSignalSpy closed(t.get(), &PaymentSession::finished);
  EXPECT_EQ(t->handlePaymentAction(), PaymentSession::Outcome::confirmed);
  EXPECT_TRUE(t->isProcessing());
  EXPECT_EQ(t->handlePaymentAction(), PaymentSession::Outcome::none);
  EXPECT_FALSE(t->cancel());
  clock_.time.advance(PaymentSession::kProcessingMs - 1);
  EXPECT_FALSE(t->showSuccess());
  clock_.time.advance(1);
  EXPECT_TRUE(t->showSuccess());
  clock_.time.advance(PaymentSession::kSuccessMs);
  EXPECT_TRUE(t->isFadingOut());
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
    EXPECT_EQ(s->handlePaymentAction(7, c.advanceMethod.value_or(1), advanceName.value_or(QStringLiteral("Efectivo"))),
              PaymentSession::Outcome::confirmed);
    const PaymentDialogResult result = closeWith();
    EXPECT_EQ(entriesOf(result), c.entries);
    EXPECT_EQ(result.totalChange, c.change);
    EXPECT_EQ(result.customerId, 7);
  }
}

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

// What a method is for the register, the receipts and the counter's defaults,
// read from its stored name.

#include "domain/sale/payment_method_kind.h"

#include <gtest/gtest.h>

TEST(PaymentMethodKind, ReadFromTheNameAsEachPlaceReadsIt) {
  const struct {
    const char* name;
    PaymentMethodKind kind;  // the register's and the receipts' reading: the exact name
    bool cashAnyCase;        // the counter's first choice
    bool cashWithin;         // the down payment's default
    bool cardWithin;         // the register card's icon
  } cases[] = {
      {"Efectivo", PaymentMethodKind::cash, true, true, false},
      {"EFECTIVO", PaymentMethodKind::other, true, true, false},
      {"Efectivo Caja", PaymentMethodKind::other, false, true, false},
      {"Tarjeta", PaymentMethodKind::card, false, false, true},
      {"Tarjeta de crédito", PaymentMethodKind::other, false, false, true},
      {"efectivo o TARJETA", PaymentMethodKind::other, false, true, true},
      {"Efectivo ", PaymentMethodKind::other, false, true, false},
      {"Transferencia", PaymentMethodKind::other, false, false, false},
      {"", PaymentMethodKind::other, false, false, false},
  };
  for (const auto& c : cases) {
    const QString name = QString::fromUtf8(c.name);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(paymentMethodKind(name), c.kind);
    EXPECT_EQ(methodNameIs(name, PaymentMethodKind::cash, MethodNameMatch::anyCase), c.cashAnyCase);
    EXPECT_EQ(methodNameIs(name, PaymentMethodKind::cash, MethodNameMatch::within), c.cashWithin);
    EXPECT_EQ(methodNameIs(name, PaymentMethodKind::card, MethodNameMatch::within), c.cardWithin);
    for (MethodNameMatch match : {MethodNameMatch::exact, MethodNameMatch::anyCase, MethodNameMatch::within})
      EXPECT_FALSE(methodNameIs(name, PaymentMethodKind::other, match));
  }
}

TEST(PaymentMethodKind, EachKindAnswersWhatItDoes) {
  const struct {
    PaymentMethodKind kind;
    bool inDrawer, listed, hidden;
    ClosingSalesFigure figure;
    bool counterFirst, downPayment, cardIcon;
  } cases[] = {
      {PaymentMethodKind::cash, true, true, true, ClosingSalesFigure::cash, true, true, false},
      {PaymentMethodKind::card, false, false, true, ClosingSalesFigure::card, false, false, true},
      {PaymentMethodKind::other, false, false, false, ClosingSalesFigure::none, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.kind));
    EXPECT_EQ(countsInDrawer(c.kind), c.inDrawer);
    EXPECT_EQ(alwaysListed(c.kind), c.listed);
    EXPECT_EQ(hiddenFromSellers(c.kind), c.hidden);
    EXPECT_EQ(closingSalesFigure(c.kind), c.figure);
    EXPECT_EQ(counterFirstChoice(c.kind), c.counterFirst);
    EXPECT_EQ(downPaymentDefault(c.kind), c.downPayment);
    EXPECT_EQ(showsCardIcon(c.kind), c.cardIcon);
  }
}

// A loose match asks every kind the name holds: a name with both words shows
// the card's icon and is still the down payment's default.
TEST(PaymentMethodKind, ANameAnswersForEveryKindItReadsAs) {
  const QString both = QStringLiteral("efectivo o TARJETA");
  EXPECT_TRUE(nameAnswers(both, MethodNameMatch::within, showsCardIcon));
  EXPECT_TRUE(nameAnswers(both, MethodNameMatch::within, downPaymentDefault));
  EXPECT_FALSE(nameAnswers(both, MethodNameMatch::exact, hiddenFromSellers));
  EXPECT_TRUE(nameAnswers(QStringLiteral("EFECTIVO"), MethodNameMatch::anyCase, counterFirstChoice));
  EXPECT_FALSE(nameAnswers(QStringLiteral("EFECTIVO"), MethodNameMatch::exact, counterFirstChoice));
  EXPECT_FALSE(nameAnswers(QStringLiteral("Transferencia"), MethodNameMatch::within, showsCardIcon));
}

// Adding and withdrawing money: the amount reading, the limit check in cents
// and one confirmation stored as one transaction.

#include "../closeflow/closeflow_fixture.h"

#include "state/register/add_withdraw_controller.h"
#include "state/register/cash_movement_provider.h"

namespace {

using namespace closeflow_test;

// Every test works on closure 7: controller() builds against that id and storedMovements() filters
// on it, so the two must change together.
class AddWithdrawTest : public CloseFlowTest {
protected:
  // Returns only once the payment methods are loaded, so the caller can save at once: a typed name
  // such as "Transferencia" has to become a method id. Tests that only check the limit or the sum
  // build the controller directly, without this load.
  std::unique_ptr<AddWithdrawController> controller(const QString& type) {
    auto c = std::make_unique<AddWithdrawController>(ref(), 7, type);
    runTask(c->loadPaymentMethods());
    return c;
  }
  // One text per row, "method_id amount type mark", in insertion order, so a whole confirmation
  // compares against a single list. The amount prints in arg()'s short form of six significant
  // digits: -300 has no decimals and -1000.5 keeps one.
  QStringList storedMovements() {
    QStringList out;
    const auto rows = runTask(db().run([](AppDatabase& d) {
      return d.customSelect(QStringLiteral("SELECT method_id, amount, type, is_personal_expense FROM cash_movements"
                                           " WHERE closure_id = 7 ORDER BY id"));
    }));
    for (const auto& r : rows)
      out << QStringLiteral("%1 %2 %3 %4")
                 .arg(r.at(0).toInteger())
                 .arg(r.at(1).toReal())
                 .arg(r.at(2).toText())
                 .arg(r.at(3).toInteger());
    return out;
  }
};

}  // namespace

TEST(AddWithdrawReading, AmountsReadTrimmedWithoutCommasAndAboveZero) {
  const struct {
    const char* text;
    std::optional<std::int64_t> cents;
  } cases[] = {
      {" 1,250.50 ", 125050}, {"abc", std::nullopt}, {"0", std::nullopt}, {"-20", std::nullopt},
      {"", std::nullopt},     {"1e3", std::nullopt}, {"0.01", 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AddWithdrawController::readAmountCents(QString::fromUtf8(c.text)), c.cents) << c.text;
}

TEST_F(AddWithdrawTest, TheLimitIsCheckedInCentsAndOnlyForWithdrawals) {
  seedDay(false);
  auto w = controller(QStringLiteral("withdraw"));
  // As doubles, 0.30 + 0.60 is 0.8999999999999999, so comparing it directly with 0.90 would refuse
  // a withdrawal of exactly what is there. Rounded to cents, both sides are 90.
  const AmountsByMethod available{{QStringLiteral("Efectivo"), 19000}, {QStringLiteral("Sinpe"), 0.30 + 0.60}};
  const struct {
    const char* what;
    const char* method;
    const char* text;
    bool exceeds;
  } cases[] = {
      {"equal passes", "Efectivo", "19,000", false},          {"a cent more", "Efectivo", "19000.01", true},
      {"0.90 against 0.30 + 0.60", "Sinpe", "0.90", false},   {"missing from the map has 0", "Tarjeta", "0.01", true},
      {"unreadable marks nothing", "Efectivo", "abc", false}, {"negative marks nothing", "Efectivo", "-20", false},
  };
  for (const auto& c : cases) {
    // A new controller for each case, so that an amount or a mark from the previous case cannot
    // carry over.
    AddWithdrawController one(ref(), 7, QStringLiteral("withdraw"));
    one.setAmountText(QString::fromUtf8(c.method), QString::fromUtf8(c.text));
    one.validateWithdrawals(available);
    // With a single amount typed, the overall flag, the method's own flag and the message must all
    // give the same answer.
    EXPECT_EQ(one.hasExceeded(), c.exceeds) << c.what;
    EXPECT_EQ(one.exceeds(QString::fromUtf8(c.method)), c.exceeds) << c.what;
    EXPECT_EQ(one.limitMessage().has_value(), c.exceeds) << c.what;
  }
  AddWithdrawController deposit(ref(), 7, QStringLiteral("add"));
  deposit.setAmountText(QStringLiteral("Tarjeta"), QStringLiteral("999999"));
  // Against this empty map a withdrawal of any amount would exceed 0, so only the "add" type can
  // explain the missing mark.
  deposit.validateWithdrawals({});
  EXPECT_FALSE(deposit.hasExceeded());
}

TEST_F(AddWithdrawTest, TheConfirmButtonFollowsTheSignedSum) {
  seedDay(false);
  // Negative amounts count here, although readAmountCents refuses them: 50 and -10 leave 40, while
  // 10 and -20 leave -10 and fail despite the valid 10. Unreadable text adds nothing, so "abc"
  // beside 0.01 still passes.
  const struct {
    const char* a;
    const char* b;
    bool valid;
  } cases[] = {{"50", "-10", true}, {"10", "-20", false}, {"", "", false}, {"abc", "0.01", true}};
  for (const auto& c : cases) {
    AddWithdrawController one(ref(), 7, QStringLiteral("add"));
    one.setAmountText(QStringLiteral("Efectivo"), QString::fromUtf8(c.a));
    one.setAmountText(QStringLiteral("Tarjeta"), QString::fromUtf8(c.b));
    EXPECT_EQ(one.hasValidAmount(), c.valid) << c.a << " " << c.b;
  }
}

TEST_F(AddWithdrawTest, OneConfirmationIsOneTransactionInFirstShownOrder) {
  seedDay(false);
  // Clears the seeded movements, so the lists and the final count of 3 hold this confirmation
  // alone.
  sql(QStringLiteral("DELETE FROM cash_movements"));
  auto c = controller(QStringLiteral("withdraw"));
  // Credit methods are never offered.
  for (const PaymentMethodModel& m : c->loadedMethods()) EXPECT_FALSE(m.name.toLower().contains(QStringLiteral("cr")));
  // The order of these three calls is the order expected in the table: ids 3, 1, 2. Efectivo has
  // to stay second, so that one insert has already run when the trigger stops the next.
  c->setAmountText(QStringLiteral("Transferencia"), QStringLiteral("300"));
  c->setAmountText(QStringLiteral("Efectivo"), QStringLiteral("222"));
  c->setAmountText(QStringLiteral("Tarjeta"), QStringLiteral("1,000.5"));
  c->setPersonalExpense(true);
  c->description = QStringLiteral("  Proveedor  ");
  // A failure at the second stores nothing.
  sql(QStringLiteral("CREATE TRIGGER fail_second BEFORE INSERT ON cash_movements WHEN NEW.amount = -222"
                     " BEGIN SELECT RAISE(ABORT, 'disco lleno'); END"));
  // Withdrawals are stored negated, which is why the trigger looks for -222. The -300 before it
  // must be rolled back too, or the table would not be empty.
  EXPECT_THROW(driveTask(c->saveMovementsWithoutInvalidate()), std::exception);
  EXPECT_TRUE(storedMovements().isEmpty());
  EXPECT_FALSE(c->lastMovement());
  // The retry stores each once.
  sql(QStringLiteral("DROP TRIGGER fail_second"));
  // The same controller saves again without retyping, so the failed attempt must have kept the
  // amounts, the mark and the description.
  driveTask(c->saveMovementsWithoutInvalidate());
  EXPECT_EQ(storedMovements(), (QStringList{QStringLiteral("3 -300 withdraw 1"), QStringLiteral("1 -222 withdraw 1"),
                                            QStringLiteral("2 -1000.5 withdraw 1")}));
  ASSERT_TRUE(c->lastMovement());
  // The last movement is the last one stored, Tarjeta, not the largest or the first typed.
  EXPECT_DOUBLE_EQ(c->lastMovement()->amount, -1000.5);
  EXPECT_EQ(c->lastMovement()->description, QStringLiteral("Proveedor"));
  // The list was reloaded once with all three.
  settle();
  EXPECT_EQ(ref().read(cashMovementProvider).state().value().size(), 3u);
}

TEST_F(AddWithdrawTest, AnUnknownMethodOrNobodySignedInStoresNothing) {
  seedDay(false);
  sql(QStringLiteral("DELETE FROM cash_movements"));
  auto c = controller(QStringLiteral("add"));
  c->setAmountText(QStringLiteral("Efectivo"), QStringLiteral("50"));
  // Efectivo is valid and comes first, yet it must not be stored either: one unknown name refuses
  // the whole confirmation.
  c->setAmountText(QStringLiteral("Bitcoin"), QStringLiteral("10"));
  try {
    driveTask(c->saveMovementsWithoutInvalidate());
    ADD_FAILURE() << "stored under another method";
  } catch (const std::exception& e) {
    EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Método de pago no encontrado: Bitcoin"));
  }
  EXPECT_TRUE(storedMovements().isEmpty());
  // A second controller, since the first still holds the Bitcoin amount.
  auto d = controller(QStringLiteral("add"));
  d->setAmountText(QStringLiteral("Efectivo"), QStringLiteral("50"));
  d->setAmountText(QStringLiteral("Tarjeta"), QStringLiteral("-10"));
  // The user goes only after the methods have loaded, so the exception comes from the save itself.
  // Once the user is back, the same controller saves with the amounts it kept.
  port().user.reset();
  EXPECT_THROW(driveTask(d->saveMovementsWithoutInvalidate()), std::exception);
  EXPECT_TRUE(storedMovements().isEmpty());
  port().user = SessionUser{1, QStringLiteral("admin")};
  driveTask(d->saveMovementsWithoutInvalidate());
  // Only the positive amount; a deposit never carries the mark.
  EXPECT_EQ(storedMovements(), QStringList{QStringLiteral("1 50 add 0")});
}

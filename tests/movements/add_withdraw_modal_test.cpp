// The add and withdraw modal offscreen: its rows, the limit banner, the keys
// and the voucher question.

#include "../closeflow/closeflow_fixture.h"

#include "state/register/add_withdraw_controller.h"
#include "ui/register/add_withdraw_by_method_modal.h"
#include "ui/shell/app_root_view.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/navigator.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/key_focus.h"
#include "support/event_loop.h"
#include "support/startup_window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

namespace {

using namespace closeflow_test;
using testing_support::drainEvents;
using testing_support::waitUntil;

class AddWithdrawModalTest : public CloseFlowTest {
protected:
  // The widgets go before the base fixture does, because the root view was built on its ref().
  // Deferred deletions are sent by hand, as a plain processEvents() would leave them pending.
  void TearDown() override {
    root.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    drainEvents();
    CloseFlowTest::TearDown();
  }
  // Starts the modal's task without waiting for its answer, since that comes only when the modal
  // closes; running keeps it for done(). The result is null if no modal appeared, so callers
  // assert it before use.
  AddWithdrawByMethodModal* open(const QString& type, bool afterStartUp = false) {
    root = std::make_unique<AppRootView>(ref(), QStringLiteral("/caja"));
    root->resize(1600, 1000);
    root->show();
    if (afterStartUp) testing_support::replayStartupWindowCalls(root.get());
    pump();
    running = testing_support::start(AddWithdrawByMethodModal::show(ref(), 7, type));
    pump();
    return root->findChild<AddWithdrawByMethodModal*>();
  }
  // Delivers the key straight to the target, whatever has the focus. If the target does not accept
  // it, Qt passes it on to the parent widgets.
  void press(QWidget* target, int key) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &down);
  }
  qint64 movements() { return count(QStringLiteral("cash_movements"), QStringLiteral("closure_id = 7")); }

  std::unique_ptr<AppRootView> root;
  // Whether the modal opened last has closed.
  bool done() const { return running && running->done; }
  std::shared_ptr<testing_support::Running<bool>> running;
};

}  // namespace

TEST_F(AddWithdrawModalTest, AWithdrawalUpToTheAvailableCashThenTheVoucherQuestion) {
  seedDay(false);
  // The register day before its withdrawal: 15,500 in sales and 10,000 deposited in cash.
  sql(QStringLiteral("DELETE FROM cash_movements WHERE type = 'withdraw'"));
  AddWithdrawByMethodModal* modal = open(QStringLiteral("withdraw"));
  ASSERT_NE(modal, nullptr);
  // The rows arrive some time after the modal itself, so the field is polled for before it is
  // used.
  ASSERT_TRUE(waitUntil([&] {
    pump(1);
    return modal->field(QStringLiteral("Efectivo")) != nullptr;
  }));
  EXPECT_EQ(modal->availableText(QStringLiteral("Efectivo")), QStringLiteral("₡25,500.00"));
  // Seeded movements are still in the table, so later checks count relative to this number.
  const qint64 before = movements();
  QLineEdit* cash = modal->field(QStringLiteral("Efectivo"));
  cash->setFocus();
  // One cent above the 25,500.00 available.
  QTest::keyClicks(cash, QStringLiteral("25500.01"));
  EXPECT_EQ(modal->bannerText(), QStringLiteral("El monto a retirar supera el disponible en ese método"));
  EXPECT_FALSE(modal->confirmButton()->isEnabled());
  // Enter does not go through the disabled button, so its refusal needs a check of its own.
  press(cash, Qt::Key_Return);  // refused: nothing stored
  pump();
  EXPECT_EQ(movements(), before);
  cash->clear();
  QTest::keyClicks(cash, QStringLiteral("5000"));
  EXPECT_TRUE(modal->bannerText().isEmpty());
  ASSERT_TRUE(modal->confirmButton()->isEnabled());
  press(cash, Qt::Key_Return);
  pump();
  // The save is still under way after one pump, which leaves room to try Escape before
  // advance(300) lets it move on.
  EXPECT_TRUE(modal->isSaving());
  press(cash, Qt::Key_Escape);  // ignored while saving
  pump();
  EXPECT_FALSE(done());
  advance(300);
  ASSERT_TRUE(waitUntil([&] {
    pump(1);
    return root->findChild<MovementVoucherQuestion*>() != nullptr;
  }));
  MovementVoucherQuestion* question = root->findChild<MovementVoucherQuestion*>();
  // The amount carries the withdrawal's minus sign and has no thousands comma, unlike the
  // available text above.
  EXPECT_EQ(question->amountText(), QStringLiteral("₡-5000.00"));
  // Enter under the question is not the modal's.
  press(question->printButton(), Qt::Key_Return);
  pump();
  // Had the modal taken that Enter as well, a second save would make this before + 2.
  EXPECT_EQ(movements(), before + 1);
  question->printButton()->click();
  // The two steps bracket the closing delay after the click: still open at 1490, closed by 1510.
  advance(1490);
  EXPECT_FALSE(done());
  advance(20);
  ASSERT_TRUE(waitUntil([&] {
    pump(1);
    return done();
  }));
  EXPECT_EQ(movements(), before + 1);
}

// "Agregar dinero" in the window after the start-up's calls: what is typed at
// once is the first method's amount, not the description.
TEST_F(AddWithdrawModalTest, AddingMoneyStartsTypingInTheFirstAmount) {
  seedDay(false);
  AddWithdrawByMethodModal* modal = open(QStringLiteral("add"), true);
  ASSERT_NE(modal, nullptr);
  ASSERT_TRUE(waitUntil([&] {
    pump(1);
    return !modal->rowNames().isEmpty();
  }));
  pump();
  QLineEdit* first = nullptr;
  // first stays null if the focus is on the description or nowhere, and the assertion then stops
  // the test before anything is typed.
  for (const QString& name : modal->rowNames())
    if (holdsKeyFocus(modal->field(name))) first = modal->field(name);
  ASSERT_NE(first, nullptr);
  // Typed into the window rather than into the field, so the text lands wherever the focus really
  // is.
  testing_support::typeInto(root.get(), QStringLiteral("5000"));
  EXPECT_EQ(first->text(), QStringLiteral("5000"));
  EXPECT_TRUE(modal->descriptionField()->text().isEmpty());
  // Tab walks the amounts, then reaches the description.
  for (int i = 1; i < modal->rowNames().size(); ++i) {
    // With three rows this runs twice, moving from the first amount to the third; the Tab after
    // the loop is the one that leaves the amounts.
    testing_support::typeInto(root.get(), Qt::Key_Tab);
    EXPECT_NE(keyReceiverIn(modal), modal->descriptionField());
  }
  testing_support::typeInto(root.get(), Qt::Key_Tab);
  EXPECT_TRUE(holdsKeyFocus(modal->descriptionField()));
}

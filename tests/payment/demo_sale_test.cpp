// Sales driven by the keyboard on the gallery's demo bakery: the keys typed
// between F2 and the dialog, a cash sale with change and a credit sale whose
// customer comes from the picker, each stored.

#include "../../tools/gallery/demo_seed.h"
#include "base/time/virtual_time_source.h"
#include "domain/settings/billing_settings_model.h"
#include "services/log/local_log_service.h"
#include "state/shell/app_database_provider.h"
#include "state/catalog/products_provider.h"
#include "state/register/fiscal_closure_provider.h"
#include "state/sale/cart_provider.h"
#include "state/sale/sale_key_buffer.h"
#include "state/settings/billing_settings_provider.h"
#include "ui/sale/payment_dialog.h"
#include "ui/sale/select_customer_dialog.h"
#include "ui/sale/ventas_screen.h"
#include "ui/sale/ventas_widgets.h"
#include "ui/shell/app_root_view.h"
#include "sales/sales_fixture.h"
#include "support/event_loop.h"
#include "support/test_engine.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using testing_support::runTask;
using testing_support::waitUntil;

namespace {

// Runs whole sales through the real screen on the seeded demo data, with a fake sales port and a
// virtual clock. A test mounts the screen, fills the cart, opens the payment dialog with F2, sends
// keys to its amount field and then reads the stored rows with SQL. Two kinds of waiting
// alternate: waitUntil() lets asynchronous work finish, while timers move only when the clock is
// advanced. mount() comes first, as the other helpers look their widgets up under root_.
class DemoSaleTest : public ::testing::Test {
protected:
  DemoSaleTest() {
    LocalLogService::stop();
    runTask(LocalLogService::init(logDir_.path(), QStringLiteral("1.0.0"), QStringLiteral("1")));
    std::vector<ProviderOverride> overrides = demoSeedOverrides(dir_.path());
    // Added to the demo overrides before the container is built, since the container takes the
    // whole list over.
    overrides.push_back(salesPortProvider.overrideWith([](Ref& ref) {
      auto fake = std::make_unique<FakeSalesPort>();
      fake->ref = ref;
      return fake;
    }));
    container_ = std::make_unique<ProviderContainer>(std::move(overrides));
    TimeSource::setCurrent(&clock_);
  }
  // The order matters: the widgets go first while the providers they use still live, then their
  // deferred deletions and pending events are run, then the container goes. The clock is detached
  // last, so that nothing torn down here finds it missing.
  ~DemoSaleTest() override {
    root_.reset();
    ref().read(saleKeyBufferProvider).stop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    testing_support::drainEvents();
    // An empty piece of database work, awaited so that the database has answered once more before
    // its container is destroyed.
    runTask(ref().read(appDatabaseProvider).run([](AppDatabase&) { return 0; }));
    container_.reset();
    TimeSource::setCurrent(nullptr);
    LocalLogService::stop();
  }
  Ref ref() const { return container_->ref(); }
  // Reads the first column of the first row; the query must return at least one row, as front() is
  // taken unchecked.
  double number(const QString& sql) {
    return runTask(ref().read(appDatabaseProvider).run([sql](AppDatabase& d) {
      return d.customSelect(sql).front().at(0).toReal();
    }));
  }
  VentasScreen* screen() const { return root_->findChild<VentasScreen*>(); }
  // Answers the first match, visible or not, so a closed dialog has to be deleted before the next
  // one is opened.
  PaymentDialogContainer* dialog() const { return root_->findChild<PaymentDialogContainer*>(); }
  static void press(QWidget* target, int key, const QString& text = QString()) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &down);
  }
  // Falls back to the screen's root when no widget has the focus, so a key always has a target.
  QWidget* focused() const { return QApplication::focusWidget() ? QApplication::focusWidget() : screen()->root(); }

  void mount() {
    runTask(ref().read(fiscalClosureProvider).loadOpenClosure());
    root_ = std::make_unique<AppRootView>(ref(), QStringLiteral("/ventas"));
    root_->resize(1440, 900);
    root_->show();
    ASSERT_TRUE(waitUntil([&] { return screen() && screen()->startupDone(); }));
    // The cart needs a product to add and the credit test copies the settings record, so both must
    // be loaded before a test goes on.
    ASSERT_TRUE(waitUntil([&] {
      return ref().read(billingSettingsProvider).record() && !ref().read(productsProvider).state().isEmpty();
    }));
  }
  void fillCart() {
    ref().read(cartProvider).addProductMultiple(ref().read(productsProvider).state().first(), 2);
    ASSERT_TRUE(
        waitUntil([&] { return !screen()->cartPanel()->checkoutButton()->text().contains(QStringLiteral("VACÍO")); }));
  }
  void openWithF2() {
    press(focused(), Qt::Key_F2);
    ASSERT_TRUE(waitUntil([&] { return dialog() && dialog()->content() && dialog()->session()->selectedMethodId(); }));
    // Until this time has passed the dialog does not confirm, and an Enter sent by the test would
    // be lost.
    clock_.advance(PaymentDialogContent::kReadyMs);
  }
  // Steps through the three stages one by one, so that a timer started at the end of one stage
  // gets its full time in the next. The emptied cart and the idle processor then show that the
  // sale has been dealt with.
  void runOut() {
    for (int stage : {PaymentSession::kProcessingMs, PaymentSession::kSuccessMs, PaymentSession::kFadeMs})
      clock_.advance(stage);
    ASSERT_TRUE(
        waitUntil([&] { return ref().read(cartProvider).state().isEmpty() && !CheckoutProcessor::isRunning(ref()); }));
  }

  // Declared first and so destroyed last, after the objects that may still hold timers on it.
  VirtualTimeSource clock_;
  testing_support::TestEngine platform_;
  QTemporaryDir dir_, logDir_;
  std::unique_ptr<ProviderContainer> container_;
  std::unique_ptr<AppRootView> root_;
};

TEST_F(DemoSaleTest, KeysTypedBeforeTheDialogShowsAreTakenOver) {
  mount();
  fillCart();
  // Not openWithF2(), which would wait for the dialog; the keys below have to arrive before it is
  // there.
  press(focused(), Qt::Key_F2);
  // Typed before the dialog's first frame, wherever the focus is: they go to
  // the counter's buffer.
  // The arrows first, then the amount: as typed slowly, in this order.
  press(focused(), Qt::Key_Down);
  press(focused(), Qt::Key_Down);
  // Key code 0 with a text: the character is carried by the text alone.
  for (const QString& key : {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral(","), QStringLiteral("5")})
    press(focused(), 0, key);
  ASSERT_TRUE(waitUntil([&] { return dialog() && dialog()->session()->selectedMethodId(); }));
  // Taken over when the dialog becomes ready to confirm.
  clock_.advance(PaymentDialogContent::kReadyMs);
  testing_support::drainEvents();
  // Two steps down from the first method. The typed comma arrives in the field as a decimal point,
  // "12,5" as "12.5".
  EXPECT_EQ(dialog()->session()->selectedMethodName(), QStringLiteral("SINPE Móvil"));
  EXPECT_EQ(dialog()->content()->amountField()->text(), QStringLiteral("12.5"));
  EXPECT_FALSE(ref().read(saleKeyBufferProvider).isActive());
}

TEST_F(DemoSaleTest, ACashSaleWithChangeAndACreditSaleThroughThePickerAreStored) {
  mount();
  // The demo data may bring invoices of its own, so the counts are compared with this start value.
  const double invoicesBefore = number(QStringLiteral("SELECT COUNT(*) FROM invoices"));
  fillCart();
  const double total = ref().read(cartTotalProvider);
  openWithF2();
  QLineEdit* amount = dialog()->content()->amountField();
  // The field is prefilled, so its text is selected for the typed amount to replace it.
  amount->selectAll();
  QTest::keyClicks(amount, QStringLiteral("20000"));
  press(amount, Qt::Key_Return);
  runOut();
  EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM invoices")), invoicesBefore + 1);
  EXPECT_EQ(number(QStringLiteral("SELECT change_given FROM payments ORDER BY id DESC LIMIT 1")), 20000 - total);
  EXPECT_EQ(number(QStringLiteral("SELECT received_amount FROM payments ORDER BY id DESC LIMIT 1")), 20000);

  BillingSettingsModel credit = *ref().read(billingSettingsProvider).record();
  credit.enableCreditSales = true;
  runTask(ref().read(billingSettingsProvider).saveSettings(credit));
  clock_.advance(5000);  // the success title and its timers go
  testing_support::drainEvents();
  fillCart();
  openWithF2();
  // Three methods come before the credit choice here, so three steps from the first one reach it.
  for (int i = 0; i < 3; ++i) press(dialog()->content()->amountField(), Qt::Key_Down);
  ASSERT_TRUE(dialog()->session()->isCreditSelected());
  testing_support::drainEvents();
  dialog()->content()->creditPanel()->customerButton()->click();
  ASSERT_TRUE(waitUntil([&] {
    auto* picker = root_->findChild<SelectCustomerDialog*>();
    return picker && !picker->isShowingLoading() && !picker->filtered().isEmpty();
  }));
  auto* picker = root_->findChild<SelectCustomerDialog*>();
  picker->searchField()->setText(QStringLiteral("maría"));
  // Enter takes the highlighted customer, so it must wait until the filter has left a single one.
  ASSERT_TRUE(waitUntil([&] { return picker->filtered().size() == 1; }));
  press(picker->searchField(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return dialog()->content()->creditCustomerId() == 2; }));
  clock_.advance(100);
  testing_support::drainEvents();
  press(dialog()->content()->amountField(), Qt::Key_Return);
  ASSERT_TRUE(dialog()->session()->isProcessing());
  runOut();
  EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM invoices")), invoicesBefore + 2);
  EXPECT_EQ(number(QStringLiteral("SELECT customer_id FROM invoices ORDER BY id DESC LIMIT 1")), 2);
  EXPECT_EQ(number(QStringLiteral("SELECT is_credit FROM invoices ORDER BY id DESC LIMIT 1")), 1);
  // The second cart holds the same product and quantity, and no down payment was typed, so the
  // balance is the whole total of the first sale.
  EXPECT_EQ(number(QStringLiteral("SELECT balance FROM invoices ORDER BY id DESC LIMIT 1")), total);
}

}  // namespace

// The sales screen offscreen: its start-up, keys, split, search, header,
// quantity dialog and a whole sale driven by the keyboard.

#include "ui/shell/app_router.h"
#include "base/time/virtual_time_source.h"
#include "domain/customers/customer_model.h"
#include "domain/settings/billing_settings_model.h"
#include "data/sale/payment_method_repository.h"
#include "store/catalog/products_table.h"
#include "store/sale/customers_table.h"
#include "state/catalog/products_provider.h"
#include "state/sale/cart_provider.h"
#include "state/sale/sale_key_buffer.h"
#include "state/sale/ventas_rules.h"
#include "state/settings/billing_settings_provider.h"
#include "ui/sale/payment_dialog.h"
#include "ui/sale/quantity_dialog.h"
#include "ui/sale/ventas_screen.h"
#include "ui/sale/ventas_widgets.h"
#include "ui/widgets/key_focus.h"
#include "ui/shell/app_root_view.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/navigator.h"
#include "ui/shell/snack_bar_host.h"
#include "sales/sales_fixture.h"
#include "support/event_loop.h"
#include "support/startup_window.h"
#include "support/scoped_clock.h"
#include "support/scoped_console_sink.h"
#include "support/test_engine.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

using testing_support::runTask;
using testing_support::waitUntil;

namespace {

// A virtual clock for one test, removed after the page is gone.
struct VentasClockGuard {
  VirtualTimeSource time;
  testing_support::ScopedClock scope{time};
};

class CounterScreenTest : public SalesTest {
protected:
  ~CounterScreenTest() override {
    root.reset();
    ref().read(saleKeyBufferProvider).stop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    testing_support::drainEvents();
  }

  qint64 product(qint64 id, const QString& name, double price, qint64 stock, bool favourite = false,
                 std::optional<QString> barcode = std::nullopt) {
    return run([=](AppDatabase& d) {
      return d.insert(ProductsCompanion::insert(name, price, id, {}, {},
                                                barcode ? Value<QString>(*barcode) : Value<QString>(), {}, stock, {},
                                                {}, {}, favourite));
    });
  }

  void mount(int width = 1440) {
    runTask(ref().read(productsProvider).loadProducts());
    root = std::make_unique<AppRootView>(ref(), QStringLiteral("/ventas"));
    root->resize(width, 900);
    root->show();
    ASSERT_TRUE(waitUntil([&] { return screen() && screen()->startupDone(); }));
  }

  VentasScreen* screen() const { return root ? root->findChild<VentasScreen*>() : nullptr; }
  QLineEdit* field() const { return screen()->search()->bar()->field(); }
  template <class T>
  T* popup() const {
    return root->findChild<T*>();
  }
  void press(QWidget* target, int key, const QString& text = QString(), bool repeat = false) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text, repeat);
    QApplication::sendEvent(target, &down);
  }
  QWidget* focused() const { return QApplication::focusWidget() ? QApplication::focusWidget() : screen()->root(); }
  // Two favourites (3,600 for two breads and a milk) and cash with change,
  // card and SINPE without, on an open register.
  void breadMilkAndThreeMethods() {
    product(1, QStringLiteral("Pan"), 1500, 50, true);
    product(2, QStringLiteral("Leche"), 600, 50, true);
    run([](AppDatabase& d) {
      d.customStatement(QStringLiteral("DELETE FROM payment_methods"));
      for (const PaymentMethodModel& m : {PaymentMethodModel{0, QStringLiteral("Efectivo"), true, true},
                                          PaymentMethodModel{0, QStringLiteral("Tarjeta"), true, false},
                                          PaymentMethodModel{0, QStringLiteral("SINPE"), true, false}})
        d.member<PaymentMethodRepository>().addPaymentMethod(m);
      return 0;
    });
    openRegister();
  }

  testing_support::TestEngine platform;
  std::unique_ptr<AppRootView> root;
};

}  // namespace

namespace {

// Qt's complaints about font sizes while a test draws, the rest passed on.
QStringList* fontWarnings = nullptr;
QtMessageHandler otherMessages = nullptr;
void keepFontWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (fontWarnings && message.contains(QStringLiteral("size <= 0")))
    fontWarnings->append(message);
  else if (otherMessages)
    otherMessages(type, context, message);
}

}  // namespace

TEST(CartQuantityTest, PulsesInPixelAndPointFontsWithoutAskingForANegativeSize) {
  VentasClockGuard clock;
  QStringList warnings;
  fontWarnings = &warnings;
  otherMessages = qInstallMessageHandler(keepFontWarnings);
  // The theme gives pixel sizes, where a font's point size reads -1.
  for (const bool pixels : {true, false}) {
    AnimatedQuantity quantity(1);
    QFont font = quantity.font();
    if (pixels)
      font.setPixelSize(14);
    else
      font.setPointSize(11);
    quantity.setFont(font);
    quantity.resize(quantity.sizeHint());
    quantity.grab();
    quantity.setQuantity(2);
    clock.time.advance(AnimatedQuantity::kPulseMs / 2);
    EXPECT_GT(quantity.scale(), 1.0);
    quantity.grab();
  }
  qInstallMessageHandler(otherMessages);
  fontWarnings = nullptr;
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
}

TEST_F(CounterScreenTest, OpeningEmptiesTheCounterAndShowsTheTitleBar) {
  product(1, QStringLiteral("Pan"), 500, 10);
  runTask(ref().read(productsProvider).loadProducts());
  ref().read(cartProvider).addProduct(ref().read(productsProvider).state().first());
  ref().read(selectedCustomerProvider).set(CustomerModel{});
  ref().read(topMessageProvider).set(QStringLiteral("Venta #9 guardada correctamente"));
  mount();
  EXPECT_TRUE(ref().read(cartProvider).state().isEmpty());
  EXPECT_FALSE(ref().read(selectedCustomerProvider).state().has_value());
  EXPECT_FALSE(ref().read(topMessageProvider).state().has_value());
  EXPECT_TRUE(screen()->titleLabel()->text().contains(QStringLiteral("Punto de Venta")));
  EXPECT_TRUE(screen()->userLabel()->text().endsWith(QStringLiteral("Cajero no asignado")));
  EXPECT_EQ(screen()->cartPanel()->checkoutButton()->text(), QStringLiteral("CARRITO VACÍO"));
  EXPECT_FALSE(screen()->cartPanel()->checkoutButton()->isEnabled());
  // The search field has the focus between sales.
  EXPECT_TRUE(waitUntil([&] { return field()->hasFocus(); }));
}

TEST_F(CounterScreenTest, SplitsSixToFourBelow1024AndSevenToThreeFromIt) {
  mount(1023);
  EXPECT_EQ(screen()->bodyStretch(), std::make_pair(6, 4));
  root->resize(1024, 900);
  testing_support::drainEvents();
  EXPECT_EQ(screen()->bodyStretch(), std::make_pair(7, 3));
}

TEST_F(CounterScreenTest, F2OnAnEmptyCartShowsTheMessageAndStartsNoBuffer) {
  mount();
  press(focused(), Qt::Key_F2);
  ASSERT_TRUE(waitUntil([&] { return root->snackBarHost()->isShowing(); }));
  EXPECT_EQ(root->snackBarHost()->currentBar()->message, QStringLiteral("El carrito está vacío"));
  EXPECT_EQ(root->snackBarHost()->currentBar()->durationMs, 900);
  EXPECT_FALSE(ref().read(saleKeyBufferProvider).isActive());
  EXPECT_EQ(popup<PaymentDialogContainer>(), nullptr);
}

TEST_F(CounterScreenTest, HeldF2OpensOnePaymentDialogAndEscOnTopDoesNothingOnThePage) {
  product(1, QStringLiteral("Pan"), 500, 10);
  mount();
  ref().read(cartProvider).addProduct(ref().read(productsProvider).state().first());
  press(focused(), Qt::Key_F2);
  press(focused(), Qt::Key_F2, QString(), /*repeat=*/true);
  ASSERT_TRUE(waitUntil([&] { return popup<PaymentDialogContainer>() != nullptr; }));
  testing_support::drainEvents();
  EXPECT_EQ(root->findChildren<PaymentDialogContainer*>().size(), 1);
  EXPECT_FALSE(screen()->isFrontRoute());
  // Esc on the page while the dialog is on top: the page stays.
  press(screen()->root(), Qt::Key_Escape);
  testing_support::drainEvents();
  EXPECT_EQ(root->router()->currentPath(), QStringLiteral("/ventas"));
  // Closed without a result: no sale, the buffer stopped, the field focused again.
  closeDialog(popup<PaymentDialogContainer>());
  ASSERT_TRUE(waitUntil([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return popup<PaymentDialogContainer>() == nullptr && field()->hasFocus();
  }));
  EXPECT_FALSE(ref().read(saleKeyBufferProvider).isActive());
  EXPECT_EQ(ref().read(cartProvider).state().size(), 1);
}

TEST_F(CounterScreenTest, AClickOnAPaintedResultRowTakesThatRowsProduct) {
  product(1, QStringLiteral("Pan blanco"), 500, 10);
  product(2, QStringLiteral("Pan dulce"), 700, 10, false, QStringLiteral("7501234"));
  product(3, QStringLiteral("Pan integral"), 900, 10);
  mount();
  ASSERT_TRUE(waitUntil([&] { return ref().read(billingSettingsProvider).record() != nullptr; }));
  QTest::keyClicks(field(), QStringLiteral("pan"));
  SearchResultsDropdown* dropdown = screen()->search()->dropdown();
  ASSERT_EQ(dropdown->rowCount(), 3);
  // Between two rows (the hairline) nothing is taken.
  QTest::mouseClick(dropdown, Qt::LeftButton, {}, QPoint(20, dropdown->rowRect(1).bottom() + 1));
  testing_support::drainEvents();
  EXPECT_EQ(popup<QuantityDialog>(), nullptr);
  QTest::mouseClick(dropdown, Qt::LeftButton, {}, dropdown->rowRect(2).center());
  ASSERT_TRUE(waitUntil([&] { return popup<QuantityDialog>() != nullptr; }));
  press(popup<QuantityDialog>()->field(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return !ref().read(cartProvider).state().isEmpty(); }));
  EXPECT_EQ(ref().read(cartProvider).state().first().product.id, 3);
}

TEST_F(CounterScreenTest, SearchTakesTheHighlightedRowOnceAndAddsThroughTheQuantityDialog) {
  product(1, QStringLiteral("Pan blanco"), 500, 10);
  product(2, QStringLiteral("Pan dulce"), 700, 10);
  product(3, QStringLiteral("Pan integral"), 900, 10);
  mount();
  ASSERT_TRUE(waitUntil([&] { return ref().read(billingSettingsProvider).record() != nullptr; }));
  QTest::keyClicks(field(), QStringLiteral("PAN"));
  VentasSearchSection* search = screen()->search();
  ASSERT_EQ(search->results().size(), 3);
  EXPECT_TRUE(search->dropdown()->isVisible());
  EXPECT_EQ(search->highlighted(), 0);
  press(field(), Qt::Key_Down);
  press(field(), Qt::Key_Down, QString(), /*repeat=*/true);  // a held arrow moves once
  EXPECT_EQ(search->highlighted(), 1);
  // Two quick Enters take the product once.
  press(field(), Qt::Key_Return);
  press(field(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return popup<QuantityDialog>() != nullptr; }));
  testing_support::drainEvents();
  EXPECT_EQ(root->findChildren<QuantityDialog*>().size(), 1);
  QuantityDialog* dialog = popup<QuantityDialog>();
  EXPECT_EQ(dialog->field()->text(), QStringLiteral("1"));
  EXPECT_EQ(dialog->field()->selectedText(), QStringLiteral("1"));
  QTest::keyClick(dialog->field(), Qt::Key_3);
  press(dialog->field(), Qt::Key_Return);
  press(dialog->field(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return popup<QuantityDialog>() == nullptr; }));
  const CartList cart = ref().read(cartProvider).state();
  ASSERT_EQ(cart.size(), 1);
  EXPECT_EQ(cart.first().product.id, 2);
  EXPECT_EQ(cart.first().quantity, 3);
  EXPECT_EQ(ref().read(searchQueryProvider).state(), QString());
  EXPECT_TRUE(waitUntil([&] { return field()->hasFocus(); }));
  EXPECT_EQ(screen()->cartPanel()->checkoutButton()->text(), QStringLiteral("COBRAR ₡2100.00"));
  EXPECT_EQ(screen()->cartPanel()->totalLabel()->text(), QStringLiteral("₡2,100.00"));
}

TEST_F(CounterScreenTest, ARefusedProductKeepsTheQueryAndAnInactiveOneIsFoundButNotInTheGrid) {
  product(1, QStringLiteral("Pan"), 500, 0, /*favourite=*/true);
  // The stock guard reads the port's settings.
  port().settings->enableInventory = true;
  port().settings->blockSaleWhenOutOfStock = true;
  product(2, QStringLiteral("Queque viejo"), 500, 5, /*favourite=*/true);
  run([](AppDatabase& d) {
    return d.customUpdate(QStringLiteral("UPDATE products SET is_active = 0 WHERE id = 2"), {},
                          {QStringLiteral("products")});
  });
  mount();
  // The grid shows the active favourite only.
  EXPECT_EQ(screen()->grid()->tiles().size(), 1);
  QTest::keyClicks(field(), QStringLiteral("pan"));
  press(field(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return !port().snackBars.isEmpty(); }));
  EXPECT_EQ(ref().read(searchQueryProvider).state(), QStringLiteral("pan"));
  EXPECT_TRUE(ref().read(cartProvider).state().isEmpty());
  field()->clear();
  QTest::keyClicks(field(), QStringLiteral("queque"));
  ASSERT_EQ(screen()->search()->results().size(), 1);
  EXPECT_EQ(screen()->search()->results().first().id, 2);
  // While the field holds text the grid only says so.
  EXPECT_EQ(screen()->grid()->message()->text(), QStringLiteral("Resultados filtrados en la lista"));
}

// A page on a virtual clock from the start, its console read by the test.
class CounterScreenClockTest : public CounterScreenTest {
protected:
  VirtualTimeSource time;
  testing_support::ScopedClock clock{time};
  testing_support::ScopedConsoleSink console;
};

TEST_F(CounterScreenClockTest, BillingSettingsThatNeverArriveAddOneUnitAfterThreeSeconds) {
  product(1, QStringLiteral("Pan"), 500, 10);
  // The billing settings fail to load: the holder never gets a record.
  run([](AppDatabase& d) {
    return d.customUpdate(QStringLiteral("DROP TABLE billing_settings"), {}, {QStringLiteral("billing_settings")});
  });
  mount();
  ASSERT_TRUE(waitUntil([&] { return ref().read(billingSettingsProvider).state().hasError(); }));
  QTest::keyClicks(field(), QStringLiteral("pan"));
  press(field(), Qt::Key_Return);
  testing_support::drainEvents();
  EXPECT_TRUE(screen()->search()->busy());
  time.advance(2900);
  testing_support::drainEvents();
  EXPECT_TRUE(ref().read(cartProvider).state().isEmpty());
  // A second Enter while waiting takes nothing more.
  press(field(), Qt::Key_Return);
  time.advance(200);
  ASSERT_TRUE(waitUntil([&] { return !ref().read(cartProvider).state().isEmpty(); }));
  EXPECT_EQ(ref().read(cartProvider).state().first().quantity, 1);
  EXPECT_EQ(popup<QuantityDialog>(), nullptr);
  const QStringList printed = console.lines();
  EXPECT_TRUE(printed.filter(QStringLiteral("⚠️ Tiempo de espera agotado o error en settings: ")).size() == 1);
  root.reset();
  testing_support::drainEvents();
}

TEST_F(CounterScreenTest, HeaderTextsAndTheCustomerReset) {
  mount();
  ASSERT_TRUE(
      waitUntil([&] { return screen()->header()->invoiceLabel()->text().endsWith(QStringLiteral("#000001")); }));
  EXPECT_EQ(screen()->header()->customerLabel()->text(), QStringLiteral("Cliente: Consumidor final"));
  EXPECT_FALSE(screen()->header()->resetButton()->isVisible());
  CustomerModel walkIn;
  walkIn.id = 1;
  walkIn.name = QStringLiteral("Consumidor final");
  ref().read(selectedCustomerProvider).set(walkIn);
  EXPECT_FALSE(screen()->header()->resetButton()->isVisible());
  CustomerModel ana;
  ana.id = 7;
  ana.name = QStringLiteral("Ana");
  // The picker, scripted: it returns Ana.
  auto open = screen()->header()->openSelectCustomerDialog();
  ASSERT_TRUE(waitUntil([&] { return popup<SelectCustomerDialog>() != nullptr; }));
  closeDialog(popup<SelectCustomerDialog>(), ana);
  runTask(std::move(open));
  EXPECT_EQ(screen()->header()->customerLabel()->text(), QStringLiteral("Cliente: Ana"));
  EXPECT_TRUE(screen()->header()->resetButton()->isVisible());
  QTest::mouseClick(screen()->header()->resetButton(), Qt::LeftButton);
  EXPECT_FALSE(ref().read(selectedCustomerProvider).state().has_value());
  EXPECT_EQ(screen()->header()->customerLabel()->text(), QStringLiteral("Cliente: Consumidor final"));
  ASSERT_TRUE(root->snackBarHost()->isShowing());
  EXPECT_EQ(root->snackBarHost()->currentBar()->message, QStringLiteral("Cliente restablecido a Consumidor Final"));
  EXPECT_EQ(root->snackBarHost()->currentBar()->durationMs, 2000);
  EXPECT_TRUE(waitUntil([&] { return field()->hasFocus(); }));
}

namespace {

struct QuantityCase {
  const char* typed;     // what the key buffer holds when the dialog comes up
  const char* expected;  // the field after the first frame
};

}  // namespace

TEST_F(CounterScreenTest, QuantityDialogTakesTheBufferedDigitsAndGuardsItsClose) {
  product(1, QStringLiteral("Pan"), 500, 10);
  mount();
  const domain::Product pan = ref().read(productsProvider).state().first();
  int closes = 0;
  auto openDialog = [&](const QString& typed) {
    ref().read(saleKeyBufferProvider).start();
    for (QChar c : typed)
      ref().read(saleKeyBufferProvider).handle(QKeyEvent(QEvent::KeyPress, 0, Qt::NoModifier, QString(c)));
    auto* text = new QuantityText();
    auto* focus = new QuantityFocus();
    auto task = showQuantityDialog(QPointer<QWidget>(screen()), ref(), pan, text, focus, [&closes] { ++closes; });
    EXPECT_TRUE(waitUntil([&] {
      QuantityDialog* d = popup<QuantityDialog>();
      return d && !ref().read(saleKeyBufferProvider).isActive();
    }));
    return std::make_tuple(std::move(task), text, focus);
  };

  const QuantityCase cases[] = {{"12345", "1234"}, {"1.5", "15"}, {"", "1"}};
  for (const auto& c : cases) {
    auto [task, text, focus] = openDialog(QString::fromUtf8(c.typed));
    QuantityDialog* d = popup<QuantityDialog>();
    EXPECT_EQ(d->field()->text(), QString::fromUtf8(c.expected)) << c.typed;
    d->closeDialog();
    runTask(std::move(task));
    disposeQuantityDialogResources(text, focus);
  }
  EXPECT_EQ(closes, 3);
  EXPECT_TRUE(ref().read(cartProvider).state().isEmpty());

  {
    // Empty counts 1; 0 keeps the dialog open; the steppers.
    auto [task, text, focus] = openDialog(QString());
    QuantityDialog* d = popup<QuantityDialog>();
    d->field()->setText(QStringLiteral("0"));
    d->addProductAndClose();
    EXPECT_FALSE(d->isClosed());
    d->field()->setText(QStringLiteral("1"));
    QTest::mouseClick(d->minusButton(), Qt::LeftButton);
    EXPECT_EQ(d->field()->text(), QStringLiteral("1"));
    d->field()->setText(QStringLiteral("9999"));
    QTest::mouseClick(d->plusButton(), Qt::LeftButton);
    EXPECT_EQ(d->field()->text(), QStringLiteral("10000"));
    // Typing stops at four digits.
    d->field()->setText(QStringLiteral("123"));
    d->field()->setCursorPosition(3);
    QTest::keyClicks(d->field(), QStringLiteral("45"));
    EXPECT_EQ(d->field()->text(), QStringLiteral("1234"));
    d->field()->clear();
    press(d->field(), Qt::Key_F2);
    press(d->field(), Qt::Key_Return);
    runTask(std::move(task));
    disposeQuantityDialogResources(text, focus);
  }
  ASSERT_EQ(ref().read(cartProvider).state().size(), 1);
  EXPECT_EQ(ref().read(cartProvider).state().first().quantity, 1);
  EXPECT_EQ(closes, 4);

  {
    // A click outside: nothing added, the callback once.
    auto [task, text, focus] = openDialog(QStringLiteral("7"));
    Navigator* nav = Navigator::rootOf(screen());
    ASSERT_NE(nav, nullptr);
    QWidget* route = nav->topRoute();
    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(3, 3));
    runTask(std::move(task));
    disposeQuantityDialogResources(text, focus);
  }
  EXPECT_EQ(closes, 5);
  EXPECT_EQ(ref().read(cartProvider).state().first().quantity, 1);
}

TEST_F(CounterScreenTest, AWholeSaleByKeyboardEmptiesTheCartAndShowsTheSuccessTitle) {
  product(1, QStringLiteral("Pan casero"), 1250.5, 10, true, QStringLiteral("7501"));
  openRegister();
  VentasClockGuard clock;
  mount();
  ASSERT_TRUE(waitUntil([&] { return ref().read(billingSettingsProvider).record() != nullptr; }));
  QTest::keyClicks(field(), QStringLiteral("case"));
  press(field(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return popup<QuantityDialog>() != nullptr; }));
  testing_support::drainEvents();
  press(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return !ref().read(cartProvider).state().isEmpty() && field()->hasFocus(); }));
  press(field(), Qt::Key_F2);
  ASSERT_TRUE(waitUntil([&] { return popup<PaymentDialogContainer>() != nullptr; }));
  EXPECT_TRUE(ref().read(saleKeyBufferProvider).isActive());
  PaymentDialogContainer* payment = popup<PaymentDialogContainer>();
  ASSERT_TRUE(waitUntil([&] { return payment->session()->selectedMethodId().has_value(); }));
  clock.time.advance(PaymentDialogContent::kReadyMs);
  press(payment->content()->amountField(), Qt::Key_Return);
  ASSERT_TRUE(payment->session()->isProcessing());
  for (int stage : {PaymentSession::kProcessingMs, PaymentSession::kSuccessMs, PaymentSession::kFadeMs})
    clock.time.advance(stage);
  ASSERT_TRUE(waitUntil([&] { return ref().read(cartProvider).state().isEmpty(); }));
  EXPECT_EQ(count(QStringLiteral("invoices")), 1);
  ASSERT_TRUE(waitUntil(
      [&] { return screen()->titleLabel()->text().contains(QStringLiteral("Venta #1 guardada correctamente")); }));
  // onSaleComplete 400 ms after the checkout gives the field the focus back.
  // Only timers due within those 400 ms are run, so the title stays.
  qint64 spent = 0;
  ASSERT_TRUE(waitUntil([&] {
    if (logText().contains(QStringLiteral("Callback 'onSaleComplete'"))) return true;
    if (clock.time.pendingTimers() > 0 && clock.time.msUntilNextTimer() <= 400 - spent) {
      spent += clock.time.msUntilNextTimer();
      clock.time.advanceToNext();
    }
    return false;
  }));
  EXPECT_TRUE(screen()->titleLabel()->text().contains(QStringLiteral("Venta #1 guardada correctamente")));
  EXPECT_TRUE(waitUntil([&] { return field()->hasFocus(); }));
  // The title message goes after 4 seconds.
  clock.time.advance(4000);
  EXPECT_TRUE(waitUntil([&] { return screen()->titleLabel()->text().contains(QStringLiteral("Punto de Venta")); }));
  root.reset();
}

TEST_F(CounterScreenTest, TitleBackButtonAndHighlightAnimateAndTheCheckoutRefusalShowsAtTheTop) {
  product(1, QStringLiteral("Pan blanco"), 500, 10);
  product(2, QStringLiteral("Pan dulce"), 700, 10);
  VentasClockGuard clock;
  mount();
  // The title's new content slides in over 300 ms.
  ref().read(topMessageProvider).set(QStringLiteral("Venta #3 guardada correctamente"));
  EXPECT_EQ(screen()->titleSlideProgress(), 0.0);
  clock.time.advance(VentasScreen::kTitleSlideMs / 2);
  EXPECT_GT(screen()->titleSlideProgress(), 0.0);
  EXPECT_LT(screen()->titleSlideProgress(), 1.0);
  clock.time.advance(VentasScreen::kTitleSlideMs);
  EXPECT_EQ(screen()->titleSlideProgress(), 1.0);
  // The back button's scale follows the press over 120 ms.
  QTest::mousePress(screen()->backButton(), Qt::LeftButton);
  EXPECT_EQ(screen()->backScale(), 0.92);
  EXPECT_EQ(screen()->backScaleShown(), 1.0);
  clock.time.advance(VentasScreen::kBackScaleMs + 16);
  EXPECT_DOUBLE_EQ(screen()->backScaleShown(), 0.92);
  screen()->backButton()->setDown(false);
  // The drop-down's highlight moves over 100 ms.
  QTest::keyClicks(field(), QStringLiteral("pan"));
  clock.time.advance(SearchResultsDropdown::kHighlightMs + 16);
  press(field(), Qt::Key_Down);
  EXPECT_EQ(screen()->search()->dropdown()->highlightProgress(), 0.0);
  clock.time.advance(SearchResultsDropdown::kHighlightMs + 16);
  EXPECT_EQ(screen()->search()->dropdown()->highlightProgress(), 1.0);
  // Coming back to the application reads the keyboard again.
  const int resyncs = screen()->keyboardResyncs();
  emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
  EXPECT_EQ(screen()->keyboardResyncs(), resyncs + 1);
  // A checkout refusal: 450 wide at the top of the window.
  ref().read(salesMessageSlotProvider).current()->errorBar(QStringLiteral("Exception: No hay caja abierta"));
  ASSERT_TRUE(root->snackBarHost()->isShowing());
  EXPECT_EQ(root->snackBarHost()->currentBar()->placement, SnackBarPlacement::top);
  EXPECT_LT(root->snackBarHost()->geometry().top(), root->height() / 2);
  root.reset();
}

TEST_F(CounterScreenTest, AClickOnTheCustomersNameOpensThePicker) {
  mount();
  QLabel* name = screen()->header()->customerLabel();
  QTest::mouseClick(name, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return popup<SelectCustomerDialog>() != nullptr; }));
  closeDialog(popup<SelectCustomerDialog>());
  ASSERT_TRUE(waitUntil([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return popup<SelectCustomerDialog>() == nullptr;
  }));
}

namespace {

// One sale rung up with the keyboard: the choice, the field, its status line
// and the parts the dialog held just before Enter, then what the database
// holds for the sale ("method amount received change" per payment and, on
// credit, "balance x"); nothing when no sale was stored.
struct SaleOutcome {
  QString method;
  QString field;
  QString status;
  QStringList held;
  QStringList stored;
  bool operator==(const SaleOutcome&) const = default;
};

void PrintTo(const SaleOutcome& o, std::ostream* os) {
  *os << "{" << o.method.toStdString() << " | " << o.field.toStdString() << " | " << o.status.toStdString() << " | "
      << o.held.join(u';').toStdString() << " | " << o.stored.join(u';').toStdString() << "}";
}

// A ₡5 chewing gum and a ₡2,950 cake; cash with change, card and SINPE
// without; credit sales on, with Ana, a registered customer, for credit sales.
// The keys go to the shown window after the start-up's window calls.
class CounterKeysTest : public CounterScreenTest {
protected:
  static constexpr qint64 kAna = 7;

  void SetUp() override {
    product(1, QStringLiteral("Chicle"), 5, 1000);
    product(2, QStringLiteral("Queque"), 2950, 1000);
    run([](AppDatabase& d) {
      d.customStatement(QStringLiteral("DELETE FROM payment_methods"));
      for (const PaymentMethodModel& m : {PaymentMethodModel{0, QStringLiteral("Efectivo"), true, true},
                                          PaymentMethodModel{0, QStringLiteral("Tarjeta"), true, false},
                                          PaymentMethodModel{0, QStringLiteral("SINPE"), true, false}})
        d.member<PaymentMethodRepository>().addPaymentMethod(m);
      return 0;
    });
    run([c = ana](AppDatabase& d) { return d.insert(c.toCompanion()); });
    openRegister();
    mount();
    testing_support::replayStartupWindowCalls(root.get());
    ASSERT_TRUE(waitUntil([&] { return ref().read(billingSettingsProvider).record() != nullptr; }));
    BillingSettingsModel on = *ref().read(billingSettingsProvider).record();
    on.enableCreditSales = true;
    runTask(ref().read(billingSettingsProvider).saveSettings(on));
    window = root.get();
  }
  void TearDown() override { root.reset(); }

  // The keys of a text: 'v' is arrow down, the rest typed as characters.
  void key(QChar c) {
    if (c == u'v')
      testing_support::typeInto(window, Qt::Key_Down);
    else
      QTest::keyClick(window->windowHandle(), c.toLatin1());
  }
  void enter() {
    testing_support::typeInto(window, Qt::Key_Return);
    testing_support::drainEvents();
  }
  PaymentDialogContainer* dialog() const { return popup<PaymentDialogContainer>(); }
  bool dialogUp() const {
    PaymentDialogContainer* d = dialog();
    return d && d->content() && !d->content()->handingOver();
  }

  // F2 on a cart of one `productId` (on Ana's account when `credit`), then
  // `keys` sent `firstMs` after F2 and `apartMs` apart on the clock, the
  // window's events handled between them; then Enter. A part Enter adds is
  // completed on the next method when `completeParts`, else the dialog is
  // cancelled; a text that reads no amount leaves the dialog open to Esc.
  SaleOutcome sell(qint64 productId, bool credit, const QString& keys, int firstMs, int apartMs,
                   bool completeParts = true) {
    const std::string label = keys.toStdString() + " from " + std::to_string(firstMs) + " ms, " +
                              std::to_string(apartMs) + " ms apart" + (credit ? " on credit" : "");
    SCOPED_TRACE(label);
    ref().read(cartProvider).clearCart();
    for (const domain::Product& p : ref().read(productsProvider).state())
      if (p.id == productId) ref().read(cartProvider).addProduct(p);
    if (credit) ref().read(selectedCustomerProvider).set(ana);
    EXPECT_TRUE(waitUntil([&] {
      if (clock.time.pendingTimers() > 0) clock.time.advanceToNext();
      return holdsKeyFocus(field()) && !dialog();
    }));
    const qint64 invoices = count(QStringLiteral("invoices"));
    testing_support::typeInto(window, Qt::Key_F2);
    int now = 0;
    for (int i = 0; i < keys.size(); ++i) {
      const int at = firstMs + i * apartMs;
      clock.time.advance(at - now);
      now = at;
      testing_support::drainEvents();
      key(keys[i]);
    }
    clock.time.advance(PaymentDialogContent::kReadyMs);
    EXPECT_TRUE(waitUntil([&] { return dialogUp(); }));
    testing_support::drainEvents();
    PaymentDialogContainer* payment = dialog();
    if (!payment) return {};
    PaymentSession* session = payment->session();
    const PaymentInput* input =
        session->isCreditSelected() ? payment->content()->creditPanel()->input() : payment->content()->input();
    SaleOutcome out{session->selectedMethodName(), input->field()->text(), input->status()->text(), {}, {}};
    for (const PaymentEntry& e : session->payments())
      out.held << QStringLiteral("%1 %2").arg(e.methodName).arg(e.amount, 0, 'f', 2);
    const qsizetype parts = session->payments().size();
    enter();
    if (!session->isProcessing() && session->payments().size() > parts && completeParts) {
      key(u'v');
      testing_support::drainEvents();
      enter();
    }
    if (!session->isProcessing()) {
      testing_support::typeInto(window, Qt::Key_Escape);
      EXPECT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !dialog();
      }));
      EXPECT_EQ(count(QStringLiteral("invoices")), invoices);
      return out;
    }
    for (int stage : {PaymentSession::kProcessingMs, PaymentSession::kSuccessMs, PaymentSession::kFadeMs})
      clock.time.advance(stage);
    EXPECT_TRUE(waitUntil([&] {
      if (clock.time.pendingTimers() > 0) clock.time.advanceToNext();
      return count(QStringLiteral("invoices")) == invoices + 1 && ref().read(cartProvider).state().isEmpty() &&
             !dialog() &&
             logText().count(QStringLiteral("Callback 'onSaleComplete'")) == int(count(QStringLiteral("invoices")));
    }));
    out.stored = run([](AppDatabase& d) {
      QStringList rows;
      for (const QueryRow& r :
           d.customSelect(QStringLiteral("SELECT m.name, p.amount, p.received_amount, p.change_given FROM payments p "
                                         "JOIN payment_methods m ON m.id = p.method_id "
                                         "WHERE p.invoice_id = (SELECT MAX(id) FROM invoices) ORDER BY p.id")))
        rows << QStringLiteral("%1 %2 %3 %4")
                    .arg(r.at(0).toText())
                    .arg(r.at(1).toReal(), 0, 'f', 2)
                    .arg(r.at(2).toReal(), 0, 'f', 2)
                    .arg(r.at(3).toReal(), 0, 'f', 2);
      for (const QueryRow& r : d.customSelect(
               QStringLiteral("SELECT balance FROM invoices WHERE id = (SELECT MAX(id) FROM invoices) AND is_credit")))
        rows << QStringLiteral("balance %1").arg(r.at(0).toReal(), 0, 'f', 2);
      return rows;
    });
    return out;
  }

  VentasClockGuard clock;
  QWidget* window = nullptr;
  const CustomerModel ana{kAna,
                          QStringLiteral("Ana Solís"),
                          {},
                          {},
                          {},
                          {},
                          QStringLiteral("Cédula Fisica"),
                          QDateTime(QDate(2024, 1, 1), QTime(8, 0))};
};

}  // namespace

// Amounts typed in the dialog (the cash amount, the down payment of a credit
// sale) read as the program prints them: a comma before a group of three
// digits separates thousands, a point starts at most two decimals; any other
// text reads no amount, says "Ingrese un monto" and Enter stores nothing.
TEST_F(CounterKeysTest, TypedAmountsReadAsPrintedAndEnterStoresWhatWasMeant) {
  const QString none = QStringLiteral("Ingrese un monto");
  struct Case {
    const char* typed;
    qint64 product;  // 1: ₡5, 2: ₡2,950
    bool credit;     // typed as the down payment, after three arrows to "Venta a Crédito"
    const char* status;
    QStringList stored;  // empty: Enter stores nothing
  };
  const QStringList nothing;
  const Case cases[] = {
      {"1,000", 1, false, "CAMBIO: ₡995.00", {"Efectivo 5.00 1000.00 995.00"}},
      {"10,000", 1, false, "CAMBIO: ₡9,995.00", {"Efectivo 5.00 10000.00 9995.00"}},
      {"1,000.50", 1, false, "CAMBIO: ₡995.50", {"Efectivo 5.00 1000.50 995.50"}},
      {"12,5", 1, false, nullptr, nothing},
      {"1.000", 1, false, nullptr, nothing},
      {"3,50", 1, false, nullptr, nothing},
      {"10000", 1, false, "CAMBIO: ₡9,995.00", {"Efectivo 5.00 10000.00 9995.00"}},
      {"12.5", 1, false, "CAMBIO: ₡7.50", {"Efectivo 5.00 12.50 7.50"}},
      {"abc", 1, false, nullptr, nothing},
      // On ₡2,950 a smaller amount is a part: the card pays the rest.
      {"1,000", 2, false, "FALTA: ₡1,950.00", {"Efectivo 1000.00 1000.00 0.00", "Tarjeta 1950.00 1950.00 0.00"}},
      {"10,000", 2, false, "CAMBIO: ₡7,050.00", {"Efectivo 2950.00 10000.00 7050.00"}},
      {"1,000.50", 2, false, "FALTA: ₡1,949.50", {"Efectivo 1000.50 1000.50 0.00", "Tarjeta 1949.50 1949.50 0.00"}},
      {"12,5", 2, false, nullptr, nothing},
      {"1.000", 2, false, nullptr, nothing},
      {"3,50", 2, false, nullptr, nothing},
      {"10000", 2, false, "CAMBIO: ₡7,050.00", {"Efectivo 2950.00 10000.00 7050.00"}},
      {"12.5", 2, false, "FALTA: ₡2,937.50", {"Efectivo 12.50 12.50 0.00", "Tarjeta 2937.50 2937.50 0.00"}},
      {"abc", 2, false, nullptr, nothing},
      // The down payment: an unreadable one is refused, never taken as none; one
      // that covers the sale leaves no debt.
      {"1,000", 2, true, "FALTA: ₡1,950.00", {"Efectivo 1000.00 1000.00 0.00", "balance 1950.00"}},
      {"10,000", 2, true, "CAMBIO: ₡7,050.00", {"Efectivo 2950.00 10000.00 7050.00"}},
      {"1,000.50", 2, true, "FALTA: ₡1,949.50", {"Efectivo 1000.50 1000.50 0.00", "balance 1949.50"}},
      {"12,5", 2, true, nullptr, nothing},
      {"1.000", 2, true, nullptr, nothing},
      {"3,50", 2, true, nullptr, nothing},
      {"10000", 2, true, "CAMBIO: ₡7,050.00", {"Efectivo 2950.00 10000.00 7050.00"}},
      {"12.5", 2, true, "FALTA: ₡2,937.50", {"Efectivo 12.50 12.50 0.00", "balance 2937.50"}},
      {"abc", 2, true, nullptr, nothing},
  };
  for (const Case& c : cases) {
    const QString typed = QString::fromUtf8(c.typed);
    SCOPED_TRACE(typed.toStdString() + (c.product == 1 ? " on 5" : " on 2950") + (c.credit ? " on credit" : ""));
    // Typed once the dialog is up, 300 ms apart: the dialog's own keys.
    const SaleOutcome o = sell(c.product, c.credit, (c.credit ? QStringLiteral("vvv") : QString()) + typed, 300, 300);
    EXPECT_EQ(o.method, c.credit ? PaymentSession::kCreditChoiceName : QStringLiteral("Efectivo"));
    EXPECT_EQ(o.field, typed);
    EXPECT_EQ(o.status, c.status ? QString::fromUtf8(c.status) : none);
    EXPECT_TRUE(o.held.isEmpty());
    EXPECT_EQ(o.stored, c.stored);
  }
}

// Keys typed right after F2, before the dialog can take them, are kept by the
// counter and taken over whole: the arrows move the choice first, then the
// text goes into the field of the method reached, a comma that starts no
// thousands group being the point; nothing is stored on the way. The same
// keys 300 ms apart are the dialog's own, each one acting in the field.
TEST_F(CounterKeysTest, KeysRightAfterF2MoveFirstThenFillTheFieldOfTheMethodReached) {
  struct Case {
    const char* keys;
    bool credit;
    SaleOutcome fast;  // 0, 5, 30 or 60 ms after F2, 5 ms apart
    SaleOutcome slow;  // 300 ms apart
  };
  const QString card = QStringLiteral("Tarjeta");
  const QString sinpe = QStringLiteral("SINPE");
  const QString credit = PaymentSession::kCreditChoiceName;
  const Case cases[] = {
      // Two below the default, 12.5 in its field, nothing stored; Enter then
      // adds it as a part (the dialog is cancelled). Typed slowly, "12,5"
      // reads no amount, so the arrows store nothing either.
      {"12,5vv",
       false,
       {sinpe, QStringLiteral("12.5"), QStringLiteral("FALTA: ₡2,937.50"), {}, {}},
       {sinpe, QStringLiteral("2950.00"), QStringLiteral("CAMBIO: ₡0.00"), {}, {"SINPE 2950.00 2950.00 0.00"}}},
      // Three below is the credit choice: 1,000 is the down payment.
      {"1,000vvv",
       true,
       {credit,
        QStringLiteral("1,000"),
        QStringLiteral("FALTA: ₡1,950.00"),
        {},
        {"Efectivo 1000.00 1000.00 0.00", "balance 1950.00"}},
       {credit,
        QStringLiteral("0.00"),
        QStringLiteral("Ingrese un monto"),
        {"Efectivo 1000.00"},
        {"Efectivo 1000.00 1000.00 0.00", "balance 1950.00"}}},
      {"10000",
       false,
       {QStringLiteral("Efectivo"),
        QStringLiteral("10000"),
        QStringLiteral("CAMBIO: ₡7,050.00"),
        {},
        {"Efectivo 2950.00 10000.00 7050.00"}},
       {QStringLiteral("Efectivo"),
        QStringLiteral("10000"),
        QStringLiteral("CAMBIO: ₡7,050.00"),
        {},
        {"Efectivo 2950.00 10000.00 7050.00"}}},
      {"v2950",
       false,
       {card, QStringLiteral("2950"), QStringLiteral("CAMBIO: ₡0.00"), {}, {"Tarjeta 2950.00 2950.00 0.00"}},
       {card, QStringLiteral("2950"), QStringLiteral("CAMBIO: ₡0.00"), {}, {"Tarjeta 2950.00 2950.00 0.00"}}},
  };
  for (const Case& c : cases) {
    const QString keys = QString::fromUtf8(c.keys);
    for (int first : {0, 5, 30, 60})
      EXPECT_EQ(sell(2, c.credit, keys, first, 5, /*completeParts=*/false), c.fast) << c.keys << " from " << first;
    EXPECT_EQ(sell(2, c.credit, keys, 300, 300, /*completeParts=*/false), c.slow) << c.keys << " slowly";
  }
}

TEST_F(CounterScreenTest, ASaleOfOtherProductsKeepsTheFavouriteTilesAChangedFavouriteRedrawsThem) {
  product(1, QStringLiteral("Pan"), 500, 10, /*favourite=*/true);
  product(2, QStringLiteral("Queso"), 700, 10);
  mount();
  ASSERT_TRUE(waitUntil([&] { return ref().read(billingSettingsProvider).record() != nullptr; }));
  VentasProductGrid* grid = screen()->grid();
  ASSERT_TRUE(waitUntil([&] { return grid->tiles().size() == 1; }));
  const QPointer<QWidget> before = grid->tiles().first();
  auto change = [&](const char* sql, qint64 id) {
    run([sql](AppDatabase& d) { return d.customUpdate(QString::fromLatin1(sql), {}, {QStringLiteral("products")}); });
    runTask(ref().read(productsProvider).refreshProducts({id}));
    testing_support::drainEvents();
  };
  change("UPDATE products SET stock = 9 WHERE id = 2", 2);
  ASSERT_EQ(grid->tiles().size(), 1);
  EXPECT_EQ(grid->tiles().first(), before.data());
  change("UPDATE products SET price = 650 WHERE id = 1", 1);
  ASSERT_EQ(grid->tiles().size(), 1);
  QStringList texts;
  const auto tileTexts = [&] {
    texts.clear();
    for (QLabel* l : grid->tiles().first()->findChildren<QLabel*>()) texts << l->text();
    return texts.contains(QStringLiteral("₡650.00"));
  };
  waitUntil(tileTexts);
  EXPECT_TRUE(texts.contains(QStringLiteral("₡650.00"))) << texts.join(QLatin1Char('|')).toStdString();
  // The tile holds the product as it is now: a click adds it at its new price.
  QTest::mouseClick(grid->tiles().first(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return popup<QuantityDialog>() != nullptr; }));
  press(popup<QuantityDialog>()->field(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return !ref().read(cartProvider).state().isEmpty(); }));
  EXPECT_EQ(ref().read(cartProvider).state().first().product.price, 650);
}

TEST_F(CounterScreenTest, FavouriteTilesFillTheGridOnTheFirstVisitAndFollowItsWidth) {
  for (int i = 1; i <= 4; ++i) product(i, QStringLiteral("Pan %1").arg(i), 500, 10, true);
  mount(1366);
  VentasProductGrid* grid = screen()->grid();
  auto filled = [&] {
    const int viewport = grid->findChild<QScrollArea*>()->viewport()->width();
    // Tiles share the viewport's width: 8 px margins, 10 px gaps.
    const int columns = grid->columns();
    return columns == ventas::gridColumns(viewport) && grid->tiles().size() == 4 &&
           grid->tiles().first()->width() == int((viewport - 16 - (columns - 1) * 10) / double(columns));
  };
  EXPECT_TRUE(waitUntil(filled)) << grid->findChild<QScrollArea*>()->viewport()->width() << " " << grid->columns()
                                 << " " << grid->tiles().first()->width() << " " << grid->width();
  EXPECT_GT(grid->tiles().first()->width(), 100);
  root->resize(1024, 768);
  EXPECT_TRUE(waitUntil(filled)) << grid->findChild<QScrollArea*>()->viewport()->width() << " " << grid->columns()
                                 << " " << grid->tiles().first()->width() << " " << grid->width();
}

// Pasted, dropped or composed text obeys the same four-digit rule as typing,
// and Enter on a text the rule refuses adds nothing.
TEST_F(CounterScreenTest, QuantityRefusesPastedTextThatTypingCouldNotEnter) {
  product(1, QStringLiteral("Pan"), 1000, 10);
  mount();
  const domain::Product pan = ref().read(productsProvider).state().first();
  for (const char* refused : {"250000", "99999999999", "-5", "12abc"}) {
    const QString text = QString::fromUtf8(refused);
    auto* quantityText = new QuantityText();
    auto* focus = new QuantityFocus();
    auto task = showQuantityDialog(QPointer<QWidget>(screen()), ref(), pan, quantityText, focus, [] {});
    QuantityDialog* d = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      d = popup<QuantityDialog>();
      return d && d->field()->hasFocus() && d->field()->hasSelectedText();
    })) << refused;
    QApplication::clipboard()->setText(text);
    QTest::keySequence(d->field(), QKeySequence::Paste);
    EXPECT_EQ(d->field()->text(), QStringLiteral("1")) << refused;
    QInputMethodEvent composed;
    composed.setCommitString(text);
    QApplication::sendEvent(d->field(), &composed);
    EXPECT_EQ(d->field()->text(), QStringLiteral("1")) << refused;
    // Put there by code, past the rule: Enter adds nothing and the dialog stays.
    d->field()->setText(text);
    press(d->field(), Qt::Key_Return);
    testing_support::drainEvents();
    EXPECT_FALSE(d->isClosed()) << refused;
    EXPECT_TRUE(ref().read(cartProvider).state().isEmpty()) << refused;
    d->closeDialog();
    runTask(std::move(task));
    disposeQuantityDialogResources(quantityText, focus);
  }
}

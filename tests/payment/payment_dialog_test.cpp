// The payment dialog and the customer picker offscreen: keys and guards,
// the texts that follow the typed amount, partial entries, the credit panel,
// and the picker's filter, keys, pages and new customer.

#include "base/time/virtual_time_source.h"
#include "domain/settings/billing_settings_model.h"
#include "domain/customers/customer_model.h"
#include "store/sale/customers_table.h"
#include "state/catalog/products_provider.h"
#include "state/customers/customer_providers.h"
#include "state/sale/cart_provider.h"
#include "state/sale/payment_method_provider.h"
#include "state/sale/sale_key_buffer.h"
#include "state/settings/billing_settings_provider.h"
#include "ui/customers/customer_modal.h"
#include "ui/sale/payment_dialog.h"
#include "ui/sale/select_customer_dialog.h"
#include "ui/sale/ventas_screen.h"
#include "ui/shell/app_root_view.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/navigator.h"
#include "ui/shell/snack_bar_host.h"
#include "sales/sales_fixture.h"
#include "support/event_loop.h"
#include "support/test_engine.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using testing_support::runTask;
using testing_support::waitUntil;

namespace {

// Shows the real sales screen offscreen and drives the payment dialog and the customer picker with
// key events, on a virtual clock. openDialog() and openPicker() start a dialog and keep its
// pending task in shown_ or picked_; the test then works on the visible popup, and awaiting the
// task gives what the dialog closed with. mount() must come before either of them, and customers
// are stored before mount() so that the first load finds them. Timers move only with
// clock.advance(), while loading is awaited with waitUntil().
class PaymentDialogTest : public SalesTest {
protected:
  PaymentDialogTest() { TimeSource::setCurrent(&clock); }
  // The pending dialog tasks are dropped first, then the widgets, while the providers of the base
  // fixture are still alive. Deferred deletions and leftover events run while the clock is still
  // current; it is detached at the end because it dies with this object.
  ~PaymentDialogTest() override {
    shown_.reset();
    picked_.reset();
    root.reset();
    ref().read(saleKeyBufferProvider).stop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    testing_support::drainEvents();
    TimeSource::setCurrent(nullptr);
  }

  // The ASSERTs leave this helper alone, not the test that called it. Waiting for the settings
  // record matters to allowCredit(), which dereferences it.
  void mount() {
    root = std::make_unique<AppRootView>(ref(), QStringLiteral("/ventas"));
    root->resize(1440, 900);
    root->show();
    ASSERT_TRUE(waitUntil([&] { return screen() && screen()->startupDone(); }));
    ASSERT_TRUE(waitUntil([&] { return ref().read(billingSettingsProvider).record() != nullptr; }));
  }
  // Changes a copy of the loaded record and saves it, so the other settings stay as they are.
  // Needs mount() first, and has to precede openDialog() for credit to be among the choices.
  void allowCredit() {
    BillingSettingsModel on = *ref().read(billingSettingsProvider).record();
    on.enableCreditSales = true;
    runTask(ref().read(billingSettingsProvider).saveSettings(on));
  }
  // Writes the row directly, past the customer list. The optional values come as email, phone,
  // identification, while the model takes them in the reverse order; they share one type, so a
  // mix-up would compile.
  void customer(qint64 id, const QString& name, std::optional<QString> email = {}, std::optional<QString> phone = {},
                std::optional<QString> identification = {}) {
    const CustomerModel c{id,
                          name,
                          identification,
                          phone,
                          email,
                          {},
                          QStringLiteral("Cédula Fisica"),
                          QDateTime(QDate(2024, 1, 1), QTime(8, 0))};
    run([c](AppDatabase& d) { return d.insert(c.toCompanion()); });
  }

  VentasScreen* screen() const { return root ? root->findChild<VentasScreen*>() : nullptr; }
  // The one on show (a closed one may wait for its deferred deletion).
  template <class T>
  T* popup() const {
    // Several popups can be open at once, such as the new customer form over the picker, so the
    // search goes by type and visibility.
    for (T* w : root->findChildren<T*>())
      if (w->isVisible()) return w;
    return nullptr;
  }
  // Delivers the key straight to the target, whatever has the focus, and returns after it was
  // handled. With repeat set it counts as the auto-repeat of a held key; no release is sent.
  static void press(QWidget* target, int key, bool repeat = false) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, QString(), repeat);
    QApplication::sendEvent(target, &down);
  }
  QString snack() const {
    const SnackBar* bar = root->snackBarHost()->currentBar();
    return bar ? bar->message : QString();
  }

  // The dialog over a cart of one line of `total`, its first choice made.
  PaymentDialogContainer* openDialog(double total) {
    // The product must be the first one loaded, because the cart takes first(). A test that opens
    // the dialog twice therefore has to delete the products and clear the cart in between.
    addProduct(100, QStringLiteral("Venta"), total, 100);
    runTask(ref().read(productsProvider).loadProducts());
    ref().read(cartProvider).addProduct(ref().read(productsProvider).state().first());
    // The task stays pending until the dialog closes. It is kept here because the test has to go
    // on typing in the meantime.
    shown_.emplace(showPaymentDialog(screen(), ref()));
    // EXPECT rather than ASSERT, since a function that returns a value cannot use ASSERT. On
    // failure the answer may be null.
    EXPECT_TRUE(waitUntil([&] {
      auto* d = popup<PaymentDialogContainer>();
      return d && d->content() && d->session()->selectedMethodId().has_value();
    }));
    return popup<PaymentDialogContainer>();
  }
  // Looked up on each call, so it follows the dialog now on show and the field its content
  // currently offers.
  QLineEdit* amount() const { return popup<PaymentDialogContainer>()->content()->amountField(); }
  // Selecting first makes the keys replace the prefilled amount. The characters arrive one at a
  // time, so the dialog reacts to each partial text as well.
  void type(const QString& text) {
    amount()->selectAll();
    QTest::keyClicks(amount(), text);
  }
  // Lets the confirmation run out and answers what the dialog closed with.
  PaymentDialogResult closedWith() {
    // One advance per stage, as each stage's timer may start only when the one before has fired.
    // Time a test has already let pass does no harm.
    for (int stage : {PaymentSession::kProcessingMs, PaymentSession::kSuccessMs, PaymentSession::kFadeMs})
      clock.advance(stage);
    EXPECT_EQ(Navigator::rootOf(screen())->popupCount(), 0);
    // Moves the task out, so this can be called once for each openDialog(); shown_ still holds a
    // value afterwards, but a spent one.
    return runTask(std::move(*shown_));
  }
  SelectCustomerDialog* openPicker() {
    picked_.emplace(showDialog<CustomerModel>(Navigator::rootOf(screen()), new SelectCustomerDialog(ref())));
    // Waits for the shared list as well as for the picker, so that a test starts from a settled
    // first page.
    EXPECT_TRUE(waitUntil([&] {
      auto* p = popup<SelectCustomerDialog>();
      return p && !p->isShowingLoading() && !ref().read(paginatedCustomersProvider).isLoadingPage();
    }));
    return popup<SelectCustomerDialog>();
  }
  QStringList shownNames() const {
    QStringList out;
    for (const CustomerModel& c : popup<SelectCustomerDialog>()->filtered()) out << c.name;
    return out;
  }
  // Sets the text in one step, so one search runs for the whole text rather than one for each
  // letter. The events are drained after the page has come so that the rows on show catch up with
  // the list.
  void typeInPicker(const QString& text) {
    SelectCustomerDialog* picker = popup<SelectCustomerDialog>();
    picker->searchField()->setText(text);
    ASSERT_TRUE(waitUntil([&] { return !ref().read(paginatedCustomersProvider).isLoadingPage(); }));
    testing_support::drainEvents();
  }

  // Declared ahead of the view and the tasks, so it outlives them even though the destructor has
  // already released both.
  VirtualTimeSource clock;
  testing_support::TestEngine platform;
  std::unique_ptr<AppRootView> root;
  // Empty until a dialog is opened. A moved-out task leaves the optional filled, and the next
  // emplace() replaces it.
  std::optional<QCoro::Task<PaymentDialogResult>> shown_;
  std::optional<QCoro::Task<std::optional<CustomerModel>>> picked_;
};

TEST_F(PaymentDialogTest, EnterIsIgnoredForTheFirst100MsThenConfirmsTheWholeTotal) {
  mount();
  PaymentDialogContainer* dialog = openDialog(1234.5);
  EXPECT_EQ(amount()->text(), QStringLiteral("1234.50"));
  EXPECT_EQ(dialog->session()->selectedMethodName(), QStringLiteral("Efectivo"));
  EXPECT_TRUE(amount()->hasFocus());
  // Sent at time zero and, below, F2 one millisecond before the dialog is ready: neither may
  // confirm. This keeps the key that opened the dialog from also closing it.
  press(amount(), Qt::Key_Return);
  clock.advance(PaymentDialogContent::kReadyMs - 1);
  press(amount(), Qt::Key_F2);
  EXPECT_FALSE(dialog->session()->isProcessing());
  EXPECT_FALSE(dialog->content()->actions()->confirmButton()->isEnabled());
  // The last missing millisecond, which shows that the limit is exact.
  clock.advance(1);
  EXPECT_TRUE(dialog->content()->actions()->confirmButton()->isEnabled());
  press(amount(), Qt::Key_Return);
  ASSERT_TRUE(dialog->session()->isProcessing());
  press(amount(), Qt::Key_Return);  // ignored while processing
  press(amount(), Qt::Key_Escape);  // so is cancel
  // Ends the processing stage alone, to see the success view before closedWith() runs the rest.
  clock.advance(PaymentSession::kProcessingMs);
  EXPECT_TRUE(dialog->successView()->isVisible());
  const PaymentDialogResult result = closedWith();
  const QList<PaymentEntry> payments = result.payments;
  ASSERT_EQ(payments.size(), 1);
  // The prefilled amount was never edited, so the entry is the exact total and there is no change.
  EXPECT_EQ(payments.first().amount, 1234.5);
  EXPECT_EQ(payments.first().changeGiven, 0.0);
}

TEST_F(PaymentDialogTest, TheButtonAndTheStatusFollowTheTypedAmount) {
  mount();
  PaymentDialogContainer* dialog = openDialog(10000);
  clock.advance(PaymentDialogContent::kReadyMs);
  struct Case {
    QString typed;
    QString button;
    QString keycap;
    QString status;
    bool enabled;
  };
  // Against a total of 10,000, less than the total offers a partial payment with F3 and more
  // offers confirming with change: 2500 leaves 7,500 missing, 12000 gives 2,000 back. "1,500" is
  // read as 1500 and leaves 8,500. Text that reads as no amount keeps the partial button but
  // disables it.
  const QList<Case> cases{
      {QStringLiteral("2500"), QStringLiteral("AGREGAR PAGO"), QStringLiteral("F3"), QStringLiteral("FALTA: ₡7,500.00"),
       true},
      {QStringLiteral("12000"), QStringLiteral("CONFIRMAR"), QStringLiteral("F2 / Enter"),
       QStringLiteral("CAMBIO: ₡2,000.00"), true},
      // Read as amounts are printed: a comma separates thousands, and one
      // before no group of three digits reads no amount.
      {QStringLiteral("1,500"), QStringLiteral("AGREGAR PAGO"), QStringLiteral("F3"),
       QStringLiteral("FALTA: ₡8,500.00"), true},
      {QStringLiteral("1,5"), QStringLiteral("AGREGAR PAGO"), QStringLiteral("F3"), QStringLiteral("Ingrese un monto"),
       false},
      {QStringLiteral("abc"), QStringLiteral("AGREGAR PAGO"), QStringLiteral("F3"), QStringLiteral("Ingrese un monto"),
       false},
  };
  PaymentDialogActions* actions = dialog->content()->actions();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    type(c.typed);
    EXPECT_EQ(actions->confirmKeycap(), c.keycap);
    EXPECT_EQ(actions->confirmButton()->findChild<QLabel*>()->text(), c.button);
    EXPECT_EQ(dialog->content()->input()->status()->text(), c.status);
    EXPECT_EQ(actions->confirmButton()->isEnabled(), c.enabled);
  }
  // Card gives no change: capped, with the note in the status line.
  press(amount(), Qt::Key_Down);
  // The cap acts on the last digit: 1500 is still below 10,000, 15000 is above it, and the field
  // is rewritten to the total.
  type(QStringLiteral("15000"));
  EXPECT_EQ(amount()->text(), QStringLiteral("10000.00"));
  EXPECT_EQ(dialog->content()->input()->status()->text(), PaymentSession::kAdjustNote);
  // The note belongs to the capped entry, so the next edit has to take it away.
  QTest::keyClick(amount(), Qt::Key_Backspace);
  EXPECT_NE(dialog->content()->input()->status()->text(), PaymentSession::kAdjustNote);
}

TEST_F(PaymentDialogTest, KeysActOncePerPressAndArrowsOncePerRepeat) {
  mount();
  allowCredit();
  // Two methods loaded means the first load is over. The third one is stored after that and needs
  // the explicit reload to become a choice.
  ASSERT_TRUE(waitUntil([&] { return ref().read(paymentMethodProvider).state().methods.size() == 2; }));
  addMethod(QStringLiteral("SINPE"));
  runTask(ref().read(paymentMethodProvider).loadMethods());
  PaymentDialogContainer* dialog = openDialog(10000);
  clock.advance(PaymentDialogContent::kReadyMs);
  PaymentSession* session = dialog->session();
  press(amount(), Qt::Key_Up);  // already first
  EXPECT_EQ(session->selectedMethodName(), QStringLiteral("Efectivo"));
  // The press moves to card and the repeat to SINPE, so a held arrow moves one step for each
  // repeat.
  press(amount(), Qt::Key_Down);
  press(amount(), Qt::Key_Down, /*repeat=*/true);
  EXPECT_EQ(session->selectedMethodName(), QStringLiteral("SINPE"));
  // The first of these reaches credit, which comes after the stored methods; the other three stay
  // there, as the end does not wrap round.
  for (int i = 0; i < 4; ++i) press(amount(), Qt::Key_Down, /*repeat=*/true);
  EXPECT_EQ(session->selectedMethodName(), PaymentSession::kCreditChoiceName);
  // Three stored methods and the credit choice.
  ASSERT_EQ(dialog->content()->optionButtons().size(), 4);
  EXPECT_TRUE(dialog->content()->optionButtons().last()->isSelectedChoice());
  // From the fourth choice back to the first in three steps.
  press(amount(), Qt::Key_Up, true);
  press(amount(), Qt::Key_Up, true);
  press(amount(), Qt::Key_Up, true);
  EXPECT_EQ(session->selectedMethodName(), QStringLiteral("Efectivo"));
  // A repeated Enter or Esc does nothing; F3 with enough typed confirms like Enter.
  press(amount(), Qt::Key_Return, true);
  press(amount(), Qt::Key_Escape, true);
  EXPECT_FALSE(session->isProcessing());
  EXPECT_NE(popup<PaymentDialogContainer>(), nullptr);
  // The field still holds the full amount, so nothing would be left to pay and F3 has no partial
  // payment to add.
  press(amount(), Qt::Key_F3);
  EXPECT_TRUE(session->isProcessing());
  EXPECT_EQ(closedWith().payments.size(), 1);
}

TEST_F(PaymentDialogTest, EscCancelsWithOnlyNotConfirmedWhateverWasAdded) {
  mount();
  PaymentDialogContainer* dialog = openDialog(10000);
  clock.advance(PaymentDialogContent::kReadyMs);
  // A first part of 4,000 in cash leaves 6,000, which the next method is offered as its amount.
  type(QStringLiteral("4000"));
  press(amount(), Qt::Key_F3);
  ASSERT_EQ(dialog->session()->payments().size(), 1);
  // The added payment: its chip, the caption and, on the next method, "Abonado: " on its tile.
  ASSERT_EQ(dialog->content()->chips().size(), 1);
  EXPECT_TRUE(dialog->content()->chips().first()->text().contains(QStringLiteral("₡4,000.00")));
  EXPECT_EQ(dialog->content()->totalCaption()->text(), QStringLiteral("Falta por cobrar"));
  press(amount(), Qt::Key_Down);
  EXPECT_EQ(amount()->text(), QStringLiteral("6000.00"));
  EXPECT_EQ(dialog->content()->totalAmount()->text(), QStringLiteral("₡6,000.00"));
  EXPECT_EQ(dialog->content()->optionButtons().first()->paidText(), QStringLiteral("Abonado: ₡4,000.00"));
  // A second part, on card, so that the chip removed next is one of two and the other must stay.
  type(QStringLiteral("1000"));
  press(amount(), Qt::Key_F3);
  ASSERT_EQ(dialog->session()->payments().size(), 2);
  // Removing the cash chip: its tile is plain again.
  dialog->content()->removeButtons().first()->click();
  // The chips stand in the order the payments were added, so the first one was cash. Its tile
  // loses the paid text while the card payment remains.
  EXPECT_EQ(dialog->content()->optionButtons().first()->paidText(), QString());
  EXPECT_EQ(dialog->session()->payments().size(), 1);
  press(amount(), Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return Navigator::rootOf(screen())->popupCount() == 0; }));
  // Equal to a default result: the card payment still in the session is not handed to the caller.
  EXPECT_EQ(runTask(std::move(*shown_)), PaymentDialogResult{});
}

TEST_F(PaymentDialogTest, ACreditSaleNeedsARegisteredCustomer) {
  customer(7, QStringLiteral("Ana Solís"));
  mount();
  allowCredit();
  PaymentDialogContainer* dialog = openDialog(10000);
  clock.advance(PaymentDialogContent::kReadyMs);
  // Cash, card, credit: two steps, as no further method was added.
  press(amount(), Qt::Key_Down);
  press(amount(), Qt::Key_Down);
  ASSERT_TRUE(dialog->session()->isCreditSelected());
  PaymentCreditPanel* panel = dialog->content()->creditPanel();
  // Choosing credit swaps the shown panel, and the keys below need the amount field to have the
  // focus again.
  ASSERT_TRUE(waitUntil([&] { return panel->isVisible() && amount()->hasFocus(); }));
  EXPECT_EQ(panel->debtLabel()->text(), QStringLiteral("₡10,000.00"));
  EXPECT_TRUE(panel->customerButton()->text().startsWith(QStringLiteral("Buscar por nombre, correo o teléfono...")));
  // The disabled button does not stop the Enter key, so the key has to be refused by itself, with
  // a message.
  EXPECT_FALSE(panel->actions()->confirmButton()->isEnabled());
  press(amount(), Qt::Key_Return);
  EXPECT_EQ(snack(), PaymentDialogContent::kCreditCustomerRefusal);
  EXPECT_FALSE(dialog->session()->isProcessing());
  // Removes the refusal, so that the next message read is sure to come from the picker's choice.
  root->snackBarHost()->clear();

  // The picker: "Consumidor final" is refused, Ana is taken.
  auto search = panel->openCustomerSearch();
  ASSERT_TRUE(
      waitUntil([&] { return popup<SelectCustomerDialog>() && !popup<SelectCustomerDialog>()->filtered().isEmpty(); }));
  // Leaves one row, so that Enter takes "Consumidor final".
  typeInPicker(QStringLiteral("consumidor"));
  press(popup<SelectCustomerDialog>()->searchField(), Qt::Key_Return);
  // Awaiting the search ends after the choice has been handled, so the message and the customer id
  // can be checked at once.
  runTask(std::move(search));
  EXPECT_EQ(snack(), QStringLiteral("No puede dar crédito al \"Consumidor final\". Elija un cliente específico."));
  // The refused choice leaves no customer behind.
  EXPECT_FALSE(dialog->content()->creditCustomerId().has_value());
  auto again = panel->openCustomerSearch();
  ASSERT_TRUE(
      waitUntil([&] { return popup<SelectCustomerDialog>() && !popup<SelectCustomerDialog>()->filtered().isEmpty(); }));
  typeInPicker(QStringLiteral("ana"));
  press(popup<SelectCustomerDialog>()->searchField(), Qt::Key_Return);
  runTask(std::move(again));
  EXPECT_EQ(dialog->content()->creditCustomerId(), 7);
  EXPECT_TRUE(panel->customerButton()->text().startsWith(QStringLiteral("Ana Solís")));
  EXPECT_TRUE(panel->actions()->confirmButton()->isEnabled());

  // The method chips only while 0 < down payment < debt.
  clock.advance(100);
  struct Case {
    QString down;
    bool chips;
  };
  // A down payment needs a method only when it is a real part of the debt. With 0 nothing is paid
  // now, and 10000 equals the debt, so both hide the chips; 2500 lies between and shows them.
  for (const Case& c :
       {Case{QStringLiteral("0"), false}, Case{QStringLiteral("2500"), true}, Case{QStringLiteral("10000"), false}}) {
    SCOPED_TRACE(c.down.toStdString());
    type(c.down);
    EXPECT_EQ(panel->methodChipsBox()->isVisible(), c.chips);
  }
  type(QStringLiteral("2500"));
  EXPECT_EQ(panel->input()->status()->text(), QStringLiteral("FALTA: ₡7,500.00"));
  // Cash and card; credit itself is no way to make a down payment.
  ASSERT_EQ(panel->methodChips().size(), 2);
  panel->methodChips().last()->click();  // card
  // The typed 2500 is less than the total, which in a normal sale would add a partial payment and
  // keep the dialog open. On credit the same key confirms the sale.
  press(amount(), Qt::Key_F3);           // never partial on credit
  const PaymentDialogResult result = closedWith();
  EXPECT_EQ(result.customerId, 7);
  const QList<PaymentEntry> payments = result.payments;
  // The down payment comes first, under the chosen card, and the rest of the debt second: 10,000 -
  // 2,500 = 7,500.
  ASSERT_EQ(payments.size(), 2);
  EXPECT_EQ(payments[0].methodName, QStringLiteral("Tarjeta"));
  EXPECT_EQ(payments[1].amount, 7500.0);
}

TEST_F(PaymentDialogTest, TheSalesCustomerIsTheCreditCustomerFromTheStart) {
  customer(7, QStringLiteral("Ana Solís"));
  customer(8, QStringLiteral("Zoe"));
  mount();
  allowCredit();
  // The dialog takes the name from this list, so both customers and "Consumidor final" must be in
  // it before the first round.
  ASSERT_TRUE(waitUntil([&] {
    const CustomerList* l = ref().read(paginatedCustomersProvider).state().valueOrNull();
    return l && l->size() == 3;
  }));
  struct Case {
    qint64 id;
    QString name;
    bool loaded;
    bool enabled;
  };
  // Customer 7 is in the list: named and accepted. Customer 9 is not: the button cannot name it,
  // yet its id is enough to confirm. Customer 1 is in the list but gets no credit, so it is
  // neither named nor accepted.
  for (const Case& c : {Case{7, QStringLiteral("Ana Solís"), true, true}, Case{9, QStringLiteral("Otro"), false, true},
                        Case{1, QStringLiteral("Consumidor final"), true, false}}) {
    SCOPED_TRACE(c.id);
    CustomerModel chosen;
    chosen.id = c.id;
    chosen.name = c.name;
    ref().read(selectedCustomerProvider).set(chosen);
    // Empties the line left by the cancelled round before. The customer set above must survive
    // this, as the dialog reads it on opening.
    ref().read(cartProvider).clearCart();
    PaymentDialogContainer* dialog = openDialog(10000);
    clock.advance(PaymentDialogContent::kReadyMs);
    const QList<PaymentChoice> choices = dialog->session()->choices();
    // The last choice is credit; it is selected directly on the session, without keys.
    dialog->session()->selectMethod(choices.last().id, choices.last().name, true);
    testing_support::drainEvents();
    PaymentCreditPanel* panel = dialog->content()->creditPanel();
    EXPECT_EQ(panel->customerButton()->text().startsWith(c.name), c.loaded && c.id != 1);
    EXPECT_EQ(panel->actions()->confirmButton()->isEnabled(), c.enabled);
    press(amount(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return Navigator::rootOf(screen())->popupCount() == 0; }));
    // The cancelled dialog's task is finished before its holder is reset, so the next round starts
    // with none pending.
    runTask(std::move(*shown_));
    shown_.reset();
    // The next round stores product 100 again and takes the first product loaded, so the old row
    // has to go.
    run([](AppDatabase& d) { return d.customUpdate(QStringLiteral("DELETE FROM products"), {}, {"products"}); });
  }
}

// ---------------------------------------------------------------- picker

TEST_F(PaymentDialogTest, PickerFiltersByNameMailAndPhoneAndShowsTheContact) {
  customer(2, QStringLiteral("Mariana"), QStringLiteral("mari@correo.com"));
  customer(3, QStringLiteral("Pedro"), QStringLiteral("pedro@ANA.com"));
  customer(4, QStringLiteral("Luis"), {}, QStringLiteral("8888-1234"));
  customer(5, QStringLiteral("Sofía"), {}, {}, QStringLiteral("ana-1"));
  customer(6, QStringLiteral("Hana Ríos"), {}, QStringLiteral("7777"));
  mount();
  SelectCustomerDialog* picker = openPicker();
  EXPECT_TRUE(picker->searchField()->hasFocus());
  struct Case {
    QString typed;
    QStringList names;
  };
  // The text is trimmed and its case ignored. "ana" is found inside "Hana" and "Mariana" and in
  // Pedro's e-mail, but not through Sofía, whose identification is not searched. Rows stay in name
  // order.
  const QList<Case> cases{
      {QStringLiteral(" ANA "), {QStringLiteral("Hana Ríos"), QStringLiteral("Mariana"), QStringLiteral("Pedro")}},
      {QStringLiteral("1234"), {QStringLiteral("Luis")}},
      {QStringLiteral("zzz"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    typeInPicker(c.typed);
    EXPECT_EQ(shownNames(), c.names);
    // Every new text puts the highlight back on the first row, even when there is none to show.
    EXPECT_EQ(picker->highlightedIndex(), 0);
    EXPECT_EQ(picker->emptyLabel()->isVisible(), c.names.isEmpty());
  }
  press(picker->searchField(), Qt::Key_Return);  // nothing matches: stays open
  EXPECT_NE(popup<SelectCustomerDialog>(), nullptr);
  // Matches five customers and leaves out Luis. Mariana is among them through "correo" in her
  // e-mail, not through her name.
  typeInPicker(QStringLiteral("o"));
  QStringList contacts;
  for (int i = 0; i < picker->filtered().size(); ++i)
    contacts << picker->model()->index(i).data(CustomerPickerModel::ContactRole).toString();
  // Consumidor final, Hana Ríos, Mariana, Pedro, Sofía: e-mail, else phone, else "Sin contacto".
  EXPECT_EQ(contacts,
            (QStringList{QStringLiteral("Sin contacto"), QStringLiteral("7777"), QStringLiteral("mari@correo.com"),
                         QStringLiteral("pedro@ANA.com"), QStringLiteral("Sin contacto")}));
}

TEST_F(PaymentDialogTest, PickerArrowsStopAtTheEndsAndEnterReturnsTheHighlightedCustomer) {
  customer(2, QStringLiteral("Ana"));
  customer(3, QStringLiteral("Beto"));
  mount();
  SelectCustomerDialog* picker = openPicker();
  QLineEdit* field = picker->searchField();
  // Already on the first row, so the highlight stays at 0.
  press(field, Qt::Key_Up);
  EXPECT_EQ(picker->highlightedIndex(), 0);
  // Rows are Ana, Beto and "Consumidor final": the three keys go to 1, then 2, then stay at 2.
  press(field, Qt::Key_Down);
  press(field, Qt::Key_Down, true);
  press(field, Qt::Key_Down, true);  // held: stops on the last row
  EXPECT_EQ(picker->highlightedIndex(), 2);
  // The highlight is also a role of the model, which has to move with the index and leave the old
  // row.
  EXPECT_TRUE(picker->model()->index(2).data(CustomerPickerModel::HighlightedRole).toBool());
  EXPECT_FALSE(picker->model()->index(0).data(CustomerPickerModel::HighlightedRole).toBool());
  // Back to row 1, Beto, which the Enter below must return.
  press(field, Qt::Key_Up);
  press(field, Qt::Key_Return, true);  // a repeat does not select
  EXPECT_NE(popup<SelectCustomerDialog>(), nullptr);
  press(field, Qt::Key_Return);
  const std::optional<CustomerModel> picked = runTask(std::move(*picked_));
  ASSERT_TRUE(picked.has_value());
  EXPECT_EQ(picked->name, QStringLiteral("Beto"));
}

TEST_F(PaymentDialogTest, PickerFindsCustomersBeyondTheFirstPageAndLoadsPagesOnScroll) {
  for (int i = 1; i <= 80; ++i) customer(100 + i, QStringLiteral("Cliente %1").arg(i, 3, 10, QLatin1Char('0')));
  customer(2, QStringLiteral("Ángela"));
  mount();
  SelectCustomerDialog* picker = openPicker();
  // 82 customers are stored: these 80, Ángela and "Consumidor final". The progress row stands for
  // the 32 not loaded yet.
  EXPECT_EQ(picker->filtered().size(), 50);
  ASSERT_NE(picker->progressRow(), nullptr);
  // Not among the 50 loaded rows, so filtering those alone would not find it.
  typeInPicker(QStringLiteral("cliente 075"));
  EXPECT_EQ(shownNames(), QStringList{QStringLiteral("Cliente 075")});
  typeInPicker(QStringLiteral("ángela"));
  EXPECT_EQ(shownNames(), QStringList{QStringLiteral("Ángela")});
  typeInPicker(QString());
  // Clearing the text starts again with one page, not with all that was loaded before.
  ASSERT_EQ(picker->filtered().size(), 50);
  // Walking down to the end brings the progress row into view: the next page comes.
  for (int i = 0; i < 49; ++i) press(picker->searchField(), Qt::Key_Down, true);
  // The list scrolls to the highlighted row over this time on the virtual clock; without the
  // advance the progress row would not come into view.
  clock.advance(SelectCustomerDialog::kScrollMs + 16);
  ASSERT_TRUE(waitUntil([&] { return picker->filtered().size() == 82; }));
  // The new rows are added below, so the highlight stays on the row where the walk ended.
  EXPECT_EQ(picker->highlightedIndex(), 49);
  EXPECT_EQ(picker->progressRow(), nullptr);
}

TEST_F(PaymentDialogTest, ANewCustomerIsStoredFoundAndTakenWithEnter) {
  // Enough customers to push the new name, late in the alphabet, off the first page; the picker
  // has to search for it.
  for (int i = 1; i <= 60; ++i) customer(100 + i, QStringLiteral("Cliente %1").arg(i, 3, 10, QLatin1Char('0')));
  mount();
  SelectCustomerDialog* picker = openPicker();
  picker->newCustomerButton()->click();
  ASSERT_TRUE(waitUntil([&] { return popup<CustomerModalForm>() != nullptr; }));
  CustomerModalForm* form = popup<CustomerModalForm>();
  // Enter under the form does not close the picker.
  picker->selectCurrent();
  EXPECT_NE(popup<SelectCustomerDialog>(), nullptr);
  // A blank name is refused.
  runTask(form->saveCustomer());
  // The form stays open with its message, so the same form can be filled in and saved again.
  EXPECT_EQ(form->nameError()->text(), QStringLiteral("El nombre es obligatorio"));
  form->nameField()->setText(QStringLiteral("Zacarías Nuevo"));
  form->phoneField()->setText(QStringLiteral("6000-0000"));
  runTask(form->saveCustomer());
  ASSERT_TRUE(waitUntil([&] { return popup<CustomerModalForm>() == nullptr; }));
  // The list has to be reloaded with the new name as its text; one row left and no page on its way
  // mean that it has settled.
  ASSERT_TRUE(waitUntil([&] {
    return !picker->isShowingLoading() && picker->filtered().size() == 1 &&
           !ref().read(paginatedCustomersProvider).isLoadingPage();
  }));
  // The picker writes the stored name into the field itself, which makes the new customer the
  // highlighted row.
  EXPECT_EQ(picker->searchField()->text(), QStringLiteral("Zacarías Nuevo"));
  // The type was never touched, so this is the form's preset.
  EXPECT_EQ(count(QStringLiteral("customers"),
                  QStringLiteral("name = 'Zacarías Nuevo' AND customer_type = 'Cédula Fisica'")),
            1);
  // No arrow key is needed, as the new customer is the single row.
  press(picker->searchField(), Qt::Key_Return);
  const std::optional<CustomerModel> picked = runTask(std::move(*picked_));
  ASSERT_TRUE(picked.has_value());
  EXPECT_EQ(picked->name, QStringLiteral("Zacarías Nuevo"));
  // The picked model carries the phone too, so the customer comes back whole and not as a bare
  // name.
  EXPECT_EQ(picked->phone.value_or(QString()), QStringLiteral("6000-0000"));
  // The shared list goes back to every customer once the picker is gone.
  EXPECT_TRUE(waitUntil([&] { return ref().read(paginatedCustomersProvider).query().isEmpty(); }));
}

}  // namespace

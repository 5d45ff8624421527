// The register screen, its card, the close dialogs and the count modals
// offscreen over the register day, with the virtual clock.

#include "closeflow_fixture.h"

#include "ui/design/app_theme.h"
#include "data/register/work_shift_repository.h"
#include "state/register/cash_movement_provider.h"
#include "state/register/movement_entries.h"
#include "state/settings/general_settings_provider.h"
#include "ui/register/add_withdraw_by_method_modal.h"
#include "ui/register/close_shift_modal.h"
#include "ui/register/movements/movement_detail_dialog.h"
#include "ui/register/closing_dialogs.h"
#include "ui/register/closure_detail_modal.h"
#include "ui/register/current_closure_card.h"
#include "ui/register/fiscal_closure_screen.h"
#include "ui/register/register_close_ui.h"
#include "ui/register/register_count_table.h"
#include "state/register/register_close_flow.h"
#include "ui/register/register_widgets.h"
#include "ui/access/login_dialog.h"
#include "ui/access/admin_unlock_dialog.h"
#include "ui/shell/app_root_view.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/navigator.h"
#include "ui/shell/snack_bar_host.h"
#include "ui/widgets/app_button.h"
#include "support/event_loop.h"
#include "support/scripted_ports.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace {

using namespace closeflow_test;
using testing_support::drainEvents;
using testing_support::waitUntil;

// The full set of register rights. Tests sign a user in with it when the refusal of a right is not
// the subject; the refusal test passes a shorter list instead.
const QStringList kAllKeys{QStringLiteral("caja.cerrar"), QStringLiteral("caja.agregar"),
                           QStringLiteral("caja.retirar"), QStringLiteral("caja.ver_cierres")};

// Drives the register screens inside a real AppRootView that is shown offscreen. A test seeds the
// day and signs in, calls mount(), then opens a modal through open(), which keeps the running
// coroutine so that finished() and answer() can report on it later. Loading and database work end
// at their own pace, so tests poll with waitUntil, while the pauses of dialogs only pass when
// advance() moves the virtual clock. Settings that a modal depends on are written before that
// modal is opened.
class RegisterScreensTest : public CloseFlowTest {
protected:
  // Adds the sign-in's port to the overrides of the base fixture, which must be kept. The address
  // of loginPort is handed over, so a test can still fill in its members in its own body.
  std::vector<ProviderOverride> moreOverrides() override {
    std::vector<ProviderOverride> o = CloseFlowTest::moreOverrides();
    o.push_back(testing_support::scriptedLoginFlow(&loginPort));
    return o;
  }
  // The order matters: the widgets were built on ref(), so they go before the base fixture takes
  // its own state down.
  void TearDown() override {
    root.reset();
    // Deferred deletes are not carried out by ordinary event processing outside a running loop, so
    // widgets released with deleteLater have to be flushed by name here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    drainEvents();
    CloseFlowTest::TearDown();
  }

  // Builds the root on the register route and waits until the screen exists. A second call
  // replaces the root, which destroys the earlier widgets, so pointers taken from them end there.
  // A failed ASSERT leaves only this helper, not the calling test. The default width of 2000 is
  // enough for the wide layout with the recent closings.
  void mount(int width = 2000, int height = 1000) {
    root = std::make_unique<AppRootView>(ref(), QStringLiteral("/caja"));
    root->resize(width, height);
    root->show();
    ASSERT_TRUE(waitUntil([&] { return screen() != nullptr; }));
    pump();
  }
  // Null before mount() and while the route has not built its screen yet, which is what mount()
  // waits on.
  FiscalClosureScreen* screen() const { return root ? root->findChild<FiscalClosureScreen*>() : nullptr; }
  // Finds the first visible widget of the type below the root, or null. Hidden ones are skipped
  // because a dialog that has closed can remain a child until its deferred delete runs. It needs a
  // mounted root, since a widget is only visible when its ancestors are shown.
  template <class T>
  T* popup() const {
    const QList<T*> all = root->findChildren<T*>();
    for (T* w : all)
      if (w->isVisible()) return w;
    return nullptr;
  }
  // Sends the press straight to the target, whatever has the focus, and returns after it was
  // handled. A key the target does not accept travels up to its parents, so Escape on a count
  // field can reach the modal around it. No release follows.
  void press(QWidget* target, int key) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &down);
  }
  // Types character by character, so the field's own handling of edits runs as it does for a user;
  // setText would skip the textEdited signal.
  void type(QLineEdit* field, const QString& text) {
    field->setFocus();
    QTest::keyClicks(field, text);
  }
  // Gives an empty text when no bar is shown, so a comparison fails with a readable message
  // instead of reading through null.
  QString snack() const {
    const SnackBar* bar = root->snackBarHost()->currentBar();
    return bar ? bar->message : QString();
  }
  // Gives the administrator password to the unlock dialog on screen.
  void unlockWithAdminPassword() {
    // The caller has only started the request for the unlock, so the dialog may appear some turns
    // later.
    ASSERT_TRUE(waitUntil([&] { return popup<AdminUnlockDialog>() != nullptr; }));
    AdminUnlockDialog* unlock = popup<AdminUnlockDialog>();
    unlock->passwordField()->setText(QStringLiteral("482913"));
    unlock->confirmButton()->click();
    // The dialog disappears once the password has been accepted; a refused one would leave it
    // visible until this wait runs out.
    ASSERT_TRUE(waitUntil(
        [&] {
          pump(1);
          return popup<AdminUnlockDialog>() == nullptr;
        },
        20000));
  }
  // Reads the column itself and not a provider's state, so it shows what was really written.
  bool storedClosingFlag() {
    return scalar(QStringLiteral("SELECT is_closing_in_process FROM general_settings_table")).toInteger() != 0;
  }
  // Opens a modal on the root navigator and keeps its answer.
  template <class M>
  M* open(QCoro::Task<bool> shown) {
    running = testing_support::start(std::move(shown));
    pump();
    return popup<M>();
  }
  // Whether the modal opened last has closed, and what it answered.
  bool finished() const { return running && running->done; }
  // Empty when nothing was opened. Tests of a cancelled modal use value_or(false), which treats no
  // answer like a refusal.
  std::optional<bool> answer() const { return running ? running->value : std::nullopt; }

  LoginFlowPort loginPort;  // the sign-in's port as a test scripts it; empty members are the application's
  std::unique_ptr<AppRootView> root;
  std::shared_ptr<testing_support::Running<bool>> running;
};

}  // namespace

TEST_F(RegisterScreensTest, TheRegisterDayOnTheScreen) {
  seedDay(false);
  signIn(1, QStringLiteral("admin"));
  mount();
  FiscalClosureScreen* s = screen();
  // The card can exist before its figures are loaded, so the total's label is the sign that the
  // data arrived.
  ASSERT_TRUE(waitUntil([&] {
    pump(1);
    return s->card()->isVisible() && labelTexts(s->card()).contains(QStringLiteral("Total General"));
  }));
  const QStringList texts = labelTexts(s->card());
  // The amounts fit together: 15,500 + 10,000 + 10,000 - 6,500 = 29,000. The texts go through
  // fromUtf8 because the currency sign is not ASCII.
  for (const char* t : {"Cierre Global", "Cierre #7", "Abierto", "₡15,500.00", "₡10,000.00", "+₡10,000.00",
                        "-₡6,500.00", "₡29,000.00", "CERRAR CAJA", "Agregar dinero", "Retirar dinero"})
    EXPECT_TRUE(texts.contains(QString::fromUtf8(t))) << t << " in " << texts.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(s->bodyLayout().showsRecent) << s->width();
  EXPECT_FALSE(texts.contains(QStringLiteral("CERRAR TURNO")));
  EXPECT_EQ(s->card()->title(), QStringLiteral("Cierre Global"));
  // Wide, with the right: the main row and the recent closings share the body.
  EXPECT_TRUE(s->bodyLayout().showsRecent);
  FiscalClosureHeader* header = s->findChild<FiscalClosureHeader*>();
  EXPECT_EQ(header->tabs(), (QStringList{QStringLiteral("Hoy"), QStringLiteral("Cierres anteriores")}));
  EXPECT_EQ(header->selectedTab(), QStringLiteral("Hoy"));
}

TEST_F(RegisterScreensTest, ShiftsOnWithoutAnOwnShiftShowTheWholeClosingAndNoMoneyActions) {
  const RegisterDayIds ids = seedDay(true);
  // The only open shift belongs to another user, so the signed-in administrator has none of their
  // own. That is the case in which the card falls back to the whole closing.
  openShift(ids.closing, addUser(QStringLiteral("luis")), 8, 2000);
  signIn(ids.user, QStringLiteral("admin"));
  mount();
  CurrentClosureCard* card = screen()->card();
  ASSERT_TRUE(waitUntil([&] {
    pump(1);
    return card->closeBoxButton() != nullptr;
  }));
  EXPECT_EQ(card->title(), QStringLiteral("Cierre Global"));
  EXPECT_EQ(card->closeShiftButton(), nullptr);
  EXPECT_EQ(card->addMoneyButton(), nullptr);
  EXPECT_EQ(card->withdrawMoneyButton(), nullptr);

  // A change of the screen that the card does not show builds nothing again.
  const QPointer<QPushButton> closeBox = card->closeBoxButton();
  ref().read(isGlobalClosingInProgressProvider).set(true);
  pump();
  ref().read(isGlobalClosingInProgressProvider).set(false);
  pump();
  EXPECT_FALSE(closeBox.isNull());
  EXPECT_EQ(card->closeBoxButton(), closeBox.data());
}

TEST_F(RegisterScreensTest, AUserWithoutTheRightIsRefusedAndTheRestrictedViewIsNotForAdmin) {
  const RegisterDayIds ids = seedDay(false);
  // Both settings together hide the summary from everybody but the register's administrator.
  general(QStringLiteral("show_current_sale_data = 1, hide_current_box_data = 1"));
  const qint64 upper = addUser(QStringLiteral("Admin"));
  signIn(upper, QStringLiteral("Admin"));  // passes every key, yet not the administrator of the register
  mount();
  CurrentClosureCard* card = screen()->card();
  ASSERT_TRUE(waitUntil([&] {
    pump(1);
    return labelTexts(card).contains(QStringLiteral("Resumen oculto"));
  }));
  EXPECT_FALSE(labelTexts(card).contains(QStringLiteral("Total General")));
  // The screen stays mounted while the user changes, so the same card has to follow the new user.
  ref().read(authProvider).logout();
  signIn(addUser(QStringLiteral("cajero")), QStringLiteral("cajero"), {QStringLiteral("caja.agregar")});
  pump();
  // The close button is there even without the right to close; the refusal comes at the click,
  // before any security warning opens.
  ASSERT_NE(card->closeBoxButton(), nullptr);
  card->closeBoxButton()->click();
  pump();
  EXPECT_EQ(snack(), QStringLiteral("Acceso denegado: No tienes permiso para cerrar caja."));
  EXPECT_EQ(popup<SecurityWarningDialog>(), nullptr);
  Q_UNUSED(ids);
}

TEST_F(RegisterScreensTest, RegisterViewsWriteAmountsWithTheConfiguredSymbol) {
  seedDay(false);
  // Set before the mount, so that the views are built with the euro from the start.
  general(QStringLiteral("currency_code = 'EUR'"));
  signIn(1, QStringLiteral("admin"));
  mount();
  ASSERT_TRUE(waitUntil([&] {
    pump(1);
    return labelTexts(screen()->card()).contains(QStringLiteral("Total General"));
  }));
  CashMovementModel withdrawal;
  withdrawal.id = 30;
  withdrawal.amount = -2500;
  withdrawal.type = QStringLiteral("withdraw");
  auto entry = std::make_shared<MovementEntry>();
  entry->type = QStringLiteral("retiro");
  entry->amount = 150;
  entry->date = clock_.localNow();
  // Each view keeps its own number form; only the sign follows the settings.
  const struct {
    const char* view;
    std::function<QStringList()> texts;
    // The forms differ on purpose of the check: the card writes "-€6,500.00" with the sign in
    // front and grouped thousands, the withdrawal confirmation writes "€-2500.00".
    QStringList expected;
  } views[] = {
      {"register card",
       [&] { return labelTexts(screen()->card()); },
       {"€15,500.00", "+€10,000.00", "-€6,500.00", "€29,000.00"}},
      {"withdrawal confirmation",
       [&] {
         MovementVoucherQuestion question(ref(), false, withdrawal);
         return labelTexts(&question);
       },
       {"€-2500.00"}},
      {"movement detail",
       [&] {
         MovementDetailDialog detail(ref(), entry, false);
         return labelTexts(&detail);
       },
       {"€150.00"}},
      {"closing confirmation",
       [&] {
         // The difference is given in cents: -25000 is a shortage of 250.00. The sign becomes the
         // word "Faltante", and the amount is written without a minus.
         ConfirmFiscalClosureDialog confirm(ref(), false, -25000);
         return labelTexts(&confirm);
       },
       {"Faltante de €250.00"}},
      {"shift summary",
       [&] {
         // Also cents: 123450 becomes 1,234.50, with a plus because more was counted than
         // expected.
         ShiftClosureSummaryDialog summary(ref(), 123450, false, {});
         return labelTexts(&summary);
       },
       {"+€1,234.50"}},
      {"count field hint",
       [&] {
         ClosureDetailModal modal(ref(), false);
         // The count fields are made from loaded data, so the hints can only be collected once the
         // cash row exists.
         waitUntil([&] {
           pump(1);
           return modal.table()->field(QStringLiteral("Efectivo")) != nullptr;
         });
         QStringList hints;
         for (const QLineEdit* f : modal.findChildren<QLineEdit*>(QStringLiteral("countField")))
           hints << f->placeholderText();
         return hints;
       },
       {"€ 0.00"}},
  };
  for (const auto& v : views) {
    const QStringList texts = v.texts();
    for (const QString& e : v.expected)
      EXPECT_TRUE(texts.contains(e)) << v.view << ": " << e.toStdString() << " in " << texts.join(u'|').toStdString();
    // Looks at every label and not just the expected ones, so a currency sign written fixed into
    // some other label is found too.
    for (const QString& t : texts)
      EXPECT_FALSE(t.contains(u'$') || t.contains(QStringLiteral("₡"))) << v.view << ": " << t.toStdString();
  }
}

TEST_F(RegisterScreensTest, TheDialogsAnswerAfterTheirPauseAndOnlyOnce) {
  const RegisterDayIds ids = seedDay(true);
  // These two shifts are the ones the global closure dialog has to count at the end of the test.
  openShift(ids.closing, addUser(QStringLiteral("ana")), 8, 2000);
  openShift(ids.closing, addUser(QStringLiteral("luis")), 9, 2000);
  signIn(ids.user, QStringLiteral("admin"));
  mount();
  const struct {
    const char* what;
    std::function<QWidget*()> make;
    // The pause between the confirming click and the answer, in milliseconds of the virtual clock.
    int delay;
  } cases[] = {
      {"security warning", [&] { return new SecurityWarningDialog(ref()); }, 250},
      {"global closure", [&] { return new ConfirmGlobalClosureDialog(ref(), ids.closing); }, 500},
      {"fiscal closure", [&] { return new ConfirmFiscalClosureDialog(ref(), false, -25000); }, 300},
      {"shift closure", [] { return new ConfirmShiftClosureDialog; }, 200},
  };
  for (const auto& c : cases) {
    // Correct only because each case makes a DelayedConfirmDialog; the static cast does not check
    // a new case that returns another kind of widget.
    auto* dialog = static_cast<DelayedConfirmDialog*>(c.make());
    // A dialog dismissed without an answer gives an empty optional; comparing with true turns that
    // into false, so only a real confirmation counts.
    open<DelayedConfirmDialog>(showDialog<bool>(ref(), dialog).then([](std::optional<bool> a) { return a == true; }));
    pump();
    dialog->confirmButton()->click();
    // The second click plays a user's double click. The first has disabled both buttons, and a
    // disabled button ignores click().
    dialog->confirmButton()->click();
    EXPECT_FALSE(dialog->cancelButton()->isEnabled()) << c.what;
    EXPECT_FALSE(dialog->confirmButton()->isEnabled()) << c.what;
    // Checks both sides of the pause: with 250 the dialog is still open at 240 and has answered at
    // 250.
    advance(c.delay - 10);
    EXPECT_FALSE(finished()) << c.what;
    advance(10);
    EXPECT_TRUE(finished()) << c.what;
    EXPECT_EQ(answer(), true) << c.what;
  }
  auto* global = new ConfirmGlobalClosureDialog(ref(), ids.closing);
  open<ConfirmGlobalClosureDialog>(
      showDialog<bool>(ref(), global).then([](std::optional<bool> a) { return a == true; }));
  // The dialog loads the number of open shifts after it is shown, and the warning text is complete
  // only then.
  ASSERT_TRUE(waitUntil([&] {
    pump(1);
    return !global->isLoading();
  }));
  EXPECT_TRUE(global->messageLabel()->text().startsWith(QStringLiteral("Atención: Hay 2 turno(s) abierto(s)")));
  global->cancelButton()->click();
  pump();
  EXPECT_EQ(answer(), false);
}

TEST_F(RegisterScreensTest, TheCountOfTheRegisterDayClosesTheRegister) {
  seedDay(false);
  signIn(1, QStringLiteral("admin"));
  mount();
  // The false means an ordinary close; true is the resumed one, which shows the recovery banner.
  auto* modal = open<ClosureDetailModal>(showClosureDetailModal(ref(), false));
  ASSERT_NE(modal, nullptr);
  ASSERT_TRUE(waitUntil([&] {
    pump(1);
    return modal->table()->field(QStringLiteral("Efectivo")) != nullptr;
  }));
  EXPECT_FALSE(modal->showsRecoveryBanner());
  ClosureDetailTable* table = modal->table();
  // Cash is counted 250 short: 18,750 against 19,000. The card amount matches its 10,000, so the
  // whole difference is 28,750 - 29,000 = -250.
  type(table->field(QStringLiteral("Efectivo")), QStringLiteral("18750"));
  type(table->field(QStringLiteral("Tarjeta")), QStringLiteral("10000"));
  // The field groups thousands while the user types, so its text differs from the keys sent.
  EXPECT_EQ(table->field(QStringLiteral("Efectivo"))->text(), QStringLiteral("18,750"));
  EXPECT_EQ(table->field(QStringLiteral("Tarjeta"))->text(), QStringLiteral("10,000"));
  EXPECT_EQ(table->indicatorText(QStringLiteral("Efectivo")), QStringLiteral("(-250.00)"));
  EXPECT_EQ(table->indicatorText(QStringLiteral("Tarjeta")), QStringLiteral("OK"));
  EXPECT_EQ(modal->totals()->expectedText(), QStringLiteral("₡29,000.00"));
  EXPECT_EQ(modal->totals()->differenceText(), QStringLiteral("-₡250.00"));

  modal->confirmButton()->click();
  pump();
  auto* confirm = popup<ConfirmFiscalClosureDialog>();
  ASSERT_NE(confirm, nullptr);
  EXPECT_EQ(confirm->titleLabel()->text(), QStringLiteral("Faltante de ₡250.00"));
  confirm->confirmButton()->click();
  // Until it goes, the modal keeps the count it stored on screen.
  QPointer<ClosureDetailModal> alive(modal);
  QStringList shownStates;
  // Collects any loading or empty state that replaces the table. The register has no open closing
  // once the close is stored, and a modal following that change would flash such a state before it
  // goes.
  const auto watchState = [&] {
    if (alive && !alive->stateText().isEmpty()) shownStates << alive->stateText();
  };
  // Covers the confirmation's pause of 300 ms in small steps, so a state shown only briefly is
  // sampled too.
  for (int i = 0; i < 3; ++i) {
    advance(100);
    watchState();
  }
  // The clock has to move inside the condition: the close mixes database work with timed steps,
  // and neither alone brings it to its end.
  ASSERT_TRUE(waitUntil(
      [&] {
        advance(100);
        watchState();
        return finished();
      },
      20000));
  EXPECT_TRUE(shownStates.isEmpty()) << shownStates.join(QStringLiteral(", ")).toStdString();
  EXPECT_EQ(answer(), true);
  EXPECT_EQ(status(QStringLiteral("fiscal_closures"), 7), QStringLiteral("closed"));
  EXPECT_EQ(scalar(QStringLiteral("SELECT balance_status FROM fiscal_closures WHERE id = 7")).toText(),
            QStringLiteral("faltante"));
  EXPECT_FALSE(ref().read(isGlobalClosingInProgressProvider).state());
  // The screen notices the stored close by itself; nothing here asks it to reload.
  ASSERT_TRUE(waitUntil([&] {
    pump(1);
    return screen()->leftText() == QStringLiteral("No hay cierre abierto actualmente");
  }));
}

TEST_F(RegisterScreensTest, TheExitLockHoldsForEveryUserAndTheRevealDoesNotLiftIt) {
  seedDay(false);
  signIn(1, QStringLiteral("admin"));
  mount();
  // Lock off: Cancel and Escape leave; the stored flag is never touched.
  for (const bool escape : {false, true}) {
    auto* modal = open<ClosureDetailModal>(showClosureDetailModal(ref(), false));
    ASSERT_TRUE(waitUntil([&] {
      pump(1);
      return modal->table()->field(QStringLiteral("Efectivo")) != nullptr;
    }));
    EXPECT_FALSE(modal->isExitLocked());
    if (escape)
      press(modal->table()->field(QStringLiteral("Efectivo")), Qt::Key_Escape);
    else
      modal->cancelButton()->click();
    pump();
    EXPECT_TRUE(finished());
    EXPECT_FALSE(answer().value_or(false));
    EXPECT_FALSE(storedClosingFlag());
  }
  // Lock on, also for "admin".
  general(QStringLiteral("block_closing_exit = 1, show_current_sale_data = 1, hide_cash_in_closing = 1"));
  ref().read(authProvider).logout();
  signIn(addUser(QStringLiteral("cajero")), QStringLiteral("cajero"), kAllKeys);
  auto* modal = open<ClosureDetailModal>(showClosureDetailModal(ref(), false));
  // The lock on the modal and the stored flag are separate effects, so the test waits until both
  // are there.
  ASSERT_TRUE(waitUntil([&] {
    pump(1);
    return modal->isExitLocked() && storedClosingFlag();
  }));
  EXPECT_FALSE(modal->cancelButton()->isVisible());
  EXPECT_EQ(modal->table()->expectedText(QStringLiteral("Efectivo")), QStringLiteral("Oculto"));
  EXPECT_TRUE(modal->table()->showsBanner());
  // Escape is tried from the field, where the focus usually is, and on the modal itself, as either
  // could be handled on its own.
  press(modal->table()->field(QStringLiteral("Efectivo")), Qt::Key_Escape);
  press(modal, Qt::Key_Escape);
  pump();
  EXPECT_FALSE(finished());
  // Started and not awaited: the request ends only after the unlock dialog it opens has been
  // answered by the next call.
  testing_support::start(modal->requestUnlock());
  unlockWithAdminPassword();
  pump();
  EXPECT_TRUE(modal->isRevealed());
  EXPECT_EQ(modal->table()->expectedText(QStringLiteral("Efectivo")), QStringLiteral("₡19,000.00"));
  // The password shows the hidden figures and nothing more; Escape still has no effect afterwards.
  EXPECT_TRUE(modal->isExitLocked());
  press(modal, Qt::Key_Escape);
  pump();
  EXPECT_FALSE(finished());
  // The lock leaves no way out for the user, so the test removes the modal through the navigator
  // before the teardown.
  root->navigator()->popAllPopups();
  pump();
}

TEST_F(RegisterScreensTest, AFailedCloseKeepsTheModalAndCanBeConfirmedAgain) {
  seedDay(false);
  signIn(1, QStringLiteral("admin"));
  general(QStringLiteral("block_closing_exit = 1"));
  mount();
  auto* modal = open<ClosureDetailModal>(showClosureDetailModal(ref(), false));
  ASSERT_TRUE(waitUntil([&] {
    pump(1);
    return modal->isExitLocked() && modal->table()->field(QStringLiteral("Efectivo")) != nullptr;
  }));
  // Makes the storing of the details fail once the modal is ready, so the error arises in the
  // middle of the close and not while loading.
  failInserts(QStringLiteral("fiscal_closure_details"), QStringLiteral("disco lleno"));
  // Goes through both confirmations and waits for the outcome. A failed ASSERT inside returns from
  // the lambda only.
  const auto confirmOnce = [&] {
    modal->confirmButton()->click();
    pump();
    ASSERT_NE(popup<ConfirmFiscalClosureDialog>(), nullptr);
    popup<ConfirmFiscalClosureDialog>()->confirmButton()->click();
    // The pause of the fiscal confirmation, after which the close itself starts.
    advance(300);
    // The second round succeeds and may delete the modal, so the wait ends on an answer, on a
    // deleted modal or when processing stops.
    QPointer<ClosureDetailModal> alive(modal);
    ASSERT_TRUE(waitUntil(
        [&] {
          advance(50);
          return finished() || !alive || !alive->isProcessing();
        },
        20000));
  };
  confirmOnce();
  EXPECT_FALSE(finished());
  EXPECT_TRUE(snack().startsWith(QStringLiteral("Error: "))) << snack().toStdString();
  // After the failure the day is still being closed, so the stored flag stays set. The flag in
  // memory marks only running work and is back to false, which leaves the modal free for another
  // attempt.
  EXPECT_TRUE(storedClosingFlag());
  EXPECT_FALSE(ref().read(isGlobalClosingInProgressProvider).state());
  // With the trigger gone, the same modal and the same count can be confirmed again.
  sql(QStringLiteral("DROP TRIGGER fail_fiscal_closure_details"));
  confirmOnce();
  ASSERT_TRUE(waitUntil(
      [&] {
        advance(100);
        return finished();
      },
      20000));
  EXPECT_EQ(answer(), true);
  EXPECT_FALSE(storedClosingFlag());
}

TEST_F(RegisterScreensTest, MoneyAddedWhileCountingAddsARowAndAVanishedRowCountsNothing) {
  const RegisterDayIds ids = seedDay(false);
  signIn(1, QStringLiteral("admin"));
  mount();
  auto* modal = open<ClosureDetailModal>(showClosureDetailModal(ref(), false));
  ASSERT_TRUE(waitUntil([&] {
    pump(1);
    return modal->table()->field(QStringLiteral("Efectivo")) != nullptr;
  }));
  type(modal->table()->field(QStringLiteral("Efectivo")), QStringLiteral("19000"));
  type(modal->table()->field(QStringLiteral("Tarjeta")), QStringLiteral("10000"));
  EXPECT_EQ(modal->differenceCents(), 0);
  // Writes the movement directly into the table, as if it came from elsewhere while the user
  // counts. The transfer method has no row until then.
  runTask(db().run([ids](AppDatabase& d) {
    d.customUpdate(QStringLiteral(
                       "INSERT INTO cash_movements (closure_id, method_id, user_id, amount, type, created_at)"
                       " VALUES (?, ?, ?, 500.0, 'add', ?)"),
                   {ids.closing, ids.transfer, ids.user, SqlValue(QDateTime::currentDateTime())},
                   {QStringLiteral("cash_movements")}, WriteKind::Insert);
    return 0;
  }));
  // The new row reaches the modal through the movements provider, so the provider is loaded again
  // after the change.
  runTask(ref().read(cashMovementProvider).loadMovements(ids.closing));
  ASSERT_TRUE(waitUntil([&] {
    pump(1);
    return modal->table()->field(QStringLiteral("Transferencia")) != nullptr;
  }));
  // The new row expects 500.00 and nothing is counted for it yet: -50000 cents. Typing 500 brings
  // the difference back to zero, and the earlier counts are kept.
  EXPECT_EQ(modal->differenceCents(), -50000);
  type(modal->table()->field(QStringLiteral("Transferencia")), QStringLiteral("500"));
  EXPECT_EQ(modal->differenceCents(), 0);
  // The movement goes again: its row and its count leave the difference.
  sql(QStringLiteral("DELETE FROM cash_movements WHERE amount = 500.0"));
  runTask(db().run([](AppDatabase& d) {
    d.customUpdate(QStringLiteral("DELETE FROM cash_movements WHERE amount = 500.0"), {},
                   {QStringLiteral("cash_movements")});
    return 0;
  }));
  runTask(ref().read(cashMovementProvider).loadMovements(ids.closing));
  ASSERT_TRUE(waitUntil([&] {
    pump(1);
    return modal->table()->field(QStringLiteral("Transferencia")) == nullptr;
  }));
  // The 500 typed for the vanished row must be dropped with it; if it were still added up, the
  // difference would be +50000 cents.
  EXPECT_EQ(modal->differenceCents(), 0);
  root->navigator()->popAllPopups();
  pump();
}

TEST_F(RegisterScreensTest, NoOpenClosingOffersCloseWhichClearsTheFlag) {
  seedDay(false);
  signIn(1, QStringLiteral("admin"));
  sql(QStringLiteral("UPDATE fiscal_closures SET status = 'closed'"));
  general(QStringLiteral("is_closing_in_process = 1"));
  // The closing was ended with plain SQL, so the provider is told to drop what it may hold and
  // read it again. Without this the modal could still find an open closing.
  container().invalidate(currentClosureProvider);
  mount();
  // Opened as a resumed close, which is the case when the flag was left set although no closing is
  // open.
  auto* modal = open<ClosureDetailModal>(showClosureDetailModal(ref(), true));
  ASSERT_TRUE(waitUntil([&] {
    pump(1);
    return modal->stateText() == QStringLiteral("No hay una caja abierta.");
  }));
  EXPECT_TRUE(modal->showsRecoveryBanner());
  EXPECT_EQ(modal->stateButton()->text(), QStringLiteral("Cerrar"));
  modal->stateButton()->click();
  ASSERT_TRUE(waitUntil([&] {
    pump(1);
    return finished();
  }));
  // Leaving through this button counts as done, not as cancelled, because nothing is left to
  // close.
  EXPECT_EQ(answer(), true);
  EXPECT_FALSE(storedClosingFlag());
}

TEST_F(RegisterScreensTest, TheShiftModalsActionsKeepTheirCountBadgeInside) {
  const RegisterDayIds ids = seedDay(true);
  general(QStringLiteral("accumulated_invoice_enabled = 1"));
  const qint64 own = openShift(ids.closing, ids.user, 7, 50000);
  // The modal takes the shift as a value read here. The result is dereferenced directly, which
  // relies on the shift opened just above being found.
  const WorkShiftModel shift =
      *runTask(db().run([own](AppDatabase& d) { return WorkShiftRepository(d).getShiftById(own); }));
  signIn(ids.user, QStringLiteral("admin"));
  for (const QSize window : {QSize(1366, 768), QSize(1024, 700)}) {
    // Each pass mounts a new root of another size, so the button found in the pass before no
    // longer exists and is searched afresh.
    mount(window.width(), window.height());
    auto* modal = open<CloseShiftModal>(showCloseShiftModal(ref(), shift));
    ASSERT_NE(modal, nullptr);
    MiniActionButton* withBadge = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      // The totals load only after a pause of the virtual clock, and the badge needs loaded data,
      // so time has to move while waiting.
      advance(50);
      for (MiniActionButton* b : modal->findChildren<MiniActionButton*>())
        if (b->isVisible() && !b->badge().isEmpty()) withBadge = b;
      return withBadge != nullptr;
    }));
    // A busy machine lays the modal out over several turns of the event loop.
    const auto shownRect = [&] { return QRect(withBadge->mapTo(modal, QPoint()), withBadge->size()); };
    // The result is not asserted here: if the layout never settles, the checks below fail and
    // print the measured sizes.
    waitUntil([&] {
      return withBadge->width() >= static_cast<QWidget*>(withBadge)->sizeHint().width() &&
             modal->rect().contains(shownRect());
    });
    const QRect shown = shownRect();
    // The cast reaches sizeHint through QWidget, where it is public; being virtual, it still gives
    // the button's own hint. A narrower button would cut its text or badge.
    EXPECT_GE(withBadge->width(), static_cast<QWidget*>(withBadge)->sizeHint().width()) << window.width();
    EXPECT_TRUE(modal->rect().contains(shown)) << window.width() << ": " << shown.right() << " past " << modal->width();
    modal->cancelButton()->click();
    pump();
  }
}

TEST_F(RegisterScreensTest, TheShiftModalLocksCashiersOnlyAndStoresTheCountedCash) {
  const RegisterDayIds ids = seedDay(true);
  general(QStringLiteral("block_closing_exit = 1"));
  const qint64 own = openShift(ids.closing, ids.user, 7, 5000);
  const WorkShiftModel shift =
      *runTask(db().run([own](AppDatabase& d) { return WorkShiftRepository(d).getShiftById(own); }));
  signIn(ids.user, QStringLiteral("admin"));
  mount();
  // Cancel works during the first 300 ms.
  auto* modal = open<CloseShiftModal>(showCloseShiftModal(ref(), shift));
  ASSERT_NE(modal, nullptr);
  // The clock has not moved yet, so the modal is still in its opening pause and the totals were
  // not read.
  EXPECT_EQ(modal->stateText(), QStringLiteral("Calculando totales..."));
  EXPECT_FALSE(modal->confirmButton()->isEnabled());
  modal->cancelButton()->click();
  pump();
  EXPECT_TRUE(finished());
  EXPECT_FALSE(answer().value_or(false));
  // "admin" is never locked here.
  modal = open<CloseShiftModal>(showCloseShiftModal(ref(), shift));
  advance(300);
  ASSERT_TRUE(waitUntil([&] {
    pump(1);
    return modal->totalsLoaded();
  }));
  // The exit block is switched on in the settings, so only the user's name keeps this modal open
  // to leave.
  EXPECT_FALSE(modal->isExitLocked());
  EXPECT_FALSE(storedClosingFlag());
  modal->cancelButton()->click();
  pump();
  // A cashier is, and the flag is stored.
  ref().read(authProvider).logout();
  // The same user id signs in under another name and with listed keys, so the shift still belongs
  // to this user and the name is what brings the lock.
  signIn(ids.user, QStringLiteral("cajero"), kAllKeys);
  modal = open<CloseShiftModal>(showCloseShiftModal(ref(), shift));
  advance(300);
  ASSERT_TRUE(waitUntil([&] {
    pump(1);
    return modal->totalsLoaded() && storedClosingFlag();
  }));
  EXPECT_TRUE(modal->isExitLocked());
  EXPECT_FALSE(modal->cancelButton()->isVisible());
  CloseShiftDetailTable* table = modal->table();
  EXPECT_EQ(table->rowNames(), QStringList{QStringLiteral("Efectivo")});
  press(table->field(QStringLiteral("Efectivo")), Qt::Key_Escape);
  pump();
  EXPECT_FALSE(finished());
  type(table->field(QStringLiteral("Efectivo")), QStringLiteral("5200"));
  // Counted 5,200 against the 5,000 the shift was opened with: 200 over, or 20000 cents.
  EXPECT_EQ(modal->differenceCents(), 20000);
  modal->confirmButton()->click();
  pump();
  auto* summary = popup<ShiftClosureSummaryDialog>();
  ASSERT_NE(summary, nullptr);
  EXPECT_EQ(summary->titleLabel()->text(), QStringLiteral("Sobrante Detectado"));
  summary->confirmButton()->click();
  ASSERT_TRUE(waitUntil(
      [&] {
        advance(100);
        return finished();
      },
      20000));
  EXPECT_EQ(answer(), true);
  EXPECT_EQ(status(QStringLiteral("work_shifts"), own), QStringLiteral("closed"));
  // The table stores whole currency units and the modal works in cents, so 20000 there is 200
  // here.
  EXPECT_DOUBLE_EQ(scalar(QStringLiteral("SELECT reported_cash FROM work_shifts WHERE id = ?"), {own}).toReal(), 5200);
  EXPECT_DOUBLE_EQ(scalar(QStringLiteral("SELECT difference FROM work_shifts WHERE id = ?"), {own}).toReal(), 200);
  EXPECT_FALSE(storedClosingFlag());
}

// The close is stored, then clearing the closing-in-progress flag fails: the
// close is shown as done and no second confirmation stores another count.
TEST_F(RegisterScreensTest, AStoredShiftCloseIsNeverOfferedAgainWhenTheFlagWriteFails) {
  const RegisterDayIds ids = seedDay(true);
  general(QStringLiteral("block_closing_exit = 1"));
  const qint64 own = openShift(ids.closing, ids.user, 7, 5000);
  const WorkShiftModel shift =
      *runTask(db().run([own](AppDatabase& d) { return WorkShiftRepository(d).getShiftById(own); }));
  signIn(ids.user, QStringLiteral("cajero"), kAllKeys);
  mount();
  auto* modal = open<CloseShiftModal>(showCloseShiftModal(ref(), shift));
  advance(300);
  ASSERT_TRUE(waitUntil([&] {
    pump(1);
    return modal->totalsLoaded() && storedClosingFlag();
  }));
  // Rejects only updates that set the flag to 0. It is created after the wait above has seen the
  // flag stored as 1, so opening the modal is not disturbed.
  sql(QStringLiteral("CREATE TRIGGER fail_flag BEFORE UPDATE ON general_settings_table "
                     "WHEN NEW.is_closing_in_process = 0 BEGIN SELECT RAISE(ABORT, 'disco lleno'); END"));
  QLineEdit* cash = modal->table()->field(QStringLiteral("Efectivo"));
  // Exactly the expected amount. The summary is asked for even without a difference.
  type(cash, QStringLiteral("5000"));
  modal->confirmButton()->click();
  pump();
  ASSERT_NE(popup<ShiftClosureSummaryDialog>(), nullptr);
  popup<ShiftClosureSummaryDialog>()->confirmButton()->click();
  // Uses pump and not advance, so the virtual clock stands still and the modal does not close
  // before Enter is tried on it.
  ASSERT_TRUE(waitUntil(
      [&] {
        pump(1);
        return status(QStringLiteral("work_shifts"), own) == QStringLiteral("closed") &&
               !modal->confirmButton()->isEnabled() && snack() == QStringLiteral("Turno cerrado correctamente");
      },
      20000));
  // Taken after the first close; the same number at the end proves that no second count was
  // stored.
  const qint64 details = scalar(QStringLiteral("SELECT COUNT(*) FROM work_shift_details")).toInteger();
  // Enter in the count field is the other way to confirm: nothing is offered.
  press(cash, Qt::Key_Return);
  pump();
  EXPECT_EQ(popup<ShiftClosureSummaryDialog>(), nullptr);
  ASSERT_TRUE(waitUntil(
      [&] {
        advance(100);
        return finished();
      },
      20000));
  EXPECT_EQ(answer(), true);
  EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM work_shift_details")).toInteger(), details);
  // The write that clears the flag was refused, so it stays set although the shift is closed and
  // the modal answered true.
  EXPECT_TRUE(storedClosingFlag());
}

// A note of work starting shows when the work starts, not behind the notes
// of what was done before it; the notes of results wait their turn.
TEST_F(RegisterScreensTest, TheNoteOfTheGlobalCloseShowsBeforeItsWork) {
  seedDay(true);
  signIn(1, QStringLiteral("admin"));
  mount();
  RegisterCloseUi ui(ref(), screen());
  // A result note is put on screen first, so the progress note has something to push aside.
  showSnackBar(screen(), QStringLiteral("Turno cerrado correctamente"), SnackBarRole::success, 2000, 400);
  ui.message(QStringLiteral("Generando reporte global y enviando correo..."), CloseFlowMessage::progress, 2000);
  // The progress note replaces the bar at once instead of queueing behind it.
  EXPECT_EQ(snack(), QStringLiteral("Generando reporte global y enviando correo..."));
  ui.message(QString::fromUtf8(RegisterCloseFlow::kDayFinished), CloseFlowMessage::success, 4000);
  EXPECT_EQ(snack(), QStringLiteral("Generando reporte global y enviando correo..."));
  // Only the note of the finished day waits. The note that was pushed aside is not queued again.
  EXPECT_EQ(root->snackBarHost()->waiting(), 1);
}

TEST_F(RegisterScreensTest, FailedShiftTotalsNeverConfirmUntilARetryLoadsThem) {
  const RegisterDayIds ids = seedDay(true);
  const qint64 own = openShift(ids.closing, ids.user, 7, 5000);
  const WorkShiftModel shift =
      *runTask(db().run([own](AppDatabase& d) { return WorkShiftRepository(d).getShiftById(own); }));
  signIn(ids.user, QStringLiteral("admin"));
  mount();
  // Without the table the query for the totals fails, which plays a database error that can be
  // undone later.
  sql(QStringLiteral("ALTER TABLE cash_movements RENAME TO cash_movements_away"));
  auto* modal = open<CloseShiftModal>(showCloseShiftModal(ref(), shift));
  advance(300);
  ASSERT_TRUE(waitUntil([&] {
    pump(1);
    return modal->loadFailed();
  }));
  EXPECT_EQ(modal->stateText(), QStringLiteral("No se pudieron calcular los totales del turno."));
  EXPECT_FALSE(modal->confirmButton()->isEnabled());
  EXPECT_TRUE(modal->retryButton()->isVisible());
  // The disabled button would swallow a click, so the handler is called directly: it must itself
  // refuse to confirm without totals, since Enter in a field can reach it too.
  testing_support::start(modal->handleConfirm());
  pump();
  EXPECT_EQ(popup<ShiftClosureSummaryDialog>(), nullptr);
  sql(QStringLiteral("ALTER TABLE cash_movements_away RENAME TO cash_movements"));
  modal->retryButton()->click();
  ASSERT_TRUE(waitUntil([&] {
    pump(1);
    return modal->totalsLoaded() && !modal->loadFailed();
  }));
  EXPECT_TRUE(modal->confirmButton()->isEnabled());
  // With no movements in the shift, the expected cash is the opening amount. These values are in
  // whole units, not in cents.
  EXPECT_EQ(modal->expected().value(QStringLiteral("Efectivo")), 5000);
  modal->cancelButton()->click();
  pump();
}

TEST_F(RegisterScreensTest, TheObservationStopsAt150Characters) {
  seedDay(false);
  mount();
  auto* dialog = new AddObservationDialog(std::nullopt);
  // The answer here is a text, so the run is kept locally instead of in open(), which handles only
  // yes or no.
  const auto shown = testing_support::start(showDialog<QString>(ref(), dialog));
  pump();
  dialog->field()->setFocus();
  // One character more than the limit; the last is dropped and the counter stays at 150/150.
  QTest::keyClicks(dialog->field(), QString(151, QLatin1Char('a')));
  EXPECT_EQ(dialog->field()->toPlainText().size(), 150);
  EXPECT_EQ(dialog->counter()->text(), QStringLiteral("150/150"));
  dialog->saveButton()->click();
  ASSERT_TRUE(waitUntil([&] { return shown->done; }));
  // Two optionals are nested: the outer one says the coroutine gave a result, the inner one that
  // the dialog was saved and not dismissed.
  ASSERT_TRUE(shown->value->has_value());
  EXPECT_EQ(shown->value->value().size(), 150);
}

TEST_F(RegisterScreensTest, LeavingTheLeftOverCloseSignsTheUserOut) {
  seedDay(false);
  const qint64 cajero = addUser(QStringLiteral("cajero"));
  signIn(cajero, QStringLiteral("cajero"), kAllKeys);
  ref().read(authProvider).logout();
  runTask(ref().read(generalSettingsProvider).markSetupCompleted());
  // Sets the stored flag as an unfinished close would have left it, so that the next sign-in
  // resumes that close.
  runTask(ref().read(generalSettingsProvider).setClosingProcessStatus(true));
  // Replaces only the setup wizard with a step that does nothing. The members left empty keep the
  // application's behaviour, so the sign-in opens the real closing modal.
  loginPort.openSetupWizard = [](Ref) {};  // the register's own modals
  mount();
  auto* login = open<LoginDialog>(showLoginDialog(ref()));
  ASSERT_NE(login, nullptr);
  login->usernameField()->setText(QStringLiteral("cajero"));
  login->passwordField()->setText(QStringLiteral("x"));
  // Not awaited, because the sign-in opens the closing modal and continues only after it has been
  // left.
  testing_support::start(login->submit());
  ASSERT_TRUE(waitUntil(
      [&] {
        advance(50);
        return popup<ClosureDetailModal>() != nullptr;
      },
      20000));
  ClosureDetailModal* modal = popup<ClosureDetailModal>();
  EXPECT_TRUE(modal->showsRecoveryBanner());
  // The user is already signed in while the closing modal is up, so leaving it has to undo that
  // sign-in.
  EXPECT_TRUE(ref().read(authProvider).state().currentUser.has_value());
  // The exit block is off here, so Cancel is offered; the button may show later than the modal
  // itself.
  ASSERT_TRUE(waitUntil([&] {
    pump(1);
    return modal->cancelButton()->isVisible();
  }));
  modal->cancelButton()->click();
  ASSERT_TRUE(waitUntil([&] {
    advance(50);
    return !ref().read(authProvider).state().currentUser && popup<ClosureDetailModal>() == nullptr;
  }));
  EXPECT_FALSE(finished());  // the sign-in stays
  // Cancelling did not finish the close, so the flag must remain set for it to be taken up again.
  EXPECT_TRUE(storedClosingFlag());
  // The sign-in dialog is still open by design, so it is removed before the teardown.
  root->navigator()->popAllPopups();
  pump();
}

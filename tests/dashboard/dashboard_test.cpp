// The open register's dashboard offscreen on "/inicio" over a fixture
// register: the header's flows, the summary, the sales table with its void,
// the detail panel, the reprint and the notification banners.

#include "ui/shell/app_router.h"
#include "ui/shell/post_login_action.h"
#include "store/engine/app_database.h"
#include "data/register/fiscal_closure_dao.h"
#include "data/register/work_shifts_dao.h"
#include "store/access/users_table.h"
#include "store/sale/invoice_items_table.h"
#include "state/access/auth_provider.h"
#include "state/notifications/notification_center_provider.h"
#include "state/register/fiscal_closure_provider.h"
#include "state/register/work_shift_providers.h"
#include "state/sale/checkout_processor.h"
#include "state/sale/invoice_provider.h"
#include "state/sale/payment_provider.h"
#include "state/settings/general_settings_provider.h"
#include "ui/dashboard/dashboard_header.h"
#include "ui/dashboard/invoice_detail_view.h"
#include "ui/dashboard/opening_amount_dialog.h"
#include "ui/dashboard/ventas_table.h"
#include "ui/dashboard/home_screen.h"
#include "ui/access/login_dialog.h"
#include "ui/access/admin_unlock_dialog.h"
#include "ui/shell/app_root_view.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/snack_bar_host.h"
#include "state/dashboard/dashboard_void.h"
#include "state/sale/invoice_reprint_service.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/app_dialog.h"
#include "ui/notifications/notification_widgets.h"
#include "sales/sales_fixture.h"
#include "support/event_loop.h"
#include "support/test_engine.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using testing_support::runTask;
using testing_support::waitUntil;

namespace {

// Two accounts: "admin" holds every key, "cajero" none.
class DashboardAuthBackend : public AuthBackend {
public:
  // Name and password are checked together, so a wrong password and an unknown name end in the
  // same failure text. The ids matter beyond this class: "cajero" is user 2, the id the shift
  // tests store and count by.
  QCoro::Task<AuthResult> login(QString name, QString password) override {
    if (name == QLatin1String("admin") && password == QLatin1String("482913")) co_return AuthResult::ok(user(1, name));
    if (name == QLatin1String("cajero") && password == QLatin1String("1111")) co_return AuthResult::ok(user(2, name));
    co_return AuthResult::failure(QStringLiteral("Usuario o contraseña inválidos."));
  }
  QCoro::Task<std::vector<UserModel>> getAllUsers() override {
    co_return std::vector<UserModel>{user(1, QStringLiteral("admin")), user(2, QStringLiteral("cajero"))};
  }
  // Empty for both accounts, so the difference the tests see between "admin" and "cajero" does not
  // come from what this returns.
  QCoro::Task<QStringList> getEffectivePermissions(qint64) override { co_return QStringList{}; }

private:
  // Sets the id and the username alone; the other fields keep the defaults of UserModel.
  static UserModel user(qint64 id, const QString& name) {
    UserModel u;
    u.id = id;
    u.username = name;
    return u;
  }
};

// Title and message are built from the id, so notices with different ids can be told apart on
// screen: id "0" gives "Aviso 0" and "Mensaje 0".
AppNotificationModel dashboardNotice(const QString& id) {
  AppNotificationModel n;
  n.id = id;
  n.title = QStringLiteral("Aviso ") + id;
  n.message = QStringLiteral("Mensaje ") + id;
  n.color = QColor(0xE5, 0x39, 0x35);
  return n;
}

// The authentication backend is replaced in every dashboard test. The notifications are replaced
// only for a positive count; with 0 the provider keeps its own source instead of being given an
// empty list.
std::vector<ProviderOverride> dashboardOverrides(int notices) {
  std::vector<ProviderOverride> o{
      authBackendProvider.overrideWith([](Ref&) { return std::make_unique<DashboardAuthBackend>(); })};
  if (notices > 0)
    o.push_back(rawNotificationsProvider.overrideWith([notices](Ref&) {
      // The ids are the loop counter as text, so three notices are "0", "1" and "2". The count is
      // captured by value because the factory runs after this function has returned.
      QList<AppNotificationModel> list;
      for (int i = 0; i < notices; ++i) list << dashboardNotice(QString::number(i));
      return list;
    }));
  return o;
}

// The helpers fall into two groups. Those that write rows or settings work without a window, while
// header(), table(), popup() and the snack bar checks go through the mounted root and need mount()
// first. Tests therefore prepare their data, mount, and then act on the widgets.
class DashboardTest : public SalesTest {
protected:
  // The overrides must go to the base constructor, because the provider container belongs to the
  // base. The users row gives "cajero" a place in the database too, as the backend's accounts
  // exist only in memory.
  explicit DashboardTest(int notices = 0) : SalesTest(dashboardOverrides(notices)) {
    run([](AppDatabase& d) {
      return d.insert(UsersCompanion::insert(QStringLiteral("cajero"), QStringLiteral("x"), 2));
    });
  }
  // The window goes first, while the base fixture's providers and database still exist. Deferred
  // deletes are sent explicitly because ordinary event processing outside a running loop does not
  // deliver them; the last drain then runs what those deletions queued.
  ~DashboardTest() override {
    root.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    testing_support::drainEvents();
  }

  // Signs in through the provider, not through the dialog, so a LoginDialog already open is not
  // filled in or closed here. A failed ASSERT leaves only this helper, and the calling test goes
  // on.
  void signIn(const QString& name, const QString& password) {
    runTask(ref().read(authProvider).login(name, password));
    ASSERT_TRUE(ref().read(authProvider).state().currentUser.has_value());
  }

  // The settings record is null until it has loaded, hence the wait before the update. The ASSERT
  // also guards the last line, which dereferences the record.
  void enableShifts() {
    ASSERT_TRUE(waitFor([&] { return ref().read(generalSettingsProvider).record() != nullptr; }));
    runTask(ref().read(generalSettingsProvider).updateEnableShifts(true));
    ASSERT_TRUE(ref().read(generalSettingsProvider).record()->enableShifts);
  }

  // Builds the window and returns once the dashboard's content exists; its data may still be
  // loading, so tests wait for the table or header state they need. The snack bar listener is
  // connected before show() so that a message raised while the first screen is built is recorded
  // too. With the root as context object, the connection ends with the window.
  void mount(int width = 1440) {
    root = std::make_unique<AppRootView>(ref(), QStringLiteral("/inicio"));
    root->resize(width, 900);
    QObject::connect(root->snackBarHost(), &SnackBarHost::barShown, root.get(),
                     [this](const QString& m) { snacks << m; });
    root->show();
    ASSERT_TRUE(waitUntil([&] { return content() != nullptr; }));
  }
  // Null without a window or while another screen is shown. header() and table() dereference it
  // unchecked, so they are usable only while the dashboard is the current screen.
  MainContent* content() const { return root ? root->findChild<MainContent*>() : nullptr; }
  DashboardHeader* header() const { return content()->header(); }
  VentasTable* table() const { return content()->table(); }
  // Deferred deletes are flushed before the search; otherwise a dialog that was closed but not yet
  // deleted would still be found. Returns null when there is none, which is how tests check that a
  // dialog did not appear.
  template <class T>
  T* popup() const {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return root->findChild<T*>();
  }
  // Returns null when the wait runs out, so callers assert on the pointer. The result of waitUntil
  // is dropped because the pointer says the same.
  template <class T>
  T* waitPopup() {
    T* found = nullptr;
    waitUntil([&] { return (found = popup<T>()) != nullptr; });
    return found;
  }
  // Every snack bar shown or still waiting its turn.
  bool sawSnack(const std::function<bool(const QString&)>& match) {
    // The recorded messages are checked first. If none matches and others are queued, the bar on
    // screen is hidden so that the next one is shown and recorded, which saves waiting out each
    // bar's display time. A bar with nothing behind it is left alone.
    return waitUntil([&] {
      for (const QString& s : snacks)
        if (match(s)) return true;
      if (root->snackBarHost()->isShowing() && root->snackBarHost()->waiting() > 0) root->snackBarHost()->hideCurrent();
      return false;
    });
  }
  bool sawSnack(const QString& text) {
    return sawSnack([text](const QString& s) { return s == text; });
  }

  // A sale of the open register at 09:00 + `minute`, stored as the checkout does.
  qint64 sale(int minute, double total, std::vector<PaymentEntry> payments, bool credit = false, double balance = 0) {
    InvoiceModel m;
    m.customerId = 1;
    // The minute must stay within 0 to 59, as QTime is invalid beyond that. Tests raise it with
    // each sale, so the order by date and the order by id agree.
    m.date = QDateTime(QDate(2026, 1, 15), QTime(9, minute, 0));
    m.subtotal = total;
    m.total = total;
    m.isCredit = credit;
    // The balance is not worked out here; the caller passes what is left after the payments. A
    // credit sale of 20000 with 5000 paid takes 15000.
    m.balance = balance;
    // The invoice, its payments and the credit mark are stored in one transaction, so a failure in
    // the last step leaves no half-made sale behind.
    const qint64 id = runTask(db().transaction([m, payments](AppDatabase& d) {
      const qint64 stored = CheckoutProcessor::storeInvoice(d, m, payments, 1).id;
      // The checkout marks a credit sale after storing it.
      if (m.isCredit)
        d.customStatement(QStringLiteral("UPDATE invoices SET is_credit = 1, balance = ? WHERE id = ?"),
                          {m.balance, stored});
      return stored;
    }));
    return id;
  }
  // The line total is price times quantity, and the invoice's own total is not touched. Two units
  // at 500 store a line of 1000 even on a sale of 8500, so the figures of a sale need not add up.
  void item(qint64 invoiceId, qint64 productId, qint64 quantity, double price) {
    run([=](AppDatabase& d) {
      return d.insert(InvoiceItemsCompanion::insert(invoiceId, productId, quantity, price, price * double(quantity)));
    });
  }
  // The amounts are passed on as given and not checked against each other: pay(cash, 8500, 10000,
  // 1500) is 8500 due, 10000 handed over and 1500 given back.
  static PaymentEntry pay(qint64 method, double amount, double received = -1, double change = 0) {
    return entry(method, QString(), amount, received, change);
  }
  // The helpers write their rows straight to the database, where the provider does not notice
  // them. Tests call this after the last sale and before mount(), so the window starts from a
  // fresh read of the register.
  void refreshRegister() {
    ref().invalidate(currentClosureProvider);
    testing_support::drainEvents();
  }
  // Looks the row up by invoice id each time, because positions change as sales are added or
  // reloaded. Returns -1 when the invoice is not in the table.
  int rowOf(qint64 invoiceId) const {
    VentasTableModel* m = table()->model();
    for (int r = 0; r < m->rowCount(); ++r)
      if (m->invoiceAt(r).id == invoiceId) return r;
    return -1;
  }
  // The click goes to the list's viewport at the centre of the rectangle the table reports for
  // that action, so the table's own hit testing is exercised as well.
  void clickAction(qint64 invoiceId, VentasTable::Action action) {
    const int row = rowOf(invoiceId);
    ASSERT_GE(row, 0);
    QTest::mouseClick(table()->listView()->viewport(), Qt::LeftButton, {}, table()->actionRect(row, action).center());
  }
  // Makes every later statement of the given kind on the table abort with the message. Call it
  // after the rows it would block are stored: a trigger on UPDATE of invoices would also stop
  // sale() from marking a credit sale. The trigger is named after the table, so one table takes
  // one trigger, and the message sits between single quotes in the SQL, so it must not contain
  // one.
  void failOn(const QString& table, const QString& when, const QString& message) {
    const QString sql = QStringLiteral("CREATE TRIGGER fail_%1 BEFORE %2 ON %1 BEGIN SELECT RAISE(ABORT, '%3'); END")
                            .arg(table, when, message);
    run([sql](AppDatabase& d) {
      d.customStatement(sql);
      return 0;
    });
  }
  // Reads the stored status directly, bypassing the providers. The invoice must exist, since the
  // first row is taken without a check.
  QString status(qint64 invoiceId) {
    return run([invoiceId](AppDatabase& d) {
      return d.customSelect(QStringLiteral("SELECT status FROM invoices WHERE id = ?"), {invoiceId})
          .front()
          .at(0)
          .toText();
    });
  }

  testing_support::TestEngine platform;
  // Null until mount(). A test that mounts more than once resets it in between, so no panel of the
  // former window is left open.
  std::unique_ptr<AppRootView> root;
  // Grows over the whole test, across windows too. A test that expects the same message twice must
  // clear it in between, or the first one satisfies the second check.
  QStringList snacks;
};

// ---- the header ----------------------------------------------------------------------

TEST_F(DashboardTest, NobodySignedInRaisesTheSignIn) {
  mount();
  EXPECT_NE(waitPopup<LoginDialog>(), nullptr);
}

TEST_F(DashboardTest, OpeningTheRegisterAsksTheAmountAndGoesToTheSalesScreen) {
  signIn(QStringLiteral("admin"), QStringLiteral("482913"));
  mount();
  // State 2 is the one without an open register, where the main button offers to open it. The
  // shift tests below reach 3 and 4.
  ASSERT_EQ(header()->headerState().number, 2);
  EXPECT_EQ(header()->mainButton()->text(), QStringLiteral("Abrir Caja Global"));
  EXPECT_TRUE(waitUntil([&] { return table()->mode() == QLatin1String("noRegister"); }));
  EXPECT_EQ(content()->summary()->countText(), QStringLiteral("0"));
  EXPECT_EQ(content()->summary()->salesText(), QStringLiteral("₡0.00"));

  header()->mainButton()->click();
  auto* dialog = waitPopup<OpeningAmountDialog>();
  ASSERT_NE(dialog, nullptr);
  // Neither Escape nor a click outside closes it.
  QTest::keyClick(dialog->field(), Qt::Key_Escape);
  // A point in the corner of the dialog's parent, outside the dialog itself.
  QTest::mouseClick(dialog->parentWidget(), Qt::LeftButton, {}, QPoint(3, 3));
  testing_support::drainEvents();
  // Comparing the pointer, after the drain has let any closing take effect, shows that this is the
  // same dialog and not one opened again.
  ASSERT_EQ(popup<OpeningAmountDialog>(), dialog);
  // Commas and signs are dropped as typed; an empty field is invalid and Enter keeps the dialog.
  dialog->field()->selectAll();
  // The first key replaces the selected text. Keys arrive one by one, so the filter sees each of
  // them; without the comma and the minus, "1,5-00.50" leaves "1500.50".
  QTest::keyClicks(dialog->field(), QStringLiteral("1,5-00.50"));
  EXPECT_EQ(dialog->field()->text(), QStringLiteral("1500.50"));
  dialog->field()->clear();
  EXPECT_TRUE(dialog->isInvalid());
  EXPECT_FALSE(dialog->acceptButton()->isEnabled());
  QTest::keyClick(dialog->field(), Qt::Key_Return);
  testing_support::drainEvents();
  ASSERT_EQ(popup<OpeningAmountDialog>(), dialog);
  QTest::keyClicks(dialog->field(), QStringLiteral("1500.50"));
  EXPECT_FALSE(dialog->isInvalid());
  dialog->acceptButton()->click();

  EXPECT_TRUE(sawSnack(QStringLiteral("Caja operativa iniciada con ₡1500.50")));
  EXPECT_TRUE(waitUntil([&] { return root->router()->currentPath() == QLatin1String("/ventas"); }));
  // Read from the database, so the amount is known to be stored and not merely shown in the
  // message.
  EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT opening_amount FROM fiscal_closures WHERE status = 'open'")), 1500.5);
}

// Zero and no answer must stay distinct: accepting the untouched dialog opens with 0, while
// cancelling opens nothing.
TEST_F(DashboardTest, OpeningAmountDialogAnswersZeroAtOnceAndNoneOnCancel) {
  signIn(QStringLiteral("admin"), QStringLiteral("482913"));
  mount();
  std::shared_ptr<testing_support::Running<std::optional<double>>> answer;
  // The dialog's task is started without waiting for it; running it to the end here would block,
  // since it finishes only when the test presses a button. Each call replaces the former answer.
  auto ask = [&] {
    answer = testing_support::start(OpeningAmountDialog::show(ref()));
    return waitPopup<OpeningAmountDialog>();
  };
  OpeningAmountDialog* dialog = ask();
  ASSERT_NE(dialog, nullptr);
  dialog->acceptButton()->click();
  ASSERT_TRUE(waitUntil([&] { return answer->done; }));
  ASSERT_TRUE(answer->value.has_value());
  // There are two optionals here: the outer one says that the task has delivered a result, the
  // inner one is the dialog's answer. 0.0 is therefore an amount, and the cancelled case below is
  // an empty inner value in a filled outer one.
  EXPECT_EQ(*answer->value, std::optional<double>(0.0));
  dialog = ask();
  ASSERT_NE(dialog, nullptr);
  // Two decimal points make no number. Cancel must still work while the text is invalid.
  dialog->field()->setText(QStringLiteral("1.2.3"));
  EXPECT_TRUE(dialog->isInvalid());
  dialog->cancelButton()->click();
  ASSERT_TRUE(waitUntil([&] { return answer->done; }));
  ASSERT_TRUE(answer->value.has_value());
  EXPECT_EQ(*answer->value, std::nullopt);
}

TEST_F(DashboardTest, AFailedOpeningIsShownAndLoggedAndNothingMoves) {
  signIn(QStringLiteral("admin"), QStringLiteral("482913"));
  // From here on no register can be opened in this test, not even by the fixture, because each
  // insert into fiscal_closures aborts.
  failOn(QStringLiteral("fiscal_closures"), QStringLiteral("INSERT"), QStringLiteral("disco lleno"));
  mount();
  header()->mainButton()->click();
  auto* dialog = waitPopup<OpeningAmountDialog>();
  ASSERT_NE(dialog, nullptr);
  dialog->acceptButton()->click();
  // Only the prefix and the trigger's message are checked, leaving room for whatever the database
  // layer puts around it.
  EXPECT_TRUE(sawSnack([](const QString& s) {
    return s.startsWith(QStringLiteral("Error: ")) && s.contains(QStringLiteral("disco lleno"));
  }));
  EXPECT_TRUE(logText().contains(QString::fromUtf8(DashboardHeader::kOpenFailedLog)));
  // Lets a late navigation happen before the path is checked; without it the two checks below
  // could pass too early.
  testing_support::drainEvents();
  EXPECT_EQ(root->router()->currentPath(), QStringLiteral("/inicio"));
  EXPECT_EQ(header()->headerState().number, 2);
}

TEST_F(DashboardTest, NewShiftSignsOutAndOpensTheShiftOnlyAfterASignIn) {
  signIn(QStringLiteral("admin"), QStringLiteral("482913"));
  enableShifts();
  openRegister();
  mount();
  ASSERT_TRUE(waitUntil([&] { return header()->headerState().number == 3; }));
  EXPECT_EQ(header()->mainButton()->text(), QStringLiteral("Abrir Nuevo Turno"));

  // Runs the flow up to the sign-in: main button, question, confirmation. It returns null if
  // either dialog fails to appear. Confirming signs the current user out, so a second run needs a
  // sign-in before it.
  auto startFlow = [&]() -> LoginDialog* {
    header()->mainButton()->click();
    auto* question = waitPopup<AppDialog>();
    if (!question) return nullptr;
    question->confirmButton()->click();
    return waitPopup<LoginDialog>();
  };
  // A sign-in that ends without true: signed out, no shift, the action kept.
  LoginDialog* login = startFlow();
  ASSERT_NE(login, nullptr);
  EXPECT_FALSE(ref().read(authProvider).state().currentUser.has_value());
  EXPECT_EQ(ref().read(postLoginActionProvider).state(), PostLoginAction::openShift);
  closeDialog(login);
  testing_support::drainEvents();
  // After the drain an amount dialog would already be there, so a plain popup() is enough and no
  // wait has to run out.
  EXPECT_EQ(popup<OpeningAmountDialog>(), nullptr);
  EXPECT_EQ(count(QStringLiteral("work_shifts")), 0);

  // A completed sign-in: the action reset, the amount, the shift, then "/ventas".
  signIn(QStringLiteral("admin"), QStringLiteral("482913"));
  login = startFlow();
  ASSERT_NE(login, nullptr);
  // The sign-in goes through the provider while the dialog is still open, and closing the dialog
  // with true then reports it as completed. It is a different user from the one who began, so the
  // shift must belong to the new one.
  signIn(QStringLiteral("cajero"), QStringLiteral("1111"));
  // The port keeps its own session user, apart from the provider. Both must name user 2, the owner
  // the count at the end expects.
  port().user = SessionUser{2, QStringLiteral("cajero")};
  closeDialog(login, true);
  auto* amount = waitPopup<OpeningAmountDialog>();
  ASSERT_NE(amount, nullptr);
  // The action is already reset while the amount is being asked, so leaving the amount dialog
  // cannot start the flow again at the next sign-in.
  EXPECT_EQ(ref().read(postLoginActionProvider).state(), PostLoginAction::none);
  amount->field()->setText(QStringLiteral("200"));
  amount->acceptButton()->click();
  EXPECT_TRUE(sawSnack(QStringLiteral("Turno abierto exitosamente")));
  EXPECT_TRUE(waitUntil([&] { return root->router()->currentPath() == QLatin1String("/ventas"); }));
  EXPECT_EQ(count(QStringLiteral("work_shifts"),
                  QStringLiteral("user_id = 2 AND status = 'open' AND opening_amount = 200")),
            1);
}

TEST_F(DashboardTest, AnotherCashiersShiftLocksSellingAndExplains) {
  signIn(QStringLiteral("admin"), QStringLiteral("482913"));
  enableShifts();
  const qint64 closure = openRegister();
  // An open shift of user 2 while user 1 is signed in, which is what turns the header to state 4.
  // It is stored before mount() so that the header finds it on its first read.
  run([closure](AppDatabase& d) {
    return d.member<WorkShiftsDao>().createShift(closure, std::nullopt, QDateTime::currentDateTime(), 2, 0);
  });
  mount();
  ASSERT_TRUE(waitUntil([&] { return header()->headerState().number == 4; }));
  EXPECT_EQ(header()->lockMessageText(), QStringLiteral("Acceso restringido: Turno de otro usuario en curso."));
  header()->mainButton()->click();
  EXPECT_TRUE(waitUntil([&] {
    // A label may exist without being shown, so visibility is checked along with the text.
    for (QLabel* l : root->findChildren<QLabel*>())
      if (l->text() == QLatin1String("Acceso Restringido") && l->isVisible()) return true;
    return false;
  }));
  EXPECT_EQ(root->router()->currentPath(), QStringLiteral("/inicio"));
}

// ---- summary and table ---------------------------------------------------------------

TEST_F(DashboardTest, SummaryAndTableShowTheOpenRegistersSalesNewestFirst) {
  signIn(QStringLiteral("admin"), QStringLiteral("482913"));
  openRegister();
  const qint64 cash = addMethod(QStringLiteral("Efectivo"));
  const qint64 transfer = addMethod(QStringLiteral("Transferenci"));
  addProduct(1, QStringLiteral("Pan"), 500, 10);
  const qint64 a = sale(0, 8500, {pay(cash, 8500, 10000, 1500)});
  item(a, 1, 2, 500);
  const qint64 voided = sale(1, 2500, {pay(cash, 2500)});
  // The sale is stored normally and then reversed, so the table meets a voided invoice made by the
  // real void and not by an edited status.
  runTask(ref().read(invoiceProvider).voidInvoiceWithReversal(voided, 1));
  const qint64 credit = sale(2, 20000, {pay(transfer, 5000)}, true, 15000);
  const qint64 pending = sale(3, 1000, {});
  refreshRegister();
  mount();
  ASSERT_TRUE(waitUntil([&] { return table()->mode() == QLatin1String("table"); }));
  // The voided sale counts but adds no money: 8,500 + 20,000 + 1,000 = 29,500, without its 2,500,
  // while the count below is 4 with it.
  EXPECT_EQ(content()->summary()->salesText(), QStringLiteral("₡29,500.00"));
  EXPECT_EQ(content()->summary()->countText(), QStringLiteral("4"));

  VentasTableModel* m = table()->model();
  ASSERT_EQ(m->rowCount(), 4);
  // The sale of 09:03 comes first and the one of 09:00 last.
  EXPECT_EQ(m->invoiceAt(0).id, pending);
  EXPECT_EQ(m->invoiceAt(3).id, a);
  // Payments and product lines arrive after the rows themselves, so the table mode alone does not
  // mean that the chips and details are ready.
  ASSERT_TRUE(waitUntil([&] {
    return m->rowView(rowOf(credit)).chips.size() == 1 && m->rowView(rowOf(a)).chips.size() == 1 &&
           m->rowView(rowOf(a)).detailMode == QLatin1String("lines");
  }));
  // The amount in brackets is what has been paid so far, 5000 of the 20,000.
  EXPECT_EQ(m->rowView(rowOf(credit)).totalText, QStringLiteral("₡20,000.00 (5000)"));
  // The method's name is cut to its first nine letters and a dot, after the credit prefix:
  // "Transferenci" becomes "Transfere."
  EXPECT_EQ(m->rowView(rowOf(credit)).chips, QStringList{QStringLiteral("Crédito Transfere.")});
  EXPECT_EQ(m->rowView(rowOf(a)).detailLines, QStringList{QStringLiteral("2x Pan")});
  EXPECT_EQ(m->rowView(rowOf(a)).chips, QStringList{QStringLiteral("Efectivo")});
  EXPECT_EQ(m->rowView(rowOf(a)).cashier, QStringLiteral("admin"));
  EXPECT_TRUE(waitUntil([&] { return m->rowView(rowOf(pending)).detailMode == QLatin1String("none"); }));
  // Pending here means a sale without payments; the credit sale has one and shows a chip instead.
  EXPECT_TRUE(m->rowView(rowOf(pending)).pending);
  // Rows are measured by their chip count without being built: the same count.
  for (int row = 0; row < m->rowCount(); ++row) EXPECT_EQ(m->chipCount(row), int(m->rowView(row).chips.size())) << row;
  const VentasRowView v = m->rowView(rowOf(voided));
  EXPECT_TRUE(v.voided);
  EXPECT_FALSE(v.voidState.enabled);
  EXPECT_EQ(v.voidState.tooltip, QStringLiteral("Ya anulada"));

  // Narrower than 800 points: the table scrolls sideways.
  root->resize(700, 900);
  testing_support::drainEvents();
  // The window is 700 wide, yet the table inside the scroll area keeps at least its minimum width.
  EXPECT_GE(table()->sideways()->widget()->width(), VentasTable::kMinWidth);
}

TEST_F(DashboardTest, AUserWithoutTheKeyUnlocksThenConfirmsAndTheRowReloadsItsPayments) {
  signIn(QStringLiteral("cajero"), QStringLiteral("1111"));
  openRegister();
  const qint64 cash = addMethod(QStringLiteral("Efectivo"));
  const qint64 id = sale(0, 3000, {pay(cash, 3000)});
  refreshRegister();
  mount();
  // Waits until the payment has been read and the row is no longer pending. Only then does a
  // pending row at the end of the test prove that the payments were read again after the void.
  ASSERT_TRUE(
      waitUntil([&] { return table()->mode() == QLatin1String("table") && !table()->model()->rowView(0).pending; }));
  const VentasRowView before = table()->model()->rowView(0);
  // Locked differs from disabled: the action can still be clicked and leads to the unlock, whereas
  // a voided sale's action is disabled.
  EXPECT_TRUE(before.voidState.locked);
  EXPECT_EQ(before.voidState.tooltip, QStringLiteral("Sin permiso — toca para desbloquear"));

  clickAction(id, VentasTable::Action::voidSale);
  auto* unlock = waitPopup<AdminUnlockDialog>();
  ASSERT_NE(unlock, nullptr);
  EXPECT_EQ(popup<AppDialog>(), nullptr);  // the unlock comes first
  unlock->passwordField()->setText(QStringLiteral("482913"));
  unlock->confirmButton()->click();
  auto* question = waitPopup<AppDialog>();
  ASSERT_NE(question, nullptr);
  question->confirmButton()->click();
  EXPECT_TRUE(sawSnack(QStringLiteral("Venta anulada correctamente")));
  EXPECT_EQ(status(id), QStringLiteral("voided"));
  // The session is unchanged, and the row read its (deleted) payments again.
  EXPECT_EQ(ref().read(authProvider).state().currentUser->username, QStringLiteral("cajero"));
  // The void deletes the payments, so the row turns pending. The cache entry must exist as well:
  // that tells payments read again and found empty from payments merely dropped and not yet read.
  EXPECT_TRUE(waitUntil([&] {
    return table()->model()->rowCount() == 1 && table()->model()->rowView(0).voided &&
           ref().read(paymentProvider).state().paymentsByInvoice.contains(id) && table()->model()->rowView(0).pending;
  }));
}

TEST_F(DashboardTest, AFailedVoidIsShownAndLoggedFromTheTableAndThePanel) {
  signIn(QStringLiteral("admin"), QStringLiteral("482913"));
  openRegister();
  const qint64 cash = addMethod(QStringLiteral("Efectivo"));
  const qint64 id = sale(0, 3000, {pay(cash, 3000)});
  refreshRegister();
  // Installed once the sale is stored, so that only the void's update is stopped.
  failOn(QStringLiteral("invoices"), QStringLiteral("UPDATE"), QStringLiteral("factura bloqueada"));
  mount();
  ASSERT_TRUE(waitUntil([&] { return table()->mode() == QLatin1String("table"); }));

  clickAction(id, VentasTable::Action::voidSale);
  auto* question = waitPopup<AppDialog>();
  ASSERT_NE(question, nullptr);
  question->confirmButton()->click();
  auto blocked = [](const QString& s) {
    return s.startsWith(QStringLiteral("Error: ")) && s.contains(QStringLiteral("factura bloqueada"));
  };
  EXPECT_TRUE(sawSnack(blocked));
  EXPECT_TRUE(logText().contains(QString::fromUtf8(DashboardVoid::kLogFailed) + QString::number(id)));
  EXPECT_EQ(status(id), QStringLiteral("active"));

  // Both attempts end in the same text, so the table's message must go before the panel's can be
  // checked.
  snacks.clear();
  clickAction(id, VentasTable::Action::view);
  auto* panel = waitPopup<EditModalContent>();
  ASSERT_NE(panel, nullptr);
  ASSERT_NE(panel->actionButtons()->voidButton(), nullptr);
  panel->actionButtons()->voidButton()->click();
  question = waitPopup<AppDialog>();
  ASSERT_NE(question, nullptr);
  question->confirmButton()->click();
  EXPECT_TRUE(sawSnack(blocked));
  testing_support::drainEvents();
  EXPECT_EQ(popup<EditModalContent>(), panel);  // the panel stays open
}

TEST_F(DashboardTest, AVoidOfAnAlreadyVoidedSaleIsRefusedWithTheCashiersText) {
  openRegister();
  const qint64 id = sale(0, 100, {});
  // No value means that the void succeeded; a failure comes back as the text to show. Neither a
  // window nor a signed-in user is needed at this level.
  EXPECT_EQ(runTask(DashboardVoid::run(ref(), id)), std::nullopt);
  EXPECT_EQ(count("invoices", QStringLiteral("id = %1 AND status = 'voided'").arg(id)), 1);
  // The dashboard never reads every invoice of the shop to void one.
  EXPECT_FALSE(ref().exists(invoiceProvider));
  EXPECT_EQ(runTask(DashboardVoid::run(ref(), id)),
            std::optional<QString>(QStringLiteral("Error: La factura #%1 ya está anulada.").arg(id)));
}

// ---- the detail panel ------------------------------------------------------------------

TEST_F(DashboardTest, ThePanelsWidthChangeAndCustomer) {
  signIn(QStringLiteral("admin"), QStringLiteral("482913"));
  openRegister();
  const qint64 cash = addMethod(QStringLiteral("Efectivo"));
  const qint64 card = addMethod(QStringLiteral("Tarjeta"));
  const qint64 a = sale(0, 8500, {pay(cash, 8500, 10000, 1500)});
  const qint64 b = sale(1, 4000, {pay(card, 4000)});
  refreshRegister();
  // The two sides of the breakpoint: 899 still gets the narrow layout with 0.85 of the width, and
  // 900 already the wide one with 0.4.
  for (int width : {899, 900}) {
    mount(width);
    InvoiceModel invoice =
        runTask(ref().read(invoiceRepositoryProvider).run([a](InvoiceRepository& r) { return *r.getInvoiceById(a); }));
    showEditModal(ref(), invoice);
    auto* panel = waitPopup<EditModalContent>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->widthFactor(), width < 900 ? 0.85 : 0.4);
    // Asserted once the window and the sheet have settled: a busy machine
    // lays them out over several turns.
    const auto settled = [&] {
      // The width is cut to whole pixels, as in the comparison below: 899 × 0.85 = 764.15 gives
      // 764, and 900 × 0.4 gives 360. The panel's right edge must also meet the window's, which
      // shows that it has finished sliding in.
      const int windowWidth = root->navigator()->width();
      return root->width() == width && windowWidth > 0 && panel->width() == int(windowWidth * panel->widthFactor()) &&
             panel->x() + panel->width() == windowWidth;
    };
    EXPECT_TRUE(waitUntil(settled)) << width << ": panel " << panel->width() << " at " << panel->x() << " in "
                                    << root->navigator()->width();
    ASSERT_TRUE(waitUntil([&] { return panel->paymentsLoaded(); }));
    EXPECT_EQ(panel->paymentSummary()->changeText(), QStringLiteral("₡1,500.00"));
    EXPECT_TRUE(panel->paymentSummary()->changeHighlighted());
    EXPECT_EQ(panel->paymentSummary()->paymentTexts(), QStringList{QStringLiteral("Efectivo|₡8,500.00")});
    EXPECT_EQ(panel->detailHeader()->titleText(), QStringLiteral("Venta #%1").arg(a));
    EXPECT_EQ(panel->detailHeader()->dateText(), QStringLiteral("15/01/2026"));
    EXPECT_EQ(panel->detailHeader()->timeText(), QStringLiteral("09:00 AM"));
    EXPECT_NE(panel->detailHeader()->customerText(), QStringLiteral("Cliente General"));
    root.reset();
  }
  mount();
  InvoiceModel card4000 =
      runTask(ref().read(invoiceRepositoryProvider).run([b](InvoiceRepository& r) { return *r.getInvoiceById(b); }));
  // Only this copy is changed; the stored sale keeps its customer and is still active. The panel
  // must therefore take the name and the status from the model it is given.
  card4000.customerName.reset();
  card4000.status = QStringLiteral("voided");
  showEditModal(ref(), card4000);
  auto* panel = waitPopup<EditModalContent>();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(waitUntil([&] { return panel->paymentsLoaded(); }));
  EXPECT_EQ(panel->detailHeader()->customerText(), QStringLiteral("Cliente General"));
  EXPECT_EQ(panel->paymentSummary()->changeText(), QStringLiteral("₡0.00"));
  EXPECT_FALSE(panel->paymentSummary()->changeHighlighted());
  EXPECT_EQ(panel->actionButtons()->voidButton(), nullptr);  // "Venta anulada"
  // No items were stored for this sale, so the product list ends up empty once it has loaded.
  EXPECT_TRUE(waitUntil([&] { return panel->productList()->mode() == QLatin1String("empty"); }));
}

// ---- the reprint -----------------------------------------------------------------------

TEST_F(DashboardTest, ReprintReadsTheSaleFromTheDatabase) {
  openRegister();
  const qint64 transfer = addMethod(QStringLiteral("Transferencia"));
  addProduct(1, QStringLiteral("Pan"), 500, 10);
  addProduct(2, QStringLiteral("Queque"), 3000, 10);
  const qint64 id = sale(0, 20000, {pay(transfer, 5000)}, true, 15000);
  item(id, 1, 2, 500);
  item(id, 2, 1, 3000);
  run([](AppDatabase& d) {
    d.customStatement(QStringLiteral("PRAGMA foreign_keys = OFF"));
    d.customStatement(QStringLiteral("DELETE FROM products WHERE id = 2"));
    d.customStatement(QStringLiteral("PRAGMA foreign_keys = ON"));
    return 0;
  });
  QStringList errors;
  auto reprint = [&](qint64 invoiceId) {
    errors.clear();
    runTask(InvoiceReprintService::reprint(&view_, invoiceId, ref(), [&](QString m) { errors << m; }));
  };

  // The failures are taken one at a time: billing settings, then the receipt design, then the
  // invoice. Each step repairs the former cause, so its message can only come from the next check.
  port().autoPrint = std::nullopt;
  reprint(id);
  EXPECT_EQ(errors, QStringList{QStringLiteral("No hay configuración de facturación.")});
  // False is enough to pass the settings check: automatic printing being off does not stop a
  // reprint that was asked for.
  port().autoPrint = false;
  port().designLoaded = false;
  reprint(id);
  EXPECT_EQ(errors, QStringList{QStringLiteral("No hay configuración visual de factura.")});
  port().designLoaded = true;
  reprint(9999);
  EXPECT_EQ(errors, QStringList{QStringLiteral("No se encontró la factura.")});
  EXPECT_TRUE(port().printed.empty());

  // Nothing in the payment cache: the payments still come from the database.
  port().settings->currencyCode = QStringLiteral("USD");
  // Confirms the starting point; with the payments already cached, the print below would not show
  // where they were read from.
  ASSERT_FALSE(ref().read(paymentProvider).state().paymentsByInvoice.contains(id));
  reprint(id);
  EXPECT_TRUE(errors.isEmpty());
  ASSERT_EQ(port().printed.size(), 1u);
  const ReceiptPrintJob& job = port().printed.front();
  EXPECT_EQ(job.currencySymbol, QStringLiteral("$"));
  EXPECT_EQ(job.invoice.id, id);
  ASSERT_EQ(job.items.size(), 2);
  EXPECT_EQ(job.items[0].toMap().value(QStringLiteral("name")).toString(), QStringLiteral("Pan"));
  // The sale line outlives its deleted product and prints under a fallback name instead of
  // vanishing from the receipt.
  EXPECT_EQ(job.items[1].toMap().value(QStringLiteral("name")).toString(), QStringLiteral("Desconocido"));
  // The one stored payment and a line for the open balance: 5000 + 15000 make up the sale's 20000.
  ASSERT_EQ(job.payments.size(), 2);
  EXPECT_EQ(job.payments[0].toMap(), (QVariantMap{{QStringLiteral("method"), QStringLiteral("Transferencia")},
                                                  {QStringLiteral("amount"), 5000.0}}));
  EXPECT_EQ(job.payments[1].toMap(),
            (QVariantMap{{QStringLiteral("method"), QStringLiteral("Crédito / Cuenta por Cobrar")},
                         {QStringLiteral("amount"), 15000.0}}));
  // Without a currency setting: the colón.
  port().settings->currencyCode.reset();
  reprint(id);
  EXPECT_EQ(port().printed.back().currencySymbol, QStringLiteral("₡"));

  // A method that no longer exists prints as "Desconocido"; a paid-up credit sale adds no line.
  InvoiceModel paidUp;
  paidUp.isCredit = true;
  PaymentModel orphan;
  orphan.methodId = 77;
  orphan.amount = 10;
  // The last argument, the known methods, is empty, so method 77 cannot be resolved to a name.
  const QVariantList records = InvoiceReprintService::paymentRecords(paidUp, {orphan}, {});
  ASSERT_EQ(records.size(), 1);
  EXPECT_EQ(records[0].toMap().value(QStringLiteral("method")).toString(), QStringLiteral("Desconocido"));
}

// ---- notifications on the dashboard ----------------------------------------------------

class DashboardNotificationsTest : public DashboardTest {
protected:
  // Three notices, passed through the constructor because the overrides must be in place before
  // the base fixture is built.
  DashboardNotificationsTest() : DashboardTest(3) {}
};

TEST_F(DashboardNotificationsTest, BannersAboveTheHeaderTheBellAtTheTitleOnceTheyAreClosed) {
  signIn(QStringLiteral("admin"), QStringLiteral("482913"));
  mount();
  ASSERT_TRUE(waitUntil([&] { return header()->bannerRow()->bannerIds().size() == 3; }));
  EXPECT_TRUE(header()->bannerRow()->isVisible());
  EXPECT_FALSE(header()->titleBell()->isVisible());
  auto closeBanner = [&] {
    // Takes the first banner left each time. The deferred deletes that follow remove the closed
    // banner's button, so the next call cannot find and click it again.
    header()->bannerRow()->findChildren<QToolButton*>(QStringLiteral("bannerClose")).first()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    testing_support::drainEvents();
  };
  closeBanner();
  EXPECT_EQ(header()->bannerRow()->bannerIds().size(), 2);
  // Closing a banner hides it without discarding the notice: two banners are left, but the bell
  // still counts three, as do the title bell and the centre's cards below.
  EXPECT_EQ(header()->bannerRow()->bell()->count(), 3);
  closeBanner();
  closeBanner();
  // With the last banner gone the whole row disappears, its bell included, and the bell at the
  // title takes over.
  EXPECT_FALSE(header()->bannerRow()->isVisible());
  EXPECT_TRUE(header()->titleBell()->isVisible());
  EXPECT_EQ(header()->titleBell()->count(), 3);

  // The centre: 380 wide along the right edge.
  auto centre = showNotificationCenter(ref());
  auto* panel = waitPopup<NotificationCenterPanel>();
  ASSERT_NE(panel, nullptr);
  testing_support::drainEvents();
  EXPECT_EQ(panel->width(), NotificationCenterPanel::kWidth);
  EXPECT_EQ(panel->x() + panel->width(), root->navigator()->width());
  EXPECT_EQ(panel->cardIds().size(), 3);
  closeDialog(panel);
  testing_support::drainEvents();
}

}  // namespace

// The whole tour, driven offscreen as the administrator would walk it on a
// freshly set-up installation: stub screens stand in for the products,
// dashboard, sales and register screens, with their tour targets and dialogs
// that write what the real ones write. Every control is clicked through the
// window, so the spotlight's hole is what lets the click reach it.

#include "tour_fixture.h"

#include "ui/shell/app_router.h"
#include "base/async/detach.h"
#include "ui/tour/onboarding_tour_overlay.h"
#include "ui/shell/app_root_view.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/navigator.h"
#include "ui/tour/tour_target.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using tour_test::TourDbTest;

namespace {

// Runs one statement inside a unit given to the database's run(). The lambda captures the
// statement, its arguments and the table name by copy, so it refers to nothing in this coroutine
// when it executes.
QCoro::Task<void> stubWrite(AppDatabase* db, QString sql, SqlArgs args, QString table) {
  auto task = db->run([sql, args, table](AppDatabase& d) { return d.customUpdate(sql, args, {table}); });
  co_await std::move(task);
}

// Keeps a dialog's task alive until the dialog closes, so that open() can detach it. The bool
// result is dropped: what a dialog achieved shows in the database rows and in the members of
// StubScreens.
QCoro::Task<void> stubDialog(QWidget* content) {
  auto task = showDialog<bool>(static_cast<Navigator*>(nullptr), content);
  co_await std::move(task);
}

// A dialog of labelled fields and buttons, each a tour target.
class StubDialog : public QWidget {
public:
  explicit StubDialog(QWidget* parent = nullptr) : QWidget(parent) {
    setFixedSize(420, 320);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    layout_ = column;
  }
  // The target is created on the field itself, and doneWhen() later finds it among the field's
  // children. The id serves both as the object name that the test searches for and as the tour's
  // target id.
  QLineEdit* field(const QString& id) {
    auto* f = new QLineEdit(this);
    f->setObjectName(id);
    layout_->addWidget(f);
    new TourTarget(id, f);
    return f;
  }
  // Takes only a control that came from field() or button(): the lookup expects a TourTarget
  // beneath it and uses the result without a null check.
  void doneWhen(QWidget* control, TourTarget::DoneWhen done) {
    control->findChild<TourTarget*>()->setDoneWhen(std::move(done));
  }
  QPushButton* button(const QString& id, const QString& label, std::function<void()> onClick) {
    auto* b = new QPushButton(label, this);
    b->setObjectName(id);
    layout_->addWidget(b);
    new TourTarget(id, b);
    // The dialog is the connection's context object, so the handler is disconnected when the
    // dialog is destroyed.
    QObject::connect(b, &QPushButton::clicked, this, std::move(onClick));
    return b;
  }

private:
  QVBoxLayout* layout_;
};

// Puts the controls the tour points at on the step screens as they appear.
class StubScreens : public QObject {
public:
  // Decorates once at construction for the page already on show, since locationChanged only
  // reports later moves. Every call adds new controls without looking for earlier ones, which is
  // why find() in the test picks the visible one.
  StubScreens(Router* router, AppDatabase* db) : router_(router), db_(db) {
    connect(router, &Router::locationChanged, this, [this] { decorate(); });
    decorate();
  }

  // Set by the opening dialog and cleared by the last closing dialog. While false, the dashboard
  // button asks for the opening amount; while true, the same button goes to the sales screen.
  bool registerOpen = false;
  // Number of lines in the pretend cart: each Return in the search field adds one and a confirmed
  // payment sets it back to 0. Checkout does nothing while it is 0.
  int cart = 0;

private:
  // Prefers the shell's navigator and falls back to the root one when there is no shell. Gives
  // null when there is no navigator or no top page, and decorate() then leaves the screen alone.
  QWidget* currentPage() const {
    Navigator* nav = router_->shellNavigator() ? router_->shellNavigator() : router_->rootNavigator();
    PageRoute* top = nav ? nav->topPage() : nullptr;
    return top ? top->page() : nullptr;
  }
  QPushButton* pageButton(QWidget* page, const QString& id, const QString& label, QRect where) {
    auto* b = new QPushButton(label, page);
    b->setObjectName(id);
    b->setGeometry(where);
    // A child added to a parent that is already visible stays hidden until it is shown, and the
    // test's find() ignores hidden widgets.
    b->show();
    new TourTarget(id, b);
    return b;
  }
  // Returns before the statement has run, so a dialog may close ahead of its own write. The test's
  // pump() makes a round trip through the database to let such writes land.
  void write(const QString& sql, SqlArgs args, const QString& table) {
    detach(stubWrite(db_, sql, std::move(args), table), QStringLiteral("stub screen"));
  }
  void open(StubDialog* dialog) { detach(stubDialog(dialog), QStringLiteral("stub dialog")); }

  // Chooses the controls by the router's current path; a path that is none of the four handled
  // here gets nothing. Positions are fixed for the 1440 by 900 window that mount() creates, for
  // instance checkout spans x 1100 to 1400 and y 780 to 844.
  void decorate() {
    QWidget* page = currentPage();
    if (!page) return;
    const QString path = router_->currentPath();
    if (path == QLatin1String("/productos")) {
      auto* b =
          pageButton(page, QStringLiteral("newProduct"), QStringLiteral("Nuevo Producto"), QRect(700, 40, 200, 48));
      connect(b, &QPushButton::clicked, this, [this] { productForm(); });
    } else if (path == QLatin1String("/inicio")) {
      auto* b = pageButton(page, QStringLiteral("dashboardMain"), QStringLiteral("Abrir Caja Global"),
                           QRect(500, 60, 240, 52));
      connect(b, &QPushButton::clicked, this, [this] {
        if (registerOpen) {
          router_->go(QStringLiteral("/ventas"));
        } else {
          openingDialog();
        }
      });
    } else if (path == QLatin1String("/ventas")) {
      auto* search = new QLineEdit(page);
      search->setObjectName(QStringLiteral("saleSearch"));
      search->setGeometry(40, 30, 800, 48);
      search->show();
      new TourTarget(QStringLiteral("saleSearch"), search);
      // Any Return counts as a product found, whatever the text, even an empty one. The walk types
      // "pan" and gets a cart of 1.
      connect(search, &QLineEdit::returnPressed, this, [this, search] {
        ++cart;
        search->clear();
      });
      auto* pay = new QPushButton(QStringLiteral("COBRAR"), page);
      pay->setObjectName(QStringLiteral("checkout"));
      pay->setGeometry(1100, 780, 300, 64);
      pay->show();
      // The predicate reads the cart each time it is called, so the target's condition follows
      // sales and payments without being registered again.
      new TourTarget(QStringLiteral("checkout"), pay, [this] { return cart > 0; });
      connect(pay, &QPushButton::clicked, this, [this] {
        if (cart > 0) paymentDialog();
      });
    } else if (path == QLatin1String("/caja")) {
      auto* b = pageButton(page, QStringLiteral("closeBox"), QStringLiteral("CERRAR CAJA"), QRect(600, 500, 220, 52));
      connect(b, &QPushButton::clicked, this, [this] { closingStart(); });
    }
  }

  // Name and price each carry a completion rule, and the walk expects the spotlight to move from
  // name to price to the save button as these are met.
  void productForm() {
    auto* d = new StubDialog;
    QLineEdit* name = d->field(QStringLiteral("productName"));
    name->setPlaceholderText(QStringLiteral("Nombre *"));
    d->doneWhen(name, [name] { return !name->text().trimmed().isEmpty(); });
    QLineEdit* price = d->field(QStringLiteral("productPrice"));
    d->doneWhen(price, [price] { return QString(price->text()).remove(QLatin1Char(',')).toDouble() > 0; });
    d->button(QStringLiteral("productSave"), QStringLiteral("Agregar"), [this, d, name, price] {
      write(QStringLiteral("INSERT INTO products (name, price) VALUES (?, ?)"),
            {name->text(), QString(price->text()).remove(QLatin1Char(',')).toDouble()}, QStringLiteral("products"));
      closeDialog(d, true);
    });
    open(d);
  }
  // The amount is neither read nor given a completion rule. Confirming inserts an open closure
  // row, which the payment dialog and the final closing step later rely on.
  void openingDialog() {
    auto* d = new StubDialog;
    d->field(QStringLiteral("openingAmount"));
    d->button(QStringLiteral("openingConfirm"), QStringLiteral("Aceptar"), [this, d] {
      write(QStringLiteral("INSERT INTO fiscal_closures (start_date_time, status) VALUES (?, 'open')"),
            {QDateTime::currentDateTime()}, QStringLiteral("fiscal_closures"));
      registerOpen = true;
      closeDialog(d, true);
    });
    open(d);
  }
  // Records a fixed sale of 1500 whatever amount is typed. The subquery ties the invoice to the
  // newest closure row, so the register has to be opened before a sale is paid.
  void paymentDialog() {
    auto* d = new StubDialog;
    d->field(QStringLiteral("paymentAmount"));
    d->button(QStringLiteral("paymentConfirm"), QStringLiteral("CONFIRMAR"), [this, d] {
      write(QStringLiteral("INSERT INTO invoices (customer_id, fiscal_close_id, user_id, date, subtotal, total) "
                           "VALUES (1, (SELECT MAX(id) FROM fiscal_closures), 1, ?, 1500, 1500)"),
            {QDateTime::currentDateTime()}, QStringLiteral("invoices"));
      cart = 0;
      closeDialog(d, true);
    });
    open(d);
  }
  void closingStart() {
    auto* d = new StubDialog;
    d->button(QStringLiteral("closureStart"), QStringLiteral("Sí, continuar"), [this, d] {
      // This dialog is closed before the next one opens, so the two are not stacked. The final
      // confirmation further on behaves differently: it opens over the detail dialog.
      closeDialog(d, true);
      closingDetail();
    });
    open(d);
  }
  void closingDetail() {
    auto* d = new StubDialog;
    QLineEdit* counted = d->field(QStringLiteral("closureReported"));
    d->doneWhen(counted, [counted] { return !counted->text().trimmed().isEmpty(); });
    d->button(QStringLiteral("closureConfirm"), QStringLiteral("Confirmar cierre"), [this, d] {
      auto* last = new StubDialog;
      last->button(QStringLiteral("closureFinalConfirm"), QStringLiteral("Confirmar"), [this, d, last] {
        // Closes every row still marked open. The walk opens the register once, so exactly one row
        // changes, and the test counts it at the end.
        write(QStringLiteral("UPDATE fiscal_closures SET status = 'closed' WHERE status = 'open'"), {},
              QStringLiteral("fiscal_closures"));
        registerOpen = false;
        // The confirmation lies on top of the detail dialog, so it is closed first and the dialog
        // below it second.
        closeDialog(last, true);
        closeDialog(d, true);
      });
      open(last);
    });
    open(d);
  }

  Router* router_;
  AppDatabase* db_;
};

class TourWalkTest : public TourDbTest {
protected:
  // The root view comes first because both the overlay and the stubs are built from it. The window
  // must be exposed before any click, since click() sends its events through the window handle. A
  // failed assertion here returns from mount() only.
  void mount() {
    root = std::make_unique<AppRootView>(ref(), QStringLiteral("/inicio"));
    root->resize(1440, 900);
    root->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    overlay = OnboardingTourOverlay::install(ref(), root.get());
    stubs = std::make_unique<StubScreens>(root->router(), &db());
  }
  void TearDown() override {
    // The stubs keep a plain pointer to the root view's router, so they are destroyed before the
    // root view.
    stubs.reset();
    root.reset();
    drain();
  }

  // Moves the virtual clock in frame-sized steps, letting the database and
  // the event loop answer in between.
  void advance(qint64 ms) {
    // A jump is cut into steps of at most 20 ms: advance(50) moves the clock by 20, 20 and 10,
    // pumping after each. Timers that are started by an answer from the database thus get their
    // turn within the same call.
    while (ms > 0) {
      const qint64 step = std::min<qint64>(ms, 20);
      time.advance(step);
      ms -= step;
      pump();
    }
  }
  void pump() {
    drain();
    // A round trip through the database worker: units run in arrival order,
    // so every read the tour started before it has answered once it is back,
    // however slow the machine.
    testing_support::runTask(db().run([](AppDatabase&) { return 0; }));
    // Handles whatever the finished database units have posted back to this thread.
    drain();
  }
  // Runs the clock until `pred` holds.
  template <class P>
  bool until(P pred, qint64 virtualMs = 5000) {
    // Checks first and advances afterwards, so a condition that already holds costs no virtual
    // time. With the default 5000 the loop checks at 0, 60 and so on up to 4980, which is 84
    // checks and 5040 ms of clock, followed by a last check on return.
    for (qint64 t = 0; t <= virtualMs; t += 60) {
      if (pred()) return true;
      advance(60);
    }
    return pred();
  }

  const TourView& view() const { return overlay->shownView(); }
  // Leaves out the payment tip, which is also shown as a modal; the walk checks for that one
  // separately.
  bool modalOf(TourStep step, TourModalMode mode = TourModalMode::normal) const {
    return view().kind == TourView::Kind::modal && view().step == step && view().mode == mode && !view().paymentTip;
  }
  // Asks for a target rectangle as well as the id, so a spotlight whose control has not been
  // located yet does not count.
  bool spotOn(const char* id) const {
    return view().kind == TourView::Kind::guided && view().spot && view().spot->targetId == QLatin1String(id) &&
           view().targetRect;
  }
  template <class W = QWidget>
  W* find(const char* name) const {
    // The shown one: a replaced control may still wait for its deletion.
    for (W* w : root->findChildren<W*>(QString::fromLatin1(name))) {
      if (w->isVisible()) return w;
    }
    return nullptr;
  }
  // Clicks through the window, as the user would, at the centre of `name`.
  void click(const char* name) {
    QWidget* w = find(name);
    ASSERT_NE(w, nullptr) << name;
    ASSERT_TRUE(w->isVisible()) << name;
    // Two checks in one click: childAt() must find the control itself as the topmost widget at its
    // centre, and the event goes to the window rather than to the control. An overlay without a
    // hole at that point fails the first check.
    const QPoint p = w->mapTo(root.get(), w->rect().center());
    ASSERT_EQ(root->childAt(p), w) << name << " is covered";
    QTest::mouseClick(root->windowHandle(), Qt::LeftButton, Qt::NoModifier, p);
    pump();
  }
  void type(const char* name, const QString& text) {
    auto* field = find<QLineEdit>(name);
    ASSERT_NE(field, nullptr) << name;
    // Sets the text directly, without key events or pumping; the until() that follows gives the
    // tour time to notice it.
    field->setText(text);
  }
  // The celebration of `step`, then the next step's modal after 1800 ms.
  void celebrate(TourStep step, TourStep next) {
    // The wait for the celebration comes first because the write that triggers it is still under
    // way. Only then is the clock moved by the celebration's length, after which the next step's
    // modal has to appear.
    ASSERT_TRUE(until([&] { return modalOf(step, TourModalMode::celebrating); })) << int(step);
    advance(TourEngine::kCelebrationMs);
    ASSERT_TRUE(until([&] { return modalOf(next); })) << int(next);
  }

  std::unique_ptr<AppRootView> root;
  OnboardingTourOverlay* overlay = nullptr;
  std::unique_ptr<StubScreens> stubs;
};

}  // namespace

TEST_F(TourWalkTest, TheAdministratorWalksEveryStepToTheEnd) {
  // The popup tracker is shared beyond this test, so a popup left open elsewhere would disturb the
  // walk. Starting from zero is checked before anything is mounted.
  ASSERT_EQ(popupRouteTracker.count(), 0);
  completeSetupAndSignIn();
  mount();

  // Welcome, then the product.
  ASSERT_TRUE(until([&] { return modalOf(TourStep::welcome); }));
  click("tourPrimary");
  ASSERT_TRUE(until([&] { return modalOf(TourStep::product); }));
  click("tourPrimary");
  ASSERT_TRUE(until([&] { return spotOn("newProduct"); }));
  EXPECT_EQ(root->router()->currentPath(), QStringLiteral("/productos"));
  EXPECT_TRUE(overlay->barrierHole().has_value());
  click("newProduct");
  ASSERT_TRUE(until([&] { return spotOn("productName"); }));
  EXPECT_FALSE(view().showStepBar);
  type("productName", QStringLiteral("Pan casero"));
  ASSERT_TRUE(until([&] { return spotOn("productPrice"); }));
  type("productPrice", QStringLiteral("1,500"));
  ASSERT_TRUE(until([&] { return spotOn("productSave"); }));
  click("productSave");
  celebrate(TourStep::product, TourStep::openCash);

  // The register.
  click("tourPrimary");
  ASSERT_TRUE(until([&] { return spotOn("dashboardMain"); }));
  EXPECT_EQ(root->router()->currentPath(), QStringLiteral("/inicio"));
  click("dashboardMain");
  // The spotlight is expected on the confirm button before an amount is typed, as the stub gives
  // the amount field no completion rule.
  ASSERT_TRUE(until([&] { return spotOn("openingConfirm"); }));
  type("openingAmount", QStringLiteral("20000"));
  click("openingConfirm");
  celebrate(TourStep::openCash, TourStep::shifts);
  // This step only informs, so its button leads straight to the next modal without a celebration.
  click("tourPrimary");  // "Entendido"
  ASSERT_TRUE(until([&] { return modalOf(TourStep::sale); }));

  // The first sale, with the payment tip on the first cart line.
  click("tourPrimary");
  ASSERT_TRUE(until([&] { return spotOn("saleSearch"); }));
  EXPECT_EQ(root->router()->currentPath(), QStringLiteral("/ventas"));
  EXPECT_FALSE(overlay->barrierHole().has_value());  // the sales screen stays usable
  auto* search = find<QLineEdit>("saleSearch");
  ASSERT_NE(search, nullptr);
  search->setText(QStringLiteral("pan"));
  QTest::keyClick(search, Qt::Key_Return);
  ASSERT_TRUE(until([&] { return view().kind == TourView::Kind::modal && view().paymentTip; }));
  click("tourPrimary");  // "Entendido"
  ASSERT_TRUE(until([&] { return spotOn("checkout"); }));
  click("checkout");
  ASSERT_TRUE(until([&] { return spotOn("paymentAmount"); }));
  // The spotlight rests on the amount for a set time and then moves on by itself, without anything
  // being typed. The wait allows that time plus 500 ms.
  ASSERT_TRUE(until([&] { return spotOn("paymentConfirm"); }, TourEngine::kPaymentAmountShowMs + 500));
  click("paymentConfirm");
  celebrate(TourStep::sale, TourStep::closure);

  // The closing, through its three dialogs.
  click("tourPrimary");
  ASSERT_TRUE(until([&] { return spotOn("closeBox"); }));
  EXPECT_EQ(root->router()->currentPath(), QStringLiteral("/caja"));
  click("closeBox");
  ASSERT_TRUE(until([&] { return spotOn("closureStart"); }));
  click("closureStart");
  ASSERT_TRUE(until([&] { return spotOn("closureReported"); }));
  // The opening 20000 plus the sale of 1500. The stub only requires the field not to be blank and
  // does not compare the figure.
  type("closureReported", QStringLiteral("21500"));
  ASSERT_TRUE(until([&] { return spotOn("closureConfirm"); }));
  click("closureConfirm");
  ASSERT_TRUE(until([&] { return spotOn("closureFinalConfirm"); }));
  click("closureFinalConfirm");
  ASSERT_TRUE(until([&] { return modalOf(TourStep::closure, TourModalMode::celebrating); }));
  advance(TourEngine::kCelebrationMs);
  ASSERT_TRUE(until([&] { return modalOf(TourStep::done); }));
  EXPECT_EQ(find("tourExit"), nullptr);  // no way out but the button

  click("tourPrimary");  // "¡A vender!"
  ASSERT_TRUE(until([&] { return view().kind == TourView::Kind::hidden; }));
  EXPECT_FALSE(overlay->isVisible());
  const GeneralSettingsModel& s = stored();
  EXPECT_EQ(s.onboardingTourStep, 6);
  EXPECT_EQ(s.onboardingTourStatus, 1);
  // The single closed row is the one inserted at opening and updated by the final confirmation,
  // which shows that the stub writes reached the database.
  EXPECT_EQ(run([](AppDatabase& d) {
              return d.customSelect(QStringLiteral("SELECT COUNT(*) FROM fiscal_closures WHERE status = 'closed'"))
                  .front()
                  .at(0)
                  .toInteger();
            }),
            1);
}

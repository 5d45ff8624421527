// The receivables page, the debtor details and a debt payment driven offscreen.

#include "catalogue_fixture.h"

#include "base/async/detach.h"
#include "domain/customers/customer_model.h"
#include "data/register/fiscal_closure_dao.h"
#include "data/sale/payment_method_repository.h"
#include "data/customers/customer_repository.h"
#include "data/sale/invoice_repository.h"
#include "services/printing/pdf_viewer_launcher.h"
#include "state/printing/print_output_provider.h"
#include "state/register/fiscal_closure_provider.h"
#include "state/sale/invoice_provider.h"
#include "state/sale/payment_method_provider.h"
#include "ui/receivables/accounts_receivable_screen.h"
#include "ui/receivables/debtor_details.h"
#include "ui/receivables/invoice_payment_dialog.h"
#include "ui/shell/app_root_view.h"
#include "ui/shell/snack_bar_host.h"
#include "ui/widgets/card_grid_view.h"
#include "support/event_loop.h"
#include "support/gate.h"
#include "support/startup_window.h"
#include "support/test_engine.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

using testing_support::runTask;
using testing_support::waitUntil;
using namespace receivables;

namespace {

// Receipts are handed to this instead of the desktop's viewer.
class CountingViewer : public PdfViewerLauncher {
public:
  // Counts the launch before it can wait, so a test sees the call in `runs` even while the gate
  // still holds it.
  QCoro::Task<LaunchResult> run(ViewerCommand) override {
    ++runs;
    // `hold` is read once, on entry. A run already waiting stays on its gate when the test sets
    // the pointer back to null.
    if (hold) co_await hold->wait();
    co_return LaunchResult{};
  }
  int runs = 0;
  // Not owned: the gate must outlive the run that waits on it. Null lets a launch finish at once.
  testing_support::Gate* hold = nullptr;  // a viewer that takes its time
};

// Each test starts with customer 2, an open closure and one payment method in the database. Sales
// are added with creditSale, then mount builds the window, and the helpers look widgets up below
// `root`.
class ReceivablesScreenTest : public CatalogueTest {
protected:
  ReceivablesScreenTest() {
    // The viewer is replaced before any window exists, and the fixture keeps its own pointer to
    // read the count.
    ref().read(printOutputProvider).viewer = viewer;
    run([](AppDatabase& d) {
      CustomerModel c;
      c.id = 2;
      c.name = QStringLiteral("Ana Mora");
      c.customerType = QStringLiteral("Cédula Fisica");
      c.createdAt = QDateTime::currentDateTime();
      CustomerRepository(d).addClient(c);
      // This opens the closure in the database only; mount has to load it into the provider before
      // the payment dialog can find an open register.
      d.member<FiscalClosureDao>().openClosure(0.0);
      return d.member<PaymentMethodRepository>().addPaymentMethod(
          PaymentMethodModel{0, QStringLiteral("Efectivo"), true, true});
    });
  }
  // The window goes first, while the base fixture it was built on is still whole. Its leftovers
  // are then flushed before the members and the base are destroyed.
  ~ReceivablesScreenTest() override {
    root.reset();
    // Qt does not deliver deleteLater requests in an ordinary pass over the events, so they are
    // sent by name here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    testing_support::drainEvents();
  }
  // Stores an invoice without items and returns its id. creditSale(2, 500, 300) is a sale of 500
  // to customer 2 with 300 still owed; a balance of 0 makes it a paid-off one.
  qint64 creditSale(qint64 customer, double total, double balance) {
    InvoiceModel m;
    m.customerId = customer;
    m.total = total;
    m.balance = balance;
    m.isCredit = true;
    m.userId = 1;
    // A fixed date, because the expansion test compares the formatted text, "01/12/2026 09:30 AM",
    // exactly.
    m.date = QDateTime(QDate(2026, 12, 1), QTime(9, 30));
    return run([m](AppDatabase& d) {
      const qint64 stored = InvoiceRepository(d).addInvoice(m, {});
      // Sets the credit flag and the balance whatever addInvoice stored for them. The last
      // argument names the table written; tests that add a sale after mount rely on the screen
      // following this write without a reload.
      d.customUpdate(QStringLiteral("UPDATE invoices SET is_credit = 1, balance = ? WHERE id = ?"),
                     {SqlValue(m.balance), SqlValue(stored)}, {QStringLiteral("invoices")});
      return stored;
    });
  }
  // Call it after the sales a test wants at the start. It returns nothing because the ASSERT
  // macros only compile in void functions.
  void mount() {
    signIn({});
    runTask(ref().read(fiscalClosureProvider).loadOpenClosure());
    root = std::make_unique<AppRootView>(ref(), QStringLiteral("/cuentas-por-cobrar"));
    root->resize(1440, 900);
    root->show();
    // Waits until the page has settled on its cards or its empty state, so that callers can read
    // the row count straight away.
    ASSERT_TRUE(waitUntil([&] {
      return screen() &&
             (screen()->currentBody() == screen()->emptyState() || screen()->currentBody() == screen()->grid());
    }));
  }
  int shown() const { return screen()->model()->rowCount(); }
  QString shownText(int row, int role) const { return screen()->model()->index(row).data(role).toString(); }
  // Looked up afresh on each call and null before mount, which is why the wait in mount tests it
  // first.
  AccountsReceivableScreen* screen() const { return root ? root->findChild<AccountsReceivableScreen*>() : nullptr; }
  template <class T>
  T* popup() const {
    // Finds a dialog as soon as it exists below the root, even when it is not visible yet. Tests
    // that need it on screen check isVisible as well.
    return root->findChild<T*>();
  }
  // Gives null when no dialog appears in time, so callers assert the result before using it.
  DebtorDetailsDialog* openedDetails() const {
    if (!waitUntil([&] { return popup<DebtorDetailsDialog>() != nullptr; })) return nullptr;
    DebtorDetailsDialog* details = popup<DebtorDetailsDialog>();
    // Laid out at its size before its drawn buttons are clicked.
    waitUntil([&] { return details->isVisible() && details->pendingView()->viewport()->width() > 300; });
    return details;
  }
  // A press and release on the drawn button `zone` of `row`.
  static void clickZone(PaintedCardListView* view, int row, int zone) {
    // The zone's rectangle is in viewport coordinates, so the row has to be scrolled into view
    // before it is asked for.
    view->scrollTo(view->model()->index(row, 0));
    const QRect at = view->zoneRect(row, zone);
    ASSERT_FALSE(at.isEmpty());
    // The buttons are painted and have no widget of their own, so the click goes to the viewport
    // at the zone's centre.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at.center());
  }
  // Without a bar the text is empty, so a comparison with an expected message fails instead of
  // reading through null.
  QString shownNote() const {
    const SnackBar* bar = root->snackBarHost()->currentBar();
    return bar ? bar->message : QString();
  }

  testing_support::TestEngine platform;
  std::shared_ptr<CountingViewer> viewer = std::make_shared<CountingViewer>();
  std::unique_ptr<AppRootView> root;
};

// Customer 2 gets three open sales, 300 + 100 + 12500 = 12900, and one paid off. The pending card
// must count 3 invoices, and the history card only the fourth.
TEST_F(ReceivablesScreenTest, GroupsCardsAndEmptyStates) {
  creditSale(2, 500, 300);
  creditSale(2, 200, 0);
  creditSale(2, 100, 100);
  creditSale(2, 12500, 12500);
  mount();
  EXPECT_TRUE(screen()->creditBanner()->isVisibleTo(screen()));  // credit sales off by default
  ASSERT_EQ(shown(), 1);
  // Named once the customers' first page is in.
  EXPECT_TRUE(waitUntil([&] { return shownText(0, Qt::DisplayRole) == QStringLiteral("Ana Mora"); }));
  EXPECT_EQ(shownText(0, DebtorListModel::AvatarRole), QStringLiteral("A"));
  EXPECT_EQ(shownText(0, DebtorListModel::BadgeRole), QStringLiteral("3 facturas"));
  EXPECT_EQ(shownText(0, DebtorListModel::DebtRole), QStringLiteral("Deuda: ₡12900.00"));
  EXPECT_EQ(screen()->countLine()->text(), QStringLiteral("Clientes con saldo pendiente: 1"));
  // Cards are painted by the view; a child widget in the viewport would mean one had been built
  // per card.
  EXPECT_TRUE(screen()->grid()->viewport()->findChildren<QWidget*>().isEmpty());

  // A sale written afterwards regroups the screen by itself.
  creditSale(1, 40, 40);
  ASSERT_TRUE(waitUntil([&] { return shown() == 2; }));
  // Customer 1 comes second despite the lower id, since its sale was written last.
  EXPECT_EQ(shownText(1, Qt::DisplayRole), QStringLiteral("Consumidor final"));
  EXPECT_EQ(screen()->countLine()->text(), QStringLiteral("Clientes con saldo pendiente: 2"));

  screen()->groupTab(DebtGroup::finished)->click();
  ASSERT_EQ(shown(), 1);
  EXPECT_EQ(shownText(0, DebtorListModel::BadgeRole), QStringLiteral("1 factura"));
  // The history card states a debt of zero, not the 200 the settled sale was worth.
  EXPECT_EQ(shownText(0, DebtorListModel::DebtRole), QStringLiteral("Deuda: ₡0.00"));
  EXPECT_EQ(screen()->countLine()->text(), QStringLiteral("Historial de créditos liberados: 1"));

  screen()->searchField()->setText(QStringLiteral("zz"));
  // A search without matches has its own label, distinct from the empty state. The count follows
  // the filter down to 0 under the same heading.
  EXPECT_EQ(screen()->currentBody(), screen()->noMatchLabel());
  EXPECT_EQ(screen()->countLine()->text(), QStringLiteral("Historial de créditos liberados: 0"));
}

TEST_F(ReceivablesScreenTest, TheCardsKeepTheirSizeWhetherTheScrollBarShowsOrNot) {
  // Different sizes make the grid flip between column counts near a width
  // boundary, each layout showing or hiding the bar for the next one.
  creditSale(2, 500, 300);
  mount();
  CardGridView* grid = screen()->grid();
  // The bar is forced off and then on through the policy, so the same single card is measured in
  // both states.
  grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ASSERT_TRUE(waitUntil([&] { return !grid->verticalScrollBar()->isVisible(); }));
  const QSize hidden = grid->cardSize();
  grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  ASSERT_TRUE(waitUntil([&] { return grid->verticalScrollBar()->isVisible(); }));
  EXPECT_EQ(grid->cardSize(), hidden);
}

TEST_F(ReceivablesScreenTest, NoCreditInvoiceShowsAllSettledInBothGroups) {
  mount();
  EXPECT_EQ(screen()->currentBody(), screen()->emptyState());
  screen()->groupTab(DebtGroup::finished)->click();
  // The body stays the same in both groups when no credit sale exists; only the count line changes
  // its heading.
  EXPECT_EQ(screen()->currentBody(), screen()->emptyState());
  EXPECT_EQ(screen()->countLine()->text(), QStringLiteral("Historial de créditos liberados: 0"));
}

TEST_F(ReceivablesScreenTest, APaymentFromTheDetailsEmptiesThePendingTabAndFillsTheHistory) {
  // 1500.5 has an exact binary form, so the SQL check further down can compare the amount with
  // plain equality.
  const qint64 id = creditSale(2, 1500.5, 1500.5);
  mount();
  // The methods are loaded before the dialog opens, so that index 0 of its method box is a real
  // choice.
  runTask(ref().read(paymentMethodProvider).loadMethods());
  ASSERT_EQ(shown(), 1);
  QTest::mouseClick(screen()->grid()->viewport(), Qt::LeftButton, {},
                    screen()->grid()->visualRect(screen()->model()->index(0)).center());
  DebtorDetailsDialog* details = openedDetails();
  ASSERT_TRUE(details);
  ASSERT_TRUE(waitUntil([&] { return details->pendingModel()->rowCount() == 1; }));
  EXPECT_EQ(details->pendingModel()->invoiceAt(0).id, id);
  ASSERT_TRUE(
      waitUntil([&] { return details->historyMessage()->text() == QStringLiteral("Aún no hay abonos registrados."); }));

  clickZone(details->pendingView(), 0, ExpandableInvoiceCardDelegate::kPay);
  ASSERT_TRUE(waitUntil([&] { return popup<InvoicePaymentDialog>() != nullptr; }));
  InvoicePaymentDialog* dialog = popup<InvoicePaymentDialog>();
  EXPECT_FALSE(dialog->noRegisterWarning()->isVisibleTo(dialog));
  // 2000 is above the 1500.50 owed, which shows the warning and blocks the button. The exact
  // balance, typed with a thousands comma, is accepted next.
  dialog->amountField()->setText(QStringLiteral("2000"));
  EXPECT_TRUE(dialog->exceedsLabel()->isVisibleTo(dialog));
  EXPECT_FALSE(dialog->confirmButton()->isEnabled());
  dialog->amountField()->setText(QStringLiteral("1,500.50"));
  EXPECT_TRUE(dialog->confirmButton()->isEnabled());
  // The button is already enabled with no method chosen, so it is processPayment itself that
  // refuses. Calling it directly lets runTask wait for its end.
  runTask(dialog->processPayment());
  EXPECT_EQ(shownNote(), QStringLiteral("Por favor seleccione un método de pago."));
  dialog->methodBox()->setCurrentIndex(0);
  // Clears the refusal so that the next note read belongs to the next attempt.
  root->snackBarHost()->clear();
  // The stored payment is said while the viewer is still starting.
  testing_support::Gate viewerStarting;
  viewer->hold = &viewerStarting;
  // Returns although the viewer is still held at the gate: the payment does not wait for the
  // receipt to open.
  runTask(dialog->processPayment());
  EXPECT_EQ(shownNote(), QStringLiteral("Abono registrado correctamente."));
  ASSERT_TRUE(waitUntil([&] { return viewerStarting.waiting(); }));
  // The pointer is cleared before the release so that the reprint below does not stop at the same
  // gate.
  viewer->hold = nullptr;
  viewerStarting.release();
  ASSERT_TRUE(waitUntil(
      [&] { return details->pendingEmpty()->isVisibleTo(details) && details->historyModel()->rowCount() == 1; }));
  EXPECT_EQ(details->pendingModel()->rowCount(), 0);
  // One row and one launch in all: the attempt without a method wrote and printed nothing.
  EXPECT_EQ(count(QStringLiteral("credit_payments"), QStringLiteral("amount = 1500.5")), 1);
  EXPECT_EQ(viewer->runs, 1);

  // The row's drawn "REIMPRIMIR" prints the receipt again.
  const QModelIndex paid = details->historyModel()->index(0);
  EXPECT_EQ(paid.data(PaymentHistoryModel::NoteRole).toString(), QStringLiteral("Abono de deuda"));
  EXPECT_EQ(paid.data(PaymentHistoryModel::InvoiceRole).toString(), QStringLiteral("Abono a Factura #%1").arg(id));
  EXPECT_EQ(paid.data(PaymentHistoryModel::AmountRole).toString(), QStringLiteral("+ ₡1500.50"));
  // The history is on the second tab, which must be in front for its row to be laid out and
  // clicked.
  details->tabs()->setCurrentIndex(1);
  root->snackBarHost()->clear();
  clickZone(details->historyView(), 0, PaymentHistoryDelegate::kReprint);
  ASSERT_TRUE(waitUntil([&] { return viewer->runs == 2; }));
  EXPECT_TRUE(waitUntil([&] { return shownNote() == QStringLiteral("Reimprimiendo comprobante..."); }));
}

TEST_F(ReceivablesScreenTest, ACardShowsItsItemsWhenExpandedAndTheRowsBelowMoveDown) {
  addProducts({{7, QStringLiteral("Pan baguette"), 10, 500.0}});
  std::vector<qint64> ids;
  // Totals run from 100 to 399 and all dates are equal, so the date cannot decide the order
  // checked below.
  for (int i = 0; i < 300; ++i) ids.push_back(creditSale(2, 100 + i, 100 + i));
  // Two lines for the first invoice, 2 x 500 and 1 x 500. Their sum differs from the invoice's
  // total of 100, which is fine because each line is shown as stored.
  run([first = ids.front()](AppDatabase& d) {
    return d.customUpdate(QStringLiteral("INSERT INTO invoice_items (invoice_id, product_id, quantity, price, total) "
                                         "VALUES (?, 7, 2, 500, 1000), (?, 7, 1, 500, 500)"),
                          {SqlValue(first), SqlValue(first)}, {QStringLiteral("invoice_items")});
  });
  mount();
  QTest::mouseClick(screen()->grid()->viewport(), Qt::LeftButton, {},
                    screen()->grid()->visualRect(screen()->model()->index(0)).center());
  DebtorDetailsDialog* details = openedDetails();
  ASSERT_TRUE(details);
  ASSERT_TRUE(waitUntil([&] { return details->pendingModel()->rowCount() == 300; }));
  PendingInvoiceListModel* model = details->pendingModel();
  PaintedCardListView* view = details->pendingView();
  for (int row = 0; row < 300; ++row) ASSERT_EQ(model->invoiceAt(row).id, ids[size_t(row)]);  // stored order
  EXPECT_TRUE(view->viewport()->findChildren<QWidget*>().isEmpty());  // nothing built per invoice
  // A plain index holds only while the model keeps its rows, so it is not used after the sale
  // added at the end.
  const QModelIndex first = model->index(0);
  EXPECT_EQ(first.data(Qt::DisplayRole).toString(), QStringLiteral("Factura #%1").arg(ids[0]));
  EXPECT_EQ(first.data(PendingInvoiceListModel::DateRole).toString(), QStringLiteral("01/12/2026 09:30 AM"));
  EXPECT_EQ(first.data(PendingInvoiceListModel::TotalRole).toString(), QStringLiteral("Total original: ₡100.00"));
  EXPECT_EQ(first.data(PendingInvoiceListModel::BalanceRole).toString(), QStringLiteral("₡100.00"));
  EXPECT_EQ(first.data(PendingInvoiceListModel::ToggleRole).toString(), QStringLiteral("Ver detalle"));
  EXPECT_FALSE(model->itemsOf(ids[0]));  // nothing read before the first expansion
  const int collapsed = view->visualRect(first).height();
  const int secondTop = view->visualRect(model->index(1)).top();
  // QRect::bottom() is the last row inside the card, hence the extra 1: a card from 0 to 99 and
  // the next at 112 are 12 apart.
  EXPECT_GE(secondTop - view->visualRect(first).bottom() - 1, 12);  // the cards stand apart

  clickZone(view, 0, ExpandableInvoiceCardDelegate::kToggle);
  // The label changes at once, while the items arrive later and have to be waited for.
  EXPECT_EQ(first.data(PendingInvoiceListModel::ToggleRole).toString(), QStringLiteral("Ocultar detalle"));
  ASSERT_TRUE(waitUntil([&] {
    const auto* items = model->itemsOf(ids[0]);
    return items && items->status == PendingInvoiceListModel::ItemLines::Status::loaded;
  }));
  const auto& lines = model->itemsOf(ids[0])->lines;
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::make_pair(QStringLiteral("2x Pan baguette"), QStringLiteral("₡1000.00")));
  EXPECT_EQ(lines[1], std::make_pair(QStringLiteral("1x Pan baguette"), QStringLiteral("₡500.00")));
  // The view lays itself out again after the model has its lines, so the new height is waited for
  // as well.
  ASSERT_TRUE(waitUntil([&] { return view->visualRect(first).height() > collapsed; }));
  EXPECT_GT(view->visualRect(model->index(1)).top(), secondTop);

  // An invoice without items says so; the toggle folds a card again.
  clickZone(view, 1, ExpandableInvoiceCardDelegate::kToggle);
  ASSERT_TRUE(waitUntil([&] {
    const auto* items = model->itemsOf(ids[1]);
    return items && items->status == PendingInvoiceListModel::ItemLines::Status::loaded;
  }));
  // Loaded with no lines differs from the null seen before the first expansion, and the message
  // still takes one line of the card.
  EXPECT_TRUE(model->itemsOf(ids[1])->lines.empty());
  EXPECT_EQ(model->detailLineCount(1), 1);  // "No hay productos."
  // Folding one card leaves the other open: the state is kept per invoice, and the height returns
  // exactly to its first value.
  clickZone(view, 0, ExpandableInvoiceCardDelegate::kToggle);
  EXPECT_FALSE(model->isExpanded(0));
  EXPECT_TRUE(model->isExpanded(1));
  ASSERT_TRUE(waitUntil([&] { return view->visualRect(first).height() == collapsed; }));

  // A click on the card outside its buttons does nothing; a later write keeps what is open.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(model->index(1)).topLeft() + QPoint(30, 20));
  EXPECT_TRUE(model->isExpanded(1));
  EXPECT_EQ(popup<InvoicePaymentDialog>(), nullptr);
  creditSale(2, 5, 5);
  ASSERT_TRUE(waitUntil([&] { return model->rowCount() == 301; }));
  EXPECT_TRUE(model->isExpanded(1));
  EXPECT_FALSE(model->isExpanded(0));
}

}  // namespace

namespace {

// "Registrar Abono" in a window after the start-up's calls: the first key
// typed is in the amount.
TEST_F(ReceivablesScreenTest, APaymentStartsTypingInTheAmount) {
  creditSale(2, 1500.5, 1500.5);
  mount();
  testing_support::replayStartupWindowCalls(root.get());
  QTest::mouseClick(screen()->grid()->viewport(), Qt::LeftButton, {},
                    screen()->grid()->visualRect(screen()->model()->index(0)).center());
  DebtorDetailsDialog* details = openedDetails();
  ASSERT_TRUE(details);
  ASSERT_TRUE(waitUntil([&] { return details->pendingModel()->rowCount() == 1; }));
  clickZone(details->pendingView(), 0, ExpandableInvoiceCardDelegate::kPay);
  // Existing is not enough here, because the dialog must be visible to take the keyboard.
  ASSERT_TRUE(waitUntil([&] { return popup<InvoicePaymentDialog>() && popup<InvoicePaymentDialog>()->isVisible(); }));
  InvoicePaymentDialog* dialog = popup<InvoicePaymentDialog>();
  testing_support::drainEvents();
  // The keys are sent through the root, not to the field, so they reach the amount only if the
  // dialog gave it the focus.
  testing_support::typeInto(root.get(), QStringLiteral("1000"));
  EXPECT_EQ(dialog->amountField()->text(), QStringLiteral("1000"));
}

}  // namespace

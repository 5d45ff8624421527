// The receivables page, the debtor details and a debt payment driven offscreen.

#include "catalogue_fixture.h"

#include "core/async/detach.h"
#include "domain/models/customer_model.h"
#include "infrastructure/database/daos/fiscal_closure_dao.h"
#include "infrastructure/database/daos/payment_method_dao.h"
#include "infrastructure/domain/repositories/customer_repository.h"
#include "infrastructure/domain/repositories/invoice_repository.h"
#include "infrastructure/services/printer/pdf_viewer_launcher.h"
#include "infrastructure/services/printer/print_hand_off.h"
#include "presentation/providers/register/fiscal_closure_provider.h"
#include "presentation/providers/sales/invoice_provider.h"
#include "presentation/providers/sales/payment_method_provider.h"
#include "presentation/screens/accounts_receivable/accounts_receivable_screen.h"
#include "presentation/screens/accounts_receivable/debtor_details.h"
#include "presentation/screens/accounts_receivable/invoice_payment_dialog.h"
#include "presentation/ui/app_root_view.h"
#include "presentation/ui/snack_bar_host.h"
#include "presentation/widgets/common/card_grid_view.h"
#include "support/event_loop.h"
#include "support/test_engine.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using testing_support::runTask;
using testing_support::waitUntil;
using namespace receivables;

namespace {

// Receipts are handed to this instead of the desktop's viewer.
class CountingViewer : public PdfViewerLauncher {
public:
  QCoro::Task<LaunchResult> run(ViewerCommand) override {
    ++runs;
    co_return LaunchResult{};
  }
  int runs = 0;
};

class ReceivablesScreenTest : public CatalogueTest {
protected:
  ReceivablesScreenTest() {
    setPrintViewerLauncher(viewer);
    run([](AppDatabase& d) {
      CustomerModel c;
      c.id = 2;
      c.name = QStringLiteral("Ana Mora");
      c.customerType = QStringLiteral("Cédula Fisica");
      c.createdAt = QDateTime::currentDateTime();
      CustomerRepository(d).addClient(c);
      d.member<FiscalClosureDao>().openClosure(0.0);
      return d.member<PaymentMethodDao>().insertPaymentMethod(PaymentMethodModel{0, QStringLiteral("Efectivo"), true, true});
    });
  }
  ~ReceivablesScreenTest() override {
    setPrintViewerLauncher(nullptr);
    root.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    testing_support::drainEvents();
  }
  qint64 creditSale(qint64 customer, double total, double balance) {
    InvoiceModel m;
    m.customerId = customer;
    m.total = total;
    m.balance = balance;
    m.isCredit = true;
    m.userId = 1;
    m.date = QDateTime(QDate(2026, 12, 1), QTime(9, 30));
    return run([m](AppDatabase& d) {
      const qint64 stored = InvoiceRepository(d).addInvoice(m, {});
      d.customUpdate(QStringLiteral("UPDATE invoices SET is_credit = 1, balance = ? WHERE id = ?"),
                     {SqlValue(m.balance), SqlValue(stored)}, {QStringLiteral("invoices")});
      return stored;
    });
  }
  void mount() {
    signIn({});
    runTask(ref().read(fiscalClosureProvider).loadOpenClosure());
    root = std::make_unique<AppRootView>(ref(), QStringLiteral("/cuentas-por-cobrar"));
    root->resize(1440, 900);
    root->show();
    ASSERT_TRUE(waitUntil([&] {
      return screen() && (screen()->currentBody() == screen()->emptyState() ||
                          screen()->currentBody() == screen()->grid());
    }));
  }
  int shown() const { return screen()->model()->rowCount(); }
  QString shownText(int row, int role) const { return screen()->model()->index(row).data(role).toString(); }
  AccountsReceivableScreen* screen() const { return root ? root->findChild<AccountsReceivableScreen*>() : nullptr; }
  template <class T>
  T* popup() const {
    return root->findChild<T*>();
  }
  QString shownNote() const {
    const SnackBar* bar = root->snackBarHost()->currentBar();
    return bar ? bar->message : QString();
  }

  testing_support::TestEngine platform;
  std::shared_ptr<CountingViewer> viewer = std::make_shared<CountingViewer>();
  std::unique_ptr<AppRootView> root;
};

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
  EXPECT_TRUE(screen()->grid()->viewport()->findChildren<QWidget*>().isEmpty());

  // A sale written afterwards regroups the screen by itself.
  creditSale(1, 40, 40);
  ASSERT_TRUE(waitUntil([&] { return shown() == 2; }));
  EXPECT_EQ(shownText(1, Qt::DisplayRole), QStringLiteral("Consumidor final"));
  EXPECT_EQ(screen()->countLine()->text(), QStringLiteral("Clientes con saldo pendiente: 2"));

  screen()->groupTab(DebtGroup::finished)->click();
  ASSERT_EQ(shown(), 1);
  EXPECT_EQ(shownText(0, DebtorListModel::BadgeRole), QStringLiteral("1 factura"));
  EXPECT_EQ(shownText(0, DebtorListModel::DebtRole), QStringLiteral("Deuda: ₡0.00"));
  EXPECT_EQ(screen()->countLine()->text(), QStringLiteral("Historial de créditos liberados: 1"));

  screen()->searchField()->setText(QStringLiteral("zz"));
  EXPECT_EQ(screen()->currentBody(), screen()->noMatchLabel());
  EXPECT_EQ(screen()->countLine()->text(), QStringLiteral("Historial de créditos liberados: 0"));
}

TEST_F(ReceivablesScreenTest, NoCreditInvoiceShowsAllSettledInBothGroups) {
  mount();
  EXPECT_EQ(screen()->currentBody(), screen()->emptyState());
  screen()->groupTab(DebtGroup::finished)->click();
  EXPECT_EQ(screen()->currentBody(), screen()->emptyState());
  EXPECT_EQ(screen()->countLine()->text(), QStringLiteral("Historial de créditos liberados: 0"));
}

TEST_F(ReceivablesScreenTest, APaymentFromTheDetailsEmptiesThePendingTabAndFillsTheHistory) {
  const qint64 id = creditSale(2, 1500.5, 1500.5);
  mount();
  runTask(ref().read(paymentMethodProvider).loadMethods());
  ASSERT_EQ(shown(), 1);
  QTest::mouseClick(screen()->grid()->viewport(), Qt::LeftButton, {},
                    screen()->grid()->visualRect(screen()->model()->index(0)).center());
  ASSERT_TRUE(waitUntil([&] { return popup<DebtorDetailsDialog>() != nullptr; }));
  DebtorDetailsDialog* details = popup<DebtorDetailsDialog>();
  ASSERT_TRUE(waitUntil([&] { return details->invoiceCards().size() == 1; }));
  EXPECT_EQ(details->invoiceCards().front()->invoice().id, id);
  ASSERT_TRUE(waitUntil([&] { return details->historyMessage()->text() == QStringLiteral("Aún no hay abonos registrados."); }));

  details->invoiceCards().front()->payButton()->click();
  ASSERT_TRUE(waitUntil([&] { return popup<InvoicePaymentDialog>() != nullptr; }));
  InvoicePaymentDialog* dialog = popup<InvoicePaymentDialog>();
  EXPECT_FALSE(dialog->noRegisterWarning()->isVisibleTo(dialog));
  dialog->amountField()->setText(QStringLiteral("2000"));
  EXPECT_TRUE(dialog->exceedsLabel()->isVisibleTo(dialog));
  EXPECT_FALSE(dialog->confirmButton()->isEnabled());
  dialog->amountField()->setText(QStringLiteral("1,500.50"));
  EXPECT_TRUE(dialog->confirmButton()->isEnabled());
  runTask(dialog->processPayment());
  EXPECT_EQ(shownNote(), QStringLiteral("Por favor seleccione un método de pago."));
  dialog->methodBox()->setCurrentIndex(0);
  root->snackBarHost()->clear();
  runTask(dialog->processPayment());
  EXPECT_EQ(shownNote(), QStringLiteral("Abono registrado correctamente."));
  ASSERT_TRUE(waitUntil([&] { return details->pendingEmpty()->isVisibleTo(details) && details->reprintButtons().size() == 1; }));
  EXPECT_TRUE(details->invoiceCards().isEmpty());
  EXPECT_EQ(count(QStringLiteral("credit_payments"), QStringLiteral("amount = 1500.5")), 1);
  EXPECT_EQ(viewer->runs, 1);
}

}  // namespace

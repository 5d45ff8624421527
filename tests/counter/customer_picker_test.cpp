// The customer picker of the counter as a list view: keys typed faster than
// the customer search answers, the pointer on its painted rows, and a long
// list loaded page by page.

#include "base/time/virtual_time_source.h"
#include "domain/customers/customer_model.h"
#include "store/sale/customers_table.h"
#include "state/customers/customer_providers.h"
#include "state/sale/sale_key_buffer.h"
#include "ui/sale/select_customer_dialog.h"
#include "ui/sale/ventas_screen.h"
#include "ui/shell/app_root_view.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/navigator.h"
#include "sales/sales_fixture.h"
#include "support/event_loop.h"
#include "support/test_engine.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using testing_support::runTask;
using testing_support::waitUntil;

namespace {

class CustomerPickerTest : public SalesTest {
protected:
  CustomerPickerTest() { TimeSource::setCurrent(&clock); }
  ~CustomerPickerTest() override {
    picked_.reset();
    root.reset();
    ref().read(saleKeyBufferProvider).stop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    testing_support::drainEvents();
    TimeSource::setCurrent(nullptr);
  }

  void customer(qint64 id, const QString& name, std::optional<QString> phone = {}) {
    const CustomerModel c{
        id, name, {}, phone, {}, {}, QStringLiteral("Cédula Fisica"), QDateTime(QDate(2024, 1, 1), QTime(8, 0))};
    run([c](AppDatabase& d) { return d.insert(c.toCompanion()); });
  }
  // Sixty customers whose names sort first: the first page holds only them.
  void crowdTheFirstPage() {
    for (int i = 0; i < 60; ++i) customer(100 + i, QStringLiteral("Aarón %1").arg(i, 2, 10, QLatin1Char('0')));
  }

  void mount() {
    root = std::make_unique<AppRootView>(ref(), QStringLiteral("/ventas"));
    root->resize(1440, 900);
    root->show();
    ASSERT_TRUE(waitUntil([&] { return screen() && screen()->startupDone(); }));
  }
  VentasScreen* screen() const { return root ? root->findChild<VentasScreen*>() : nullptr; }
  SelectCustomerDialog* picker() const {
    for (SelectCustomerDialog* w : root->findChildren<SelectCustomerDialog*>())
      if (w->isVisible()) return w;
    return nullptr;
  }
  SelectCustomerDialog* openPicker() {
    picked_.emplace(showDialog<CustomerModel>(Navigator::rootOf(screen()), new SelectCustomerDialog(ref())));
    // The opening reloads the shared list (held from an earlier search) once the loop turns.
    testing_support::drainEvents();
    EXPECT_TRUE(waitUntil([&] {
      return picker() && !picker()->isShowingLoading() && !ref().read(paginatedCustomersProvider).isLoadingPage();
    }));
    return picker();
  }
  static void key(QWidget* target, int key, const QString& text = QString()) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &down);
  }
  // Types `text` one key at a time; with `settle`, each key waits for the search's answer first.
  void type(QLineEdit* field, const QString& text, bool settle) {
    for (QChar c : text) {
      QTest::keyClick(field, c.toLatin1());
      if (settle) {
        ASSERT_TRUE(waitUntil([&] { return !ref().read(paginatedCustomersProvider).isSearchPending(); }));
      }
    }
  }
  std::optional<CustomerModel> result() { return runTask(std::move(*picked_)); }

  VirtualTimeSource clock;
  testing_support::TestEngine platform;
  std::unique_ptr<AppRootView> root;
  std::optional<QCoro::Task<std::optional<CustomerModel>>> picked_;
};

TEST_F(CustomerPickerTest, ArrowsAndEnterTypedBeforeTheSearchAnswersPickWhatTheyMeant) {
  crowdTheFirstPage();
  customer(2, QStringLiteral("Bea Ana"));
  customer(3, QStringLiteral("Carla Ana"));
  customer(4, QStringLiteral("Diana"));
  customer(5, QStringLiteral("Zoe"), QStringLiteral("8888-0000"));
  mount();
  struct Case {
    QString typed;
    QList<int> arrows;
    bool settle;
    QString expected;
  };
  // A burst never lets the search answer between keys; a slow typist lets it each time.
  const QList<Case> cases{
      {QStringLiteral("ana"), {Qt::Key_Down}, false, QStringLiteral("Carla Ana")},
      {QStringLiteral("ana"), {Qt::Key_Down}, true, QStringLiteral("Carla Ana")},
      {QStringLiteral("ana"),
       {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up},
       false,
       QStringLiteral("Carla Ana")},
      {QStringLiteral("ana"), {}, false, QStringLiteral("Bea Ana")},
      {QStringLiteral("0000"), {Qt::Key_Down}, false, QStringLiteral("Zoe")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString() + (c.settle ? " settled" : " burst"));
    SelectCustomerDialog* shown = openPicker();
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->filtered().size(), 50);
    type(shown->searchField(), c.typed, c.settle);
    for (int arrow : c.arrows) key(shown->searchField(), arrow);
    key(shown->searchField(), Qt::Key_Return);
    // Keys after that Enter no longer edit the search.
    if (!c.settle) key(shown->searchField(), Qt::Key_X, QStringLiteral("x"));
    const std::optional<CustomerModel> picked = result();
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->name, c.expected);
    ASSERT_TRUE(waitUntil([&] { return picker() == nullptr; }));
  }
}

TEST_F(CustomerPickerTest, AQueuedEnterOnASearchThatFindsNobodyLeavesThePickerUsable) {
  crowdTheFirstPage();
  customer(2, QStringLiteral("Bea Ana"));
  mount();
  SelectCustomerDialog* shown = openPicker();
  type(shown->searchField(), QStringLiteral("zzz"), false);
  key(shown->searchField(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return !ref().read(paginatedCustomersProvider).isSearchPending(); }));
  waitUntil([&] { return shown->emptyLabel()->isVisible(); });
  EXPECT_EQ(picker(), shown);
  EXPECT_TRUE(shown->emptyLabel()->isVisible());
  // Editing works again.
  shown->searchField()->clear();
  type(shown->searchField(), QStringLiteral("bea"), false);
  key(shown->searchField(), Qt::Key_Return);
  const std::optional<CustomerModel> picked = result();
  ASSERT_TRUE(picked.has_value());
  EXPECT_EQ(picked->name, QStringLiteral("Bea Ana"));
}

TEST_F(CustomerPickerTest, ThePointerHighlightsAPaintedRowAndAClickTakesIt) {
  customer(2, QStringLiteral("Ana"));
  customer(3, QStringLiteral("Beto"), QStringLiteral("7777-1111"));
  mount();
  SelectCustomerDialog* shown = openPicker();
  QListView* view = shown->list();
  ASSERT_TRUE(waitUntil(
      [&] { return view->visualRect(shown->model()->index(2)).height() == SelectCustomerDialog::kRowHeight; }));
  // Ana, Beto, Consumidor final: each row as tall as the keyboard's scrolling takes it.
  EXPECT_EQ(view->visualRect(shown->model()->index(1)).top(), SelectCustomerDialog::kRowHeight);
  EXPECT_EQ(shown->model()->index(1).data(CustomerPickerModel::ContactRole).toString(), QStringLiteral("7777-1111"));
  // From the first row onto the third, as a pointer comes (a move to where it already is moves nothing).
  QTest::mouseMove(view->viewport(), view->visualRect(shown->model()->index(0)).center());
  QTest::mouseMove(view->viewport(), view->visualRect(shown->model()->index(2)).center());
  ASSERT_TRUE(waitUntil([&] { return shown->highlightedIndex() == 2; }));
  EXPECT_TRUE(shown->model()->index(2).data(CustomerPickerModel::HighlightedRole).toBool());
  EXPECT_FALSE(shown->model()->index(0).data(CustomerPickerModel::HighlightedRole).toBool());
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(shown->model()->index(1)).center());
  const std::optional<CustomerModel> picked = result();
  ASSERT_TRUE(picked.has_value());
  EXPECT_EQ(picked->name, QStringLiteral("Beto"));
}

TEST_F(CustomerPickerTest, AThousandCustomersScrollInPagesUnderOneRowSpinner) {
  for (int i = 0; i < 1000; ++i) customer(100 + i, QStringLiteral("Cliente %1").arg(i, 4, 10, QLatin1Char('0')));
  mount();
  SelectCustomerDialog* shown = openPicker();
  QListView* view = shown->list();
  ASSERT_NE(shown->progressRow(), nullptr);
  // Jumping to the end brings the spinner row into view, page after page.
  for (int pages = 0; pages < 30 && shown->progressRow(); ++pages) {
    const int before = int(shown->filtered().size());
    view->scrollTo(shown->model()->index(shown->model()->rowCount() - 1), QAbstractItemView::PositionAtBottom);
    ASSERT_TRUE(waitUntil([&] { return shown->filtered().size() > before || !shown->progressRow(); }));
  }
  EXPECT_EQ(shown->filtered().size(), 1001);
  EXPECT_EQ(shown->progressRow(), nullptr);
  EXPECT_EQ(shown->model()->rowCount(), 1001);
  // The rows are painted: no widget per customer.
  EXPECT_LT(view->viewport()->findChildren<QWidget*>().size(), 5);
}

}  // namespace

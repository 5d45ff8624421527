// The reports centre and its panels offscreen over a temp database, with the
// table output replaced by a recorder.

#include "reports_fixture.h"

#include "ui/design/app_theme.h"
#include "ui/design/design_scale.h"
#include "store/engine/app_database.h"
#include "data/inventory/stock_movements_repository.h"
#include "state/shell/data_access_providers.h"
#include "state/catalog/products_provider.h"
#include "state/reports/custom_report_data.h"
#include "state/reports/report_panels_providers.h"
#include "ui/reports/inventory_stock_panel.h"
#include "ui/reports/kardex_list.h"
#include "ui/reports/kardex_panel.h"
#include "ui/reports/product_multi_search_field.h"
#include "ui/reports/products_report_panel.h"
#include "ui/reports/report_panel_widgets.h"
#include "ui/reports/report_table_actions.h"
#include "ui/reports/reports_hub_screen.h"
#include "ui/reports/sales_report_filters_panel.h"
#include "support/event_loop.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QListView>
#include <QTableView>
#include <QTest>

using testing_support::waitUntil;

namespace {

// Puts one report widget at a time over a database of three known products. Tests act on the
// widget or on the providers behind it, wait for the result, then read either the screen or the
// tables that the recorder collected in handed_.
class ReportsScreenTest : public ReportsTest {
protected:
  ReportsScreenTest() {
    // Rows already in these tables are cleared first, so that the tests can count on exactly three
    // products. They cover a stock of 5 against 6 for the low stock limit, a missing category and
    // a missing cost.
    stage({"DELETE FROM invoice_items", "DELETE FROM invoices", "DELETE FROM stock_movements", "DELETE FROM products",
           "DELETE FROM categories", "INSERT INTO categories (id, name) VALUES (1, 'Panadería')",
           "INSERT INTO products (id, name, category_id, price, cost, stock) VALUES"
           " (7, 'Pan', 1, 150, 1234.5, 5), (3, 'Queque', NULL, 200, NULL, 6), (9, 'Leche', 1, 100, 150, 20)"});
    // Held catalogue as the screens read it.
    testing_support::runTask(ref().read(productsProvider).loadProducts());
    setReportTableOutput({record("email"), record("export"), record("print")});
  }
  ~ReportsScreenTest() override {
    // The recorders capture this fixture, so they are taken out before it goes. The widget and its
    // deferred deletions follow while the container in the base class still exists, since the
    // panels were built on its ref.
    setReportTableOutput(defaultReportTableOutput());
    widget_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    testing_support::drainEvents();
  }

  ReportTableOutput::Run record(QString kind) {
    // A QCoro task starts at once and this one never suspends, so the table is already in handed_
    // when the call returns.
    return [this, kind](QWidget*, Ref, ReportTable table) -> QCoro::Task<void> {
      handed_.emplace_back(kind, std::move(table));
      co_return;
    };
  }

  template <class W>
  W* show(W* w, int width = 1000) {
    // Takes ownership and deletes the widget shown before, so pointers from an earlier call are
    // dead after this. The new widget is built by the caller first, which means that both exist
    // for a moment.
    widget_.reset(w);
    w->resize(width, 800);
    w->show();
    return w;
  }

  void sell(qint64 productId, qint64 quantity) {
    // Passes only the quantity and leaves the stock before and after to the repository, unlike
    // rows written with stage(). The kardex tests rely on an open panel noticing this sale.
    auto& repo = ref().read(stockMovementsRepositoryProvider);
    testing_support::runTask(repo.transaction([productId, quantity](StockMovementsRepository& r) {
      r.registerSale(productId, quantity, 1, std::nullopt);
      return 0;
    }));
  }

  std::unique_ptr<QWidget> widget_;
  // One entry for each table handed over, in order, with the name of the output that received it.
  std::vector<std::pair<QString, ReportTable>> handed_;
};

TEST_F(ReportsScreenTest, HubShowsTheNamedReportAndSwitchesToTheDrawerBelow900) {
  // A routed entry ("cierres") opens over the centre: its id shows the default.
  struct Case {
    QString given, shown;
    const char* panel;
  } cases[] = {{"", "custom", "SalesReportFiltersPanel"},
               {"nada", "custom", "SalesReportFiltersPanel"},
               {"cierres", "custom", "SalesReportFiltersPanel"},
               {"productos", "productos", "ProductsReportPanel"},
               {"inventario", "inventario", "InventoryStockPanel"},
               {"kardex", "kardex", "KardexPanel"},
               {"utilidad", "utilidad", "ProfitPanel"}};
  // Empty, unknown and routed names end on "custom"; the others open under their own id. The class
  // name tells the panels apart without a cast for each type.
  for (const auto& c : cases) {
    auto* hub = show(new ReportsHubScreen(ref(), c.given));
    EXPECT_EQ(hub->currentId(), c.shown) << c.given.toStdString();
    EXPECT_TRUE(hub->listPanel()->isHighlighted(c.shown));
    ASSERT_NE(hub->panel(), nullptr) << c.given.toStdString();
    EXPECT_STREQ(hub->panel()->metaObject()->className(), c.panel) << c.given.toStdString();
  }
  auto* hub = show(new ReportsHubScreen(ref(), "kardex"), 900);
  testing_support::drainEvents();
  EXPECT_TRUE(hub->isWide());
  EXPECT_NE(qobject_cast<KardexPanel*>(hub->panel()), nullptr);
  // 900 is the narrowest width that keeps the list beside the report; one pixel less moves it into
  // the drawer.
  hub->resize(899, 800);
  testing_support::drainEvents();
  EXPECT_FALSE(hub->isWide());
  hub->openDrawer();
  EXPECT_TRUE(hub->isDrawerOpen());
  // Choosing an entry in the drawer must do two things: close the drawer and change the report.
  hub->listPanel()->entryButton("utilidad")->click();
  EXPECT_FALSE(hub->isDrawerOpen());
  EXPECT_EQ(hub->currentId(), "utilidad");
  EXPECT_FALSE(hub->listPanel()->isHighlighted("cierres"));
}

TEST_F(ReportsScreenTest, TheReportTilesShowTheirIconAndBothLinesWhole) {
  // The shared button rule gives every push button a least height of its own,
  // scaled down with a 768-high window.
  // Put back for the later tests even when an assertion ends this one early.
  struct DesignWindow {
    DesignWindow() { set(QSize(1366, 768)); }
    ~DesignWindow() { set(QSize(DesignScale::designWidth, DesignScale::designHeight)); }
    static void set(QSize size) {
      applyAppTheme(buildAppThemeBundle(std::nullopt, std::nullopt).light, DesignScale(size));
    }
  } window;
  for (const int width : {1366, 880}) {  // beside the report, and in the drawer
    auto* hub = show(new ReportsHubScreen(ref(), "custom"), width);
    if (!hub->isWide()) hub->openDrawer();
    // A busy machine lays the tiles out over several turns of the event loop.
    const auto whole = [&] {
      for (const SalesReportListPanel::Entry& e : SalesReportListPanel::entries()) {
        QPushButton* tile = hub->listPanel()->entryButton(e.id);
        if (!tile) return false;
        for (const char* part : {"icon", "title", "subtitle"}) {
          const QLabel* shown = tile->findChild<QLabel*>(QString::fromLatin1(part));
          // A label can lie inside the tile and still be squeezed, so its height is also held
          // against its size hint. The geometry is relative to the label's parent, so the
          // comparison counts on the labels sitting directly in the tile.
          if (!shown || !tile->rect().contains(shown->geometry()) || shown->height() < shown->sizeHint().height())
            return false;
        }
      }
      return true;
    };
    // The result is not checked here. The loop below repeats the test label by label, so that a
    // failure names the width, the tile and the part.
    testing_support::waitUntil(whole);
    for (const SalesReportListPanel::Entry& e : SalesReportListPanel::entries()) {
      QPushButton* tile = hub->listPanel()->entryButton(e.id);
      ASSERT_NE(tile, nullptr) << e.id.toStdString();
      for (const char* part : {"icon", "title", "subtitle"}) {
        const QLabel* shown = tile->findChild<QLabel*>(QString::fromLatin1(part));
        EXPECT_TRUE(tile->rect().contains(shown->geometry()) && shown->height() >= shown->sizeHint().height())
            << width << " " << e.id.toStdString() << " " << part;
      }
    }
  }
}

TEST_F(ReportsScreenTest, TheChosenTileAloneIsTintedAndOutlinedAndTheLookFollowsTheChoice) {
  auto* hub = show(new ReportsHubScreen(ref(), "kardex"), 1366);
  const AppTheme& t = AppTheme::current();
  // Sum of the differences in the three channels, from 0 for equal colours to 765 for black
  // against white.
  const auto distance = [](QColor a, QColor b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
  };
  // The middle of the tile's left edge (its border) and a point of its fill
  // between the border and the icon.
  const auto look = [&](const char* id) {
    const QImage tile = hub->listPanel()->entryButton(id)->grab().toImage();
    return std::pair{tile.pixelColor(0, tile.height() / 2), tile.pixelColor(6, tile.height() / 2)};
  };
  const auto expectChosen = [&](const char* chosen, const char* other) {
    SCOPED_TRACE(chosen);
    // Both tiles are sampled in the same state of the hub. The chosen border has to be nearer to
    // the primary colour by more than 100, so a slight difference in shade is not enough.
    const auto [chosenBorder, chosenFill] = look(chosen);
    const auto [otherBorder, otherFill] = look(other);
    // Outlined in the primary colour; the others in the faint hairline.
    EXPECT_LT(distance(chosenBorder, t.scheme.primary) + 100, distance(otherBorder, t.scheme.primary));
    // A plain fill may be off by 3 in all, which is one step per channel, while the tint has to
    // differ by more than twice that.
    EXPECT_LE(distance(otherFill, t.scheme.surface), 3);
    EXPECT_GT(distance(chosenFill, t.scheme.surface), 6);  // a tenth of the primary colour over it
  };
  // The samples are taken at half the tile's height, so they mean something only once the layout
  // has given the tile its real size.
  ASSERT_TRUE(waitUntil([&] { return hub->listPanel()->entryButton("kardex")->height() >= 64; }));
  expectChosen("kardex", "utilidad");
  // No wait is needed after the click, because grab() paints the tile anew in its current state.
  hub->listPanel()->entryButton("utilidad")->click();
  expectChosen("utilidad", "kardex");
}

TEST_F(ReportsScreenTest, CustomReportButtonsWaitForBothDates) {
  auto* panel = show(new SalesReportFiltersPanel(ref()));
  auto& options = ref().read(customReportFiltersProvider);
  EXPECT_FALSE(panel->printButton()->isEnabled());
  // The dates are set on the provider and not typed into the fields, so this also checks that the
  // buttons and the date fields follow the state. One date alone leaves the buttons off.
  options.setFromDate(QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
  EXPECT_FALSE(panel->emailButton()->isEnabled());
  options.setToDate(QDateTime(QDate(2026, 3, 31), QTime(0, 0)));
  EXPECT_TRUE(panel->printButton()->isEnabled());
  EXPECT_TRUE(panel->emailButton()->isEnabled());
  EXPECT_EQ(panel->dateRange()->fromField()->dateText(), "01/03/2026");
  EXPECT_EQ(panel->dateRange()->toField()->labelText(), "HASTA");
  panel->cards()[3]->click();  // "Sobrantes" off
  EXPECT_FALSE(options.state().showOverage);
}

TEST_F(ReportsScreenTest, StockPanelThresholdRowsAndScreenAmounts) {
  auto* panel = show(new InventoryStockPanel(ref()));
  // The print button is enabled only once there are rows to hand over, so the stock tests use it
  // as the sign that loading has finished.
  ASSERT_TRUE(waitUntil([&] { return panel->actions()->printButton()->isEnabled(); }));
  auto* table = panel->report()->content()->findChild<StockTable*>();
  ASSERT_NE(table, nullptr);
  // Rows are ordered by name: Leche, Pan, Queque. Row 1 is therefore Pan, and row 2 is Queque,
  // which has no category.
  EXPECT_EQ(table->cellText(1, 3), "1,234.50");  // Pan, on screen grouped
  EXPECT_EQ(table->cellText(2, 1), "—");
  panel->actions()->printButton()->click();
  // Printing goes through a task, so the test waits for the recorder instead of reading handed_
  // right after the click.
  ASSERT_TRUE(waitUntil([&] { return handed_.size() == 1; }));
  EXPECT_EQ(handed_[0].first, "print");
  EXPECT_EQ(handed_[0].second.rows[1][3], "1234.50");  // in the rows, plain

  auto& filters = ref().read(inventoryStockFiltersProvider);
  panel->thresholdField()->setText("abc");
  QTest::keyClick(panel->thresholdField(), Qt::Key_Return);
  // Text that is not a whole number leaves the threshold at 5, and the field keeps what was typed.
  EXPECT_EQ(filters.state().threshold, 5);
  EXPECT_EQ(panel->thresholdField()->text(), "abc");
  panel->thresholdField()->setText("-1");
  QTest::keyClick(panel->thresholdField(), Qt::Key_Return);
  EXPECT_EQ(filters.state().threshold, -1);
  // With a threshold of -1 none of the three products counts as low, so the low stock view has no
  // rows. The table then disappears and printing is disabled.
  panel->lowStockCard()->click();
  ASSERT_TRUE(waitUntil([&] {
    // The content can be absent while the panel reloads, so it is tested before the search for a
    // table inside it.
    return !panel->actions()->printButton()->isEnabled() && panel->report()->content() &&
           !panel->report()->content()->findChild<StockTable*>();
  }));
}

TEST_F(ReportsScreenTest, StockTableReadsPagesAsItScrollsAndSumsTheWholeList) {
  // Adds products 101 to 350, named Z001 to Z250. The padded numbers make name order match numeric
  // order and place them all after the first three, so Z001 is in row 3. Each has a stock of 1 and
  // a cost of 2.
  stage({"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 250)"
         " INSERT INTO products (id, name, price, cost, stock) SELECT 100 + i, printf('Z%03d', i), 1, 2, 1 FROM n"});
  auto* panel = show(new InventoryStockPanel(ref()));
  ASSERT_TRUE(waitUntil([&] { return panel->actions()->printButton()->isEnabled(); }));
  QStringList figures;
  for (const MiniStat* stat : panel->report()->content()->findChildren<MiniStat*>()) figures << stat->value();
  // The low ones are the 250 new products plus Pan, whose stock of 5 equals the threshold; Queque
  // with 6 is not counted. The value is 5 × 1234.50 + 20 × 150 + 250 × 2 = 9672.50, with Queque
  // adding nothing for want of a cost.
  EXPECT_EQ(figures, QStringList({"253", "251", "9,672.50"}));  // all 253 lines, though one page is read
  auto* table = panel->report()->content()->findChild<StockTable*>();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->model()->rowCount(), int(kInventoryStockPage));
  EXPECT_EQ(table->cellText(3, 0), "Z001");

  ASSERT_TRUE(waitUntil([&] {
    // Scrolls on every check, because each page that arrives moves the bottom further down and a
    // single scroll would load only the next one.
    table->view()->scrollToBottom();
    return table->model()->rowCount() == 253;
  }));
  EXPECT_EQ(table->cellText(252, 0), "Z250");
  panel->actions()->exportButton()->click();
  ASSERT_TRUE(waitUntil([&] { return handed_.size() == 1; }));
  // An ASSERT, since the next line reads the last row and must not run on an empty list.
  ASSERT_EQ(handed_[0].second.rows.size(), 253u);
  EXPECT_EQ(handed_[0].second.rows.back()[0], "Z250");
}

TEST_F(ReportsScreenTest, ProductsPanelChoiceOrderChipsAndModeReset) {
  auto* panel = show(new ProductsReportPanel(ref()));
  panel->singleProductCard()->click();
  ProductMultiSearchField* field = panel->productField();
  ASSERT_NE(field, nullptr);
  for (qint64 id : {7, 3, 9}) field->toggleProduct(id);
  auto& chosen = ref().read(selectedProductsForSalesProvider);
  // The choice keeps the order of the clicks, and taking one out leaves the rest in place.
  EXPECT_EQ(chosen.state(), (std::vector<qint64>{7, 3, 9}));
  field->toggleProduct(3);
  EXPECT_EQ(chosen.state(), (std::vector<qint64>{7, 9}));
  chosen.set({9, 7, 404});  // a product gone from the catalogue keeps its id
  // Read from the provider rather than written out, so the check holds whatever order the
  // catalogue uses. The chips follow that order, not the 9, 7 of the choice, and 404 gets no chip.
  const std::vector<qint64> catalogueOrder = [&] {
    std::vector<qint64> ids;
    for (const auto& p : ref().read(productsProvider).state())
      if (p.id == 7 || p.id == 9) ids.push_back(p.id);
    return ids;
  }();
  EXPECT_EQ(field->chipIds(), catalogueOrder);
  // Removing a visible chip must change only that id: 404 stays although the field cannot show it.
  field->toggleProduct(7);
  EXPECT_EQ(chosen.state(), (std::vector<qint64>{9, 404}));

  // Leaving the single product mode and coming back starts with an empty choice. Events are
  // drained after each click so that work queued by the switch is done before the next step.
  panel->topSellingCard()->click();
  testing_support::drainEvents();
  panel->singleProductCard()->click();
  testing_support::drainEvents();
  EXPECT_TRUE(ref().read(selectedProductsForSalesProvider).state().empty());
}

TEST_F(ReportsScreenTest, KardexFollowsNewMovementsAndNeedsBothDatesToExport) {
  auto* panel = show(new KardexPanel(ref()));
  KardexListModel* rows = panel->model();
  ASSERT_TRUE(waitUntil([&] { return panel->report()->content() != nullptr; }));
  // Sold after the panel is open, so the row can only appear if the list follows new movements.
  // Leche starts at 20, hence 20 → 17.
  sell(9, 3);
  ASSERT_TRUE(waitUntil(
      [&] { return rows->rowCount() > 0 && rows->index(0).data(KardexListModel::QuantityTextRole) == "-3"; }));
  EXPECT_EQ(rows->index(0).data(KardexListModel::StockChangeRole).toString(), "20 → 17");
  EXPECT_FALSE(panel->actions()->printButton()->isEnabled());  // no period chosen
  auto& filters = ref().read(kardexFiltersProvider);
  filters.update([](KardexFilters f) {
    f.from = startOfReportDay(QDate::currentDate());
    return f;
  });
  ASSERT_TRUE(waitUntil([&] { return rows->phase() == KardexListModel::Phase::ready && rows->rowCount() == 1; }));
  EXPECT_FALSE(panel->actions()->printButton()->isEnabled());  // one date: the whole history, no export
  filters.update([](KardexFilters f) {
    // The end of the day is used so that the sale just made falls inside the period; midnight at
    // its start would leave it out.
    f.to = endOfReportDay(QDate::currentDate());
    return f;
  });
  ASSERT_TRUE(waitUntil([&] { return panel->actions()->printButton()->isEnabled(); }));
  panel->actions()->printButton()->click();
  ASSERT_TRUE(waitUntil([&] { return handed_.size() == 1; }));
  EXPECT_EQ(handed_[0].second.rows.size(), 1u);
  EXPECT_EQ(handed_[0].second.rows[0][3], "-3");
}

TEST_F(ReportsScreenTest, KardexReadsPagesAsItScrollsAndASaleReadsOnlyTheTopAgain) {
  // The staged times all lie in 2023, so the sale made later in the test is the newest movement
  // and comes first in the list.
  stage({"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 250)"
         " INSERT INTO stock_movements (product_id, type, quantity, previous_stock, new_stock, created_at)"
         " SELECT 9, 'purchase', 1, 0, 1, 1700000000 + i FROM n"});
  auto* panel = show(new KardexPanel(ref()));
  KardexListModel* rows = panel->model();
  ASSERT_TRUE(waitUntil([&] { return rows->phase() == KardexListModel::Phase::ready; }));
  EXPECT_EQ(rows->rowCount(), KardexListModel::kPage);
  // The counter keeps adding up over the life of the model, so the cost of the refresh is measured
  // as a difference from this value.
  const qint64 opened = rows->rowsRead();
  EXPECT_LE(opened, KardexListModel::kPage + 1);

  sell(9, 3);
  ASSERT_TRUE(waitUntil([&] { return rows->index(0).data(KardexListModel::QuantityTextRole) == "-3"; }));
  // After the sale at most one page and one row are read again, however long the history is.
  EXPECT_LE(rows->rowsRead() - opened, KardexListModel::kPage + 1);
  EXPECT_EQ(rows->index(1).data(KardexListModel::QuantityTextRole).toString(), "+1");

  // Scrolled to its end, the list reads the rest a page at a time.
  ASSERT_TRUE(waitUntil([&] {
    // The total is the 250 staged purchases and the one sale; as each page lengthens the list, the
    // scroll is repeated until all are there.
    panel->listView()->scrollToBottom();
    return rows->rowCount() == 251;
  }));
}

}  // namespace

// The production page offscreen: its options, the recent orders with "Ver
// todas" from the fifth on, the pages it pushes beside the sidebar, the
// compact form below 800 of window height.

#include "production_orders_ui_fixture.h"

#include "domain/production/production_mass_calculator.h"
#include "ui/shell/app_router.h"
#include "state/production/production_order_provider.h"
#include "ui/production/production_detail_dialog.h"
#include "ui/production/production_history.h"
#include "ui/production/production_screen.h"

#include <QPushButton>
#include <QTest>

namespace {

using namespace production_samples;

// Checks the production page inside the fixture's navigator, from stored orders to the cards on
// screen. Orders are written through the notifier rather than the dialogs, and the page must pick
// them up by itself while it is open. The tests then follow its buttons to the pages and popups
// they open, count the navigator's pages, and resize the window across the compact limit.
class ProductionScreenTest : public ProductionUiTest {
protected:
  ProductionScreen* openScreen() {
    auto* screen = new ProductionScreen(ref());
    navigator_->pushPage(QStringLiteral("/produccion"), screen);
    testing_support::pumpEvents();
    return screen;
  }
  // Stores n equal orders without a creator, waiting for each before the next, so ids rise in the
  // order of creation.
  void storeOrders(int n) {
    const ProductionCalibration c = workedCalibration();
    const auto result = ProductionMassCalculator().calculate(c, {{1, 10}, {2, 4}}, QStringLiteral("danesa"));
    for (int i = 0; i < n; ++i)
      wait(ref()
               .read(productionOrderNotifierProvider)
               .createOrder(c.calibrationVersion, std::nullopt, c.massTypes[0], result, std::nullopt));
  }
};

TEST_F(ProductionScreenTest, FourOrdersShowWithoutSeeAllAndAFifthBringsIt) {
  activate(workedCalibration());
  ProductionScreen* screen = openScreen();
  ProductionHistoryContent* history = screen->history();
  waitUntil([&] { return history->mode() != QLatin1String("loading"); });
  EXPECT_EQ(history->mode(), QStringLiteral("empty"));
  EXPECT_EQ(history->messageText(), QStringLiteral("Todavía no hay producciones registradas."));
  EXPECT_FALSE(history->hasSeeAll());
  ASSERT_EQ(screen->options()->cards().size(), 2u);
  EXPECT_EQ(screen->options()->cards()[0]->option().title, QStringLiteral("Nueva producción"));
  EXPECT_EQ(screen->options()->cards()[1]->option().description,
            QStringLiteral("Ver, crear e imprimir recetas de masas y productos."));

  storeOrders(4);
  waitUntil([&] { return history->mode() == QLatin1String("list"); });
  EXPECT_EQ(history->grid()->count(), 4);
  EXPECT_FALSE(history->hasSeeAll());
  storeOrders(1);
  // The page keeps showing four cards; the fifth order brings the button, not another card.
  waitUntil([&] { return history->hasSeeAll(); });
  EXPECT_EQ(history->grid()->count(), 4);

  // A click on the drawn card opens that order.
  ProductionHistoryGrid* grid = history->grid();
  // The cards are painted by a delegate and are not widgets, so the click needs real geometry: the
  // grid must be visible and have a height before the zone of row 0 is read.
  waitUntil([&] { return grid->isVisible() && grid->height() > 0; });
  const ItemZone card = grid->delegate()->zoneOf(grid, grid->model()->index(0, 0), ClickableItemDelegate::kWholeItem);
  ASSERT_FALSE(card.rect.isEmpty());
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, card.rect.center());
  auto* detail = waitForTop<ProductionDetailDialog>();
  // Row 0 holds the latest order, so after 4 + 1 stored orders its id is 5.
  EXPECT_EQ(detail->order().order.id, 5);  // the newest
  navigator_->popAllPopups();

  screen->findChild<QPushButton*>(QStringLiteral("seeAllHistory"))->click();
  // Fatal, because the next line takes the top page for the full history. That page lists all five
  // orders, and its back button returns to a single page.
  ASSERT_EQ(navigator_->pages().size(), 2);
  auto* all = qobject_cast<ProductionHistoryScreen*>(navigator_->topPage()->page());
  ASSERT_NE(all, nullptr);
  waitUntil([&] { return all->mode() == QLatin1String("list"); });
  EXPECT_EQ(all->grid()->count(), 5);
  all->findChild<QPushButton*>(QStringLiteral("historyBack"))->click();
  EXPECT_EQ(navigator_->pages().size(), 1);
  snapshot("production-screen");

  screen->findChild<QPushButton*>(QStringLiteral("openCalibrations"))->click();
  EXPECT_EQ(navigator_->pages().size(), 2);
  // The calibrations page is pushed under the same name as the page below it, so the route name
  // does not tell them apart.
  EXPECT_EQ(navigator_->topPage()->name(), QStringLiteral("/produccion"));
}

TEST_F(ProductionScreenTest, TheRouteShowsThePageAndItsBackArrowGoesHome) {
  Router router(ref(), navigator_);
  router.go(QStringLiteral("/produccion"));
  testing_support::pumpEvents();
  ProductionScreen* screen = window_.findChild<ProductionScreen*>();
  ASSERT_NE(screen, nullptr);
  screen->openHistory();  // a pushed page, then the arrow of the page below
  navigator_->popAllPopups();
  // The history page still lies on top, yet findChild() reaches the button beneath it and click()
  // does not need it to be visible. Going home must work from that state as well.
  screen->findChild<QPushButton*>(QStringLiteral("productionBack"))->click();
  EXPECT_EQ(router.currentPath(), QStringLiteral("/inicio"));
}

TEST_F(ProductionScreenTest, AWindowUnderEightHundredHighUsesTheCompactForm) {
  ProductionScreen* screen = openScreen();
  const struct {
    int height;
    bool compact;
  } sizes[] = {{799, true}, {800, false}, {700, true}};
  // The limit is exclusive: 799 is compact and 800 is not. The last size, 700, shows that the page
  // also switches back. Window and navigator are resized together, and events are pumped so the
  // new size has taken effect before it is read.
  for (const auto& s : sizes) {
    window_.resize(1200, s.height);
    navigator_->resize(window_.size());
    testing_support::pumpEvents();
    EXPECT_EQ(screen->isCompact(), s.compact) << s.height;
    EXPECT_EQ(screen->options()->cards()[0]->isCompact(), s.compact) << s.height;
  }
}

}  // namespace

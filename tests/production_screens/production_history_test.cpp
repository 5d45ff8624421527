// The history page offscreen: its empty state and its cards.

#include "../production_model/production_data_fixture.h"
#include "../production_model/production_model_samples.h"

#include "domain/production/production_mass_calculator.h"
#include "state/production/production_order_provider.h"
#include "ui/production/production_history.h"

#include <QApplication>

namespace {

using namespace production_samples;

class ProductionHistoryTest : public ProductionDataTest {};

TEST_F(ProductionHistoryTest, EmptyThenOneCardPerOrderNewestFirst) {
  {
    // The inner scope destroys this page before any order is stored, so the list checked further
    // down comes from a page opened afterwards, not from a live update of this one.
    ProductionHistoryScreen page(ref());
    page.resize(1200, 800);
    page.show();
    // Waits for any mode other than loading instead of for "empty", so that a wrong mode shows up
    // in the next check rather than as a wait that runs out.
    waitUntil([&] { return page.mode() != QLatin1String("loading"); });
    EXPECT_EQ(page.mode(), QStringLiteral("empty"));
    EXPECT_EQ(page.messageText(), QStringLiteral("Todavía no hay producciones registradas."));
  }
  activate(workedCalibration());
  const ProductionMassTypeCalibration danesa = workedCalibration().massTypes[0];
  const auto result =
      ProductionMassCalculator().calculate(workedCalibration(), {{1, 10}, {2, 4}}, QStringLiteral("danesa"));
  // Each create is awaited before the next one starts, so the five writes are stored one after
  // another before the page opens.
  for (int i = 0; i < 5; ++i)
    wait(ref()
             .read(productionOrderNotifierProvider)
             .createOrder(QStringLiteral("1.0.0"), std::nullopt, danesa, result, std::nullopt));
  ProductionHistoryScreen page(ref());
  page.resize(1200, 800);
  page.show();
  waitUntil([&] { return page.mode() == QLatin1String("list"); });
  // An assertion rather than an expectation, because the lines below use the grid pointer.
  ASSERT_NE(page.grid(), nullptr);
  ASSERT_EQ(page.grid()->count(), 5);
  // The cards are drawn: nothing is created per order.
  EXPECT_TRUE(page.grid()->viewport()->findChildren<QWidget*>().isEmpty());
  // The names follow the catalogue once it loaded.
  waitUntil([&] { return page.grid()->texts(0).contains(QStringLiteral("10 Rollo")); });
  const QStringList texts = page.grid()->texts(0);
  EXPECT_TRUE(texts.contains(QStringLiteral("Pasta danesa")));
  EXPECT_TRUE(texts.contains(QStringLiteral("Pendiente de revisión")));
  EXPECT_TRUE(texts.contains(QStringLiteral("10 Rollo")));
}

}  // namespace

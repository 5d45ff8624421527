// Production orders with the coefficients they were calculated with: create,
// rewrite, review, and the recent list.

#include "production_data_fixture.h"
#include "production_model_samples.h"

#include "domain/production/production_mass_calculator.h"
#include "domain/production/production_order_review_status.h"
#include "data/production/production_order_repository.h"
#include "state/production/production_calibration_providers.h"

#include <QTimeZone>
#include <nlohmann/json.hpp>

namespace {

using namespace production_samples;

// A fixed local time, equal to 12:15 UTC. QDateTime compares instants, so a value read back in
// another zone still equals it.
const QDateTime kMorning(QDate(2026, 3, 5), QTime(6, 15, 0), QTimeZone("America/Costa_Rica"));

// Works through the repository provider. Writes of an order with its items go through
// transaction(), so a failure part way undoes all of them, while reads and the single closing call
// use run().
class ProductionOrdersTest : public ProductionDataTest {
protected:
  // Gives 10 × 0.35 + 4 × 0.08 = 3.82 kg calculated and 4.0 kg recommended, with one detail per
  // product.
  ProductionCalculationResult workedResult() {
    return ProductionMassCalculator().calculate(workedCalibration(), {{1, 10}, {2, 4}}, QStringLiteral("danesa"));
  }
  // The mass type passed is "danesa" whatever the result holds, which lets a test add details for
  // products that type doesn't list. The lambda captures by value, so it owns its copies of the
  // arguments.
  qint64 create(const ProductionCalculationResult& result,
                std::optional<ProductionSubProductBreakdowns> breakdowns = {}, QDateTime at = kMorning) {
    const ProductionMassTypeCalibration danesa = workedCalibration().massTypes[0];
    return wait(ref().read(productionOrderRepositoryProvider).transaction([=](ProductionOrderRepository& r) {
      return r.createOrder(QStringLiteral("1.0.0"), QStringLiteral("ana"), danesa, result, breakdowns, at);
    }));
  }
  // Turns each item row into one line of text, in id order, so a whole order is compared at once.
  // typeof(quantity) shows the storage class: a whole number such as 10 has to be stored as real,
  // not as integer.
  QStringList itemTexts(qint64 orderId) {
    return run([orderId](AppDatabase& d) {
      QStringList out;
      for (const QueryRow& r : d.customSelect(
               QStringLiteral("SELECT product_id, typeof(quantity), quantity, unit, coefficient_used_kg, "
                              "sub_product_breakdown_json FROM production_order_items WHERE order_id = ? ORDER BY id"),
               {orderId}))
        out << QStringLiteral("(%1, %2 %3, %4, %5, %6)")
                   .arg(r.at(0).toInteger())
                   .arg(r.at(1).toText())
                   .arg(r.at(2).toReal())
                   .arg(r.at(3).toText())
                   .arg(r.at(4).toReal())
                   .arg(r.at(5).isNull() ? QStringLiteral("NULL") : r.at(5).toText());
      return out;
    });
  }
  std::vector<ProductionOrderWithItems> recent() {
    return wait(ref().read(productionOrderRepositoryProvider).run([](ProductionOrderRepository& r) {
      return r.getRecentOrders();
    }));
  }
};

TEST_F(ProductionOrdersTest, TheWorkedOrderKeepsTheCoefficientsItWasCalculatedWith) {
  const qint64 id = create(workedResult());
  EXPECT_EQ(itemTexts(id), (QStringList{QStringLiteral("(1, real 10, lata, 0.35, NULL)"),
                                        QStringLiteral("(2, real 4, unidad, 0.08, NULL)")}));
  const std::vector<ProductionOrderWithItems> orders = recent();
  ASSERT_EQ(orders.size(), 1u);
  const ProductionOrderRow& o = orders[0].order;
  EXPECT_EQ(o.id, id);
  EXPECT_EQ(o.createdAt, kMorning);
  EXPECT_EQ(o.massTypeId, QStringLiteral("danesa"));
  EXPECT_EQ(o.calibrationVersion, QStringLiteral("1.0.0"));
  EXPECT_DOUBLE_EQ(o.calculatedKg, 3.82);
  EXPECT_EQ(o.recommendedKg, 4.0);
  EXPECT_EQ(o.createdBy, QStringLiteral("ana"));
  // Each of these is optional, and the condition is true as soon as one holds a value, even a
  // zero. A new order must have none of them.
  EXPECT_FALSE(o.preparedKg || o.result || o.leftoverKg || o.shortageKg || o.notes);
  EXPECT_TRUE(isPendingReview(o));
  ASSERT_EQ(orders[0].items.size(), 2u);
  EXPECT_EQ(orders[0].items[1].unit, QStringLiteral("unidad"));
}

TEST_F(ProductionOrdersTest, UnitsFallBackAndBreakdownsAreStoredAsText) {
  ProductionCalculationResult result = workedResult();
  // With no entry in the mass type to take a unit from, the stored unit for this product falls
  // back to "unidad".
  result.details.append({3, 2, 0.6});  // Bonete has no coefficient in "danesa"
  ProductionSubProductBreakdowns breakdowns;
  // ordered_json keeps the keys as inserted and keeps 2.0 apart from 2, so the stored text can be
  // checked character for character. Products without an entry in the map store NULL.
  breakdowns[2] = nlohmann::ordered_json{{"Frutas", 2.0}, {"Carne", 2}};
  const qint64 id = create(result, breakdowns);
  EXPECT_EQ(itemTexts(id), (QStringList{QStringLiteral("(1, real 10, lata, 0.35, NULL)"),
                                        QStringLiteral("(2, real 4, unidad, 0.08, {\"Frutas\":2.0,\"Carne\":2})"),
                                        QStringLiteral("(3, real 2, unidad, 0.6, NULL)")}));
}

TEST_F(ProductionOrdersTest, AFailingItemLeavesNoOrder) {
  ProductionCalculationResult result = workedResult();
  // The first two details are valid, so the zero counts below show that the order row and the good
  // items are undone together with the failing one.
  result.details.append({99, 1, 0.2});  // no such product
  EXPECT_THROW(create(result), DbError);
  EXPECT_EQ(count(QStringLiteral("production_orders")), 0);
  EXPECT_EQ(count(QStringLiteral("production_order_items")), 0);
}

TEST_F(ProductionOrdersTest, ARewriteKeepsCreationCreatorAndReview) {
  const qint64 id = create(workedResult());
  // The order has two items, with ids firstItem and firstItem + 1. The check after the rewrite
  // needs this value, so it is read before those rows are replaced.
  const qint64 firstItem = run([](AppDatabase& d) {
    return d.customSelect(QStringLiteral("SELECT MIN(id) FROM production_order_items")).front().at(0).toInteger();
  });
  const int closed = wait(ref().read(productionOrderRepositoryProvider).run([id](ProductionOrderRepository& r) {
    // The arguments run leftover, notes, order id, result, shortage, prepared. The two amounts and
    // the prepared mass are easy to swap; the checks on the stored order below tell them apart.
    return r.closeOrder(0.5, QStringLiteral("sobró un poco"), id, QStringLiteral("sobro"), std::nullopt, 4.0);
  }));
  EXPECT_EQ(closed, 1);

  // The rewrite changes mass type, version and items at once: 5 × 0.6 = 3.0 kg, already a multiple
  // of 0.5, so calculated and recommended agree.
  const ProductionMassTypeCalibration salada = workedCalibration().massTypes[1];
  const ProductionCalculationResult other =
      ProductionMassCalculator().calculate(workedCalibration(), {{3, 5}}, QStringLiteral("salada"));
  wait(ref().read(productionOrderRepositoryProvider).transaction([=](ProductionOrderRepository& r) {
    r.updateOrder(QStringLiteral("1.0.7"), salada, id, other, std::nullopt);
  }));
  const ProductionOrderWithItems stored = recent().front();
  EXPECT_EQ(stored.order.createdAt, kMorning);
  EXPECT_EQ(stored.order.createdBy, QStringLiteral("ana"));
  // The review written by closeOrder has to survive the rewrite, although the figures it was made
  // against have changed.
  EXPECT_EQ(stored.order.result, QStringLiteral("sobro"));
  EXPECT_EQ(stored.order.leftoverKg, 0.5);
  EXPECT_EQ(stored.order.preparedKg, 4.0);
  EXPECT_EQ(stored.order.notes, QStringLiteral("sobró un poco"));
  EXPECT_EQ(stored.order.shortageKg, std::nullopt);
  EXPECT_EQ(stored.order.massTypeId, QStringLiteral("salada"));
  EXPECT_EQ(stored.order.calibrationVersion, QStringLiteral("1.0.7"));
  EXPECT_DOUBLE_EQ(stored.order.calculatedKg, 3.0);
  EXPECT_EQ(stored.order.recommendedKg, 3.0);
  ASSERT_EQ(stored.items.size(), 1u);
  EXPECT_EQ(stored.items[0].productId, 3);
  // An id above both old ones also shows that the ids of deleted rows aren't handed out again.
  EXPECT_GT(stored.items[0].id, firstItem + 1);  // new rows; the old ones are gone
  EXPECT_EQ(count(QStringLiteral("production_order_items")), 1);

  // A rewrite of an order that does not exist fails on its items and changes nothing.
  EXPECT_THROW(wait(ref().read(productionOrderRepositoryProvider).transaction([=](ProductionOrderRepository& r) {
                 r.updateOrder(QStringLiteral("9.9.9"), salada, id + 50, other, std::nullopt);
               })),
               DbError);
  // Still the one item of the real order: the failed rewrite neither removed it nor left rows of
  // its own.
  EXPECT_EQ(count(QStringLiteral("production_order_items")), 1);
}

TEST_F(ProductionOrdersTest, AJustReviewStoresNoLeftoverOrShortage) {
  const qint64 id = create(workedResult());
  // Returns the number of rows changed, so closing an unknown order shows up as 0 and doesn't
  // throw.
  const auto close = [this](qint64 orderId) {
    return wait(ref().read(productionOrderRepositoryProvider).run([orderId](ProductionOrderRepository& r) {
      return r.closeOrder(std::nullopt, std::nullopt, orderId, QStringLiteral("justa"), std::nullopt, 4.0);
    }));
  };
  EXPECT_EQ(close(id), 1);
  EXPECT_EQ(close(id + 1), 0);
  const ProductionOrderRow o = recent().front().order;
  EXPECT_EQ(o.result, QStringLiteral("justa"));
  EXPECT_FALSE(o.leftoverKg || o.shortageKg || o.notes);
  // A stored result is what ends the pending state; the same check is true for the order before
  // its review.
  EXPECT_FALSE(isPendingReview(o));
}

TEST_F(ProductionOrdersTest, TheRecentListHoldsTheTwentyNewestWithTheirItems) {
  EXPECT_TRUE(recent().empty());
  ProductionCalculationResult empty;
  // Orders are one minute apart. Odd ones get the two worked items and even ones none, so an order
  // without items must still appear in the list.
  for (int i = 0; i < 25; ++i) create(i % 2 ? workedResult() : empty, {}, kMorning.addSecs(i * 60));
  const std::vector<ProductionOrderWithItems> orders = recent();
  ASSERT_EQ(orders.size(), 20u);
  for (int i = 0; i < 20; ++i) {
    // Position i holds the order made at step 24 - i: position 0 is step 24, without items, and
    // position 1 is step 23, with two. The last one listed is step 5; steps 0 to 4 fall off.
    EXPECT_EQ(orders[size_t(i)].order.createdAt, kMorning.addSecs((24 - i) * 60));
    EXPECT_EQ(orders[size_t(i)].items.size(), (24 - i) % 2 ? 2u : 0u);
    for (const ProductionOrderItemRow& item : orders[size_t(i)].items)
      EXPECT_EQ(item.orderId, orders[size_t(i)].order.id);
  }
  // Orders made within the same second come newest id first.
  const qint64 a = create(empty, {}, kMorning.addDays(1));
  // Has the same creation time as the order before it, so only the id can decide which comes
  // first.
  const qint64 b = create(empty, {}, kMorning.addDays(1));
  EXPECT_EQ(recent()[0].order.id, b);
  EXPECT_EQ(recent()[1].order.id, a);
}

}  // namespace

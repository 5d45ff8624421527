// The arithmetic of the adjustment after a review.

#include "domain/production/production_calibration_adjustment.h"
#include "production_model_samples.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

using namespace production_samples;
using Model = ProductionCalibrationAdjustModel;

// One subtitle per row in row order, so a single comparison covers the row count, the order and
// the texts.
QStringList subtitles(const Model& m) {
  QStringList out;
  for (const Model::Row& r : m.rows()) out << Model::stepperSubtitle(r);
  return out;
}

QList<double> currents(const Model& m) {
  QList<double> out;
  for (const Model::Row& r : m.rows()) out << r.currentKg;
  return out;
}

// A fixed UTC moment handed to prepareSave(), so the creation time can be compared exactly.
const QDateTime kNow(QDate(2026, 3, 6), QTime(7, 0), QTimeZone::utc());

// The order takes 10 × 0.35 + 4 × 0.08 = 3.82 kg. With 0.50 kg left over, the target is 3.32 kg.
TEST(CalibrationAdjustmentTest, LeftoverDoughOfTheWorkedExample) {
  const ProductionCalibration active = workedCalibration();
  Model m(workedOrder(12), QStringLiteral("sobro"), 0.5);
  EXPECT_FALSE(m.isInitialised());
  ASSERT_TRUE(m.init(&active));
  Model::Masses masses = m.calculatedWith();
  EXPECT_DOUBLE_EQ(masses.currentKg, 3.82);
  ASSERT_TRUE(masses.targetKg.has_value());
  EXPECT_DOUBLE_EQ(*masses.targetKg, 3.32);
  EXPECT_EQ(Model::formatKg(*masses.targetKg), QStringLiteral("3.32 kg"));
  // Before any change a row shows just quantity and unit; the old value and the difference appear
  // once it has moved.
  EXPECT_EQ(subtitles(m), (QStringList{QStringLiteral("10 lata · kg c/u"), QStringLiteral("4 unidad · kg c/u")}));
  EXPECT_TRUE(m.canSuggest());
  EXPECT_FALSE(m.hasChanges());
  EXPECT_EQ(m.bannerText(),
            QStringLiteral("Sobró masa (≈ 0.50 kg): baje un poco los productos que consumen menos de lo calibrado."));

  m.suggest();
  // Each coefficient is scaled by 3.32 / 3.82 ≈ 0.8691 and rounded to four decimals: 0.35 gives
  // 0.3042 and 0.08 gives 0.0695. The rounded values still add up to 3.042 + 0.278 = 3.32 kg.
  EXPECT_EQ(currents(m), (QList<double>{0.3042, 0.0695}));
  EXPECT_EQ(Model::formatKg(m.calculatedWith().adjustedKg), QStringLiteral("3.32 kg"));
  EXPECT_EQ(subtitles(m), (QStringList{QStringLiteral("10 lata · antes 0.35 kg (-0.0458)"),
                                       QStringLiteral("4 unidad · antes 0.08 kg (-0.0105)")}));
  EXPECT_TRUE(m.hasChanges());

  const auto save = m.prepareSave(active, kNow);
  ASSERT_TRUE(save.has_value());
  EXPECT_EQ(save->calibration.calibrationVersion, QStringLiteral("1.0.1"));
  EXPECT_EQ(save->calibration.createdAt, kNow);
  EXPECT_EQ(save->notes, QStringLiteral("Ajuste tras revisar la producción #12 (sobró 0.50 kg)"));
  EXPECT_EQ(save->calibration.massTypes[0].products[0].coefficientKg, 0.3042);
  EXPECT_EQ(save->calibration.massTypes[0].products[1].coefficientKg, 0.0695);
  // The order used only the first mass type, so the second must come through untouched.
  EXPECT_EQ(save->calibration.massTypes[1], active.massTypes[1]);
}

TEST(CalibrationAdjustmentTest, ShortDoughSpreadsUpAndWithoutAnAmountHasNoTarget) {
  const ProductionCalibration active = workedCalibration();
  Model m(workedOrder(12), QStringLiteral("falto"), 0.5);
  m.init(&active);
  // Missing dough is added to the calculated mass: 3.82 + 0.50 = 4.32.
  EXPECT_DOUBLE_EQ(*m.calculatedWith().targetKg, 4.32);
  m.suggest();
  // The factor is 4.32 / 3.82 ≈ 1.1309, so 0.35 becomes 0.3958 and 0.08 becomes 0.0905.
  EXPECT_EQ(currents(m), (QList<double>{0.3958, 0.0905}));
  EXPECT_EQ(m.bannerText(),
            QStringLiteral("Faltó masa (≈ 0.50 kg): suba un poco los productos que consumen más de lo calibrado."));

  Model bare(workedOrder(12), QStringLiteral("falto"), std::nullopt);
  bare.init(&active);
  EXPECT_FALSE(bare.calculatedWith().targetKg.has_value());
  EXPECT_FALSE(bare.canSuggest());
  // Without an amount there is no target, so suggest() must leave the values alone even when
  // called despite canSuggest().
  bare.suggest();
  EXPECT_FALSE(bare.hasChanges());
  EXPECT_EQ(bare.notes(), QStringLiteral("Ajuste tras revisar la producción #12 (faltó)"));
  EXPECT_EQ(bare.bannerText(),
            QStringLiteral("Faltó masa: suba un poco los productos que consumen más de lo calibrado."));

  // A leftover larger than the dough leaves nothing to spread towards.
  Model tooMuch(workedOrder(12), QStringLiteral("sobro"), 5.0);
  tooMuch.init(&active);
  // The target would be 3.82 - 5.0 = -1.18 kg, and scaling towards it would make the coefficients
  // negative.
  tooMuch.suggest();
  EXPECT_FALSE(tooMuch.hasChanges());
}

TEST(CalibrationAdjustmentTest, NudgesStayWithinRangeAndBackToStartIsNoChange) {
  ProductionCalibration active = workedCalibration();
  // Half a step below the upper limit, so the first nudge up would pass it.
  active.massTypes[0].products[1].coefficientKg = 99.995;
  Model m(workedOrder(), QStringLiteral("sobro"), std::nullopt);
  m.init(&active);
  // One step is 0.01 kg. 35 of them bring 0.35 to zero, and the 36th must stop there.
  for (int i = 0; i < 36; ++i) m.change(1, -Model::kStepKg);
  EXPECT_EQ(m.rows()[0].currentKg, 0.0);
  // 99.995 + 0.01 would be 100.005. The value is held at 100 and the subtitle shows the change
  // really made, +0.005.
  for (int i = 0; i < 3; ++i) m.change(2, Model::kStepKg);
  EXPECT_EQ(m.rows()[1].currentKg, 100.0);
  EXPECT_EQ(Model::stepperSubtitle(m.rows()[1]), QStringLiteral("4 unidad · antes 99.995 kg (+0.005)"));

  Model back(workedOrder(), QStringLiteral("sobro"), std::nullopt);
  back.init(&active);
  back.change(1, Model::kStepKg);
  EXPECT_TRUE(back.hasChanges());
  back.change(1, -Model::kStepKg);
  EXPECT_FALSE(back.hasChanges());
  // Compared exactly: a step up and down must not leave a rounding remainder, or the row would
  // still count as changed.
  EXPECT_EQ(back.rows()[0].currentKg, 0.35);
}

TEST(CalibrationAdjustmentTest, ProductsWithoutACoefficientAreLeftOut) {
  ProductionCalibration pending = workedCalibration();
  for (ProductionCoefficient& c : pending.massTypes[0].products) c.coefficientKg.reset();
  ProductionCalibration missingType = workedCalibration();
  missingType.massTypes.removeFirst();
  // Three ways to have nothing to adjust: no coefficient is set, the order's mass type is missing,
  // or there is no active calibration. All must give an empty model, not a failure.
  const ProductionCalibration* actives[] = {&pending, &missingType, nullptr};
  for (const ProductionCalibration* active : actives) {
    Model m(workedOrder(), QStringLiteral("sobro"), 0.5);
    m.init(active);
    EXPECT_TRUE(m.rows().isEmpty());
    EXPECT_EQ(Model::formatKg(m.calculatedWith().currentKg), QStringLiteral("0.00 kg"));
    EXPECT_EQ(Model::formatKg(m.calculatedWith().adjustedKg), QStringLiteral("0.00 kg"));
    EXPECT_FALSE(m.canSuggest());
    EXPECT_FALSE(m.hasChanges());
  }

  // One product pending, another twice in the order: one row per item with an entry.
  ProductionCalibration partly = workedCalibration();
  partly.massTypes[0].products[1].coefficientKg.reset();
  ProductionOrderWithItems order = workedOrder();
  // Product 1 now occurs twice, with 10 and 2 pieces, while product 2 is pending and gets no row.
  order.items.push_back(order.items[0]);
  order.items.back().quantity = 2;
  Model m(order, QStringLiteral("sobro"), std::nullopt);
  m.init(&partly);
  EXPECT_EQ(subtitles(m), (QStringList{QStringLiteral("10 lata · kg c/u"), QStringLiteral("2 lata · kg c/u")}));
  // Both rows count towards the mass: (10 + 2) × 0.35 = 4.2 kg.
  EXPECT_DOUBLE_EQ(m.calculatedWith().currentKg, 12 * 0.35);
  m.change(1, Model::kStepKg);
  // change() works by product id, so both rows of product 1 move together. They stand for one
  // coefficient, which could not be saved with two values.
  EXPECT_EQ(currents(m), (QList<double>{0.36, 0.36}));
}

// The model keeps the starting values of its first init(), while prepareSave() builds on the
// calibration given to it and replaces only the coefficients.
TEST(CalibrationAdjustmentTest, StartingValuesAreTakenOnceAndSavingKeepsTheRestOfEachCoefficient) {
  ProductionCalibration active = workedCalibration();
  active.calibrationVersion = QStringLiteral("1.0.3");
  ProductionCoefficient& rollo = active.massTypes[0].products[0];
  rollo.status = ProductionCoefficientStatus::validated;
  rollo.notes = QStringLiteral("probado");
  rollo.subProducts = {QStringLiteral("Frutas")};
  rollo.allowFraction = true;
  Model m(workedOrder(40), QStringLiteral("falto"), 0.25);
  m.init(&active);

  ProductionCalibration newer = active;
  newer.massTypes[0].products[0].coefficientKg = 0.5;
  newer.massTypes[0].name = QStringLiteral("Danesa nueva");
  m.init(&newer);  // no refill
  // Still 0.35, not the newer 0.5: a second init() must not overwrite values the user may already
  // be adjusting.
  EXPECT_EQ(m.rows()[0].beforeKg, 0.35);

  m.change(1, Model::kStepKg);
  const auto save = m.prepareSave(active, kNow);
  ASSERT_TRUE(save.has_value());
  EXPECT_EQ(save->calibration.calibrationVersion, QStringLiteral("1.0.4"));
  EXPECT_EQ(save->notes, QStringLiteral("Ajuste tras revisar la producción #40 (faltó 0.25 kg)"));
  // Status, notes, sub-products and the fraction flag must survive, so the whole coefficient is
  // compared with only its weight changed.
  ProductionCoefficient expected = rollo;
  expected.coefficientKg = 0.36;
  EXPECT_EQ(save->calibration.massTypes[0].products[0], expected);
  EXPECT_EQ(save->calibration.massTypes[0].products[1], active.massTypes[0].products[1]);

  ProductionCalibration withoutType = active;
  withoutType.massTypes.removeFirst();
  // With the order's mass type gone there is nowhere to put the new values, so no calibration is
  // produced.
  EXPECT_FALSE(m.prepareSave(withoutType, kNow).has_value());
}

// At most four decimals, with trailing zeros dropped but at least one decimal kept: 0.30418 gives
// "0.3042" and 1 gives "1.0".
TEST(CalibrationAdjustmentTest, CoefficientText) {
  const struct {
    double x;
    const char* text;
  } cases[] = {{0.35, "0.35"},      {0.1, "0.1"}, {1, "1.0"},     {-0.01, "-0.01"},
               {0.30418, "0.3042"}, {0, "0.0"},   {100, "100.0"}, {-0.0458, "-0.0458"}};
  for (const auto& c : cases) EXPECT_EQ(Model::fmtCoef(c.x), QString::fromLatin1(c.text)) << c.x;
}

}  // namespace

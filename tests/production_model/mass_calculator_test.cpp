// Kilograms of dough for an order and the rounding to the dough type's step.

#include "domain/production/production_mass_calculator.h"
#include "production_model_samples.h"

#include <gtest/gtest.h>

namespace {

using namespace production_samples;

const ProductionMassCalculator calculator;

// 10 × 0.35 + 4 × 0.08 = 3.5 + 0.32 = 3.82, which the sample's step rounds to 4.0. The sum is
// compared with DOUBLE_EQ because adding binary fractions can miss 3.82 by the last bits.
TEST(MassCalculatorTest, TheWorkedOrder) {
  const ProductionCalculationResult r =
      calculator.calculate(workedCalibration(), {{1, 10}, {2, 4}}, QStringLiteral("danesa"));
  EXPECT_DOUBLE_EQ(r.calculatedKg, 3.82);
  EXPECT_EQ(r.recommendedKg, 4.0);
  ASSERT_EQ(r.details.size(), 2);
  EXPECT_EQ(r.details[0], (ProductionCalculationDetail{1, 10, 0.35}));
  EXPECT_EQ(r.details[1], (ProductionCalculationDetail{2, 4, 0.08}));

  ProductionCalibration noStep = workedCalibration();
  // A step of 0 turns rounding off, so both figures must be the very same double.
  noStep.massTypes[0].roundingStepKg = 0;
  const ProductionCalculationResult exact = calculator.calculate(noStep, {{1, 10}, {2, 4}}, QStringLiteral("danesa"));
  EXPECT_EQ(exact.recommendedKg, exact.calculatedKg);

  // An empty order is not a failure: it gives the default result.
  const ProductionCalculationResult none = calculator.calculate(workedCalibration(), {}, QStringLiteral("danesa"));
  EXPECT_EQ(none, ProductionCalculationResult{});
}

TEST(MassCalculatorTest, AProductListedTwiceUsesItsFirstEntry) {
  ProductionCalibration c = workedCalibration();
  // 2 × 0.35 = 0.7 from the first entry; the appended one would give 18.
  c.massTypes[0].products.append(coefficient(1, 9.0));
  EXPECT_DOUBLE_EQ(calculator.calculate(c, {{1, 2}}, QStringLiteral("danesa")).calculatedKg, 0.7);
}

TEST(MassCalculatorTest, FailuresNameTheDoughTypeOrTheProduct) {
  ProductionCalibration c = workedCalibration();
  // Product 9 is listed but has no coefficient, and 42 is not listed. Both must give the same
  // message.
  c.massTypes[0].products.append(coefficient(9, std::nullopt));
  try {
    calculator.calculate(c, {{1, 1}}, QStringLiteral("x"));
    // FAIL returns from the test, so a missing exception ends it here.
    FAIL() << "no failure";
  } catch (const ProductionCalculationException& e) {
    EXPECT_EQ(e.message(), QStringLiteral("No hay calibración para el tipo de masa \"x\"."));
    EXPECT_EQ(e.toString(), QStringLiteral("ProductionCalculationException: ") + e.message());
    EXPECT_EQ(QString::fromUtf8(e.what()), e.toString());
  }
  const QString uncalibrated = QStringLiteral(
      " no tiene coeficiente calibrado para la masa \"danesa\" — no debería haber llegado al motor (la UI debe "
      "filtrar productos pendientes de calibración).");
  for (qint64 product : {9, 42}) {  // pending, and not listed at all; both as the last line
    try {
      calculator.calculate(c, {{1, 1}, {2, 1}, {product, 1}}, QStringLiteral("danesa"));
      FAIL() << "no failure";
    } catch (const ProductionCalculationException& e) {
      EXPECT_EQ(e.message(), QStringLiteral("El producto ") + QString::number(product) + uncalibrated);
    }
  }
}

// Halves go away from zero: 3.25 / 0.5 = 6.5 becomes 7 steps, or 3.5, and -2.5 becomes -3. A step
// of 0 or less returns the kilograms unchanged. In doubles 0.15 / 0.1 comes out just under 1.5, so
// plain rounding would give 0.1 where 0.2 is expected.
TEST(MassCalculatorTest, RoundingToTheNearestStep) {
  const NearestStepRoundingStrategy rounding;
  const struct {
    double kg, step, expected;
  } cases[] = {
      {3.2, 0.5, 3.0},
      {3.25, 0.5, 3.5},
      {3.74, 0.5, 3.5},
      {3.75, 0.5, 4.0},
      {2.5, 1.0, 3.0},
      {-2.5, 1.0, -3.0},
      {3.82, 0.0, 3.82},
      {3.82, -1.0, 3.82},
      // Halves that decimal steps cannot hold exactly still go up.
      {0.15, 0.1, 0.2},
      {0.95, 0.1, 1.0},
      {0.45, 0.1, 0.5},
      {1.05, 0.1, 1.1},
      {0.14, 0.1, 0.1},
      {0.96, 0.1, 1.0},
      // The product is not rounded further.
      {0.3, 0.1, 3 * 0.1},
      {12345678.25, 0.5, 12345678.5},
  };
  // Compared exactly, which is why one expected value is written 3 * 0.1: in doubles that product
  // is not 0.3.
  for (const auto& c : cases) EXPECT_EQ(rounding.recommend(c.kg, c.step), c.expected) << c.kg << " / " << c.step;
}

}  // namespace

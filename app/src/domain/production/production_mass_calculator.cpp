/*
 * Computes the dough weight of an order by adding quantity × coefficient over its lines, then
 * passes the sum to a rounding strategy for the recommended weight. Missing calibration data ends
 * the calculation with an exception, so no partial result is returned.
 */
#include "domain/production/production_mass_calculator.h"

#include <cmath>

namespace {

// Beyond 2^53 a double has no decimals left to round.
constexpr double kExactIntegerLimit = 9007199254740992.0;

}  // namespace

// The base class is initialised before message_, so the message is still intact when its text is
// built and is moved only afterwards.
ProductionCalculationException::ProductionCalculationException(QString message)
    : std::runtime_error((QStringLiteral("ProductionCalculationException: ") + message).toStdString()),
      message_(std::move(message)) {}

QString ProductionCalculationException::toString() const {
  return QStringLiteral("ProductionCalculationException: ") + message_;
}

double NearestStepRoundingStrategy::recommend(double kg, double stepKg) const {
  // Written as a negation so that a NaN step also returns kg unchanged; it also keeps zero out of
  // the division.
  if (!(stepKg > 0)) return kg;
  double steps = kg / stepKg;
  const double scaled = steps * 1e9;
  // 3.82 kg at 0.5 gives 7.64 steps, which rounds to 8 and returns 4.0. From about 9 million steps
  // on, the quotient is used as it is.
  if (std::fabs(scaled) < kExactIntegerLimit) steps = std::round(scaled) / 1e9;
  return std::round(steps) * stepKg;
}

// Keeps a reference, not a copy: a strategy passed in must outlive the calculator.
ProductionMassCalculator::ProductionMassCalculator(const ProductionRoundingStrategy& rounding) : rounding_(rounding) {}

const NearestStepRoundingStrategy& ProductionMassCalculator::defaultRounding() {
  static const NearestStepRoundingStrategy strategy;
  return strategy;
}

ProductionCalculationResult ProductionMassCalculator::calculate(const ProductionCalibration& calibration,
                                                                const QList<ProductionLineItem>& lines,
                                                                const QString& massTypeId) const {
  const ProductionMassTypeCalibration* type = calibration.massType(massTypeId);
  if (!type)
    throw ProductionCalculationException(QStringLiteral("No hay calibración para el tipo de masa \"") + massTypeId +
                                         QStringLiteral("\"."));
  ProductionCalculationResult result;
  result.details.reserve(lines.size());
  double sum = 0.0;
  for (const ProductionLineItem& line : lines) {
    const ProductionCoefficient* c = type->coefficientFor(line.productId);
    // Two cases share this error: the product has no entry under the dough type, or its entry has
    // no coefficient yet.
    if (!c || !c->coefficientKg)
      throw ProductionCalculationException(
          QStringLiteral("El producto ") + QString::number(line.productId) +
          QStringLiteral(" no tiene coeficiente calibrado para la masa \"") + massTypeId +
          QStringLiteral("\" — no debería haber llegado al motor (la UI debe filtrar productos pendientes de "
                         "calibración)."));
    result.details.append({line.productId, line.quantity, *c->coefficientKg});
    sum += line.quantity * *c->coefficientKg;
  }
  result.calculatedKg = sum;
  // Rounding happens once, on the total: 2 × 0.25 + 4 × 0.5 is 2.5, and a step of 1 recommends 3.
  // No lines give 0.
  result.recommendedKg = rounding_.recommend(sum, type->roundingStepKg);
  return result;
}

/*
 * Builds the fixed calibrations and orders that the production tests work from. Three small
 * builders nest into each other: coefficients go into a mass type, and mass types go into a
 * calibration. The two worked samples describe the same case, so the order's mass type, version,
 * units and coefficients have to be edited together with the calibration's.
 */
#include "production_model_samples.h"

#include <QTimeZone>

namespace production_samples {

ProductionCoefficient coefficient(qint64 productId, std::optional<double> kg, const QString& unit) {
  ProductionCoefficient c;
  c.productId = productId;
  c.coefficientKg = kg;
  c.unit = unit;
  return c;
}

ProductionMassTypeCalibration massType(const QString& id, double step, QList<ProductionCoefficient> products,
                                       const QString& name) {
  ProductionMassTypeCalibration m;
  m.id = id;
  m.name = name.isEmpty() ? QStringLiteral("Masa ") + id : name;
  m.roundingStepKg = step;
  m.products = std::move(products);
  return m;
}

ProductionCalibration calibration(const QString& version, QList<ProductionMassTypeCalibration> types) {
  ProductionCalibration c;
  c.calibrationVersion = version;
  // A fixed UTC instant with a millisecond part, so samples built at different moments are still
  // equal.
  c.createdAt = QDateTime(QDate(2026, 3, 5), QTime(9, 30, 15, 250), QTimeZone::utc());
  c.massTypes = std::move(types);
  return c;
}

ProductionCalibration workedCalibration() {
  return calibration(QStringLiteral("1.0.0"),
                     {massType(QStringLiteral("danesa"), 0.5,
                               {coefficient(1, 0.35), coefficient(2, 0.08, QStringLiteral("unidad"))},
                               QStringLiteral("Pasta danesa")),
                      massType(QStringLiteral("salada"), 0.5, {coefficient(3, 0.6)}, QStringLiteral("Masa salada"))});
}

ProductionOrderWithItems workedOrder(qint64 orderId) {
  ProductionOrderWithItems o;
  o.order.id = orderId;
  o.order.massTypeId = QStringLiteral("danesa");
  o.order.calibrationVersion = QStringLiteral("1.0.0");
  // Written out, not calculated: 10 × 0.35 + 4 × 0.08 = 3.82, which the 0.5 step rounds to 4.0.
  o.order.calculatedKg = 3.82;
  o.order.recommendedKg = 4.0;
  ProductionOrderItemRow a;
  a.id = 1;
  a.orderId = orderId;
  a.productId = 1;
  a.quantity = 10;
  a.unit = QStringLiteral("lata");
  a.coefficientUsedKg = 0.35;
  // Copying the first item carries over the order id; the fields set below are the ones that
  // differ.
  ProductionOrderItemRow b = a;
  b.id = 2;
  b.productId = 2;
  b.quantity = 4;
  b.unit = QStringLiteral("unidad");
  b.coefficientUsedKg = 0.08;
  o.items = {a, b};
  return o;
}

}  // namespace production_samples

#pragma once
// Small calibrations and orders the production tests share.

#include "domain/production/production_calibration.h"
#include "domain/production/production_order_with_items.h"

#include <optional>

namespace production_samples {

ProductionCoefficient coefficient(qint64 productId, std::optional<double> kg,
                                  const QString& unit = QStringLiteral("lata"));
ProductionMassTypeCalibration massType(const QString& id, double step, QList<ProductionCoefficient> products,
                                       const QString& name = QString());
ProductionCalibration calibration(const QString& version, QList<ProductionMassTypeCalibration> types);

// "danesa" (step 0.5): product 1 at 0.35 per "lata", product 2 at 0.08 per
// "unidad"; "salada" (step 0.5): product 3 at 0.6 per "lata". Version 1.0.0.
ProductionCalibration workedCalibration();
// An order of "danesa": product 1 × 10 "lata", product 2 × 4 "unidad".
ProductionOrderWithItems workedOrder(qint64 orderId = 12);

}  // namespace production_samples

/*
 * Keeps two coefficient tables for the products of one order: starting values copied from the
 * calibration and working values that can be nudged. init has to succeed first; until then both
 * tables are empty, so the masses are 0, there are no rows and change does nothing. suggest and
 * change write the working table alone, and the other methods read it against the starting one.
 * prepareSave carries the differing values into the calibration it is given, which may be newer
 * than the one init read.
 */
#include "domain/production/production_calibration_adjustment.h"

#include "domain/production/production_calibration_validator.h"
#include "domain/production/production_display.h"

#include <algorithm>
#include <cmath>

ProductionCalibrationAdjustModel::ProductionCalibrationAdjustModel(ProductionOrderWithItems order, QString result,
                                                                   std::optional<double> approxKg)
    : order_(std::move(order)), result_(std::move(result)), approxKg_(approxKg) {}

bool ProductionCalibrationAdjustModel::init(const ProductionCalibration* active) {
  if (initialised_) return true;
  const ProductionMassTypeCalibration* type = active ? active->massType(order_.order.massTypeId) : nullptr;
  if (!type) return false;
  for (const ProductionOrderItemRow& item : order_.items) {
    // An order may list a product twice. The tables and entered_ take it once, while massWith
    // walks the items and so counts both quantities.
    if (starting_.contains(item.productId)) continue;
    const ProductionCoefficient* c = type->coefficientFor(item.productId);
    if (!c || !c->coefficientKg) continue;
    entered_ << item.productId;
    starting_.insert(item.productId, *c->coefficientKg);
    adjusted_.insert(item.productId, *c->coefficientKg);
  }
  // Reached even when no product had a coefficient. A missing dough type returns earlier, so a
  // later call can try again.
  initialised_ = true;
  return true;
}

double ProductionCalibrationAdjustModel::massWith(const QHash<qint64, double>& coefficients) const {
  double sum = 0.0;
  for (const ProductionOrderItemRow& item : order_.items) {
    const auto it = coefficients.constFind(item.productId);
    if (it != coefficients.constEnd()) sum += item.quantity * *it;
  }
  return sum;
}

ProductionCalibrationAdjustModel::Masses ProductionCalibrationAdjustModel::calculatedWith() const {
  Masses m;
  m.currentKg = massWith(starting_);
  m.adjustedKg = massWith(adjusted_);
  // A result other than these two leaves the target unset. With 10 units at 0.35 kg, current is
  // 3.5, and 0.5 left over gives a target of 3.0.
  if (approxKg_) {
    if (result_ == QLatin1String("sobro"))
      m.targetKg = m.currentKg - *approxKg_;
    else if (result_ == QLatin1String("falto"))
      m.targetKg = m.currentKg + *approxKg_;
  }
  return m;
}

QList<ProductionCalibrationAdjustModel::Row> ProductionCalibrationAdjustModel::rows() const {
  QList<Row> out;
  for (const ProductionOrderItemRow& item : order_.items) {
    const auto start = starting_.constFind(item.productId);
    if (start == starting_.constEnd()) continue;
    Row r;
    r.productId = item.productId;
    r.quantity = item.quantity;
    r.unit = item.unit;
    r.beforeKg = *start;
    r.currentKg = adjusted_.value(item.productId);
    // Rounding removes binary subtraction noise, which Row::changed would otherwise see as a
    // change.
    r.deltaKg = roundTo4(r.currentKg - r.beforeKg);
    out << r;
  }
  return out;
}

bool ProductionCalibrationAdjustModel::canSuggest() const {
  return calculatedWith().targetKg.has_value() && !starting_.isEmpty();
}

void ProductionCalibrationAdjustModel::suggest() {
  const Masses m = calculatedWith();
  // Rules out a division by zero and a factor that would turn coefficients zero or negative, as
  // when the leftover is at least the whole current mass.
  if (!m.targetKg || !(m.currentKg > 0) || !(*m.targetKg > 0)) return;
  const double factor = *m.targetKg / m.currentKg;
  // Scaling the starting values, not the working ones, makes a repeated call give the same result.
  // With 3.5 and 3.0, 0.35 becomes 0.3.
  for (auto it = starting_.constBegin(); it != starting_.constEnd(); ++it)
    adjusted_[it.key()] = roundTo4(it.value() * factor);
}

void ProductionCalibrationAdjustModel::change(qint64 productId, double deltaKg) {
  // find, unlike operator[], does not insert an entry for an unknown product.
  const auto it = adjusted_.find(productId);
  if (it == adjusted_.end()) return;
  *it = roundTo4(std::clamp(*it + deltaKg, 0.0, kMaxCoefficientKg));
}

// The comparison is exact. It works because change rounds each step: 0.35 raised and then lowered
// by 0.01 is 0.35 again.
bool ProductionCalibrationAdjustModel::hasChanges() const {
  for (auto it = starting_.constBegin(); it != starting_.constEnd(); ++it)
    if (adjusted_.value(it.key()) != it.value()) return true;
  return false;
}

std::optional<ProductionCalibrationAdjustModel::SaveRequest> ProductionCalibrationAdjustModel::prepareSave(
    const ProductionCalibration& active, const QDateTime& now) const {
  const ProductionMassTypeCalibration* type = active.massType(order_.order.massTypeId);
  if (!type) return std::nullopt;
  ProductionMassTypeCalibration updated = *type;
  for (const qint64 productId : entered_) {
    const double value = adjusted_.value(productId);
    // An untouched product keeps the coefficient that `active` has now, even if it differs from
    // the starting one.
    if (value == starting_.value(productId)) continue;
    const ProductionCoefficient* c = updated.coefficientFor(productId);
    if (!c) continue;
    ProductionCoefficient::Changes change;
    change.coefficientKg = value;
    // c points into updated's product list, so the copy is made before the assignment and c must
    // not be used after it.
    updated = updated.withUpdatedProduct(c->copyWith(change));
  }
  const QString version = ProductionCalibrationValidator::bumpPatchVersion(active.calibrationVersion);
  return SaveRequest{active.withUpdatedMassType(updated).withVersion(version, now), notes()};
}

QString ProductionCalibrationAdjustModel::notes() const {
  QString text = QStringLiteral("Ajuste tras revisar la producción #") + QString::number(order_.order.id) +
                 QStringLiteral(" (") + (isLeftover() ? QStringLiteral("sobró") : QStringLiteral("faltó"));
  if (approxKg_) text += QLatin1Char(' ') + formatKg(*approxKg_);
  return text + QLatin1Char(')');
}

QString ProductionCalibrationAdjustModel::bannerText() const {
  QString text = isLeftover() ? QStringLiteral("Sobró masa") : QStringLiteral("Faltó masa");
  if (approxKg_) text += QStringLiteral(" (≈ ") + formatKg(*approxKg_) + QLatin1Char(')');
  return text + (isLeftover() ? QStringLiteral(": baje un poco los productos que consumen menos de lo calibrado.")
                              : QStringLiteral(": suba un poco los productos que consumen más de lo calibrado."));
}

QString ProductionCalibrationAdjustModel::stepperSubtitle(const Row& row) {
  const QString base = formatProductionQuantity(row.quantity) + QLatin1Char(' ') + row.unit;
  if (!row.changed()) return base + QStringLiteral(" · kg c/u");
  return base + QStringLiteral(" · antes ") + fmtCoef(row.beforeKg) + QStringLiteral(" kg (") +
         (row.deltaKg > 0 ? QStringLiteral("+") : QString()) + fmtCoef(row.deltaKg) + QLatin1Char(')');
}

QString ProductionCalibrationAdjustModel::fmtCoef(double x) {
  // Four fixed decimals guarantee a point, where the trimming stops: 100.0000 becomes "100." and
  // then "100.0", never "1".
  QString text = QString::number(x, 'f', 4);
  while (text.endsWith(QLatin1Char('0'))) text.chop(1);
  if (text.endsWith(QLatin1Char('.'))) text += QLatin1Char('0');
  return text;
}

QString ProductionCalibrationAdjustModel::formatKg(double kg) {
  return QString::number(kg, 'f', 2) + QStringLiteral(" kg");
}

// Halves round away from zero, so positive and negative deltas behave alike; 0.30417 gives 0.3042.
double ProductionCalibrationAdjustModel::roundTo4(double x) { return std::round(x * 10000.0) / 10000.0; }

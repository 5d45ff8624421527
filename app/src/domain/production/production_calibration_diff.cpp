/*
 * Compares two calibrations and words each difference for display. Dough types and products are
 * matched by id, not by position, so reordering them alone yields no entry. The comparison gathers
 * the ids of both sides and appends to one flat list, in which massTypeId tells the dough type of
 * an entry. The wording step sees a single entry and the catalogue names, never the calibrations,
 * so whatever it prints has to be copied into the entry first.
 */
#include "domain/production/production_calibration_diff.h"

#include "base/format/shortest_double.h"
#include "domain/production/production_display.h"

namespace {

using Kind = ProductionCalibrationChange::Kind;

// The struct's own == would not do, since it also compares status and notes. Two pending
// coefficients are equal here, but pending against 0.0 is a difference; sub-products in another
// order differ too.
bool sameCoefficient(const ProductionCoefficient& a, const ProductionCoefficient& b) {
  return a.coefficientKg == b.coefficientKg && a.unit == b.unit && a.allowFraction == b.allowFraction &&
         a.subProductQtyInline == b.subProductQtyInline && a.subProducts == b.subProducts;
}

// Both flags follow from the kind, so a rename or a new rounding step has neither set, and
// productId stays 0.
ProductionCalibrationChange massTypeEntry(const QString& id, Kind kind) {
  ProductionCalibrationChange c;
  c.kind = kind;
  c.massTypeId = id;
  c.isAdded = kind == Kind::massTypeAdded;
  c.isRemoved = kind == Kind::massTypeRemoved;
  return c;
}

void appendMassTypeEntries(const QString& id, const ProductionMassTypeCalibration* before,
                           const ProductionMassTypeCalibration* after, QList<ProductionCalibrationChange>& out) {
  // At most one side is null, because the id was collected from one of them. The two returns also
  // protect the dereferences below.
  if (!before) {
    out << massTypeEntry(id, Kind::massTypeAdded);
    return;
  }
  if (!after) {
    out << massTypeEntry(id, Kind::massTypeRemoved);
    return;
  }
  if (before->roundingStepKg != after->roundingStepKg) {
    ProductionCalibrationChange c = massTypeEntry(id, Kind::roundingStepChanged);
    c.oldRoundingStepKg = before->roundingStepKg;
    c.newRoundingStepKg = after->roundingStepKg;
    out << c;
  }
  // Independent of the rounding step check, so one dough type can give two entries, the rounding
  // step first.
  if (before->name != after->name) {
    ProductionCalibrationChange c = massTypeEntry(id, Kind::nameChanged);
    c.oldName = before->name;
    c.newName = after->name;
    out << c;
  }
}

void appendProductEntries(const QString& id, const ProductionMassTypeCalibration* before,
                          const ProductionMassTypeCalibration* after, QList<ProductionCalibrationChange>& out) {
  // A list rather than a set, to keep the order: products 7, 9 before and 9, 12 after give 7, 9,
  // 12. A null side adds nothing, so a new or removed dough type still lists its products one by
  // one.
  QList<std::int64_t> productIds;
  for (const auto* side : {before, after})
    if (side)
      for (const ProductionCoefficient& c : side->products)
        if (!productIds.contains(c.productId)) productIds << c.productId;

  for (const std::int64_t productId : productIds) {
    // A product listed twice on one side is compared by its first coefficient only.
    const ProductionCoefficient* old = before ? before->coefficientFor(productId) : nullptr;
    const ProductionCoefficient* neu = after ? after->coefficientFor(productId) : nullptr;
    if (old && neu && sameCoefficient(*old, *neu)) continue;
    ProductionCalibrationChange c;
    c.massTypeId = id;
    c.productId = productId;
    if (old) {
      // Stays empty for a pending coefficient as well as for an absent product; isAdded and
      // isRemoved tell the two apart.
      c.oldCoefficientKg = old->coefficientKg;
      c.oldUnit = old->unit;
      c.oldSubProducts = old->subProducts;
    }
    if (neu) {
      c.newCoefficientKg = neu->coefficientKg;
      c.newUnit = neu->unit;
      c.newSubProducts = neu->subProducts;
    }
    c.isAdded = !old;
    c.isRemoved = !neu;
    out << c;
  }
}

// The placeholder keeps both sides of the arrow readable when a list was emptied or first filled.
QString subProductList(const QStringList& names) {
  return names.isEmpty() ? QStringLiteral("(sin sub-productos)") : names.join(QStringLiteral(", "));
}

}  // namespace

QList<ProductionCalibrationChange> computeProductionCalibrationDiff(const ProductionCalibration& current,
                                                                    const ProductionCalibration& candidate) {
  // The same ordered union as for products: the current dough types first, then those found only
  // in the candidate.
  QStringList ids;
  for (const auto* side : {&current, &candidate})
    for (const ProductionMassTypeCalibration& m : side->massTypes)
      if (!ids.contains(m.id)) ids << m.id;

  QList<ProductionCalibrationChange> out;
  for (const QString& id : ids) {
    const ProductionMassTypeCalibration* before = current.massType(id);
    const ProductionMassTypeCalibration* after = candidate.massType(id);
    appendMassTypeEntries(id, before, after, out);
    appendProductEntries(id, before, after, out);
  }
  return out;
}

QString formatCalibrationCoefficient(const std::optional<double>& coefficientKg) {
  return coefficientKg ? shortestDouble(*coefficientKg) : QStringLiteral("—");
}

ProductionCalibrationChangeLines describeProductionCalibrationChange(const ProductionCalibrationChange& change,
                                                                     const QHash<qint64, QString>& catalogueNames) {
  const QString bullet = QStringLiteral("• ");
  const QString arrow = QStringLiteral(" → ");
  // Only a product entry leaves the switch; the dough type kinds return complete lines without a
  // detail.
  switch (change.kind) {
    case Kind::massTypeAdded:
      return {bullet + QStringLiteral("Tipo de masa nuevo"), std::nullopt};
    case Kind::massTypeRemoved:
      return {bullet + QStringLiteral("Tipo de masa eliminado"), std::nullopt};
    case Kind::roundingStepChanged:
      return {bullet + QStringLiteral("Paso de redondeo: ") + formatCalibrationCoefficient(change.oldRoundingStepKg) +
                  arrow + formatCalibrationCoefficient(change.newRoundingStepKg) + QStringLiteral(" kg"),
              std::nullopt};
    case Kind::nameChanged:
      return {bullet + QStringLiteral("Nombre: ") + change.oldName.value_or(QString()) + arrow +
                  change.newName.value_or(QString()),
              std::nullopt};
    case Kind::product:
      break;
  }
  ProductionCalibrationChangeLines lines;
  lines.main = bullet + productionProductName(catalogueNames, change.productId);
  // Added and removed products return early, so their sub-products never appear as a detail line.
  // A new one reads "nuevo (0.35 kg/lata)".
  if (change.isAdded) {
    lines.main += QStringLiteral(": nuevo (") + formatCalibrationCoefficient(change.newCoefficientKg) +
                  QStringLiteral(" kg/") + change.newUnit.value_or(QString()) + QStringLiteral(")");
    return lines;
  }
  if (change.isRemoved) {
    lines.main += QStringLiteral(": eliminado de esta masa");
    return lines;
  }
  // A change of unit alone also prints both coefficients, since the number means something else
  // per unit: "0.35 → 0.35 kg (lata→unidad)".
  if (change.coefficientChanged() || change.oldUnit != change.newUnit) {
    lines.main += QStringLiteral(": ") + formatCalibrationCoefficient(change.oldCoefficientKg) + arrow +
                  formatCalibrationCoefficient(change.newCoefficientKg) + QStringLiteral(" kg");
    if (change.oldUnit != change.newUnit)
      lines.main += QStringLiteral(" (") + change.oldUnit.value_or(QString()) + QStringLiteral("→") +
                    change.newUnit.value_or(QString()) + QStringLiteral(")");
  } else {
    lines.main += QStringLiteral(": sub-productos actualizados");
  }
  // Checked apart from the coefficient, so one product can show a new coefficient on the main line
  // and its sub-products on the second.
  if (change.subProductsChanged())
    lines.detail = subProductList(change.oldSubProducts) + arrow + subProductList(change.newSubProducts);
  return lines;
}

/*
 * Holds the dialog's editable values and turns them back into a coefficient. The constructor
 * copies the fields out of the original, and result lays the edits over that original, so fields
 * the form does not show are preserved.
 */
#include "domain/production/coefficient_form.h"

#include "base/format/date_format.h"
#include "base/format/decimal_parser.h"
#include "base/format/shortest_double.h"

// Members are initialized in declaration order, so the copies above are taken before the
// coefficient is moved into original_, which is declared after them.
CoefficientForm::CoefficientForm(ProductionCoefficient coefficient, bool isNew)
    : kgText(kgTextOf(coefficient)),
      unit(coefficient.unit),
      allowFraction(coefficient.allowFraction),
      subProductQtyInline(coefficient.subProductQtyInline),
      subProducts(coefficient.subProducts),
      original_(std::move(coefficient)),
      isNew_(isNew) {}

QString CoefficientForm::kgTextOf(const ProductionCoefficient& coefficient) {
  return coefficient.coefficientKg ? shortestDouble(*coefficient.coefficientKg) : QString();
}

bool CoefficientForm::addSubProduct(const QString& typed) {
  const QString name = capitalizeFirst(typed);
  if (name.isEmpty()) return false;
  for (const QString& listed : subProducts)
    if (listed.compare(name, Qt::CaseInsensitive) == 0) return false;
  subProducts.prepend(name);
  return true;
}

void CoefficientForm::removeSubProduct(const QString& name) { subProducts.removeAll(name); }

std::optional<ProductionCoefficient> CoefficientForm::result() const {
  ProductionCoefficient::Changes changes;
  const QString t = kgText.trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
  if (t.isEmpty()) {
    // An explicit flag is needed because an unset coefficientKg in the changes means "keep the old
    // one", not "make it pending".
    changes.clearCoefficient = true;
  } else {
    const std::optional<double> kg = parseDecimal(t);
    // Negative zero passes this test, since -0 < 0 is false, and is normalized below.
    if (!kg || *kg < 0) return std::nullopt;
    changes.coefficientKg = *kg == 0 ? 0.0 : *kg;  // "-0" stores 0
  }
  changes.unit = unit;
  changes.allowFraction = allowFraction;
  // A new coefficient starts as initial whatever status it was handed; editing an existing one
  // does not alter its status.
  changes.status = isNew_ ? ProductionCoefficientStatus::initial : original_.status;
  changes.subProducts = subProducts;
  changes.subProductQtyInline = subProductQtyInline;
  return original_.copyWith(changes);
}

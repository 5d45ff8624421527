#pragma once
// The values the coefficient dialog edits, without its widgets.
//
//   CoefficientForm f(coefficient, /*isNew=*/false);
//   f.kgText = "0,45";
//   f.addSubProduct("frutas");
//   std::optional<ProductionCoefficient> saved = f.result();   // none: refused

#include "domain/production/production_calibration.h"

#include <QStringList>
#include <optional>

class CoefficientForm {
public:
  CoefficientForm(ProductionCoefficient coefficient, bool isNew);

  // The kg as its shortest decimal text with ".0" on whole values; empty when pending.
  static QString kgTextOf(const ProductionCoefficient& coefficient);

  QString kgText;
  QString unit;
  bool allowFraction = false;
  bool subProductQtyInline = true;
  QStringList subProducts;

  // The typed name trimmed, first letter up, put first; false (nothing
  // changes) when empty or already listed ignoring case.
  bool addSubProduct(const QString& typed);
  void removeSubProduct(const QString& name);

  // The edited copy, or none when the kg text is neither blank nor a finite
  // number of at least 0 (read with "," as the decimal mark).
  std::optional<ProductionCoefficient> result() const;

private:
  ProductionCoefficient original_;
  bool isNew_;
};

#pragma once
// What a candidate calibration changes against the current one, grouped by
// dough type: the current calibration's dough types in order, then the
// candidate's new ones; within a dough type first what concerns the dough
// type itself (new, removed, another rounding step, another name), then its
// products (the current ones in order, then the new ones). A product is
// listed when its coefficient, unit, fraction flag, inline flag or
// sub-products differ; status and notes are not compared.

#include "domain/production/production_calibration.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

struct ProductionCalibrationChange {
  enum class Kind {
    product,              // one product of the dough type
    massTypeAdded,        // the whole dough type is only in the candidate
    massTypeRemoved,      // the whole dough type is only in the current calibration
    roundingStepChanged,  // oldRoundingStepKg -> newRoundingStepKg
    nameChanged,          // oldName -> newName
  };

  Kind kind = Kind::product;
  QString massTypeId;
  std::int64_t productId = 0;              // product entries only
  std::optional<double> oldCoefficientKg;  // none when absent or pending
  std::optional<double> newCoefficientKg;
  std::optional<QString> oldUnit;  // none when absent
  std::optional<QString> newUnit;
  QStringList oldSubProducts;
  QStringList newSubProducts;
  bool isAdded = false;    // only in the candidate (products of a new dough type too, and the dough type entry)
  bool isRemoved = false;  // only in the current calibration
  std::optional<double> oldRoundingStepKg;  // roundingStepChanged only
  std::optional<double> newRoundingStepKg;
  std::optional<QString> oldName;  // nameChanged only
  std::optional<QString> newName;

  // Two pending coefficients are equal; a pending one differs from any number.
  bool coefficientChanged() const { return oldCoefficientKg != newCoefficientKg; }
  // Same length and the same names at the same places, case-sensitive.
  bool subProductsChanged() const { return oldSubProducts != newSubProducts; }

  bool operator==(const ProductionCalibrationChange&) const = default;
};

QList<ProductionCalibrationChange> computeProductionCalibrationDiff(const ProductionCalibration& current,
                                                                    const ProductionCalibration& candidate);

// The lines the comparison dialog shows for one change: the main line
// ("• " + the product name + what changed, or "• Paso de redondeo: 0.5 → 1.0 kg"),
// and, for a product whose sub-products changed, the second line
// ("(sin sub-productos) → Frutas, Carne").
struct ProductionCalibrationChangeLines {
  QString main;
  std::optional<QString> detail;
};
ProductionCalibrationChangeLines describeProductionCalibrationChange(const ProductionCalibrationChange& change,
                                                                     const QHash<qint64, QString>& catalogueNames);

// "—" for a pending or absent coefficient, else its shortest text with ".0" on whole values.
QString formatCalibrationCoefficient(const std::optional<double>& coefficientKg);

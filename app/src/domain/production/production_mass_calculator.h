#pragma once
// Kilograms of dough for one order of one dough type: the exact sum of
// quantity × coefficient, and that sum rounded to the dough type's step. Pure
// computation; one constant instance of each class serves every call.
//
//   const auto r = ProductionMassCalculator().calculate(calibration, {{1, 10.0}, {2, 4.0}}, "danesa");
//   r.calculatedKg;   // 3.82
//   r.recommendedKg;  // 4.0 with a step of 0.5

#include "domain/production/production_calibration.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <stdexcept>

// One requested line: a product and its quantity in the product's unit.
struct ProductionLineItem {
  std::int64_t productId = 0;
  double quantity = 0.0;
};

// One calculated line, with the coefficient it used.
struct ProductionCalculationDetail {
  std::int64_t productId = 0;
  double quantity = 0.0;
  double coefficientKg = 0.0;
  bool operator==(const ProductionCalculationDetail&) const = default;
};

struct ProductionCalculationResult {
  double calculatedKg = 0.0;
  double recommendedKg = 0.0;
  QList<ProductionCalculationDetail> details;  // one per line, in line order
  bool operator==(const ProductionCalculationResult&) const = default;
};

// The calculation cannot be made; what() is "ProductionCalculationException: " + message.
class ProductionCalculationException : public std::runtime_error {
public:
  explicit ProductionCalculationException(QString message);
  const QString& message() const { return message_; }
  QString toString() const;

private:
  QString message_;
};

class ProductionRoundingStrategy {
public:
  virtual ~ProductionRoundingStrategy() = default;
  virtual double recommend(double kg, double stepKg) const = 0;
};

// kg rounded to the nearest multiple of the step, an exact half away from
// zero; a step of 0 or less leaves kg as it is. The quotient is first rounded
// to 9 decimals, so a half that decimal steps cannot represent exactly still
// counts as a half (0.95 / 0.1 is 9.499999999999998): 0.95 at 0.1 gives 1.0.
// The product is not rounded further (3 × 0.1 is 0.30000000000000004).
class NearestStepRoundingStrategy : public ProductionRoundingStrategy {
public:
  double recommend(double kg, double stepKg) const override;
};

class ProductionMassCalculator {
public:
  explicit ProductionMassCalculator(const ProductionRoundingStrategy& rounding = defaultRounding());

  // Throws ProductionCalculationException for a dough type the calibration
  // lacks, and for a line whose product has no coefficient or a pending one.
  ProductionCalculationResult calculate(const ProductionCalibration& calibration,
                                        const QList<ProductionLineItem>& lines, const QString& massTypeId) const;

  static const NearestStepRoundingStrategy& defaultRounding();

private:
  const ProductionRoundingStrategy& rounding_;
};

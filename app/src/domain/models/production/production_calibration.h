#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>

// How far a coefficient is trusted; written as "initial", "testing",
// "validated" and "needs_review".
enum class ProductionCoefficientStatus { initial, testing, validated, needsReview };

QString productionCoefficientStatusText(ProductionCoefficientStatus status);
// "testing", "validated" and "needs_review" give those values; anything else initial.
ProductionCoefficientStatus productionCoefficientStatusFromText(const QString& text);

// Kilograms of dough per unit of one product in one dough type.
struct ProductionCoefficient {
  std::int64_t productId = 0;
  std::optional<double> coefficientKg;  // none: pending calibration
  QString unit;                         // "lata" or "unidad"
  bool allowFraction = false;
  ProductionCoefficientStatus status = ProductionCoefficientStatus::initial;
  std::optional<QString> notes;
  QStringList subProducts;
  bool subProductQtyInline = true;

  nlohmann::ordered_json toJson() const;
  bool operator==(const ProductionCoefficient&) const = default;
};

// The calibration of one dough type ("mass type").
struct ProductionMassTypeCalibration {
  QString id;
  QString name;
  double roundingStepKg = 0.0;
  QList<ProductionCoefficient> products;

  nlohmann::ordered_json toJson() const;
  bool operator==(const ProductionMassTypeCalibration&) const = default;
};

// One immutable version of the production calibration.
struct ProductionCalibration {
  int schemaVersion = 1;
  QString calibrationVersion;
  QDateTime createdAt;
  QList<ProductionMassTypeCalibration> massTypes;

  nlohmann::ordered_json toJson() const;
  bool operator==(const ProductionCalibration&) const = default;
};

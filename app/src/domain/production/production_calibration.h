#pragma once
// The production calibration: per dough type ("mass type"), the kilograms of
// dough one unit of each product consumes. A value: every change makes a new
// calibration (copies share the lists they did not change, QList being
// implicitly shared), stored as a new version.
//
// JSON form (toJson / fromJson), keys in this order:
//   {"schemaVersion": 1, "calibrationVersion": "1.0.0", "createdAt": "2024-05-01T16:00:00.250Z",
//    "massTypes": [{"id": "danesa", "name": "Pasta danesa", "roundingStepKg": 0.5,
//                   "products": [{"productId": 7, "coefficientKg": 0.35, "unit": "lata",
//                                 "allowFraction": false, "status": "initial"}]}]}
// A coefficient also carries "notes" when it has notes, "subProducts" when the
// list is not empty and "subProductQtyInline": false when the flag is off. A
// pending coefficient is written "coefficientKg": null. toJsonText writes
// doubles in their shortest form with a fraction part (see base/json/json_text.h).
// Product and sub-product names are shown through capitalizeFirst
// (base/format/date_format.h).

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

// How far a coefficient is trusted; written as "initial", "testing",
// "validated" and "needs_review".
enum class ProductionCoefficientStatus { initial, testing, validated, needsReview };

QString productionCoefficientStatusText(ProductionCoefficientStatus status);
// "testing", "validated" and "needs_review" give those values; anything else initial.
ProductionCoefficientStatus productionCoefficientStatusFromText(const QString& text);

// A calibration document that does not have the form above; nothing is read partly.
class ProductionCalibrationFormatError : public std::runtime_error {
public:
  explicit ProductionCalibrationFormatError(const std::string& what) : std::runtime_error(what) {}
};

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

  // What copyWith replaces; an absent value keeps the old one.
  struct Changes {
    std::optional<double> coefficientKg;
    bool clearCoefficient = false;  // the copy is pending, whatever coefficientKg says
    std::optional<QString> unit;
    std::optional<bool> allowFraction;
    std::optional<ProductionCoefficientStatus> status;
    std::optional<QStringList> subProducts;
    std::optional<bool> subProductQtyInline;
  };
  // productId and notes are always kept.
  //   ProductionCoefficient::Changes change;
  //   change.clearCoefficient = true;
  //   const ProductionCoefficient pending = c.copyWith(change);
  ProductionCoefficient copyWith(const Changes& changes) const;

  nlohmann::ordered_json toJson() const;
  static ProductionCoefficient fromJson(const nlohmann::ordered_json& json);
  bool operator==(const ProductionCoefficient&) const = default;
};

// The calibration of one dough type ("mass type").
struct ProductionMassTypeCalibration {
  QString id;
  QString name;
  double roundingStepKg = 0.0;
  QList<ProductionCoefficient> products;

  // The first coefficient of the product, in list order; null when there is none.
  const ProductionCoefficient* coefficientFor(std::int64_t productId) const;
  // Every coefficient of that product replaced in place by `coefficient`, or
  // `coefficient` appended when the product is not listed.
  ProductionMassTypeCalibration withUpdatedProduct(const ProductionCoefficient& coefficient) const;

  nlohmann::ordered_json toJson() const;
  static ProductionMassTypeCalibration fromJson(const nlohmann::ordered_json& json);
  bool operator==(const ProductionMassTypeCalibration&) const = default;
};

// One version of the production calibration.
struct ProductionCalibration {
  int schemaVersion = 1;
  QString calibrationVersion;
  QDateTime createdAt;
  QList<ProductionMassTypeCalibration> massTypes;

  // The first mass type with that id, in list order; null when there is none.
  const ProductionMassTypeCalibration* massType(const QString& id) const;
  // The same mass types under `version`, made at `createdAt` (the current local time).
  ProductionCalibration withVersion(const QString& version, const QDateTime& createdAt) const;
  // Every mass type with `massType`'s id replaced by it; never adds one.
  ProductionCalibration withUpdatedMassType(const ProductionMassTypeCalibration& massType) const;

  nlohmann::ordered_json toJson() const;
  // The stored and exported text: compact (indent -1) or indented.
  QString toJsonText(int indent = -1) const;
  // Throws ProductionCalibrationFormatError (also for a text that is not JSON or not an object).
  static ProductionCalibration fromJson(const nlohmann::ordered_json& json);
  static ProductionCalibration fromJsonText(const QString& text);
  bool operator==(const ProductionCalibration&) const = default;
};

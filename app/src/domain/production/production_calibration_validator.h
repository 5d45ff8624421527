#pragma once
// The checks a calibration file passes before it is imported, and the
// numbering of new versions. Validation never throws: every problem is a
// Spanish message, in check order.
//
//   const auto r = ProductionCalibrationValidator::validate(json, knownProductIds);
//   if (!r.isValid()) showErrors(r.errors);

#include "domain/production/production_calibration.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <optional>

struct ProductionCalibrationValidationResult {
  std::optional<ProductionCalibration> calibration;  // only when every check passed and the read succeeded
  QStringList errors;

  bool isValid() const { return errors.isEmpty() && calibration.has_value(); }
};

class ProductionCalibrationValidator {
public:
  // `data`: the decoded file (any JSON value); `knownProductIds`: every product of the catalogue.
  static ProductionCalibrationValidationResult validate(const nlohmann::ordered_json& data,
                                                        const QSet<qint64>& knownProductIds);
  // "1.0.9" -> "1.0.10", "2.3.007" -> "2.3.8"; any text that is not three
  // parts ending in a whole number gets ".1" ("1.2" -> "1.2.1").
  static QString bumpPatchVersion(const QString& version);
  // Digits, a point, digits, a point, digits: the whole text, ASCII digits,
  // nothing after it (not even a line break).
  static const QRegularExpression& versionPattern();
  // Letters, digits, "_" and "-", 1 to 40 of them: a mass type id is later
  // part of file names.
  static const QRegularExpression& massTypeIdPattern();
};

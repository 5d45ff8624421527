/*
 * Turns a production calibration into ordered JSON, from the whole down to the single coefficient.
 * The calibration's toJson calls that of its mass types, and each of those calls that of its
 * products, so lists keep their stored order. Status values travel as fixed texts through a pair
 * of functions that undo each other.
 */
#include "domain/models/production/production_calibration.h"

#include <nlohmann/json.hpp>

namespace {

std::string utf8(const QString& text) { return text.toStdString(); }

}  // namespace

QString productionCoefficientStatusText(ProductionCoefficientStatus status) {
  switch (status) {
    case ProductionCoefficientStatus::testing: return QStringLiteral("testing");
    case ProductionCoefficientStatus::validated: return QStringLiteral("validated");
    case ProductionCoefficientStatus::needsReview: return QStringLiteral("needs_review");
    // Leaves the switch for the shared return below, which also covers a value outside the enum.
    case ProductionCoefficientStatus::initial: break;
  }
  return QStringLiteral("initial");
}

ProductionCoefficientStatus productionCoefficientStatusFromText(const QString& text) {
  if (text == QLatin1String("testing")) return ProductionCoefficientStatus::testing;
  if (text == QLatin1String("validated")) return ProductionCoefficientStatus::validated;
  if (text == QLatin1String("needs_review")) return ProductionCoefficientStatus::needsReview;
  return ProductionCoefficientStatus::initial;
}

nlohmann::ordered_json ProductionCoefficient::toJson() const {
  nlohmann::ordered_json j;
  j["productId"] = productId;
  // The key is written in both cases: a pending coefficient shows as null, while 0 stays a real
  // number.
  if (coefficientKg)
    j["coefficientKg"] = *coefficientKg;
  else
    j["coefficientKg"] = nullptr;
  j["unit"] = utf8(unit);
  j["allowFraction"] = allowFraction;
  j["status"] = utf8(productionCoefficientStatusText(status));
  // Notes and sub-products are left out when there is nothing to write, so a reader has to accept
  // their absence.
  if (notes) j["notes"] = utf8(*notes);
  if (!subProducts.isEmpty()) {
    auto list = nlohmann::ordered_json::array();
    for (const QString& s : subProducts) list.push_back(utf8(s));
    j["subProducts"] = std::move(list);
  }
  // The inline layout is the default and is left implicit.
  if (!subProductQtyInline) j["subProductQtyInline"] = false;
  return j;
}

nlohmann::ordered_json ProductionMassTypeCalibration::toJson() const {
  nlohmann::ordered_json j;
  j["id"] = utf8(id);
  j["name"] = utf8(name);
  j["roundingStepKg"] = roundingStepKg;
  auto list = nlohmann::ordered_json::array();
  for (const ProductionCoefficient& c : products) list.push_back(c.toJson());
  j["products"] = std::move(list);
  return j;
}

nlohmann::ordered_json ProductionCalibration::toJson() const {
  nlohmann::ordered_json j;
  j["schemaVersion"] = schemaVersion;
  j["calibrationVersion"] = utf8(calibrationVersion);
  // Converted to UTC first, so the text names the same instant whatever the machine's time zone:
  // 10:15 at UTC-5 is written as 15:15:00.000Z.
  j["createdAt"] = utf8(createdAt.toUTC().toString(Qt::ISODateWithMs));
  auto list = nlohmann::ordered_json::array();
  for (const ProductionMassTypeCalibration& m : massTypes) list.push_back(m.toJson());
  j["massTypes"] = std::move(list);
  return j;
}

/*
 * Keeps two copies of a calibration, base and draft, and edits only the draft. Both are filled
 * together by sync or saved, so they are present or absent as a pair, and hasUnsavedChanges
 * compares them. Saving takes a candidate, stores it elsewhere, and hands the stored result to
 * saved.
 */
#include "domain/production/calibration_draft.h"

#include "domain/production/production_calibration_validator.h"

#include <nlohmann/json.hpp>

namespace {

// Order counts in this text: the same mass types or products in another sequence compare as a
// change.
std::string massTypesText(const ProductionCalibration& c) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const ProductionMassTypeCalibration& m : c.massTypes) list.push_back(m.toJson());
  return list.dump();
}

}  // namespace

bool CalibrationDraft::hasUnsavedChanges() const {
  if (!base_ || !draft_) return false;
  return massTypesText(*base_) != massTypesText(*draft_);
}

bool CalibrationDraft::sync(const ProductionCalibration& active, qint64 rowId) {
  if (base_ && baseRowId_ == rowId) return false;
  base_ = active;
  draft_ = active;
  baseRowId_ = rowId;
  return true;
}

bool CalibrationDraft::updateCoefficient(const QString& massTypeId, const ProductionCoefficient& coefficient) {
  if (!draft_) return false;
  const ProductionMassTypeCalibration* massType = draft_->massType(massTypeId);
  if (!massType) return false;
  // The pointer leads into the current draft, so the new copy is built in full before the
  // assignment replaces what it points to.
  draft_ = draft_->withUpdatedMassType(massType->withUpdatedProduct(coefficient));
  return true;
}

std::optional<ProductionCalibration> CalibrationDraft::candidate(const QDateTime& now) const {
  if (!base_ || !draft_) return std::nullopt;
  // Raised from the base's version, so asking for a candidate repeatedly before saving gives the
  // same number.
  return draft_->withVersion(ProductionCalibrationValidator::bumpPatchVersion(base_->calibrationVersion), now);
}

void CalibrationDraft::saved(const ProductionCalibration& stored, qint64 rowId) {
  base_ = stored;
  draft_ = stored;
  baseRowId_ = rowId;
}

void CalibrationDraft::discard() { draft_ = base_; }

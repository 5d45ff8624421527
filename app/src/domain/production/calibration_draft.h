#pragma once
// The calibration screen's working state without its widgets: the base copy
// (the active calibration as the screen last took it, with its stored row id),
// the draft being edited, and whether they differ.
//
//   CalibrationDraft d;
//   d.sync(active.calibration, active.rowId);        // every delivery of the watch
//   d.updateCoefficient("danesa", edited);           // an edit
//   if (auto c = d.candidate(now)) { id = store(*c); d.saved(*c, id); }

#include "domain/production/production_calibration.h"

#include <QDateTime>
#include <optional>

class CalibrationDraft {
public:
  const std::optional<ProductionCalibration>& base() const { return base_; }
  const std::optional<ProductionCalibration>& draft() const { return draft_; }
  std::optional<qint64> baseRowId() const { return baseRowId_; }

  // The mass types of draft and base differ in their JSON form (versions and
  // creation times take no part). False while either is absent.
  bool hasUnsavedChanges() const;

  // The active calibration delivered by the watch. Another stored row than the
  // one taken (an import, a restore, even under the same version text)
  // replaces both copies, dropping the draft's edits; the row already taken
  // changes nothing. True when the copies were replaced.
  bool sync(const ProductionCalibration& active, qint64 rowId);

  // The coefficient replaced in that mass type of the draft, or appended when
  // the product is not there yet. False (nothing changes) without a draft or
  // without that mass type.
  bool updateCoefficient(const QString& massTypeId, const ProductionCoefficient& coefficient);

  // What saving stores: the draft under the base's version with its patch
  // number raised, created `now`. None while either copy is absent.
  std::optional<ProductionCalibration> candidate(const QDateTime& now) const;
  // After the candidate was stored as row `rowId`: both copies become it.
  void saved(const ProductionCalibration& stored, qint64 rowId);
  // The draft becomes the base again.
  void discard();

private:
  std::optional<ProductionCalibration> base_;
  std::optional<ProductionCalibration> draft_;
  std::optional<qint64> baseRowId_;
};

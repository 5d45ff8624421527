#pragma once

#include <QList>
#include <QString>

#include <optional>

// One coefficient of the first calibration, matched to a catalogue product by
// its normalised name when the seed runs.
struct ProductionSeedCoefficientSpec {
  QString massTypeId;
  QString productName;
  std::optional<double> coefficientKg;
  QString unit;
  bool allowFraction = false;
  QString status;
  std::optional<QString> note;
};

struct ProductionSeedMassType {
  QString id;
  QString name;
  double roundingStepKg = 0.5;
};

inline constexpr const char* kProductionSeedCalibrationVersion = "1.0.0";
inline constexpr const char* kProductionSeedSource = "seed";

// The four dough types, in display order.
const QList<ProductionSeedMassType>& productionSeedMassTypes();
// The 26 coefficient entries, in order.
const QList<ProductionSeedCoefficientSpec>& productionSeedCoefficients();

// Trimmed, lower case, with á é í ó ú ñ folded to plain letters (other marks stay).
QString normalizeProductionProductName(const QString& name);

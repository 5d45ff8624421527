#pragma once
// The arithmetic of the adjustment after a production review: the order's
// products with their coefficients in the active calibration, nudged in steps
// of 0.01 kg or spread in proportion towards the dough that was really
// needed, and the new calibration version that saving stores.
//
//   ProductionCalibrationAdjustModel m(order, "sobro", 0.5);
//   m.init(&activeCalibration);            // once the dough type is there
//   m.suggest();                           // "Repartir automáticamente"
//   if (const auto save = m.prepareSave(activeCalibration, now)) store(save->calibration, save->notes);
//
// A product without a coefficient (or a pending one) in the dough type is
// left out of everything; a dough type missing from the calibration leaves
// every product out.

#include "domain/production/production_calibration.h"
#include "domain/production/production_order_with_items.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class ProductionCalibrationAdjustModel {
public:
  static constexpr double kStepKg = 0.01;
  static constexpr double kMaxCoefficientKg = 100.0;

  // `result`: "sobro" (dough left over) or "falto" (dough short); `approxKg`
  // the amount the reviewer gave, if any.
  ProductionCalibrationAdjustModel(ProductionOrderWithItems order, QString result, std::optional<double> approxKg);

  // Fills the starting and adjusted coefficients once, the first time `active`
  // has the order's dough type; later calls change nothing. Answers whether
  // they are filled.
  bool init(const ProductionCalibration* active);
  bool isInitialised() const { return initialised_; }

  struct Masses {
    double currentKg = 0.0;          // the order with the starting coefficients
    double adjustedKg = 0.0;         // the order with the adjusted coefficients
    std::optional<double> targetKg;  // current ∓ approxKg, when an amount was given
  };
  Masses calculatedWith() const;

  // One stepper per order item whose product has an entry, in item order.
  struct Row {
    qint64 productId = 0;
    double quantity = 0.0;
    QString unit;
    double beforeKg = 0.0;
    double currentKg = 0.0;
    double deltaKg = 0.0;  // current - before, to 4 decimals
    bool changed() const { return deltaKg != 0.0; }
  };
  QList<Row> rows() const;

  // A target and at least one product to spread it over.
  bool canSuggest() const;
  // Every adjusted coefficient becomes its starting value × target / current,
  // to 4 decimals, when both masses are above 0; earlier nudges are replaced.
  void suggest();
  // Adds `deltaKg` (±kStepKg) to the product's adjusted coefficient, kept in
  // 0..100 and rounded to 4 decimals.
  void change(qint64 productId, double deltaKg);
  bool hasChanges() const;

  struct SaveRequest {
    ProductionCalibration calibration;  // the active one with the changed coefficients, the next patch version
    QString notes;
  };
  // The version to store, against the active calibration as it is at saving;
  // none when that calibration no longer has the order's dough type.
  std::optional<SaveRequest> prepareSave(const ProductionCalibration& active, const QDateTime& now) const;

  // "Ajuste tras revisar la producción #12 (sobró 0.50 kg)".
  QString notes() const;
  // "Sobró masa (≈ 0.50 kg): baje un poco los productos que consumen menos de lo calibrado."
  QString bannerText() const;
  bool isLeftover() const { return result_ == QLatin1String("sobro"); }

  // "10 lata · antes 0.35 kg (-0.0458)", or "10 lata · kg c/u" when unchanged.
  static QString stepperSubtitle(const Row& row);
  // Four decimals without trailing zeros, ".0" kept: 0.35, 0.1, 1.0, -0.01.
  static QString fmtCoef(double x);
  // Two decimals and " kg".
  static QString formatKg(double kg);
  static double roundTo4(double x);

  const ProductionOrderWithItems& order() const { return order_; }
  const QString& result() const { return result_; }
  const std::optional<double>& approxKg() const { return approxKg_; }

private:
  double massWith(const QHash<qint64, double>& coefficients) const;

  ProductionOrderWithItems order_;
  QString result_;
  std::optional<double> approxKg_;
  bool initialised_ = false;
  QList<qint64> entered_;  // products in the order they were entered
  QHash<qint64, double> starting_;
  QHash<qint64, double> adjusted_;
};

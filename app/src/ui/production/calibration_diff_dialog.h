#pragma once
// What a new calibration would change, grouped by dough type, before it
// replaces the active one: "Aplicar calibración" answers true; "Cancelar" and
// a click on the veil answer false.
//
//   const bool apply = co_await showCalibrationDiffDialog(ref, active, candidate);

#include "base/state/provider_container.h"
#include "domain/production/production_calibration.h"
#include "domain/production/production_calibration_diff.h"
#include "ui/production/production_dialog_parts.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QWidget>

class AppButton;

QCoro::Task<bool> showCalibrationDiffDialog(Ref ref, ProductionCalibration current, ProductionCalibration candidate);

class CalibrationDiffDialog : public ProductionDialogSurface {
  Q_OBJECT
public:
  static constexpr int kContentWidth = 480;

  // `catalogueNames` names the products (a missing one is "Producto #<id>").
  CalibrationDiffDialog(const QString& currentVersion, const QString& newVersion,
                        const QList<ProductionCalibrationChange>& changes, const QHash<qint64, QString>& catalogueNames,
                        QWidget* parent = nullptr);

  AppButton* cancelButton() const { return cancel_; }
  AppButton* applyButton() const { return apply_; }
  // The texts of the body, top to bottom (for tests).
  QStringList lines() const;

private:
  AppButton* cancel_ = nullptr;
  AppButton* apply_ = nullptr;
  QWidget* body_ = nullptr;
};

#pragma once
// The adjustment of the coefficients after a review that found dough left
// over ("sobro") or short ("falto"): one stepper per product of the order,
// the spread towards the dough really needed, and "Guardar calibración",
// which stores the result as a new version ("review_adjust"). Answers true
// when a version was saved, false for "Ahora no"; the veil and Escape do not
// close it.
//
//   const bool saved = co_await showProductionCalibrationAdjustDialog(ref, 0.5, order, "sobro");
//
// A failed save is written to the local log, shown as a red snack bar
// ("Error: " + the message) and leaves the dialog as it was, so it can be
// saved again or closed.

#include "base/state/provider_container.h"
#include "domain/production/production_order_with_items.h"
#include "domain/production/production_calibration_adjustment.h"
#include "ui/production/production_dialog_parts.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>

#include <optional>

class AppButton;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

QCoro::Task<bool> showProductionCalibrationAdjustDialog(Ref ref, std::optional<double> approxKg,
                                                        ProductionOrderWithItems order, QString result);

namespace production_adjust_texts {
inline const char* const kSaveFailedLog = "❌ Error guardando el ajuste de calibración";
}  // namespace production_adjust_texts

class ProductionCalibrationAdjustDialog : public ProductionDialogSurface {
  Q_OBJECT
public:
  static constexpr int kContentWidth = 460;

  ProductionCalibrationAdjustDialog(Ref ref, ProductionOrderWithItems order, QString result,
                                    std::optional<double> approxKg, QWidget* parent = nullptr);
  ~ProductionCalibrationAdjustDialog() override;

  const ProductionCalibrationAdjustModel& model() const { return model_; }
  bool isSaving() const { return saving_; }

  // For tests and the gallery.
  AppButton* laterButton() const { return later_; }
  AppButton* saveButton() const { return save_; }
  QPushButton* spreadButton() const { return spread_; }
  QPushButton* minusButton(int row) const;
  QPushButton* plusButton(int row) const;
  int stepperCount() const { return int(steppers_.size()); }
  // Label, subtitle and value of a stepper row.
  QStringList stepperTexts(int row) const;
  // The summary rows as "label: value".
  QStringList summaryTexts() const;
  bool isShowingProgress() const;
  bool isShowingNotCalibrated() const;

signals:
  void refreshed();

private:
  struct Stepper;
  void refresh();
  void buildRows();
  void change(qint64 productId, double delta);
  QCoro::Task<void> save();

  Ref ref_;
  ProductionCalibrationAdjustModel model_;
  bool saving_ = false;
  bool rowsBuilt_ = false;
  ProviderSubscription activeSubscription_;
  ProviderSubscription productsSubscription_;

  QLabel* name_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  QVBoxLayout* rowsLayout_ = nullptr;
  QScrollArea* rowsScroll_ = nullptr;
  QLabel* notCalibrated_ = nullptr;
  QList<Stepper*> steppers_;
  QLabel* currentValue_ = nullptr;
  QWidget* targetRow_ = nullptr;
  QLabel* targetValue_ = nullptr;
  QLabel* adjustedValue_ = nullptr;
  QPushButton* spread_ = nullptr;
  AppButton* later_ = nullptr;
  AppButton* save_ = nullptr;
};

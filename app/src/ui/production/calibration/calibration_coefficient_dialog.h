#pragma once
// The coefficient of one product in one dough type: kilograms per unit
// (blank = pending), the unit ("Lata" / "Unidad"), fractions, and the
// sub-products the order breaks the product into. Answers the edited copy, or
// none (Cancelar, the close icon, the veil, Escape). A kg text that is neither
// blank nor a number of at least 0 keeps the dialog open, silently.
//
//   std::optional<ProductionCoefficient> c =
//       co_await showCalibrationCoefficientDialog(ref, coefficient, QStringLiteral("Rollo"), /*isNew=*/false);

#include "base/state/provider_container.h"
#include "base/icons/app_icon.h"
#include "domain/production/coefficient_form.h"
#include "ui/production/production_dialog_parts.h"

#include <QCoro/QCoroTask>
#include <QFrame>

#include <functional>
#include <optional>

class AppButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

QCoro::Task<std::optional<ProductionCoefficient>> showCalibrationCoefficientDialog(Ref ref,
                                                                                   ProductionCoefficient coefficient,
                                                                                   QString productName,
                                                                                   bool isNew = false);

// One selectable unit tile.
class UnitOption : public QFrame {
  Q_OBJECT
public:
  UnitOption(const QString& label, AppIcon icon, std::function<void()> onTap, QWidget* parent = nullptr);
  void setSelected(bool selected);
  bool isSelected() const { return selected_; }

protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  AppIcon icon_;
  std::function<void()> onTap_;
  bool selected_ = false;
  QLabel* radio_;
  QLabel* glyph_;
  QLabel* label_;
};

class CalibrationCoefficientDialog : public ProductionDialogSurface {
  Q_OBJECT
public:
  static constexpr int kContentWidth = 372;  // 420 with its margins

  CalibrationCoefficientDialog(ProductionCoefficient coefficient, const QString& productName, bool isNew,
                               QWidget* parent = nullptr);

  const CoefficientForm& form() const { return form_; }
  QLineEdit* kgField() const { return kg_; }
  QLineEdit* subProductField() const { return subField_; }
  QPushButton* addSubProductButton() const { return add_; }
  UnitOption* lataOption() const { return lata_; }
  UnitOption* unidadOption() const { return unidad_; }
  QCheckBox* fractionSwitch() const { return fraction_; }
  QCheckBox* inlineSwitch() const { return inline_; }
  AppButton* saveButton() const { return save_; }
  AppButton* cancelButton() const { return cancel_; }
  QPushButton* closeButton() const { return close_; }
  // The chips' names, in list order; empty while the chips are hidden.
  QStringList chipNames() const;
  QString inlineSubtitle() const;

  // What the buttons and Enter run.
  void addSubProduct();
  void save();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void refreshUnits();
  void refreshSubProducts();

  CoefficientForm form_;
  QLineEdit* kg_ = nullptr;
  UnitOption* lata_ = nullptr;
  UnitOption* unidad_ = nullptr;
  QCheckBox* fraction_ = nullptr;
  QLineEdit* subField_ = nullptr;
  QPushButton* add_ = nullptr;
  QWidget* chips_ = nullptr;
  QVBoxLayout* chipRows_ = nullptr;
  QWidget* inlineRow_ = nullptr;
  QCheckBox* inline_ = nullptr;
  QLabel* inlineSubtitle_ = nullptr;
  AppButton* cancel_ = nullptr;
  AppButton* save_ = nullptr;
  QPushButton* close_ = nullptr;
};

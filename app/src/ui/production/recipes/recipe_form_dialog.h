#pragma once
// The recipe form: name, type, scale mode, an optional link to a catalogue
// product or a dough type, the ingredients in print order (each through its
// own small dialog; rows dragged only by their handle), the numbered steps and
// observations. Writes nothing: answers the finished recipe, or none (Cancelar,
// the X, the veil). "Guardar" with a blank name stays silently.
//
//   std::optional<Recipe> r = co_await showRecipeFormDialog(ref, existing);   // std::nullopt: new

#include "base/icons/app_icon.h"
#include "base/state/provider_container.h"
#include "domain/production/recipe_form.h"
#include "ui/production/production_dialog_parts.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QLabel>

#include <functional>
#include <optional>

class AppButton;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

QCoro::Task<std::optional<Recipe>> showRecipeFormDialog(Ref ref, std::optional<Recipe> existing);

// A full-width choice tile: radio mark, icon and label; primary while selected.
class RadioChoiceTile : public QFrame {
  Q_OBJECT
public:
  RadioChoiceTile(const QString& value, const QString& label, AppIcon icon, bool selected, std::function<void()> onTap,
                  QWidget* parent = nullptr);
  QString value() const { return value_; }
  bool isSelected() const { return selected_; }

protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  QString value_;
  bool selected_;
  std::function<void()> onTap_;
};

// A check tile of the ingredient dialog; without an action it is disabled and drawn unchecked.
class IngredientFlagChip : public QFrame {
  Q_OBJECT
public:
  IngredientFlagChip(const QString& label, bool value, std::function<void(bool)> onChange, QWidget* parent = nullptr);
  bool isChecked() const { return value_; }
  bool isActive() const { return bool(onChange_); }

protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  bool value_;
  std::function<void(bool)> onChange_;
};

// The handle an ingredient row is dragged by (and nothing else).
class IngredientDragHandle : public QLabel {
  Q_OBJECT
public:
  explicit IngredientDragHandle(QWidget* parent = nullptr);

signals:
  void pressed(QPoint global);
  void moved(QPoint global);
  void released(QPoint global);

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

class IngredientDialog : public ProductionDialogSurface {
  Q_OBJECT
public:
  IngredientDialog(std::optional<RecipeIngredient> existing, const QString& scaleMode, QWidget* parent = nullptr);

  const IngredientForm& form() const { return form_; }
  QLineEdit* nameField() const { return name_; }
  QLineEdit* quantityField() const { return quantity_; }
  QComboBox* unitBox() const { return unit_; }
  IngredientFlagChip* approximateChip() const { return approx_; }
  IngredientFlagChip* toTasteChip() const { return toTaste_; }
  AppButton* confirmButton() const { return confirm_; }
  void setToTaste(bool on);
  void setApproximate(bool on);
  void confirm();

private:
  void rebuildFlags();

  IngredientForm form_;
  QLineEdit* name_ = nullptr;
  QWidget* quantityRow_ = nullptr;
  QLineEdit* quantity_ = nullptr;
  QComboBox* unit_ = nullptr;
  QWidget* flags_ = nullptr;
  IngredientFlagChip* approx_ = nullptr;
  IngredientFlagChip* toTaste_ = nullptr;
  AppButton* confirm_ = nullptr;
};

class RecipeFormDialog : public ProductionDialogSurface {
  Q_OBJECT
public:
  static constexpr int kContentWidth = 512;  // 560 with its margins

  RecipeFormDialog(Ref ref, std::optional<Recipe> existing, QWidget* parent = nullptr);

  // The values as edited so far (the text fields read in).
  RecipeForm form() const;
  QLineEdit* nameField() const { return name_; }
  QPlainTextEdit* observationsField() const { return observations_; }
  AppButton* saveButton() const { return save_; }
  AppButton* cancelButton() const { return cancel_; }
  QPushButton* closeButton() const { return close_; }
  // The choice tiles of one group: "type", "scale" or "link".
  QList<RadioChoiceTile*> choices(const QString& group) const;
  // The link row's text and whether it can be cleared.
  QString linkText() const;
  QPushButton* linkClearButton() const { return linkClear_; }
  QFrame* linkRow() const { return linkRow_; }
  // Name and quantity text of each ingredient row, in order.
  QStringList ingredientTexts() const;
  QList<IngredientDragHandle*> dragHandles() const;
  QStringList stepTexts() const;

  void setType(const QString& type);
  void setScaleMode(const QString& mode);
  void setLinkMode(const QString& mode);
  // A row taken from `from` and dropped at its final index `to`.
  void moveIngredient(int from, int to);
  void removeIngredient(int index);
  void removeStep(int index);
  QCoro::Task<void> addIngredient();
  QCoro::Task<void> editIngredient(int index);
  QCoro::Task<void> addInstruction();
  QCoro::Task<void> chooseLink();
  void save();

private:
  void rebuild();
  void rebuildLink();
  void rebuildIngredients();
  void rebuildSteps();
  QWidget* radioGroup(const QString& group, const QString& label, const QString& selected,
                      const QList<std::tuple<QString, QString, AppIcon>>& choices,
                      std::function<void(const QString&)> onChange);
  void dragTo(int from, QPoint global, bool drop);

  Ref ref_;
  RecipeForm form_;
  QLineEdit* name_ = nullptr;
  QPlainTextEdit* observations_ = nullptr;
  QWidget* choicesHost_ = nullptr;
  QFrame* linkRow_ = nullptr;
  QLabel* linkText_ = nullptr;
  QPushButton* linkClear_ = nullptr;
  QWidget* ingredientsHost_ = nullptr;
  QWidget* stepsHost_ = nullptr;
  QList<QWidget*> ingredientRows_;
  AppButton* cancel_ = nullptr;
  AppButton* save_ = nullptr;
  QPushButton* close_ = nullptr;
  ProviderSubscription products_;
  ProviderSubscription calibration_;
};

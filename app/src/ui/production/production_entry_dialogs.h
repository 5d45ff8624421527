#pragma once
// The two small entry dialogs of a production order: how many units of a
// product (steps of 0.5 when the coefficient allows fractions, else 1, at most
// four digits), and how many of each sub-product of a product made as a mix.
//
//   std::optional<double> q = co_await showProductionQuantityDialog(ref, false, "Rollo", 1);
//   std::optional<ProductionBreakdown> b =
//       co_await showProductionSubProductBreakdownDialog(ref, false, "Trenza", {"Frutas", "Carne"});
//
// Refusals (an unreadable or non-positive quantity, a zero total) keep the
// dialog open without a message.

#include "ui/widgets/clear_layout.h"
#include "base/icons/app_icon.h"
#include "base/state/provider_container.h"
#include "state/production/production_order_entry.h"
#include "ui/production/production_dialog_parts.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QList>

#include <functional>

class AppButton;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QLayout;
class QPushButton;
class QScrollArea;

QCoro::Task<std::optional<double>> showProductionQuantityDialog(Ref ref, bool allowFraction, QString productName,
                                                                double initialQuantity = 1);
QCoro::Task<std::optional<ProductionBreakdown>> showProductionSubProductBreakdownDialog(
    Ref ref, bool allowFraction, QString productName, QStringList subProducts,
    std::optional<ProductionBreakdown> initialBreakdown = std::nullopt);

// A round button with a white icon (the steppers' minus and plus).
QPushButton* productionRoundButton(AppIcon icon, const QColor& color, int diameter, QWidget* parent);
// A small icon button without a frame (close, remove), `size` square.
QPushButton* productionIconButton(AppIcon icon, const QColor& color, int size, QWidget* parent);
// A frameless, see-through scroll area that scrolls only up and down, over
// `content` (null: set it later).
QScrollArea* productionScrollArea(QWidget* parent, QWidget* content = nullptr);
// A dialog's head row: the icon on a tinted square, the title over the
// subtitle (none when empty), and a close button that dismisses the dialog.
// The title label is named "dialogTitle".
QHBoxLayout* productionDialogHeader(QWidget* dialog, AppIcon icon, const QString& title, const QString& subtitle);

// A frame that runs its action on a left click (rows and cards of the production dialogs).
class ProductionTapFrame : public QFrame {
  Q_OBJECT
public:
  explicit ProductionTapFrame(std::function<void()> onTap, QWidget* parent = nullptr);
  void tap() {
    if (onTap_) onTap_();
  }

protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  std::function<void()> onTap_;
};

class ProductionQuantityDialog : public ProductionDialogSurface {
  Q_OBJECT
public:
  ProductionQuantityDialog(bool allowFraction, const QString& productName, double initialQuantity,
                           QWidget* parent = nullptr);

  QLineEdit* field() const { return field_; }
  QPushButton* minusButton() const { return minus_; }
  QPushButton* plusButton() const { return plus_; }
  AppButton* addButton() const { return add_; }
  AppButton* cancelButton() const { return cancel_; }
  // Closes with the quantity when the field reads as one above 0.
  void confirm();

protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void step(int sign);

  production_entry::QuantityEntry entry_;
  QLineEdit* field_;
  QPushButton* minus_;
  QPushButton* plus_;
  AppButton* cancel_;
  AppButton* add_;
  bool focused_ = false;
};

class ProductionBreakdownDialog : public ProductionDialogSurface {
  Q_OBJECT
public:
  ProductionBreakdownDialog(bool allowFraction, const QString& productName, QStringList subProducts,
                            const std::optional<ProductionBreakdown>& initial, QWidget* parent = nullptr);

  const production_entry::BreakdownEntry& entry() const { return entry_; }
  int stepperCount() const { return int(values_.size()); }
  QPushButton* minusButton(int index) const { return minus_.value(index); }
  QPushButton* plusButton(int index) const { return plus_.value(index); }
  QString valueText(int index) const;
  QString totalText() const;
  AppButton* confirmButton() const { return confirm_; }
  void confirm();

private:
  void change(int index, double delta);
  void redraw();

  production_entry::BreakdownEntry entry_;
  QList<QWidget*> tiles_;
  QList<QLabel*> values_;
  QList<QPushButton*> minus_;
  QList<QPushButton*> plus_;
  QLabel* total_;
  AppButton* confirm_;
};

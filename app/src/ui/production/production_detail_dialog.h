#pragma once
// One production order in detail: what was ordered and computed, how the
// review came out; "Reimprimir" always, "Editar" and "Revisar resultado" while
// the order is pending review. The review ("Cerrar producción") stores the
// result and, for dough left over or short, leads to the coefficient
// adjustment.
//
//   co_await showProductionDetailDialog(ref, order);
//   std::optional<ProductionCloseResult> r = co_await showProductionCloseDialog(ref, 11.5, 12.0);
//
// The review needs a prepared mass above 0 and, while "Sobró" or "Faltó" is
// chosen, a typed amount above 0 (or none); refusals keep it open silently.

#include "base/state/provider_container.h"
#include "domain/production/production_order_with_items.h"
#include "state/production/production_order_entry.h"
#include "ui/design/design_scale.h"
#include "ui/production/production_dialog_parts.h"

#include <QCoro/QCoroTask>

#include <optional>

class AppButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

QCoro::Task<void> showProductionDetailDialog(Ref ref, ProductionOrderWithItems order);
QCoro::Task<std::optional<ProductionCloseResult>> showProductionCloseDialog(Ref ref, double calculatedKg,
                                                                            double recommendedKg);

class ProductionDetailDialog : public ProductionDialogSurface, public DesignScaleOwner {
  Q_OBJECT
public:
  // Built before it joins the root: its container's scale, for what it builds.
  const DesignScale& designScale() const override { return ref_.read(designScaleProvider); }
  ProductionDetailDialog(Ref ref, ProductionOrderWithItems order, QWidget* parent = nullptr);

  const ProductionOrderWithItems& order() const { return order_; }
  // Every text shown, top to bottom.
  QStringList texts() const;
  // The footer's buttons, left to right, by label.
  QStringList buttonLabels() const;
  AppButton* button(const QString& label) const;
  bool isPrinting() const { return printing_; }

  QCoro::Task<void> reviewResult();
  QCoro::Task<void> reprint();
  void edit();

private:
  void rebuildProducts();

  Ref ref_;
  ProductionOrderWithItems order_;
  QWidget* products_;
  QVBoxLayout* productsList_;
  QList<AppButton*> buttons_;
  bool printing_ = false;
  ProviderSubscription catalogue_;
};

class ProductionCloseDialog : public ProductionDialogSurface {
  Q_OBJECT
public:
  ProductionCloseDialog(double calculatedKg, double recommendedKg, QWidget* parent = nullptr);

  QLineEdit* preparedField() const { return prepared_; }
  QLineEdit* amountField() const { return amount_; }
  QPlainTextEdit* notesField() const { return notes_; }
  QPushButton* chip(const QString& result) const;
  QString result() const { return result_; }
  bool isAmountShown() const;
  QString amountQuestion() const;
  QStringList statTexts() const;
  void choose(const QString& result);
  // "Guardar cierre".
  void confirm();

private:
  QString result_ = QStringLiteral("justa");
  QLineEdit* prepared_;
  QLineEdit* amount_;
  QPlainTextEdit* notes_;
  QWidget* amountBlock_;
  QLabel* amountQuestion_;
  QList<QPushButton*> chips_;
  QList<QLabel*> stats_;
};

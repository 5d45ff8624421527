#pragma once
// The new production order dialog, also the editor of an order still pending
// review: choose the dough type, search and add its calibrated products with
// their quantities (or sub-product breakdowns), see the recommended dough and
// register, which stores the order and prints its list.
//
//   co_await showNewProductionOrderDialog(ref);          // a new order
//   co_await showNewProductionOrderDialog(ref, order);   // correct a pending one
//
// The search offers at most eight products in a floating panel under the
// field; arrows move the highlight, Enter takes it (or, with nothing offered,
// opens the product form). Registering holds one busy flag from the press to
// the end: a store failure clears it and keeps the dialog open; once stored,
// printing is best-effort and the dialog closes with its outcome in the
// snack bar.

#include "base/state/provider_container.h"
#include "domain/catalog/catalog_product.h"
#include "domain/production/production_order_with_items.h"
#include "state/production/production_order_entry.h"
#include "ui/production/production_dialog_parts.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <optional>

class AppButton;
class AsyncPage;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QVBoxLayout;

QCoro::Task<void> showNewProductionOrderDialog(Ref ref, std::optional<ProductionOrderWithItems> editing = std::nullopt);

class NewProductionOrderDialog : public ProductionDialogSurface {
  Q_OBJECT
public:
  static constexpr int kContentWidth = 512;  // 560 with the margins

  NewProductionOrderDialog(Ref ref, std::optional<ProductionOrderWithItems> editing, QWidget* parent = nullptr);
  ~NewProductionOrderDialog() override;

  bool isEditing() const { return editing_.has_value(); }
  const std::optional<QString>& massTypeId() const { return massTypeId_; }
  const QList<SelectedProductionItem>& items() const { return items_; }
  bool isPrefilling() const { return prefilling_; }
  bool isBusy() const { return busy_; }
  int highlighted() const { return highlighted_; }
  // What the search offers now, and the panel under the field (null while hidden).
  const QList<domain::Product>& offered() const { return offered_; }
  QFrame* resultsPanel() const { return results_; }
  QStringList resultsTexts() const;
  // "loading", "error", "empty" or "ready".
  QString mode() const;
  QString messageText() const;

  QComboBox* massTypeBox() const { return massTypes_; }
  QLineEdit* searchField() const { return search_; }
  AppButton* registerButton() const { return register_; }
  QString recommendedText() const;
  // Each selected item's row: "Rollo · 2 lata" and, with a breakdown, its line.
  QStringList itemRowTexts() const;

  void selectMassType(const QString& id);
  QCoro::Task<void> selectProduct(domain::Product product);
  QCoro::Task<void> openCreateProduct();
  QCoro::Task<void> editQuantity(qint64 productId);
  void removeItem(qint64 productId);
  // The register (or save) button's run.
  QCoro::Task<void> registerOrder();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  QCoro::Task<void> prefillFromOrder(ProductionOrderWithItems order);
  const ProductionCalibration* calibration() const;
  const ProductionMassTypeCalibration* massType() const;
  std::optional<ProductionCalculationResult> calculation() const;
  void refresh();
  void fillMassTypes();
  void rebuildItems();
  void onQueryChanged(const QString& text);
  void showOrUpdateResults();
  void hideResults();
  void placeResults();
  void clearQuery();

  Ref ref_;
  std::optional<ProductionOrderWithItems> editing_;
  std::optional<QString> massTypeId_;
  QList<SelectedProductionItem> items_;
  QString query_;
  int highlighted_ = 0;
  bool prefilling_ = false;
  bool busy_ = false;
  bool focused_ = false;
  QList<domain::Product> offered_;
  QString filledFor_;  // the calibration version the selector lists

  AsyncPage* stack_;
  QComboBox* massTypes_;
  QWidget* section_;
  QLineEdit* search_;
  QVBoxLayout* itemsList_;
  QWidget* itemsHost_;
  QLabel* recommended_;
  AppButton* register_;
  QPointer<QFrame> results_;
  ProviderSubscription calibration_;
  ProviderSubscription products_;
};

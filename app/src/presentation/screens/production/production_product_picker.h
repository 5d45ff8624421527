#pragma once
// Choosing one catalogue product (the calibration screen adds it to a dough
// type, the recipe form links a recipe to it). The search matches names and
// the start of ids, never barcodes, and needs no calibration; when nothing
// matches, the one row left creates the product through the catalogue's
// product form and returns it.
//
//   std::optional<domain::Product> p = co_await showProductPickerDialog(ref, {1, 2});

#include "core/state/provider_container.h"
#include "domain/models/catalog_product.h"
#include "presentation/screens/production/production_dialog_parts.h"

#include <QCoro/QCoroTask>
#include <QSet>

#include <optional>

class QLineEdit;
class QVBoxLayout;

QCoro::Task<std::optional<domain::Product>> showProductPickerDialog(Ref ref, QSet<qint64> excludeIds = {});

class ProductionProductPicker : public ProductionDialogSurface {
  Q_OBJECT
 public:
  ProductionProductPicker(Ref ref, QSet<qint64> excludeIds, QWidget* parent = nullptr);

  QLineEdit* searchField() const { return search_; }
  // The texts of the listed rows, in order ("Rollo #1", or the create row's text).
  QStringList rowTexts() const;
  // What a tap on row `index` does.
  void tapRow(int index);
  // The create row's action: the product form, then the new product as the pick.
  QCoro::Task<void> openCreateProduct();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void rebuild();

  Ref ref_;
  QSet<qint64> excludeIds_;
  QLineEdit* search_;
  QWidget* listHost_;
  QVBoxLayout* list_;
  QList<std::function<void()>> actions_;
  QStringList texts_;
  bool focused_ = false;
  ProviderSubscription products_;
};

#pragma once
// How the calibration screen ("Agregar") and the recipe form (product link)
// choose a catalogue product. The production page installs the full picker
// (search, create-new) at start; until then a plain list of the catalogue
// stands in, so both screens work on their own.
//
//   std::optional<domain::Product> p = co_await pickProductionProduct(ref, excluded);
//   setProductionProductPicker(showProductPickerDialog);   // done once by the production page

#include "core/state/provider_container.h"
#include "domain/models/catalog_product.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

using ProductionProductPicker =
    std::function<QCoro::Task<std::optional<domain::Product>>(Ref ref, QSet<qint64> excludeIds)>;

// An empty picker brings the stand-in back.
void setProductionProductPicker(ProductionProductPicker picker);
QCoro::Task<std::optional<domain::Product>> pickProductionProduct(Ref ref, QSet<qint64> excludeIds);

class QLineEdit;
class QListWidget;

// The stand-in: a filter field over the catalogue's names and ids, without
// the excluded ones; a click or Enter on a row answers it.
class ProductionProductListDialog : public QWidget {
  Q_OBJECT
 public:
  ProductionProductListDialog(Ref ref, QSet<qint64> excludeIds, QWidget* parent = nullptr);

  QLineEdit* searchField() const { return search_; }
  QListWidget* list() const { return list_; }

 private:
  void refill();
  void choose(int row);

  Ref ref_;
  QSet<qint64> exclude_;
  QList<domain::Product> shown_;
  QLineEdit* search_;
  QListWidget* list_;
};

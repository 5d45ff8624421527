#pragma once
// The product form: a side panel that checks the typed values and hands them
// as a ProductFormResult (see product_form.h) to the caller's save, or asks the
// caller's delete to delete. It writes nothing itself.
//
//   co_await showProductModal(ref, existingIds, [](ProductFormResult result) -> QCoro::Task<void> { ... });
//
// The save is awaited: the success note shows and the panel closes only once
// it completed; when it fails the panel stays open with its input ("Este id ya
// existe" under the id for an id already stored, otherwise "Error: " and the
// failure in a red note, logged).

#include "base/state/provider_container.h"
#include "state/catalog/product_form.h"
#include "ui/catalog/catalogue_widgets.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;

namespace catalogue {

using ProductSave = std::function<QCoro::Task<void>(ProductFormResult)>;
using ProductDelete = std::function<void()>;

class ProductModalFields;

class ProductModalContainer : public SidePanel {
  Q_OBJECT
public:
  ProductModalContainer(Ref ref, QList<qint64> existingIds, ProductSave onSave,
                        std::optional<domain::Product> product = std::nullopt, ProductDelete onDelete = {},
                        QWidget* parent = nullptr);

  ProductModalState& state() { return state_; }
  ProductModalFields* fields() const { return fields_; }
  bool saving() const { return saving_; }
  bool hasValues() const { return product_.has_value(); }

  // The panel's save: validate, refuse an id of another product, then await
  // the caller's save.
  QCoro::Task<void> saveProduct();
  void deleteProduct();

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  Ref ref_;
  QList<qint64> existingIds_;
  ProductSave onSave_;
  std::optional<domain::Product> product_;
  ProductDelete onDelete_;
  ProductModalState state_;
  ProductModalFields* fields_ = nullptr;
  bool saving_ = false;
};

// The fields of the panel, over the form state.
class ProductModalFields : public QWidget {
  Q_OBJECT
public:
  ProductModalFields(Ref ref, ProductModalContainer* container, bool hasValues, bool canDelete);

  // Copies the typed texts into the state.
  void collect();
  // Redraws what depends on the state: title, errors, the id field.
  void redraw();

  QLabel* title() const { return title_; }
  ProductTextField* idField() const { return id_; }
  QCheckBox* autoIdBox() const { return autoId_; }
  ProductTextField* nameField() const { return name_; }
  ProductTextField* descriptionField() const { return description_; }
  ProductTextField* barcodeField() const { return barcode_; }
  QComboBox* categoryBox() const { return category_; }
  ProductTextField* priceField() const { return price_; }
  ProductTextField* costField() const { return cost_; }
  ProductTextField* stockField() const { return stock_; }  // null while inventory control is off
  QCheckBox* favoriteSwitch() const { return favorite_; }
  QCheckBox* activeSwitch() const { return active_; }
  ActionButton* saveButton() const { return save_; }
  ActionButton* deleteButton() const { return delete_; }

private:
  void fillCategories();

  Ref ref_;
  ProductModalContainer* container_;
  QLabel* title_;
  ProductTextField* id_;
  QCheckBox* autoId_;
  ProductTextField* name_;
  ProductTextField* description_;
  ProductTextField* barcode_;
  QComboBox* category_;
  ProductTextField* price_;
  ProductTextField* cost_;
  ProductTextField* stock_ = nullptr;
  QCheckBox* favorite_;
  QCheckBox* active_;
  ActionButton* save_;
  ActionButton* delete_ = nullptr;
  ProviderSubscription categories_;
};

// Opens the form; completes when the panel has closed. Without `product` the
// form adds ("Agregar"), with it the form edits ("Guardar"); "Eliminar" shows
// only with a product and a delete callback. A product without an id (0) opens
// with its values under the automatic id.
QCoro::Task<void> showProductModal(Ref ref, QList<qint64> existingIds, ProductSave onSave,
                                   std::optional<domain::Product> product = std::nullopt, ProductDelete onDelete = {});

}  // namespace catalogue

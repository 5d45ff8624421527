#pragma once
// "/productos": the catalogue's maintenance page. The table follows the held
// product list, filtered by the typed query with the catalogue's search rule;
// every action is guarded by its permission key:
//   "productos.agregar" new product, "productos.editar" edit,
//   "productos.eliminar" delete, "categorias.crear" the categories button.

#include "base/state/provider_container.h"
#include "domain/catalog/catalog_product.h"

#include <QCoro/QCoroTask>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QListView;

namespace catalogue {

class ProductsListModel;
class ProductRowDelegate;
enum class ProductAction;

class ProductTableHeader : public QWidget {
  Q_OBJECT
public:
  explicit ProductTableHeader(QWidget* parent = nullptr);
};

// A list view over the rows: each row is painted, none is a widget. The
// keyboard walks the rows with the arrows, the two actions with left and
// right, and presses the one it stands on with Enter or Space.
class ProductsTable : public QWidget {
  Q_OBJECT
public:
  explicit ProductsTable(Ref ref, QWidget* parent = nullptr);

  // The whole held list, or only its entries at `positions`.
  void setProducts(QList<domain::Product> all, std::optional<QList<qsizetype>> positions = std::nullopt);
  ProductsListModel* model() const { return model_; }
  QListView* listView() const { return list_; }
  // The row of a product, or -1 when it is not shown.
  int rowOf(qint64 productId) const;
  // Where an action of a row is drawn, in the list's viewport coordinates.
  QRect actionRect(int row, ProductAction action) const;
  QString actionTip(ProductAction action) const;
  QLabel* emptyLabel() const { return empty_; }
  // Repaints the rows (rights or currency changed).
  void refreshRows();

  QCoro::Task<void> showEditModal(domain::Product product);
  QCoro::Task<void> deleteProduct(domain::Product product);
  static void showProductInUseError(const QWidget* from, const QString& message);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void activate(int row, ProductAction action);
  void moveFocus(int row, ProductAction action);

  Ref ref_;
  ProductsListModel* model_;
  ProductRowDelegate* delegate_;
  QListView* list_;
  QLabel* emptyIcon_;
  QLabel* empty_;
  int focusRow_ = -1;
  bool focusOnDelete_ = false;
};

class ProductsScreen : public QWidget {
  Q_OBJECT
public:
  explicit ProductsScreen(Ref ref, QWidget* parent = nullptr);

  QLineEdit* searchField() const { return search_; }
  QPushButton* categoriesButton() const { return categories_; }
  QPushButton* newProductButton() const { return newProduct_; }
  ProductsTable* table() const { return table_; }

  QCoro::Task<void> openNewProduct();
  QCoro::Task<void> openCategories();

private:
  void refresh();
  void refreshRights();

  Ref ref_;
  QString query_;
  QLineEdit* search_;
  QPushButton* categories_;
  QPushButton* newProduct_;
  ProductsTable* table_;
  ProviderSubscription products_, auth_;
};

}  // namespace catalogue

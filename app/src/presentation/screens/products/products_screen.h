#pragma once
// "/productos": the catalogue's maintenance page. The table follows the held
// product list, filtered by the typed query with the catalogue's search rule;
// every action is guarded by its permission key:
//   "productos.agregar" new product, "productos.editar" edit,
//   "productos.eliminar" delete, "categorias.crear" the categories button.

#include "core/state/provider_container.h"
#include "domain/models/catalog_product.h"

#include <QCoro/QCoroTask>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace catalogue {

// The badge of a stock count: 0 error, above 5 success, otherwise warning.
class StockBadge : public QLabel {
  Q_OBJECT
public:
  explicit StockBadge(qint64 stock, QWidget* parent = nullptr);
  QColor colour() const { return colour_; }

private:
  QColor colour_;
};

class ProductTableHeader : public QWidget {
  Q_OBJECT
public:
  explicit ProductTableHeader(QWidget* parent = nullptr);
};

class ProductsTable : public QWidget {
  Q_OBJECT
public:
  explicit ProductsTable(Ref ref, QWidget* parent = nullptr);

  void setProducts(QList<domain::Product> products);
  const QList<domain::Product>& products() const { return products_; }
  // The row widget of a product, or null.
  QWidget* rowOf(qint64 productId) const;
  QPushButton* editButtonOf(qint64 productId) const;
  QPushButton* deleteButtonOf(qint64 productId) const;
  QLabel* emptyLabel() const { return empty_; }

  QCoro::Task<void> showEditModal(domain::Product product);
  QCoro::Task<void> deleteProduct(domain::Product product);
  static void showProductInUseError(const QString& message);

private:
  void rebuild();

  Ref ref_;
  QList<domain::Product> products_;
  QScrollArea* scroll_;
  QWidget* body_;
  QVBoxLayout* rows_;
  QLabel* emptyIcon_;
  QLabel* empty_;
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

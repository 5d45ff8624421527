#pragma once
// The catalogue's products. Worker side: call only inside a unit of work.

#include "domain/catalog/catalog_product.h"

#include <QList>

#include <optional>
#include <vector>

class AppDatabase;
class ProductsDao;
struct ProductsCompanion;

class ProductRepository {
public:
  explicit ProductRepository(AppDatabase& db);
  QList<domain::Product> getAllProducts();
  std::optional<domain::Product> getProductById(qint64 id);
  qint64 addProduct(const ProductsCompanion& product);
  // std::invalid_argument for a record without a present, non-null id.
  void updateProduct(const ProductsCompanion& product);
  // ProductInUseException passes on to the caller.
  void deleteProduct(qint64 id);
  qint64 countAll();

private:
  AppDatabase& db_;
  ProductsDao& dao_;
};

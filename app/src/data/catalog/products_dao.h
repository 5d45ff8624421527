#pragma once
// Data access of `products` with their category names (declares products and
// categories; reads invoice_items, stock_movements, production_order_items and
// recipes for the delete check). Worker side: call only inside a unit of work.

#include "domain/catalog/catalog_product.h"

#include <QList>

#include <optional>
#include <vector>

class AppDatabase;
struct ProductsCompanion;

class ProductsDao {
public:
  // The refusals of deleteProduct, in the order they are checked.
  static const char* const kInUseByInvoices;
  static const char* const kInUseByStockMovements;
  static const char* const kInUseByProductionOrders;
  static const char* const kInUseByRecipes;

  explicit ProductsDao(AppDatabase& db) : db_(db) {}

  // Every product, active or not, with its category name.
  QList<domain::Product> getAllProducts();
  std::optional<domain::Product> getProductById(qint64 id);
  // The catalogue supplies the id.
  qint64 addProduct(const ProductsCompanion& product);
  // The record must carry a present, non-null id (std::invalid_argument before any statement).
  void updateProduct(const ProductsCompanion& product);
  // ProductInUseException when anything refers to the product.
  void deleteProduct(qint64 id);

private:
  AppDatabase& db_;
};

/*
 * Forwards product reads and writes to the DAO obtained from the database, adding an id check
 * before updates and a count run directly as SQL.
 */
#include "data/catalog/product_repository.h"

#include "store/engine/app_database.h"
#include "data/catalog/products_dao.h"
#include "store/catalog/products_table.h"

#include <stdexcept>

ProductRepository::ProductRepository(AppDatabase& db) : db_(db), dao_(db.member<ProductsDao>()) {}

QList<domain::Product> ProductRepository::getAllProducts() { return dao_.getAllProducts(); }

std::optional<domain::Product> ProductRepository::getProductById(qint64 id) { return dao_.getProductById(id); }

qint64 ProductRepository::addProduct(const ProductsCompanion& product) { return dao_.addProduct(product); }

void ProductRepository::updateProduct(const ProductsCompanion& product) {
  if (product.id.isAbsent() || product.id.isNull())
    throw std::invalid_argument("updateProduct: the record carries no id");
  dao_.updateProduct(product);
}

void ProductRepository::deleteProduct(qint64 id) { dao_.deleteProduct(id); }

qint64 ProductRepository::countAll() {
  // COUNT(*) without GROUP BY returns one row even when the table is empty, so front() has a row
  // to read and the result is 0.
  return db_.customSelect(QStringLiteral("SELECT COUNT(*) FROM products")).front().at(0).toInteger();
}

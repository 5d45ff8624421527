/*
 * Reads and writes products, each read joined with its category's name. Both reads use one SELECT
 * and pick cells by position, so a change to its column order must be made in the list loop and in
 * the single-row mapper alike. The list is filled straight from a row cursor, while one product
 * goes through a query row. Deletion first looks in four other tables for rows that name the
 * product and throws at the first hit, so the DELETE runs only when all four come back empty.
 */
#include "data/catalog/products_dao.h"

#include "data/common/row_cursor.h"
#include "store/engine/database_records.h"
#include "store/catalog/products_table.h"

#include <QHash>
#include <stdexcept>

const char* const ProductsDao::kInUseByInvoices =
    "Este producto tiene facturas registradas y no se puede eliminar. Desactívalo en su lugar.";
const char* const ProductsDao::kInUseByStockMovements =
    "Este producto tiene movimientos de inventario registrados y no se puede eliminar. Desactívalo en su lugar.";
const char* const ProductsDao::kInUseByProductionOrders =
    "Este producto está usado en pedidos de producción y no se puede eliminar. Desactívalo en su lugar.";
const char* const ProductsDao::kInUseByRecipes =
    "Este producto tiene una receta vinculada y no se puede eliminar. Desactívalo en su lugar.";

namespace {

// Columns read by position: the catalogue loads every product at once.
const QString kSelect = QStringLiteral(
    "SELECT \"p\".\"id\", \"p\".\"name\", \"p\".\"description\", \"p\".\"category_id\", \"p\".\"barcode\","
    " \"p\".\"price\", \"p\".\"cost\", \"p\".\"stock\", \"p\".\"tax\", \"p\".\"is_active\", \"p\".\"is_favorite\","
    " \"c\".\"name\" FROM \"products\" AS \"p\""
    " LEFT OUTER JOIN \"categories\" AS \"c\" ON \"c\".\"id\" = \"p\".\"category_id\"");

// Keeps NULL apart from empty text: NULL gives nullopt, a stored '' gives an optional holding an
// empty string.
std::optional<QString> textOrNull(const SqlValue& v) {
  if (v.isNull()) return std::nullopt;
  return v.toText();
}

domain::Product toProduct(const QueryRow& r) {
  domain::Product p;
  p.id = r.at(0).toInteger();
  p.name = r.at(1).toText();
  p.description = textOrNull(r.at(2));
  // A NULL leaves the optional unset, so a product without a category is not taken for one in
  // category 0.
  if (!r.at(3).isNull()) p.categoryId = r.at(3).toInteger();
  p.barcode = textOrNull(r.at(4));
  p.price = r.at(5).toReal();
  if (!r.at(6).isNull()) p.cost = r.at(6).toReal();
  p.stock = r.at(7).toInteger();
  if (!r.at(8).isNull()) p.tax = r.at(8).toReal();
  p.isActive = r.at(9).toBool();
  p.isFavorite = r.at(10).toBool();
  p.categoryName = textOrNull(r.at(11));
  return p;
}

}  // namespace

QList<domain::Product> ProductsDao::getAllProducts() {
  QList<domain::Product> out;
  out.reserve(
      qsizetype(db_.customSelect(QStringLiteral("SELECT COUNT(*) FROM \"products\"")).front().at(0).toInteger()));
  // Straight from the statement into the records, each category's name one
  // text shared by its products: a large catalogue is never held twice.
  QHash<qint64, QString> categoryNames;
  RowCursor r(db_, kSelect);
  while (r.next()) {
    // The reference serves this pass only; a later emplace_back may move the records if the list
    // outgrows its reserve.
    domain::Product& p = out.emplace_back();
    p.id = r.integer(0);
    p.name = r.text(1);
    if (!r.isNull(2)) p.description = r.text(2);
    if (!r.isNull(3)) p.categoryId = r.integer(3);
    if (!r.isNull(4)) p.barcode = r.text(4);
    p.price = r.real(5);
    if (!r.isNull(6)) p.cost = r.real(6);
    p.stock = r.integer(7);
    if (!r.isNull(8)) p.tax = r.real(8);
    // Compared as a real, so a stored 0.5 counts as true, where an integer read would cut it to 0.
    p.isActive = r.real(9) != 0;
    p.isFavorite = r.real(10) != 0;
    // The join gives a name only with a category id.
    if (r.isNull(11) || !p.categoryId) continue;
    auto it = categoryNames.constFind(*p.categoryId);
    // With three products in category 4, the first decodes the name and stores it under 4; the
    // other two find it and share that text.
    if (it == categoryNames.constEnd()) it = categoryNames.insert(*p.categoryId, r.text(11));
    p.categoryName = *it;
  }
  return out;
}

std::optional<domain::Product> ProductsDao::getProductById(qint64 id) {
  // kSelect ends with its ON clause, which is why a WHERE can simply be appended.
  const auto row = db_.customSelectSingleOrNull(kSelect + QStringLiteral(" WHERE \"p\".\"id\" = ?"), {id});
  if (!row) return std::nullopt;
  return toProduct(*row);
}

qint64 ProductsDao::addProduct(const ProductsCompanion& product) { return db_.insert(product); }

void ProductsDao::updateProduct(const ProductsCompanion& product) {
  if (product.id.isAbsent() || product.id.isNull())
    throw std::invalid_argument("updateProduct: the record carries no id");
  // The key goes in the WHERE only: a key in the SET list makes SQLite visit
  // every row that refers to the product (each sale and movement of it).
  ProductsCompanion values = product;
  // Only the copy loses its key, so the WHERE below must take the id from `product`.
  values.id = Value<qint64>();
  db_.update(values, Where::eq(ProductsTable::id(), product.id.value()));
}

void ProductsDao::deleteProduct(qint64 id) {
  struct Check {
    const char* table;
    const char* message;
  };
  // The order decides the message: a product found in both invoices and recipes is refused with
  // the invoice text.
  static const Check checks[] = {
      {"invoice_items", kInUseByInvoices},
      {"stock_movements", kInUseByStockMovements},
      {"production_order_items", kInUseByProductionOrders},
      {"recipes", kInUseByRecipes},
  };
  for (const Check& c : checks) {
    // A table name cannot be a bound argument, so it is put in from the fixed list above, while
    // the id is bound. LIMIT 1 stops at the first reference.
    const QueryRows hit = db_.customSelect(
        QStringLiteral("SELECT 1 FROM \"%1\" WHERE \"product_id\" = ? LIMIT 1").arg(QLatin1String(c.table)), {id});
    if (!hit.empty()) throw ProductInUseException(QString::fromUtf8(c.message));
  }
  db_.deleteWhere<ProductsTable>(Where::eq(ProductsTable::id(), id));
}

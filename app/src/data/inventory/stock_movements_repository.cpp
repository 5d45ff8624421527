/*
 * Turns the sale or void of an invoice line into two writes: the product's new stock level and a
 * movement row holding the levels before and after. The sale and reversal methods differ only in
 * the movement type and note they hand to applyMovement, which does the writing. Reversing a whole
 * invoice reads its sale movements back and sends each one down that same path. Listing and
 * watching go straight to the movements DAO.
 */
#include "data/inventory/stock_movements_repository.h"

#include "store/engine/app_database.h"
#include "store/engine/watch.h"
#include "data/catalog/products_dao.h"
#include "store/catalog/products_table.h"
#include "store/inventory/stock_movements_table.h"

const char* const StockMovementsRepository::kReversalNotePrefix = "Reversión por anulación de factura #";

StockMovementsRepository::StockMovementsRepository(AppDatabase& db)
    : movements_(db.member<StockMovementsDao>()), products_(db.member<ProductsDao>()) {}

std::shared_ptr<Watch<std::vector<StockMovementModel>>> StockMovementsRepository::watchMovements(
    AppDatabase& db, StockMovementFilter filter) {
  return StockMovementsDao::watchMovements(db, std::move(filter));
}

StockMovementList StockMovementsRepository::getMovements(const StockMovementFilter& filter) {
  return movements_.getMovements(filter);
}

std::vector<StockMovementModel> StockMovementsRepository::getMovements(const StockMovementFilter& filter, qint64 offset,
                                                                       qint64 limit) {
  return movements_.getMovements(filter, offset, limit);
}

QString StockMovementsRepository::reversalNote(qint64 invoiceId) {
  return QString::fromUtf8(kReversalNotePrefix) + QString::number(invoiceId);
}

void StockMovementsRepository::registerSale(qint64 productId, qint64 quantity, qint64 invoiceId,
                                            std::optional<qint64> userId) {
  applyMovement(productId, quantity, invoiceId, StockMovementType::sale, userId, std::nullopt);
}

void StockMovementsRepository::reverseSale(qint64 productId, qint64 quantity, qint64 invoiceId,
                                           std::optional<qint64> userId, std::optional<QString> note) {
  applyMovement(productId, quantity, invoiceId, StockMovementType::saleReversal, userId, std::move(note));
}

int StockMovementsRepository::reverseInvoiceSales(qint64 invoiceId, std::optional<qint64> userId) {
  int reversed = 0;
  // The quantities come from the recorded sales, so a line that took no stock gets none back. Two
  // sales of one product are reversed one after the other, each reading the stock afresh: from 4,
  // sales of 2 and 3 bring it to 6, then 9.
  for (const StockMovement& sold : movements_.getInvoiceMovements(invoiceId, StockMovementType::sale))
    if (applyMovement(sold.productId, sold.quantity, invoiceId, StockMovementType::saleReversal, userId,
                      reversalNote(invoiceId)))
      ++reversed;
  return reversed;
}

bool StockMovementsRepository::applyMovement(qint64 productId, qint64 quantity, qint64 invoiceId,
                                             StockMovementType type, std::optional<qint64> userId,
                                             std::optional<QString> note) {
  const auto product = products_.getProductById(productId);
  if (!product) return false;
  const qint64 previous = product->stock;
  // The movement type carries the direction, so callers pass a positive quantity both ways: with
  // 10 in stock, a sale of 3 gives 7, and its reversal gives 10 again.
  const qint64 next = StockMovementTypeX::isInbound(type) ? previous + quantity : previous - quantity;

  ProductsCompanion stock;
  stock.id = productId;
  stock.stock = next;
  products_.updateProduct(stock);

  // Stores the same two levels the product update was based on. The caller's transaction ties both
  // writes together; without it, a failure here would leave changed stock with no movement to
  // explain it.
  movements_.insertMovement(StockMovementsCompanion::insert(productId, StockMovementTypeX::dbValue(type), quantity,
                                                            previous, next, {}, invoiceId,
                                                            Value<qint64>::fromOptional(userId),
                                                            Value<QString>::fromOptional(std::move(note))));
  return true;
}

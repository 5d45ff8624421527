#pragma once
// The stock ledger: every stock change of a sale or a void updates the product
// and records a movement. Worker side: runs inside the caller's transaction.

#include "data/inventory/stock_movements_dao.h"

class ProductsDao;

class StockMovementsRepository {
public:
  static const char* const kReversalNotePrefix;  // "Reversión por anulación de factura #"

  explicit StockMovementsRepository(AppDatabase& db);

  // UI thread.
  static std::shared_ptr<Watch<std::vector<StockMovementModel>>> watchMovements(AppDatabase& db,
                                                                                StockMovementFilter filter);

  void registerSale(qint64 productId, qint64 quantity, qint64 invoiceId, std::optional<qint64> userId);
  void reverseSale(qint64 productId, qint64 quantity, qint64 invoiceId, std::optional<qint64> userId,
                   std::optional<QString> note);
  // Puts back the stock of every line of the invoice that took stock when it
  // was sold (each "sale" movement naming it), whatever the inventory setting
  // is now; answers how many lines were put back.
  int reverseInvoiceSales(qint64 invoiceId, std::optional<qint64> userId);
  // Newest first; movements of products that no longer exist are left out.
  StockMovementList getMovements(const StockMovementFilter& filter);
  // One page of that list: at most `limit` movements after the first `offset`.
  std::vector<StockMovementModel> getMovements(const StockMovementFilter& filter, qint64 offset, qint64 limit);
  // The note of the reversal of invoice `invoiceId`.
  static QString reversalNote(qint64 invoiceId);

private:
  // A missing product writes nothing (false); the stock may go negative.
  bool applyMovement(qint64 productId, qint64 quantity, qint64 invoiceId, StockMovementType type,
                     std::optional<qint64> userId, std::optional<QString> note);

  StockMovementsDao& movements_;
  ProductsDao& products_;
};

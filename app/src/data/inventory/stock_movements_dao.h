#pragma once
// Data access of `stock_movements` (declares stock_movements, products and
// users). Worker side: call only inside a unit of work; the kardex watch is set
// up from the UI thread.

#include "domain/inventory/stock_movement_list.h"
#include "domain/inventory/stock_movement_model.h"

#include <QDateTime>
#include <QList>
#include <memory>
#include <optional>
#include <vector>

class AppDatabase;
struct StockMovement;
struct StockMovementsCompanion;
template <class T>
class Watch;

// The kardex filters: the date range applies only when both ends are given
// (both included); an empty product list filters nothing.
struct StockMovementFilter {
  std::optional<QDateTime> from;
  std::optional<QDateTime> to;
  QList<qint64> productIds;
  std::optional<StockMovementType> type;
};

class StockMovementsDao {
public:
  explicit StockMovementsDao(AppDatabase& db) : db_(db) {}

  qint64 insertMovement(const StockMovementsCompanion& movement);
  // The movements of one type that name the invoice, in the order written.
  std::vector<StockMovement> getInvoiceMovements(qint64 invoiceId, StockMovementType type);
  // Newest first; movements of products that no longer exist are left out.
  // The whole list, as a compact block (a year of it is printed at once).
  StockMovementList getMovements(const StockMovementFilter& filter);
  // One page of that list: at most `limit` movements after the first `offset`.
  std::vector<StockMovementModel> getMovements(const StockMovementFilter& filter, qint64 offset, qint64 limit);

  // UI thread: the kardex, re-read after every commit that touches
  // stock_movements, products or users.
  static std::shared_ptr<Watch<std::vector<StockMovementModel>>> watchMovements(AppDatabase& db,
                                                                                StockMovementFilter filter);

private:
  AppDatabase& db_;
};

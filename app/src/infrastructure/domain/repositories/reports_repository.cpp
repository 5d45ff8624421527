/*
 * Passes the stock report's low-stock flag, threshold and optional category to the DAO unchanged,
 * so any filtering happens there; no category is handed on as an empty optional.
 */
#include "infrastructure/domain/repositories/reports_repository.h"

#include "infrastructure/database/app_database.h"
#include "infrastructure/database/daos/reports_dao.h"

ReportsRepository::ReportsRepository(AppDatabase& db) : dao_(db.member<ReportsDao>()) {}

std::vector<InventoryStockItemModel> ReportsRepository::getCurrentStockReport(bool lowStockOnly, qint64 threshold,
                                                                              std::optional<qint64> categoryId) {
  return dao_.getCurrentStockReport(lowStockOnly, threshold, categoryId);
}

#pragma once
// Production orders with their items, and the production history file. The
// order operations and the file's text are worker side (call them inside a
// unit of work); the save dialog is the production use-case's
// (state/production/production_files.h).
//
// Each item keeps the coefficient and unit it was calculated with, so later
// calibration versions do not change past orders.
//
// History file: {"productionHistory": [{"createdAt": "2024-05-01T16:00:00.000Z",
//   "massTypeId", "calibrationVersion", "items": [{"productId", "quantity", "unit",
//   "coefficientUsedKg", "subProducts" (only with a breakdown)}], "calculatedKg",
//   "recommendedKg", "preparedKg", "reviewStatus": "pending" | "reviewed", "result",
//   "leftoverKg", "shortageKg", "notes"}]}, newest first, indented by two spaces.

#include "domain/production/production_order_with_items.h"

#include <QDateTime>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

class AppDatabase;
class ProductionOrdersDao;
struct ProductionCalculationResult;
struct ProductionMassTypeCalibration;
struct ProductionOrderItemsCompanion;

// The split of a product's quantity among its sub-products, by product id.
using ProductionSubProductBreakdowns = std::map<qint64, nlohmann::ordered_json>;

class ProductionOrderRepository {
public:
  static constexpr int kRecentOrders = 20;
  static constexpr int kHistoryLimit = 1'000'000;

  explicit ProductionOrderRepository(AppDatabase& db);

  // The 20 newest orders with their items.
  std::vector<ProductionOrderWithItems> getRecentOrders();
  // A pending order of `massType` made at `createdAt` (the moment of
  // registering) by `createdBy`, one item per detail of `result`. The new id.
  qint64 createOrder(const QString& calibrationVersion, const std::optional<QString>& createdBy,
                     const ProductionMassTypeCalibration& massType, const ProductionCalculationResult& result,
                     const std::optional<ProductionSubProductBreakdowns>& breakdowns, const QDateTime& createdAt);
  // Rewrites the dough type, calibration version and masses of the order and
  // replaces its items; its creation, creator and review stay.
  void updateOrder(const QString& calibrationVersion, const ProductionMassTypeCalibration& massType, qint64 orderId,
                   const ProductionCalculationResult& result,
                   const std::optional<ProductionSubProductBreakdowns>& breakdowns);
  int closeOrder(std::optional<double> leftoverKg, std::optional<QString> notes, qint64 orderId,
                 std::optional<QString> result, std::optional<double> shortageKg, double preparedKg);

  // The history file's text, every order newest first.
  std::string historyFileText();

private:
  // One item per detail: quantity, coefficient, the unit of the product in
  // the dough type ("unidad" when it has none) and its breakdown's text.
  static std::vector<ProductionOrderItemsCompanion> itemsFor(
      const ProductionMassTypeCalibration& massType, const ProductionCalculationResult& result,
      const std::optional<ProductionSubProductBreakdowns>& breakdowns);

  ProductionOrdersDao& dao_;
};

#pragma once
// Production orders: the 20 newest with their items, and the three writes
// (create, rewrite a pending order, record the review). Each write refreshes
// the list only after it succeeded; a failure reaches the caller.
//
//   const auto& recent = ref.watch(recentProductionOrdersProvider).state();   // AsyncValue
//   const qint64 id = co_await ref.read(productionOrderNotifierProvider)
//                         .createOrder(version, user, massType, result, breakdowns);

#include "base/state/async_notifiers.h"
#include "base/state/provider.h"
#include "base/state/provider_container.h"
#include "domain/production/production_order_with_items.h"
#include "domain/production/production_mass_calculator.h"
#include "data/production/production_order_repository.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <optional>
#include <vector>

extern const AutoDisposeProvider<FutureNotifier<std::vector<ProductionOrderWithItems>>> recentProductionOrdersProvider;

class ProductionOrderNotifier : public QObject {
  Q_OBJECT
public:
  explicit ProductionOrderNotifier(Ref ref) : ref_(ref) {}

  // Stored now (local time); the new id.
  QCoro::Task<qint64> createOrder(QString calibrationVersion, std::optional<QString> createdBy,
                                  ProductionMassTypeCalibration massType, ProductionCalculationResult result,
                                  std::optional<ProductionSubProductBreakdowns> breakdowns);
  QCoro::Task<void> updateOrder(QString calibrationVersion, ProductionMassTypeCalibration massType, qint64 orderId,
                                ProductionCalculationResult result,
                                std::optional<ProductionSubProductBreakdowns> breakdowns);
  // `result`: "justa", "sobro" or "falto"; notes trimmed, none when empty.
  QCoro::Task<void> closeOrder(qint64 orderId, double preparedKg, QString result, std::optional<double> leftoverKg,
                               std::optional<double> shortageKg, std::optional<QString> notes);

private:
  Ref ref_;
};

extern const Provider<ProductionOrderNotifier> productionOrderNotifierProvider;

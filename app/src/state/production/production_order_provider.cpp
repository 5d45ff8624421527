/*
 * Loads the recent production orders as an async list and carries out the writes that change them.
 * Reads and writes go through the repository access that productionOrderRepositoryProvider hands
 * out, and the coroutine resumes once the work is done. The list comes from a future started when
 * recentProductionOrdersProvider is built, so a write makes its rows visible by invalidating that
 * provider after the await. A failed write throws at the await, which skips the invalidation and
 * leaves the shown list as it was.
 */
#include "state/production/production_order_provider.h"

#include "base/time/time_source.h"
#include "store/engine/app_database.h"
#include "state/production/production_calibration_providers.h"

namespace {

// The repository access is taken by value so that the coroutine frame owns it while the read is
// pending.
QCoro::Task<std::vector<ProductionOrderWithItems>> readRecentOrders(DataAccess<ProductionOrderRepository> repository) {
  auto reading = repository.run([](ProductionOrderRepository& r) { return r.getRecentOrders(); });
  std::vector<ProductionOrderWithItems> orders = co_await std::move(reading);
  co_return orders;
}

}  // namespace

const AutoDisposeProvider<FutureNotifier<std::vector<ProductionOrderWithItems>>> recentProductionOrdersProvider(
    "recentProductionOrdersProvider", [](Ref& ref) {
      return std::make_unique<FutureNotifier<std::vector<ProductionOrderWithItems>>>(
          readRecentOrders(ref.watch(productionOrderRepositoryProvider)));
    });

QCoro::Task<qint64> ProductionOrderNotifier::createOrder(QString calibrationVersion, std::optional<QString> createdBy,
                                                         ProductionMassTypeCalibration massType,
                                                         ProductionCalculationResult result,
                                                         std::optional<ProductionSubProductBreakdowns> breakdowns) {
  // This copy lives in the coroutine frame, so the code after the await needs no member of a
  // notifier that may be gone by then.
  const Ref ref = ref_;
  const QDateTime now = TimeSource::current().localNow();
  auto storing = ref.read(productionOrderRepositoryProvider)
                     .transaction([calibrationVersion, createdBy, massType, result, breakdowns,
                                   now](ProductionOrderRepository& r) {
                       return r.createOrder(calibrationVersion, createdBy, massType, result, breakdowns, now);
                     });
  const qint64 id = co_await std::move(storing);
  // The ref may have become invalid while the write ran; the id is still returned then, just
  // without a refresh.
  if (ref.isValid()) ref.invalidate(recentProductionOrdersProvider);
  co_return id;
}

QCoro::Task<void> ProductionOrderNotifier::updateOrder(QString calibrationVersion,
                                                       ProductionMassTypeCalibration massType, qint64 orderId,
                                                       ProductionCalculationResult result,
                                                       std::optional<ProductionSubProductBreakdowns> breakdowns) {
  const Ref ref = ref_;
  auto storing =
      ref.read(productionOrderRepositoryProvider)
          .transaction([calibrationVersion, massType, orderId, result, breakdowns](ProductionOrderRepository& r) {
            r.updateOrder(calibrationVersion, massType, orderId, result, breakdowns);
            // Gives the callback a value to return; the await below discards it.
            return 0;
          });
  co_await std::move(storing);
  if (ref.isValid()) ref.invalidate(recentProductionOrdersProvider);
}

QCoro::Task<void> ProductionOrderNotifier::closeOrder(qint64 orderId, double preparedKg, QString result,
                                                      std::optional<double> leftoverKg,
                                                      std::optional<double> shortageKg, std::optional<QString> notes) {
  const Ref ref = ref_;
  std::optional<QString> trimmed;
  // Notes of "  ok " are stored as "ok", while "   " counts as no notes.
  if (notes && !notes->trimmed().isEmpty()) trimmed = notes->trimmed();
  auto storing = ref.read(productionOrderRepositoryProvider)
                     .run([orderId, preparedKg, result, leftoverKg, shortageKg, trimmed](ProductionOrderRepository& r) {
                       // The repository's argument order differs from this method's: leftoverKg
                       // and shortageKg share a type and preparedKg converts to it, so a swap
                       // among them would still compile.
                       return r.closeOrder(leftoverKg, trimmed, orderId, result, shortageKg, preparedKg);
                     });
  co_await std::move(storing);
  if (ref.isValid()) ref.invalidate(recentProductionOrdersProvider);
}

const Provider<ProductionOrderNotifier> productionOrderNotifierProvider(
    "productionOrderNotifierProvider", [](Ref& ref) { return std::make_unique<ProductionOrderNotifier>(ref); });

#include "moc_production_order_provider.cpp"

/*
 * Connects the production repositories to the app's database and exposes calibrations in two ways:
 * the active one as a stream fed by a database watch, the version list as a one-time read. The
 * notifier's writes run in a repository transaction and then invalidate the version list, so it is
 * read again. The active value needs no such step, since it follows the watch.
 */
#include "state/production/production_calibration_providers.h"

#include "base/time/time_source.h"
#include "store/engine/app_database.h"
#include "store/engine/watch.h"
#include "data/production/production_calibration_repository.h"
#include "data/production/production_order_repository.h"
#include "data/production/recipe_repository.h"
#include "state/shell/app_database_provider.h"

namespace {

template <class T>
DataAccess<T> overDatabase(Ref& ref) {
  // Watching instead of reading ties each repository access to the database provider, so it is
  // built again when that provider changes.
  return DataAccess<T>(ref.watch(appDatabaseProvider));
}

using ActiveValue = std::optional<ActiveProductionCalibration>;

void publish(const StreamSink<ActiveValue>& sink, const std::optional<ProductionCalibrationRow>& row) {
  if (!row) {
    // No active row is a normal value, sent as empty data and not as an error.
    sink.data(std::nullopt);
    return;
  }
  try {
    // Parsing the stored JSON can throw; the catch turns that into an error on the stream, so the
    // exception does not escape into the watch that called the listener.
    sink.data(ActiveProductionCalibration{row->id, ProductionCalibration::fromJsonText(row->calibrationJson)});
  } catch (...) {
    sink.error(AsyncError::current());
  }
}

// The repository access is taken by value because the coroutine can outlive the caller's
// expression; its frame then holds its own copy across the wait.
QCoro::Task<std::vector<ProductionCalibrationRow>> readVersions(
    DataAccess<ProductionCalibrationRepository> repository) {
  auto reading = repository.run([](ProductionCalibrationRepository& r) { return r.getAllVersions(); });
  std::vector<ProductionCalibrationRow> rows = co_await std::move(reading);
  co_return rows;
}

}  // namespace

const Provider<DataAccess<ProductionCalibrationRepository>> productionCalibrationRepositoryProvider(
    "productionCalibrationRepositoryProvider", overDatabase<ProductionCalibrationRepository>);
const Provider<DataAccess<ProductionOrderRepository>> productionOrderRepositoryProvider(
    "productionOrderRepositoryProvider", overDatabase<ProductionOrderRepository>);
const Provider<DataAccess<RecipeRepository>> recipeRepositoryProvider("recipeRepositoryProvider",
                                                                      overDatabase<RecipeRepository>);

const Provider<StreamNotifier<ActiveValue>> activeProductionCalibrationProvider(
    "activeProductionCalibrationProvider", [](Ref& ref) {
      AppDatabase* db = &ref.watch(appDatabaseProvider);
      return std::make_unique<StreamNotifier<ActiveValue>>([db](StreamSink<ActiveValue> sink) {
        auto watch = ProductionCalibrationRepository::watchActiveCalibration(*db);
        watch->setListener([sink](const std::optional<ProductionCalibrationRow>& row) { publish(sink, row); });
        // A failed watch query does not reach the row listener, so its message is passed to the
        // sink separately; without this the stream would not learn of it.
        QObject::connect(watch.get(), &WatchBase::failed,
                         [sink](const QString& message) { sink.error(AsyncError::fromMessage(message)); });
        // The cancel function has an empty body and works through its capture: it holds the watch
        // while the stream is in use, and dropping it releases that hold. Without the capture the
        // watch would have no owner left once this lambda returns.
        return StreamNotifier<ActiveValue>::Cancel([watch] {});
      });
    });

const AutoDisposeProvider<FutureNotifier<std::vector<ProductionCalibrationRow>>> productionCalibrationVersionsProvider(
    "productionCalibrationVersionsProvider", [](Ref& ref) {
      return std::make_unique<FutureNotifier<std::vector<ProductionCalibrationRow>>>(
          readVersions(ref.read(productionCalibrationRepositoryProvider)));
    });

QCoro::Task<qint64> ProductionCalibrationNotifier::applyNewVersion(ProductionCalibration calibration, QString source,
                                                                   std::optional<QString> notes) {
  // The time is taken before the transaction is requested, so the version carries the moment of
  // the call even if the write waits.
  const QDateTime now = TimeSource::current().localNow();
  auto storing = ref_.read(productionCalibrationRepositoryProvider)
                     .transaction([calibration, source, notes, now](ProductionCalibrationRepository& r) {
                       // The repository takes the notes before the source, the reverse of this
                       // method's own order.
                       return r.applyNewVersion(calibration, notes, source, now);
                     });
  const qint64 id = co_await std::move(storing);
  // Reached only when the write succeeded, since a failure throws out of the co_await;
  // invalidating earlier could let the list be read before the new row exists.
  ref_.invalidate(productionCalibrationVersionsProvider);
  co_return id;
}

QCoro::Task<void> ProductionCalibrationNotifier::restoreVersion(qint64 rowId) {
  auto restoring =
      ref_.read(productionCalibrationRepositoryProvider).transaction([rowId](ProductionCalibrationRepository& r) {
        r.restoreVersion(rowId);
      });
  co_await std::move(restoring);
  // Restoring can change which row is active, so the list is invalidated here too, again only
  // after success.
  ref_.invalidate(productionCalibrationVersionsProvider);
}

QCoro::Task<std::vector<ProductionCalibrationRow>> ProductionCalibrationNotifier::getAllVersions() {
  // Reads straight from the repository, so the result does not depend on the version list's
  // provider and leaves it untouched.
  return readVersions(ref_.read(productionCalibrationRepositoryProvider));
}

const Provider<ProductionCalibrationNotifier> productionCalibrationNotifierProvider(
    "productionCalibrationNotifierProvider",
    [](Ref& ref) { return std::make_unique<ProductionCalibrationNotifier>(ref); });

#include "moc_production_calibration_providers.cpp"

#pragma once
// The production state holders: the repositories over the app's database, the
// active calibration as a live value, the stored versions, the writes that
// make a version active. (The calibration screen's leave question is in
// unsaved_changes_guard_provider.h.)
//
//   const auto& active = ref.watch(activeProductionCalibrationProvider).state();   // AsyncValue
//   if (const auto* a = active.valueOrNull(); a && *a) use((*a)->calibration, (*a)->rowId);
//   const qint64 id = co_await ref.read(productionCalibrationNotifierProvider)
//                         .applyNewVersion(calibration, "manual_edit");

#include "base/state/async_notifiers.h"
#include "base/state/notifier.h"
#include "base/state/provider.h"
#include "base/state/provider_container.h"
#include "domain/production/production_calibration.h"
#include "store/production/production_calibrations_table.h"
#include "state/shell/data_access_providers.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <optional>
#include <vector>

class ProductionCalibrationRepository;
class ProductionOrderRepository;
class RecipeRepository;

extern const Provider<DataAccess<ProductionCalibrationRepository>> productionCalibrationRepositoryProvider;
extern const Provider<DataAccess<ProductionOrderRepository>> productionOrderRepositoryProvider;
extern const Provider<DataAccess<RecipeRepository>> recipeRepositoryProvider;

// The calibration in use and the stored row it comes from.
struct ActiveProductionCalibration {
  qint64 rowId = 0;
  ProductionCalibration calibration;
  bool operator==(const ActiveProductionCalibration&) const = default;
};

// The active calibration, or none; emits again after every change of the
// versions table. A stored row that does not read as a calibration makes the
// value an error.
extern const Provider<StreamNotifier<std::optional<ActiveProductionCalibration>>> activeProductionCalibrationProvider;

// Every stored version, newest first; read again after each write below.
extern const AutoDisposeProvider<FutureNotifier<std::vector<ProductionCalibrationRow>>>
    productionCalibrationVersionsProvider;

// The writes that make a version active. A failed write rolls back (the
// previous version stays active), passes on to the caller and leaves the
// version list as it is.
class ProductionCalibrationNotifier : public QObject {
  Q_OBJECT
public:
  explicit ProductionCalibrationNotifier(Ref ref) : ref_(ref) {}

  // Stores `calibration` as the new active version, created now; the new row id.
  // `source`: "manual_edit", "imported" or "review_adjust".
  QCoro::Task<qint64> applyNewVersion(ProductionCalibration calibration, QString source,
                                      std::optional<QString> notes = std::nullopt);
  // Makes the stored row with that id the active one; an unknown id fails.
  QCoro::Task<void> restoreVersion(qint64 rowId);
  // Every stored version, newest first, read now.
  QCoro::Task<std::vector<ProductionCalibrationRow>> getAllVersions();

private:
  Ref ref_;
};

extern const Provider<ProductionCalibrationNotifier> productionCalibrationNotifierProvider;

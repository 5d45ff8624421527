/*
 * Each export first awaits a repository run that yields the complete text, and only then opens the
 * save dialog, so no reading is under way while the user chooses. Picking goes the other way: the
 * open dialog gives a path, and the repository's static reader decodes that file. The member
 * functions hand their pointers to the free coroutines as parameters, and the database behind the
 * pointer must last until the reading has ended.
 */
#include "state/production/production_files.h"

#include "base/platform/file_selector.h"
#include "base/state/provider_container.h"
#include "data/production/production_calibration_repository.h"
#include "data/production/production_order_repository.h"
#include "state/shell/app_database_provider.h"
#include "state/shell/data_access_providers.h"
#include "store/engine/app_database.h"

#include <nlohmann/json.hpp>

namespace {

// Coroutines of their own, so that nothing of the holder is used after a suspension.
QCoro::Task<bool> exportCalibration(AppDatabase* db, engine::BinaryMessenger* messenger) {
  // The file is kept by value in this coroutine, so its version and text remain available while
  // the dialog is open.
  auto reading = DataAccess<ProductionCalibrationRepository>(*db).run(
      [](ProductionCalibrationRepository& calibrations) { return calibrations.activeCalibrationFile(); });
  const std::optional<ProductionCalibrationFile> file = co_await std::move(reading);
  if (!file) co_return false;
  const FileDialogOptions options =
      jsonFileDialogOptions(QString::fromUtf8(production_file_texts::kExportCalibrationTitle),
                            QString::fromUtf8(production_file_texts::kCalibrationFilePrefix) + file->version +
                                QStringLiteral(".json"));
  auto saving = saveThroughDialog(options, file->text, messenger);
  const bool saved = co_await std::move(saving);
  co_return saved;
}

QCoro::Task<std::optional<nlohmann::ordered_json>> pickCalibration(engine::BinaryMessenger* messenger) {
  // The selector needs a real messenger at once, so null is resolved here; the exports pass theirs
  // on unchanged.
  const FileSelector selector(messenger ? messenger : Platform::messenger());
  auto choosing = selector.openFile(jsonFileDialogOptions());
  const std::optional<QString> path = co_await std::move(choosing);
  if (!path) co_return std::nullopt;
  // Decoding runs only after a choice, and what it throws reaches whoever awaits the task.
  co_return ProductionCalibrationRepository::readCalibrationJsonFile(*path);
}

QCoro::Task<bool> exportHistory(AppDatabase* db, engine::BinaryMessenger* messenger, QDate today) {
  auto reading = DataAccess<ProductionOrderRepository>(*db).run(
      [](ProductionOrderRepository& orders) { return orders.historyFileText(); });
  const std::string text = co_await std::move(reading);
  // The day comes from the caller, not the clock; year first with padded month and day makes the
  // proposed names sort by day.
  const FileDialogOptions options =
      jsonFileDialogOptions(QString::fromUtf8(production_file_texts::kExportHistoryTitle),
                            QString::fromUtf8(production_file_texts::kHistoryFilePrefix) +
                                today.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".json"));
  auto saving = saveThroughDialog(options, text, messenger);
  const bool saved = co_await std::move(saving);
  co_return saved;
}

}  // namespace

QCoro::Task<bool> ProductionFiles::exportActiveCalibrationToFile() const { return exportCalibration(db_, messenger_); }

QCoro::Task<std::optional<nlohmann::ordered_json>> ProductionFiles::pickCalibrationJsonFile() const {
  return pickCalibration(messenger_);
}

QCoro::Task<bool> ProductionFiles::exportHistoryToFile(QDate today) const {
  return exportHistory(db_, messenger_, today);
}

const Provider<ProductionFiles> productionFilesProvider("productionFilesProvider", [](Ref& ref) {
  return std::make_unique<ProductionFiles>(ref.watch(appDatabaseProvider));
});

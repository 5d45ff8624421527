#include "services/backup/backup_service.h"

#include "base/console/console.h"
#include "base/io/atomic_file.h"
#include "base/platform/file_selector.h"
#include "base/platform/platform.h"
#include "base/time/time_source.h"
#include "store/engine/app_database.h"
#include "data/backup/backup_repository.h"
#include "services/backup/leftover_temp_files.h"

#include <QDateTime>
#include <QFileInfo>

#include <stdexcept>

namespace {

using Json = nlohmann::ordered_json;

void console(const QString& line) { Console::print(line); }

std::int64_t nowMicros() { return TimeSource::current().nowMicrosSinceEpoch(); }


}  // namespace

BackupService::BackupService(AppDatabase& db, engine::BinaryMessenger* messenger, Clock clock)
    : db_(&db), messenger_(messenger), clock_(clock ? std::move(clock) : Clock(nowMicros)) {}

QString BackupService::getDate() const {
  return QDateTime::fromMSecsSinceEpoch(clock_() / 1000).toString(QStringLiteral("yyyyMMdd_HHmm"));
}

QCoro::Task<nlohmann::ordered_json> BackupService::buildBackupJson() {
  const std::int64_t now = clock_();
  auto building = db_->run([now](AppDatabase& d) { return BackupRepository(d).buildBackupJson(now); });
  Json document = co_await std::move(building);
  co_return document;
}

QCoro::Task<void> BackupService::writeBackupFile(QString path) {
  const std::int64_t now = clock_();
  // A backup killed midway (the program ended during the automatic one) left
  // hundreds of megabytes beside the older backups; they go first. Only
  // backups': the folder may be anybody's.
  QCoro::Task<std::vector<LeftoverTempFile>> cleaning =
      removeLeftoverTempFilesIn({QFileInfo(path).absolutePath()}, kBackupFileNames);
  co_await std::move(cleaning);
  // Read, turned into text and written on the worker, a table at a time:
  // none of it on the UI thread and never the whole file in memory. The file
  // replaces one of the same name only once all of it is on disk.
  auto writing = db_->run([path, now](AppDatabase& d) {
    AtomicFile out(path);
    BackupRepository(d).writeBackup(now, [&out](std::string_view piece) {
      out.write(QByteArrayView(piece.data(), qsizetype(piece.size())));
    });
    out.commit();
  });
  co_await std::move(writing);
}

QCoro::Task<bool> BackupService::exportDatabase() {
  try {
    const FileDialogOptions options =
        jsonFileDialogOptions(QString::fromUtf8(backup_messages::kSaveDialogTitle),
                              QStringLiteral("backup_") + getDate() + QStringLiteral(".json"));
    const FileSelector selector(messenger_ ? messenger_ : Platform::messenger());
    auto choosing = selector.getSavePath(options);
    const std::optional<QString> path = co_await std::move(choosing);
    if (!path) co_return false;
    auto writing = writeBackupFile(*path);
    co_await std::move(writing);
    co_return true;
  } catch (const std::exception& e) {
    console(QString::fromUtf8(backup_messages::kExportFailed) + QString::fromUtf8(e.what()));
    throw;
  }
}

QCoro::Task<QString> BackupService::exportToFolder(QString folderPath) {
  const QString path = folderPath + QStringLiteral("/auto_backup_") + getDate() + QStringLiteral(".json");
  auto writing = writeBackupFile(path);
  co_await std::move(writing);
  co_return path;
}

QCoro::Task<std::optional<QString>> BackupService::pickBackupFile() {
  const FileSelector selector(messenger_ ? messenger_ : Platform::messenger());
  auto choosing = selector.openFile(jsonFileDialogOptions());
  std::optional<QString> path = co_await std::move(choosing);
  co_return path;
}

QCoro::Task<void> BackupService::restoreFromImport(QString filePath) {
  try {
    auto restoring = db_->run([filePath](AppDatabase& d) { BackupRepository(d).restoreFromFile(filePath); });
    co_await std::move(restoring);
  } catch (const std::exception& e) {
    console(QString::fromUtf8(backup_messages::kRestoreFailed) + QString::fromUtf8(e.what()));
    throw;
  }
}

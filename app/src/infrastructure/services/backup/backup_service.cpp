/*
 * Exports the database as a JSON document and restores it from a file. Both export paths go
 * through buildBackupJson(), which builds the document inside AppDatabase::run; the text is then
 * saved through a dialog or written straight into a folder. Failures of the dialog export and of
 * the restore are written to the console sink and rethrown, while the folder export and the file
 * picker leave reporting to their caller.
 */
#include "infrastructure/services/backup/backup_service.h"

#include "core/io/file_bytes.h"
#include "core/platform/file_selector.h"
#include "infrastructure/database/app_database.h"
#include "infrastructure/domain/repositories/backup_repository.h"

#include <QDateTime>

#include <chrono>
#include <iostream>
#include <mutex>
#include <stdexcept>

namespace {

using Json = nlohmann::ordered_json;

// Guards the sink below. console() holds it while the sink runs, so a sink must not call back into
// console() or setConsoleSink().
std::mutex consoleMutex;
// The sink is built on first use, whatever the order of static initialisation; while it is empty,
// console() writes to stderr.
BackupService::ConsoleSink& consoleSink() {
  static BackupService::ConsoleSink sink;
  return sink;
}

void console(const QString& line) {
  std::lock_guard<std::mutex> lock(consoleMutex);
  if (consoleSink())
    consoleSink()(line);
  else
    std::cerr << line.toStdString() << std::endl;
}

std::int64_t systemMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}


}  // namespace

// An empty clock is replaced by the system clock. Any clock given here must count microseconds
// since the epoch, because getDate() divides by 1000 to get milliseconds.
BackupService::BackupService(AppDatabase& db, engine::BinaryMessenger* messenger, Clock clock)
    : db_(&db), messenger_(messenger), clock_(clock ? std::move(clock) : Clock(systemMicros)) {}

void BackupService::setConsoleSink(ConsoleSink sink) {
  std::lock_guard<std::mutex> lock(consoleMutex);
  consoleSink() = std::move(sink);
}

QString BackupService::getDate() const {
  // Local time down to the minute, so two exports within one minute get the same name.
  return QDateTime::fromMSecsSinceEpoch(clock_() / 1000).toString(QStringLiteral("yyyyMMdd_HHmm"));
}

QCoro::Task<nlohmann::ordered_json> BackupService::buildBackupJson() {
  // The clock is read before the hand-off, so the database lambda carries a plain number and needs
  // nothing from this object.
  const std::int64_t now = clock_();
  auto building = db_->run([now](AppDatabase& d) { return BackupRepository(d).buildBackupJson(now); });
  Json document = co_await std::move(building);
  co_return document;
}

QCoro::Task<bool> BackupService::exportDatabase() {
  try {
    auto building = buildBackupJson();
    const Json document = co_await std::move(building);
    const std::string text = BackupRepository::backupText(document);
    const FileDialogOptions options = jsonFileDialogOptions(QString::fromUtf8(backup_messages::kSaveDialogTitle),
                                                            QStringLiteral("backup_") + getDate() + QStringLiteral(".json"));
    auto saving = saveThroughDialog(options, text, messenger_);
    const bool saved = co_await std::move(saving);
    co_return saved;
  } catch (const std::exception& e) {
    // The line goes to the console here, and the rethrow still lets the caller show the failure.
    console(QString::fromUtf8(backup_messages::kExportFailed) + QString::fromUtf8(e.what()));
    throw;
  }
}

QCoro::Task<QString> BackupService::exportToFolder(QString folderPath) {
  auto building = buildBackupJson();
  const Json document = co_await std::move(building);
  // getDate() reads the clock again after the build, so the name can be a minute later than the
  // time inside the document.
  const QString path = folderPath + QStringLiteral("/auto_backup_") + getDate() + QStringLiteral(".json");
  writeFileBytes(path, BackupRepository::backupText(document));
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
    // The path is captured by value, so the lambda owns its copy when the database runs it.
    auto restoring = db_->run([filePath](AppDatabase& d) { BackupRepository(d).restoreFromFile(filePath); });
    co_await std::move(restoring);
  } catch (const std::exception& e) {
    console(QString::fromUtf8(backup_messages::kRestoreFailed) + QString::fromUtf8(e.what()));
    throw;
  }
}

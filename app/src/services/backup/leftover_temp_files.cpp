/*
 * Clears abandoned temporary files from a set of folders in a thread pool job and then logs what
 * went. The folder list is tidied first, removeAll gathers the results of the folders into one
 * list, and the log entries are written after the await, outside the job.
 */
#include "services/backup/leftover_temp_files.h"

#include "services/log/local_log_service.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QtConcurrent/QtConcurrentRun>

const QString kLeftoverTempFileRemoved =
    QStringLiteral("🧹 [Archivos] Se eliminó un archivo temporal que dejó una escritura interrumpida: ");

// The optional prefix covers both kinds: auto_backup_x.json and backup_x.json.
const QString kBackupFileNames = QStringLiteral("(auto_)?backup_.*\\.json");

void logRemovedLeftovers(const std::vector<LeftoverTempFile>& removed) {
  for (const LeftoverTempFile& file : removed) {
    LocalLogService::log(kLeftoverTempFileRemoved + QDir::toNativeSeparators(file.path) + QStringLiteral(" (") +
                         QString::number(file.size) + QStringLiteral(" bytes)"));
  }
}

namespace {

std::vector<LeftoverTempFile> removeAll(const QStringList& folders, const QString& targets) {
  std::vector<LeftoverTempFile> removed;
  for (const QString& folder : folders) {
    std::vector<LeftoverTempFile> here = removeLeftoverTempFiles(folder, targets);
    removed.insert(removed.end(), here.begin(), here.end());
  }
  return removed;
}

}  // namespace

QCoro::Task<std::vector<LeftoverTempFile>> removeLeftoverTempFilesIn(QStringList folders, QString targets) {
  // Empty entries are dropped, and a folder named twice is searched once.
  folders.removeAll(QString());
  folders.removeDuplicates();
  std::vector<LeftoverTempFile> removed = co_await QtConcurrent::run(removeAll, folders, targets);
  logRemovedLeftovers(removed);
  co_return removed;
}

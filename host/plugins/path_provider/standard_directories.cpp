#include "path_provider/standard_directories.h"

#include <QDir>
#include <QStandardPaths>

namespace host {

namespace {

QString fromEnvironment(const char* variable) { return qEnvironmentVariable(variable); }

QString ensured(const QString& path) {
  if (!path.isEmpty()) QDir().mkpath(path);
  return path;
}

}  // namespace

QString documentsDirectory() {
  QString path = fromEnvironment("TALLORA_DOCUMENTS_DIR");
  if (path.isEmpty()) {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    path = QDir(documents.isEmpty() ? QDir::homePath() : documents).filePath(QStringLiteral("Tallora POS"));
  }
  // Not made here: a folder that went missing (renamed, a disk not mounted)
  // must not come back empty before the program has said so. The program
  // makes it with the database's first file.
  return QDir::cleanPath(path);
}

QString supportDirectory() {
  QString path = fromEnvironment("TALLORA_SUPPORT_DIR");
  if (path.isEmpty()) path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  return ensured(QDir::cleanPath(path));
}

QString temporaryDirectory() {
  QString path = fromEnvironment("TALLORA_TEMP_DIR");
  if (path.isEmpty()) path = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
  return ensured(QDir::cleanPath(path));
}

QString downloadsDirectory() {
  QString path = fromEnvironment("TALLORA_DOWNLOADS_DIR");
  if (path.isEmpty()) path = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  return path.isEmpty() ? path : QDir::cleanPath(path);
}

}  // namespace host

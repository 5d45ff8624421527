#pragma once
// What writes killed midway left behind (`<file>.tmp-<random>`, see
// AtomicFile), removed and said in the log. Safe while other copies of the
// program write in the same folders: a file still being written is held by
// its writer and stays.

#include "base/io/atomic_file.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <vector>

// "🧹 [Archivos] Se eliminó un archivo temporal que dejó una escritura interrumpida: "
extern const QString kLeftoverTempFileRemoved;

// One log entry per removed file, with its size.
void logRemovedLeftovers(const std::vector<LeftoverTempFile>& removed);

// Removes the leftovers of each folder (off the UI thread) and logs them;
// with `targets`, only those of the target names it matches (see
// removeLeftoverTempFiles). Only for folders that hold the program's own
// files: the temporary and downloads folders are other programs' too.
QCoro::Task<std::vector<LeftoverTempFile>> removeLeftoverTempFilesIn(QStringList folders, QString targets = {});

// The names the program gives its backups ("backup_<date>.json" when exported,
// "auto_backup_<date>.json" automatically).
extern const QString kBackupFileNames;

/*
 * Keeps a process-wide list of notices behind one mutex; a repeated text is dropped while the
 * first still waits to be taken.
 */
#include "base/config/set_aside_files.h"

#include <QMutex>

namespace {

QMutex mutex;
QStringList& pending() {
  static QStringList notices;
  return notices;
}

}  // namespace

void SetAsideFiles::add(const QString& notice) {
  QMutexLocker lock(&mutex);
  if (!pending().contains(notice)) pending() << notice;
}

QStringList SetAsideFiles::take() {
  QMutexLocker lock(&mutex);
  QStringList notices = std::move(pending());
  pending().clear();
  return notices;
}

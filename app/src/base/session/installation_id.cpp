/*
 * Keeps one optional id for the whole process behind a mutex; current returns a copy.
 */
#include "base/session/installation_id.h"

#include <QMutex>

namespace {

QMutex& idMutex() {
  static QMutex mutex;
  return mutex;
}

// Hands out a bare reference: use it only while holding idMutex.
std::optional<QString>& heldId() {
  static std::optional<QString> id;
  return id;
}

}  // namespace

std::optional<QString> InstallationId::current() {
  QMutexLocker lock(&idMutex());
  return heldId();
}

void InstallationId::set(QString id) {
  QMutexLocker lock(&idMutex());
  heldId() = std::move(id);
}

void InstallationId::clear() {
  QMutexLocker lock(&idMutex());
  heldId().reset();
}

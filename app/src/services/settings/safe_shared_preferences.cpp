/*
 * Opens the preferences by reading every value at once, and gets past one unreadable file. When
 * the first read fails with the format code, the failure is logged and noted in SetAsideFiles, and
 * a second read supplies the values. Any other error, and any failure of the second read, goes on
 * to the caller.
 */
#include "services/settings/safe_shared_preferences.h"

#include "base/config/set_aside_files.h"
#include "services/log/local_log_service.h"

#include <QCborMap>

namespace {

// Details may be plain text or a map; a map whose "file" is missing or not text falls through to
// the default name.
QString corruptFileName(const engine::PlatformException& e) {
  if (e.details.isString()) return e.details.toString();
  if (e.details.isMap()) {
    const QCborValue file = e.details.toMap().value(QStringLiteral("file"));
    if (file.isString()) return file.toString();
  }
  return SafeSharedPreferences::defaultFileName();
}

}  // namespace

QString SafeSharedPreferences::formatErrorCode() { return QStringLiteral("read-failed"); }
QString SafeSharedPreferences::defaultFileName() { return QStringLiteral("shared_preferences.json"); }

QCoro::Task<SharedPreferencesInstance> SafeSharedPreferences::getInstance(engine::BinaryMessenger* messenger) {
  const Preferences store(messenger);
  try {
    QVariantMap values = co_await store.getAll();
    co_return SharedPreferencesInstance{store, std::move(values)};
  } catch (const engine::PlatformException& e) {
    if (e.code != formatErrorCode()) throw;
    LocalLogService::log(QStringLiteral("⚠️ [Prefs] ") + corruptFileName(e) +
                             QStringLiteral(" corrupto — se aparta y se recrea"),
                         e.code + QStringLiteral(": ") + e.message);
    // The host's message names the file as it was set aside.
    SetAsideFiles::add(e.message.isEmpty() ? QStringLiteral("El archivo de preferencias ") + corruptFileName(e) +
                                                 QStringLiteral(" no se pudo leer y se guardó aparte.")
                                           : e.message);
  }
  // The retry stands after the handler because C++ forbids co_await inside a catch block.
  QVariantMap values = co_await store.getAll();
  co_return SharedPreferencesInstance{store, std::move(values)};
}

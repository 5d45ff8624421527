#pragma once
// The one way to open the key-value preferences. A store whose file cannot be
// parsed is reported to the local log and opened once more (the host sets the
// damaged file aside and starts a new one), so a damaged file does not fail
// the caller's first try.
//
//   const auto prefs = co_await SafeSharedPreferences::getInstance();
//   QStringList ids = prefs.values.value(QStringLiteral("dismissed_notification_ids")).toStringList();
//   co_await prefs.store.setStringList(QStringLiteral("dismissed_notification_ids"), ids);

#include "base/platform/preferences.h"

#include <QCoro/QCoroTask>
#include <QVariantMap>

struct SharedPreferencesInstance {
  Preferences store;   // writes go here
  QVariantMap values;  // every value as read when the store was opened
};

class SafeSharedPreferences {
public:
  // Error code with which the preferences service reports a file it cannot
  // parse (it has then moved the file aside and starts empty); the details
  // may name the file (text, or a map with "file").
  static QString formatErrorCode();  // "read-failed"
  static QString defaultFileName();  // "shared_preferences.json", when the details name none

  // Opens the store (reads all values). Each call asks the store anew. Throws
  // what the store throws, except one format error, which is logged and retried once.
  static QCoro::Task<SharedPreferencesInstance> getInstance(engine::BinaryMessenger* messenger = Platform::messenger());
};

#pragma once
// Key-value preferences, over the channel "tallora/shared_preferences". The
// host keeps them in a JSON file in the support folder.
//
// Messages:
//   getAll                          → map key → value (text, integer, double, boolean or list of texts)
//   setString     {key, value}      → true
//   setStringList {key, value: [text…]} → true
//   setInt        {key, value}      → true
//   setDouble     {key, value}      → true
//   setBool       {key, value}      → true
//   remove        {key}             → true
//   clear                           → true
// A write that cannot be stored answers the error "write-failed".

#include "base/platform/platform.h"

#include <QStringList>
#include <QVariantMap>

class Preferences {
public:
  explicit Preferences(engine::BinaryMessenger* messenger = Platform::messenger())
      : channel_(messenger, QString::fromLatin1(engine::channels::kPreferences)) {}

  // Values come back as QString, qint64, double, bool or QStringList.
  QCoro::Task<QVariantMap> getAll() const;

  QCoro::Task<void> setString(QString key, QString value) const;
  QCoro::Task<void> setStringList(QString key, QStringList value) const;
  QCoro::Task<void> setInt(QString key, qint64 value) const;
  QCoro::Task<void> setDouble(QString key, double value) const;
  QCoro::Task<void> setBool(QString key, bool value) const;
  QCoro::Task<void> remove(QString key) const;
  QCoro::Task<void> clear() const;

private:
  engine::MethodChannel channel_;
};

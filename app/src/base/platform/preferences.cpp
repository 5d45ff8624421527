/*
 * Reads and writes the host's key-value preferences as typed Qt values. getAll fetches the whole
 * map in one request and converts it entry by entry, while the setters, remove and clear go
 * through one helper that turns a refused write into an exception. Nothing is cached, so a map
 * returned earlier does not reflect later writes.
 */
#include "base/platform/preferences.h"

#include <QCborArray>

namespace {

// Takes its arguments by value: the coroutine frame then owns them, and the Preferences object
// that started the write may go first.
QCoro::Task<void> write(engine::MethodChannel channel, QString method, QCborValue args) {
  const QCborValue reply = co_await channel.invokeMethod(method, args);
  // A reply of false becomes the same "write-failed" code the host uses; a reply that is not a
  // boolean throws "bad-reply" instead.
  if (!platform_detail::boolean(reply, channel.name(), method))
    throw engine::PlatformException(QStringLiteral("write-failed"), method + QStringLiteral(" was not stored"));
}

QCborMap keyValue(const QString& key, const QCborValue& value) {
  QCborMap args;
  args.insert(QStringLiteral("key"), key);
  args.insert(QStringLiteral("value"), value);
  return args;
}

}  // namespace

QCoro::Task<QVariantMap> Preferences::getAll() const {
  // Copied before the first suspension, because channel_ belongs to an object that may be gone
  // when the reply resumes this coroutine.
  const engine::MethodChannel channel = channel_;
  const QString method = QStringLiteral("getAll");
  const QCborValue reply = co_await channel.invokeMethod(method);
  const QCborMap values = platform_detail::map(reply, channel.name(), method);
  QVariantMap out;
  for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
    const QCborValue& v = it.value();
    QVariant value;
    if (v.isString())
      value = v.toString();
    else if (v.isInteger())
      value = v.toInteger();
    else if (v.isDouble())
      value = v.toDouble();
    else if (v.isBool())
      value = v.toBool();
    else if (v.isArray()) {
      QStringList list;
      for (const QCborValue& item : v.toArray()) {
        // One item that is not text fails the whole read; no partial map is returned.
        if (!item.isString()) platform_detail::badReply(channel.name(), method, "lists of texts");
        list.append(item.toString());
      }
      value = list;
    } else {
      // A null value ends here too, since it matches none of the types above.
      platform_detail::badReply(channel.name(), method, "a preference value");
    }
    out.insert(it.key().toString(), value);
  }
  co_return out;
}

QCoro::Task<void> Preferences::setString(QString key, QString value) const {
  return write(channel_, QStringLiteral("setString"), keyValue(key, value));
}

QCoro::Task<void> Preferences::setStringList(QString key, QStringList value) const {
  // fromStringList makes text items, the only kind getAll accepts inside a list.
  return write(channel_, QStringLiteral("setStringList"), keyValue(key, QCborArray::fromStringList(value)));
}

QCoro::Task<void> Preferences::setInt(QString key, qint64 value) const {
  return write(channel_, QStringLiteral("setInt"), keyValue(key, value));
}

QCoro::Task<void> Preferences::setDouble(QString key, double value) const {
  return write(channel_, QStringLiteral("setDouble"), keyValue(key, value));
}

QCoro::Task<void> Preferences::setBool(QString key, bool value) const {
  return write(channel_, QStringLiteral("setBool"), keyValue(key, value));
}

QCoro::Task<void> Preferences::remove(QString key) const {
  QCborMap args;
  args.insert(QStringLiteral("key"), key);
  return write(channel_, QStringLiteral("remove"), args);
}

QCoro::Task<void> Preferences::clear() const { return write(channel_, QStringLiteral("clear"), {}); }

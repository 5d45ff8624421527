/*
 * Holds the messenger that the channel wrappers use by default, and the checks they run on
 * replies. A reply of the wrong type ends in badReply(), which throws a PlatformException naming
 * the method and channel.
 */
#include "base/platform/platform.h"

#include <atomic>

namespace {
engine::BinaryMessenger* appMessenger = nullptr;
std::atomic<quint64> generation{0};
}

engine::BinaryMessenger* Platform::messenger() { return appMessenger; }

void Platform::setMessenger(engine::BinaryMessenger* messenger) {
  appMessenger = messenger;
  // Counts every call, even one with the same pointer, so a changed number tells that the
  // messenger was set again.
  ++generation;
}

quint64 Platform::messengerGeneration() { return generation.load(); }

namespace platform_detail {

// The checks below rely on this never returning. A typical message is "getAll on
// tallora/package_info answered something other than a map".
void badReply(const QString& channel, const QString& method, const char* expected) {
  throw engine::PlatformException(
      QStringLiteral("bad-reply"),
      QStringLiteral("%1 on %2 answered something other than %3").arg(method, channel, QString::fromLatin1(expected)));
}

QString text(const QCborValue& v, const QString& channel, const QString& method) {
  if (!v.isString()) badReply(channel, method, "a text");
  return v.toString();
}

std::optional<QString> optionalText(const QCborValue& v, const QString& channel, const QString& method) {
  if (v.isNull() || v.isUndefined()) return std::nullopt;
  return text(v, channel, method);
}

bool boolean(const QCborValue& v, const QString& channel, const QString& method) {
  if (!v.isBool()) badReply(channel, method, "a boolean");
  return v.toBool();
}

QCborMap map(const QCborValue& v, const QString& channel, const QString& method) {
  if (!v.isMap()) badReply(channel, method, "a map");
  return v.toMap();
}

}  // namespace platform_detail

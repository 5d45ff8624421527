/*
 * Asks the host for each directory by method name and checks that the answer is text. Nothing is
 * cached, so every call sends a new message.
 */
#include "base/platform/path_provider.h"

namespace {
// For directories that must exist: a null reply throws here.
QCoro::Task<QString> askText(engine::MethodChannel channel, QString method) {
  const QCborValue reply = co_await channel.invokeMethod(method);
  co_return platform_detail::text(reply, channel.name(), method);
}
}  // namespace

QCoro::Task<QString> PathProvider::getApplicationDocumentsDirectory() const {
  return askText(channel_, QStringLiteral("getApplicationDocumentsDirectory"));
}

QCoro::Task<QString> PathProvider::getApplicationSupportDirectory() const {
  return askText(channel_, QStringLiteral("getApplicationSupportDirectory"));
}

QCoro::Task<QString> PathProvider::getTemporaryDirectory() const {
  return askText(channel_, QStringLiteral("getTemporaryDirectory"));
}

QCoro::Task<std::optional<QString>> PathProvider::getDownloadsDirectory() const {
  const engine::MethodChannel channel = channel_;
  const QString method = QStringLiteral("getDownloadsDirectory");
  const QCborValue reply = co_await channel.invokeMethod(method);
  // Null is a valid answer for this directory, so it becomes nullopt, while a reply of another
  // type still throws.
  co_return platform_detail::optionalText(reply, channel.name(), method);
}

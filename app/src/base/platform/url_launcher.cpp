/*
 * Sends a URL to the host to test or open it, and returns the host's boolean answer.
 */
#include "base/platform/url_launcher.h"

namespace {
QCoro::Task<bool> ask(engine::MethodChannel channel, QString method, QUrl url) {
  QCborMap args;
  // Percent-encoding keeps the text a valid URL: a space in a file name travels as %20.
  args.insert(QStringLiteral("url"), url.toString(QUrl::FullyEncoded));
  const QCborValue reply = co_await channel.invokeMethod(method, args);
  co_return platform_detail::boolean(reply, channel.name(), method);
}
}  // namespace

QCoro::Task<bool> UrlLauncher::canLaunchUrl(QUrl url) const {
  return ask(channel_, QStringLiteral("canLaunch"), std::move(url));
}

QCoro::Task<bool> UrlLauncher::launchUrl(QUrl url) const {
  return ask(channel_, QStringLiteral("launch"), std::move(url));
}

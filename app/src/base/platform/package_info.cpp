/*
 * Asks the host for all the package details in one call and copies them into a PackageInfo,
 * throwing if the reply has the wrong shape.
 */
#include "base/platform/package_info.h"

QCoro::Task<PackageInfo> PackageInfo::fromPlatform(engine::BinaryMessenger* messenger) {
  const engine::MethodChannel channel(messenger, QString::fromLatin1(engine::channels::kPackageInfo));
  const QString method = QStringLiteral("getAll");
  const QCborValue reply = co_await channel.invokeMethod(method);
  const QCborMap map = platform_detail::map(reply, channel.name(), method);
  PackageInfo info;
  // A missing key reads as undefined, which text() rejects, so all four fields must be present as
  // text, though they may be empty.
  info.appName = platform_detail::text(map.value(QStringLiteral("appName")), channel.name(), method);
  info.packageName = platform_detail::text(map.value(QStringLiteral("packageName")), channel.name(), method);
  info.version = platform_detail::text(map.value(QStringLiteral("version")), channel.name(), method);
  info.buildNumber = platform_detail::text(map.value(QStringLiteral("buildNumber")), channel.name(), method);
  co_return info;
}

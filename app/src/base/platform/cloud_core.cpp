/*
 * Packs the cloud settings into CBOR maps and sends them to the host, which does the actual setup.
 * Options come from the install configuration, go out through initializeApp(), and the names of
 * the apps can be read back with apps(). Persistence is set over a channel of its own.
 */
#include "base/platform/cloud_core.h"

#include "base/config/install_config.h"

#include <QCborArray>

CloudOptions CloudOptions::fromInstallConfig(const InstallConfig& config) {
  CloudOptions options;
  // An absent setting becomes empty text here, so the host is the one to reject it if it is
  // required.
  options.apiKey = config.webApiKey.value_or(QString());
  options.appId = config.appId.value_or(QString());
  options.messagingSenderId = config.messagingSenderId.value_or(QString());
  options.projectId = config.projectId.value_or(QString());
  options.storageBucket = config.storageBucket.value_or(QString());
  options.bundleId = QStringLiteral("com.tallora.pos");
  return options;
}

QCoro::Task<void> CloudCore::initializeApp(CloudOptions options, QString name) const {
  // A local copy of the channel keeps the coroutine from touching `this` after it resumes.
  const engine::MethodChannel channel = core_;
  QCborMap map;
  map.insert(QStringLiteral("apiKey"), options.apiKey);
  map.insert(QStringLiteral("appId"), options.appId);
  map.insert(QStringLiteral("messagingSenderId"), options.messagingSenderId);
  map.insert(QStringLiteral("projectId"), options.projectId);
  map.insert(QStringLiteral("storageBucket"), options.storageBucket);
  map.insert(QStringLiteral("bundleId"), options.bundleId);
  QCborMap args;
  args.insert(QStringLiteral("name"), name);
  args.insert(QStringLiteral("options"), map);
  co_await channel.invokeMethod(QStringLiteral("initializeApp"), args);
}

QCoro::Task<QStringList> CloudCore::apps() const {
  const engine::MethodChannel channel = core_;
  const QString method = QStringLiteral("apps");
  const QCborValue reply = co_await channel.invokeMethod(method);
  if (!reply.isArray()) platform_detail::badReply(channel.name(), method, "a list of apps");
  QStringList names;
  // An entry that isn't a map, or has no name, yields an undefined value, which text() rejects.
  // One bad entry therefore fails the whole call.
  for (const QCborValue& app : reply.toArray())
    names.append(platform_detail::text(app.toMap().value(QStringLiteral("name")), channel.name(), method));
  co_return names;
}

QCoro::Task<void> CloudCore::setDocumentStorePersistence(bool enabled) const {
  const engine::MethodChannel channel = documentStore_;
  QCborMap args;
  args.insert(QStringLiteral("persistenceEnabled"), enabled);
  co_await channel.invokeMethod(QStringLiteral("setSettings"), args);
}

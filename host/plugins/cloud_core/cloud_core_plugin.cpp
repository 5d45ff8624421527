/*
 * Keeps a table of initialised cloud apps and answers two calls on its channel. An initializeApp
 * call is checked first and stored only when it passes, so the apps call lists names whose options
 * had the required keys. Both answers build their entries through appEntry and so have the same
 * shape. The handler shares ownership of the table, which therefore lasts at least as long as the
 * handler.
 */
#include "cloud_core/cloud_core_plugin.h"

#include "plugin_support.h"

#include <engine/channels.h>

#include <QCborArray>
#include <QStringList>

namespace {

struct CloudApps {
  QCborMap byName;  // name → options
};

QCborMap appEntry(const QString& name, const QCborValue& options) {
  QCborMap app;
  app.insert(QStringLiteral("name"), name);
  app.insert(QStringLiteral("options"), options);
  return app;
}

void initializeApp(CloudApps& apps, const engine::MethodCall& call, const engine::MethodResult& result) {
  QString name = host::arg(call, "name").toString();
  if (name.isEmpty()) name = QStringLiteral("[DEFAULT]");
  const QCborValue options = host::arg(call, "options");
  if (!options.isMap())
    return result.error(QStringLiteral("invalid-options"), QStringLiteral("The cloud options are missing"));
  // Lacking keys are gathered before answering, so one error names them all: a blank apiKey and no
  // projectId give "apiKey, projectId". A text of spaces counts as lacking.
  QStringList missing;
  for (const char* required : {"apiKey", "projectId"}) {
    const QCborValue value = options.toMap().value(QString::fromLatin1(required));
    if (!value.isString() || value.toString().trimmed().isEmpty()) missing.append(QString::fromLatin1(required));
  }
  if (!missing.isEmpty())
    return result.error(QStringLiteral("invalid-options"),
                        QStringLiteral("The cloud options lack: ") + missing.join(QStringLiteral(", ")));
  // Repeating a name with equal options succeeds and changes nothing; with different options it is
  // refused and the first ones stay.
  if (apps.byName.contains(name)) {
    if (apps.byName.value(name) != options)
      return result.error(QStringLiteral("duplicate-app"),
                          QStringLiteral("The app %1 was already initialised with other options").arg(name));
  } else {
    apps.byName.insert(name, options);
  }
  result.success(appEntry(name, options));
}

}  // namespace

void RegisterCloudCorePlugin(engine::PluginRegistrar* registrar) {
  auto apps = std::make_shared<CloudApps>();
  registrar->addPlugin(apps);
  host::channelOf(registrar, engine::channels::kCloudCore)
      .setMethodCallHandler([apps](const engine::MethodCall& call, const engine::MethodResult& result) {
        if (call.method == QLatin1String("initializeApp")) return initializeApp(*apps, call, result);
        if (call.method == QLatin1String("apps")) {
          QCborArray list;
          for (auto it = apps->byName.constBegin(); it != apps->byName.constEnd(); ++it)
            list.append(appEntry(it.key().toString(), it.value()));
          return result.success(list);
        }
        result.notImplemented();
      });
}

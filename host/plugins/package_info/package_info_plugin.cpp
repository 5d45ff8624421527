/*
 * Answers getAll with a map of four texts fixed at compile time, so the answer is the same for the
 * whole run.
 */
#include "package_info/package_info_plugin.h"

#include "plugin_support.h"

#include <engine/channels.h>

void RegisterPackageInfoPlugin(engine::PluginRegistrar* registrar) {
  host::channelOf(registrar, engine::channels::kPackageInfo)
      .setMethodCallHandler([](const engine::MethodCall& call, const engine::MethodResult& result) {
        if (call.method != QLatin1String("getAll")) return result.notImplemented();
        QCborMap info;
        // QStringLiteral needs the macros to be quoted string literals; the build number therefore
        // travels as text, not as a number.
        info.insert(QStringLiteral("appName"), QStringLiteral(TALLORA_APP_NAME));
        info.insert(QStringLiteral("packageName"), QStringLiteral("com.tallora.pos"));
        info.insert(QStringLiteral("version"), QStringLiteral(TALLORA_VERSION));
        info.insert(QStringLiteral("buildNumber"), QStringLiteral(TALLORA_BUILD_NUMBER));
        result.success(info);
      });
}

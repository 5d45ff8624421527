/*
 * Maps four method names to the directory functions and answers with a path as text. The folder is
 * looked up anew at each call, and asking for the support or temporary one also tries to create
 * it.
 */
#include "path_provider/path_provider_plugin.h"

#include "path_provider/standard_directories.h"
#include "plugin_support.h"

#include <engine/channels.h>

void RegisterPathProviderPlugin(engine::PluginRegistrar* registrar) {
  host::channelOf(registrar, engine::channels::kPathProvider)
      .setMethodCallHandler([](const engine::MethodCall& call, const engine::MethodResult& result) {
        if (call.method == QLatin1String("getApplicationDocumentsDirectory"))
          return result.success(host::documentsDirectory());
        if (call.method == QLatin1String("getApplicationSupportDirectory"))
          return result.success(host::supportDirectory());
        if (call.method == QLatin1String("getTemporaryDirectory")) return result.success(host::temporaryDirectory());
        if (call.method == QLatin1String("getDownloadsDirectory")) {
          // An empty path becomes null, so the caller can tell "no such folder" from a path.
          const QString downloads = host::downloadsDirectory();
          return result.success(downloads.isEmpty() ? QCborValue(QCborValue::Null) : QCborValue(downloads));
        }
        result.notImplemented();
      });
}

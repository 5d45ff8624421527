/*
 * Holds one table that pairs each registration key with its register function, and both public
 * functions walk it from top to bottom. Registration and the key list therefore share the same
 * content and order. For each entry the registry is asked for a registrar under that key, which
 * goes straight to the function.
 */
#include "register_plugins.h"

#include "ble_central/ble_central_plugin.h"
#include "cloud_auth/cloud_auth_plugin.h"
#include "cloud_core/cloud_core_plugin.h"
#include "cloud_functions/cloud_functions_plugin.h"
#include "device_info/device_info_plugin.h"
#include "document_store/document_store_plugin.h"
#include "file_selector/file_selector_plugin.h"
#include "package_info/package_info_plugin.h"
#include "path_provider/path_provider_plugin.h"
#include "printing/printing_plugin.h"
#include "screen_retriever/screen_retriever_plugin.h"
#include "shared_preferences/shared_preferences_plugin.h"
#include "sqlite/sqlite_plugin.h"
#include "url_launcher/url_launcher_plugin.h"
#include "window_manager/window_manager_plugin.h"
#include "window_size/window_size_plugin.h"

#include <engine/plugin_registry.h>

#include <array>

namespace {

// Plain pointers keep the table constexpr, so it is ready before any dynamic initialisation runs.
struct Entry {
  const char* key;
  void (*registerWith)(engine::PluginRegistrar*);
};

// The order is fixed.
constexpr std::array<Entry, 16> kPlugins{{
    {"DocumentStorePlugin", RegisterDocumentStorePlugin},
    {"CloudFunctionsPlugin", RegisterCloudFunctionsPlugin},
    {"DeviceInfoPlugin", RegisterDeviceInfoPlugin},
    {"FileSelectorPlugin", RegisterFileSelectorPlugin},
    {"CloudAuthPlugin", RegisterCloudAuthPlugin},
    {"CloudCorePlugin", RegisterCloudCorePlugin},
    {"BleCentralPlugin", RegisterBleCentralPlugin},
    {"PackageInfoPlugin", RegisterPackageInfoPlugin},
    {"PathProviderPlugin", RegisterPathProviderPlugin},
    {"PrintingPlugin", RegisterPrintingPlugin},
    {"ScreenRetrieverPlugin", RegisterScreenRetrieverPlugin},
    {"SharedPreferencesPlugin", RegisterSharedPreferencesPlugin},
    {"SqlitePlugin", RegisterSqlitePlugin},
    {"UrlLauncherPlugin", RegisterUrlLauncherPlugin},
    {"WindowManagerPlugin", RegisterWindowManagerPlugin},
    {"WindowSizePlugin", RegisterWindowSizePlugin},
}};

}  // namespace

// The registry pointer is used unchecked and must not be null. DocumentStorePlugin registers first
// and WindowSizePlugin last.
void RegisterGeneratedPlugins(engine::PluginRegistry* registry) {
  for (const Entry& plugin : kPlugins)
    plugin.registerWith(registry->registrarForPlugin(QString::fromLatin1(plugin.key)));
}

// Reads only the table, so it needs no registry and works before registration too.
QStringList GeneratedPluginKeys() {
  QStringList keys;
  for (const Entry& plugin : kPlugins) keys.append(QString::fromLatin1(plugin.key));
  return keys;
}

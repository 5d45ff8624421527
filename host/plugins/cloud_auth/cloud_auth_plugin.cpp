/*
 * Puts a silent service on the cloud auth channel, without a handler here.
 */
#include "cloud_auth/cloud_auth_plugin.h"

#include "plugin_support.h"

#include <engine/channels.h>

void RegisterCloudAuthPlugin(engine::PluginRegistrar* registrar) {
  host::registerSilentService(registrar, engine::channels::kCloudAuth);
}

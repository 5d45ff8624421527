/*
 * Puts a silent service on the cloud functions channel, with no handler of its own.
 */
#include "cloud_functions/cloud_functions_plugin.h"

#include "plugin_support.h"

#include <engine/channels.h>

void RegisterCloudFunctionsPlugin(engine::PluginRegistrar* registrar) {
  host::registerSilentService(registrar, engine::channels::kCloudFunctions);
}

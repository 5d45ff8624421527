/*
 * Does one thing: registers a silent service on the device info channel.
 */
#include "device_info/device_info_plugin.h"

#include "plugin_support.h"

#include <engine/channels.h>

void RegisterDeviceInfoPlugin(engine::PluginRegistrar* registrar) {
  host::registerSilentService(registrar, engine::channels::kDeviceInfo);
}

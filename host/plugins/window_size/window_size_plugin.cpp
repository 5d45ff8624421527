/*
 * Registers the channel so that each call gets an explicit not-implemented reply.
 */
#include "window_size/window_size_plugin.h"

#include "plugin_support.h"

#include <engine/channels.h>

void RegisterWindowSizePlugin(engine::PluginRegistrar* registrar) {
  host::registerSilentService(registrar, engine::channels::kWindowSize);
}

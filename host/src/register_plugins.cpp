#include "register_plugins.h"

#include <engine/plugin_registry.h>

void RegisterGeneratedPlugins(engine::PluginRegistry* registry) {
  (void)registry;
}

#pragma once
namespace engine { class PluginRegistry; }

// Registers every native service, in a fixed order, with the registry.
void RegisterGeneratedPlugins(engine::PluginRegistry* registry);

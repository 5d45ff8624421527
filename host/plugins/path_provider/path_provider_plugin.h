#pragma once
namespace engine {
class PluginRegistrar;
}

// Standard directories (see standard_directories.h).
void RegisterPathProviderPlugin(engine::PluginRegistrar* registrar);

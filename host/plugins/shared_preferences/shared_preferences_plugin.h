#pragma once
namespace engine {
class PluginRegistrar;
}

// Key-value preferences kept in "shared_preferences.json" in the support
// folder (messages: see App's Preferences facade). Every change is written
// through at once, atomically.
void RegisterSharedPreferencesPlugin(engine::PluginRegistrar* registrar);

#pragma once
namespace engine {
class PluginRegistrar;
}

// The SQLite library entry: App opens its database through the SQLite C API
// directly, so the entry takes its registrar and registers nothing.
void RegisterSqlitePlugin(engine::PluginRegistrar* registrar);

#pragma once
namespace engine {
class PluginRegistrar;
}

// The cloud SDK's core: validates and keeps the options of each initialised
// app (messages: see App's CloudCore facade). App talks to the cloud over its
// own REST clients; nothing here opens a connection.
void RegisterCloudCorePlugin(engine::PluginRegistrar* registrar);

#pragma once
namespace engine {
class PluginRegistrar;
}

// Registered so the channel exists; App does not call it, so it answers nothing.
void RegisterDeviceInfoPlugin(engine::PluginRegistrar* registrar);

#pragma once
namespace engine {
class PluginRegistrar;
}

// Control of the main window and its events (messages: see App's
// WindowManager facade). The window is the one that holds the engine view.
void RegisterWindowManagerPlugin(engine::PluginRegistrar* registrar);

#pragma once
namespace engine {
class PluginRegistrar;
}

// The screens and the cursor position (messages: see App's ScreenInfo facade).
void RegisterScreenRetrieverPlugin(engine::PluginRegistrar* registrar);

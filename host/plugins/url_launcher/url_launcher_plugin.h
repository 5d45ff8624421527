#pragma once
namespace engine {
class PluginRegistrar;
}

// Opens URLs and files in the system's default application.
void RegisterUrlLauncherPlugin(engine::PluginRegistrar* registrar);

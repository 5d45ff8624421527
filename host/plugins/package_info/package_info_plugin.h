#pragma once
namespace engine {
class PluginRegistrar;
}

// Name, package name, version and build number (the version and build number
// are the build's own).
void RegisterPackageInfoPlugin(engine::PluginRegistrar* registrar);

#pragma once
#include <QStringList>

namespace engine {
class PluginRegistry;
}

// Registers every native service with the registry, in a fixed order; each
// service gets a registrar under its own registration key.
void RegisterGeneratedPlugins(engine::PluginRegistry* registry);

// The registration keys, in registration order.
QStringList GeneratedPluginKeys();

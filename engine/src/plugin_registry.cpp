/*
 * Keeps one registrar per key in order of first request, found by a linear search.
 */
#include "engine/plugin_registry.h"

namespace engine {

PluginRegistrar::PluginRegistrar(QString key, BinaryMessenger* messenger, QWidget* view)
    : key_(std::move(key)), view_(view), recording_(messenger) {}

PluginRegistry::PluginRegistry(BinaryMessenger* hostMessenger, QWidget* view)
    : messenger_(hostMessenger), view_(view) {}

PluginRegistry::~PluginRegistry() = default;

// Asking again for a key returns the same registrar. A new one takes the messenger as it is now,
// so setHostMessenger() must come before the first request. Registrars are held by pointer, so
// earlier results stay valid as the vector grows.
PluginRegistrar* PluginRegistry::registrarForPlugin(const QString& key) {
  for (auto& r : registrars_)
    if (r->key() == key) return r.get();
  registrars_.push_back(std::make_unique<PluginRegistrar>(key, messenger_, view_));
  return registrars_.back().get();
}

QStringList PluginRegistry::registrationKeys() const {
  QStringList keys;
  for (const auto& r : registrars_) keys.append(r->key());
  return keys;
}

const PluginRegistrar* PluginRegistry::registrar(const QString& key) const {
  for (const auto& r : registrars_)
    if (r->key() == key) return r.get();
  return nullptr;
}

}  // namespace engine

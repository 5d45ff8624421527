#pragma once
namespace engine {
class PluginRegistrar;
}

// Document-store settings: App reaches the store over REST, so the host keeps
// no local cache and accepts only "persistence off".
void RegisterDocumentStorePlugin(engine::PluginRegistrar* registrar);

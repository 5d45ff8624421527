#pragma once
namespace engine {
class PluginRegistrar;
}

// Open, save and directory dialogs (messages: see App's FileSelector facade).
// The dialogs are window-modal and answer when closed; the event loop keeps
// running meanwhile.
void RegisterFileSelectorPlugin(engine::PluginRegistrar* registrar);

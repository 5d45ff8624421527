#pragma once
namespace engine { class PluginRegistrar; }

// Bluetooth LE central: support check, a scan that stops by itself, and the
// scan results as an event stream (messages: see App's BleCentral facade).
// Where the machine has no adapter it reports "not supported".
void RegisterBleCentralPlugin(engine::PluginRegistrar* registrar);

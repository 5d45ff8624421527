#pragma once
#include <memory>

namespace engine {
class PluginRegistrar;
}
class BleScanner;

// Bluetooth LE central: support check, a scan that stops by itself, and the
// scan results as an event stream (messages: see App's BleCentral facade).
// Each event is the whole list of the current scan's devices so far, one
// entry per device in order of first appearance; a new listener first gets
// the latest list; starting a scan publishes an empty one. A device without
// an address (macOS reports none) is identified by its UUID. Where the
// machine has no adapter it reports "not supported".
void RegisterBleCentralPlugin(engine::PluginRegistrar* registrar);
// The same over `scanner` (tests).
void RegisterBleCentralPlugin(engine::PluginRegistrar* registrar, std::unique_ptr<BleScanner> scanner);

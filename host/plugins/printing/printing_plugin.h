#pragma once
namespace engine {
class PluginRegistrar;
}

// The list of the system's printers (printing itself goes through PDF files
// handed to the system's viewer).
void RegisterPrintingPlugin(engine::PluginRegistrar* registrar);

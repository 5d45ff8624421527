#pragma once
// The entry-point ABI between the host and the application library. The host
// never links App: the engine view loads it at run time and calls
// `tallora_app_main` once the event loop runs.

#include <cstdint>

class QWidget;
namespace engine {
class BinaryMessenger;
class PluginRegistry;
}

#define TALLORA_APP_ABI_VERSION 1u
#define TALLORA_APP_ENTRY_SYMBOL "tallora_app_main"

extern "C" {
// App's handler of an exception that escaped an event handler. The host calls
// it inside its catch block, so the exception is the one being handled
// (std::current_exception); `where` names the receiver and the event. Must not throw.
typedef void (*TalloraEventErrorFn)(const char* where);

struct TalloraHostApi {
  std::uint32_t abiVersion;                // TALLORA_APP_ABI_VERSION
  std::uint32_t structSize;                // sizeof(TalloraHostApi)
  QWidget* view;                           // the engine view; App puts its root widget in it
  engine::BinaryMessenger* messenger;      // App's endpoint of the channels
  const engine::PluginRegistry* registry;  // read-only view of what the host registered
  // App hands over its handler of event-handler exceptions (null: the host prints them).
  void (*setEventErrorHandler)(TalloraEventErrorFn handler);
};

// Returns 0 when the application started; anything else ends the process with that code.
typedef int (*TalloraAppMainFn)(const TalloraHostApi* host);
}

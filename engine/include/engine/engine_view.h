#pragma once
// The engine view: the widget the host makes the main window's content. It owns
// the channels and the plug-in registry and, once the event loop runs, loads
// the application library and calls its entry point.

#include "engine/binary_messenger.h"
#include "engine/plugin_registry.h"

#include <QWidget>
#include <memory>

class QLibrary;

namespace engine {

class EngineView : public QWidget, public PluginRegistry {
  Q_OBJECT
public:
  explicit EngineView(QWidget* parent = nullptr);
  ~EngineView() override;

  BinaryMessenger* hostMessenger() { return &messenger_->hostSide(); }
  BinaryMessenger* appMessenger() { return &messenger_->appSide(); }

  // Where the application library is looked for: $TALLORA_APP_LIBRARY, else
  // libApp.so next to the executable.
  static QString applicationLibraryPath();

signals:
  // Emitted after the entry point returned (0 on success).
  void applicationStarted(int code);

private:
  void loadApplication();

  std::unique_ptr<EngineMessenger> messenger_;
  std::unique_ptr<QLibrary> library_;
};

}  // namespace engine

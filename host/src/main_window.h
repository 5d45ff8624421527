#pragma once
#include <QMainWindow>
#include <QRect>

namespace engine {
class EngineView;
}

// The main window. Its first frame and title come from the bundled window
// description (":/host/main_window.json"); everything later is asked for by
// App through the window-control service.
class MainWindow : public QMainWindow {
  Q_OBJECT
public:
  explicit MainWindow(QWidget* parent = nullptr);
  // Creates the engine view, makes it the content while keeping the first
  // frame, and registers the native services.
  void awakeFromNib();
  engine::EngineView* engineView() const { return view_; }

  // The frame the window description gives.
  static QRect initialFrame();

private:
  engine::EngineView* view_ = nullptr;
};

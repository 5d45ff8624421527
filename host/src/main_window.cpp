#include "main_window.h"

#include "register_plugins.h"

#include <engine/engine_view.h>

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  resize(800, 600);
}

void MainWindow::awakeFromNib() {
  view_ = new engine::EngineView();
  const QRect frame = geometry();
  setCentralWidget(view_);
  setGeometry(frame);
  RegisterGeneratedPlugins(view_);
}

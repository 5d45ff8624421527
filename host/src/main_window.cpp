/*
 * Builds the main window in two steps: the constructor applies title and frame from the bundled
 * JSON, then awakeFromNib creates the engine view and registers the services against it. A
 * description that cannot be opened or is not a JSON object leaves the built-in defaults.
 */
#include "main_window.h"

#include "register_plugins.h"

#include <engine/engine_view.h>

#include <QFile>
#include <nlohmann/json.hpp>

namespace {

struct WindowDescription {
  QString title;
  QRect frame{240, 160, 800, 600};
};

WindowDescription readDescription() {
  WindowDescription description;
  QFile file(QStringLiteral(":/host/main_window.json"));
  if (!file.open(QIODevice::ReadOnly)) return description;
  const QByteArray bytes = file.readAll();
  // With exceptions off, a syntax error gives a discarded value, which fails the is_object test
  // below.
  const auto json = nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
  if (!json.is_object()) return description;
  description.title = QString::fromStdString(json.value("title", std::string()));
  // Once a frame object is present, a missing x or y becomes 0, not 240 or 160.
  if (const auto frame = json.find("frame"); frame != json.end() && frame->is_object()) {
    description.frame =
        QRect(frame->value("x", 0), frame->value("y", 0), frame->value("width", 800), frame->value("height", 600));
  }
  return description;
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  const WindowDescription description = readDescription();
  setWindowTitle(description.title);
  setGeometry(description.frame);
}

QRect MainWindow::initialFrame() { return readDescription().frame; }

void MainWindow::awakeFromNib() {
  view_ = new engine::EngineView();
  const QRect frame = geometry();
  setCentralWidget(view_);
  // The window keeps its own frame rather than taking the view's size.
  setGeometry(frame);
  RegisterGeneratedPlugins(view_);
}

#include "moc_main_window.cpp"

#pragma once
#include <QMainWindow>

namespace engine { class EngineView; }

class MainWindow : public QMainWindow {
  Q_OBJECT
public:
  explicit MainWindow(QWidget* parent = nullptr);
  // Creates the engine view, keeps the first frame, registers the services.
  void awakeFromNib();
  engine::EngineView* engineView() const { return view_; }

private:
  engine::EngineView* view_ = nullptr;
};

#pragma once
// A system shutdown (SIGTERM), Ctrl+C (SIGINT) or a closed terminal (SIGHUP)
// ends the program through its ordinary exit: the event loop ends, the
// window and the application library's objects are destroyed in order, and
// the database moves its journal into the main file. A signal handler may do
// almost nothing, so it only writes a byte to a pipe that the event loop
// watches. A second signal while the exit runs ends the process at once.

#include <QObject>

class QSocketNotifier;

class ShutdownSignals : public QObject {
  Q_OBJECT
public:
  explicit ShutdownSignals(QObject* parent = nullptr);
  ~ShutdownSignals() override;

signals:
  void requested(int signalNumber);

private:
  void onReadable();
  QSocketNotifier* notifier_ = nullptr;
};

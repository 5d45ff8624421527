#pragma once
#include <QObject>

class QApplication;

// The application's delegate: the process ends when the last window closes.
class AppDelegate : public QObject {
  Q_OBJECT
public:
  explicit AppDelegate(QApplication* application);
  bool applicationShouldTerminateAfterLastWindowClosed() const { return true; }
  // Restorable state is a macOS notion; the answer is kept, nothing is restored.
  bool applicationSupportsSecureRestorableState() const { return true; }
};

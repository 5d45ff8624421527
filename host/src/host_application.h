#pragma once
// The host's application object. An exception that escapes an event handler
// (a button's click handler, a timer's callback) would otherwise end the
// process through std::terminate; here it is caught in the event dispatch and
// handed to the application library, which logs it, and the window stays.

#include <QApplication>

class HostApplication : public QApplication {
  Q_OBJECT
public:
  HostApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;
};

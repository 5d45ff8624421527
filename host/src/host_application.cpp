/*
 * Wraps Qt's event delivery so that an escaping exception is reported with its receiver and event,
 * and the event counts as unhandled.
 */
#include "host_application.h"

#include <engine/event_errors.h>

HostApplication::HostApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool HostApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    const QByteArray where = engine::describeEventTarget(receiver, event).toUtf8();
    engine::reportEventError(where.constData());
    return false;
  }
}

#include "moc_host_application.cpp"

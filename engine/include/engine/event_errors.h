#pragma once
// Exceptions that escape an event handler. The host's application object
// catches them in its event dispatch and reports them here, inside its catch
// block; the report goes to the handler App registered through the entry ABI,
// or to stderr before App registered one. The program goes on either way.

#include "engine/app_entry.h"

#include <QString>

class QEvent;
class QObject;

namespace engine {

void setEventErrorHandler(TalloraEventErrorFn handler);

// Call inside a catch block.
void reportEventError(const char* where) noexcept;

// "QPushButton \"loginSubmit\" · MouseButtonRelease".
QString describeEventTarget(const QObject* receiver, const QEvent* event);

}  // namespace engine

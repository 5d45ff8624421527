/*
 * Reports the exception being handled in an event handler, to a registered callback or else to
 * stderr, and builds a text that names an event's receiver and type.
 */
#include "engine/event_errors.h"

#include <QEvent>
#include <QMetaEnum>
#include <QObject>
#include <atomic>
#include <cstdio>
#include <exception>

namespace engine {

namespace {

std::atomic<TalloraEventErrorFn> registered{nullptr};

// Must run while an exception is being handled, since a bare throw with none current ends the
// program. The returned text lives as long as the caller's catch block holds the exception.
const char* exceptionWhat() noexcept {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace

void setEventErrorHandler(TalloraEventErrorFn handler) { registered.store(handler); }

void reportEventError(const char* where) noexcept {
  if (const TalloraEventErrorFn handler = registered.load()) {
    handler(where);
    return;
  }
  std::fprintf(stderr, "Tallora: an event handler failed (%s): %s\n", where, exceptionWhat());
}

QString describeEventTarget(const QObject* receiver, const QEvent* event) {
  QString text = receiver ? QString::fromLatin1(receiver->metaObject()->className()) : QStringLiteral("?");
  if (receiver && !receiver->objectName().isEmpty()) text += QStringLiteral(" \"") + receiver->objectName() + u'"';
  if (event) {
    // A type without an enum name, such as QEvent::User + 1, is shown as its number, here 1001.
    const char* type = QMetaEnum::fromType<QEvent::Type>().valueToKey(event->type());
    text += QStringLiteral(" · ") + (type ? QString::fromLatin1(type) : QString::number(int(event->type())));
  }
  return text;
}

}  // namespace engine

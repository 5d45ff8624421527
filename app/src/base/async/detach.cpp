/*
 * Wraps a task nobody awaits in a coroutine that catches whatever escapes it and passes its text,
 * with the caller's label, to one process-wide sink. With no sink, or when the sink throws, the
 * text goes to stderr instead, so a failure always leaves a trace somewhere.
 */
#include "base/async/detach.h"

#include <cstdio>
#include <exception>
#include <stdexcept>

namespace {

UnhandledErrorSink& sinkSlot() {
  static UnhandledErrorSink sink;
  return sink;
}

void printToStderr(const QString& where, const QString& error) {
  std::fprintf(stderr, "🔥 [detach] %s: %s\n", qUtf8Printable(where), qUtf8Printable(error));
}

// Both parameters are taken by value, so the coroutine frame owns them until the task ends, long
// after detach() has returned.
QCoro::Task<void> runDetached(QCoro::Task<void> task, QString where) {
  try {
    co_await std::move(task);
  } catch (...) {
    reportUnhandledError(where, currentExceptionText());
  }
}

}  // namespace

void setUnhandledErrorSink(UnhandledErrorSink sink) { sinkSlot() = std::move(sink); }

bool hasUnhandledErrorSink() { return bool(sinkSlot()); }

void reportUnhandledError(const QString& where, const QString& error) {
  // Copy first: the sink may replace itself while it runs.
  const UnhandledErrorSink sink = sinkSlot();
  if (!sink) {
    printToStderr(where, error);
    return;
  }
  try {
    sink(where, error);
  } catch (...) {
    // The original error goes first; currentExceptionText() on the next line then describes the
    // sink's own exception.
    printToStderr(where, error);
    printToStderr(QStringLiteral("unhandled-error sink"), currentExceptionText());
  }
}

QString currentExceptionText() {
  try {
    // A bare throw outside a catch block ends the program through std::terminate.
    throw;
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

QString exceptionText(const std::exception_ptr& error) {
  if (!error) return QString();
  try {
    std::rethrow_exception(error);
  } catch (...) {
    return currentExceptionText();
  }
}

void detach(QCoro::Task<void> task, QString where) {
  // The returned task is dropped on purpose: a QCoro task keeps running and
  // frees itself when it finishes.
  runDetached(std::move(task), std::move(where));
}

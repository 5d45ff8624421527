/*
 * Passes each line to the installed sink, or to standard output when there is none.
 */
#include "base/console/console.h"

#include <QMutex>
#include <cstdio>

namespace {

QMutex& sinkMutex() {
  static QMutex mutex;
  return mutex;
}

Console::Sink& currentSink() {
  static Console::Sink sink;
  return sink;
}

}  // namespace

void Console::print(const QString& line) {
  // The sink is copied under the lock but called after it, so it may itself call print() or
  // setSink() without deadlocking on the non-recursive mutex.
  Sink sink;
  {
    QMutexLocker lock(&sinkMutex());
    sink = currentSink();
  }
  if (sink) {
    sink(line);
    return;
  }
  const QByteArray bytes = line.toUtf8();
  std::fprintf(stdout, "%s\n", bytes.constData());
  std::fflush(stdout);
}

Console::Sink Console::setSink(Sink sink) {
  QMutexLocker lock(&sinkMutex());
  Sink previous = std::move(currentSink());
  currentSink() = std::move(sink);
  return previous;
}

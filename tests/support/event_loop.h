#pragma once
// Letting the event loop run in tests that drive a virtual clock: the events
// that are ready now (channel replies, database results), or until a
// condition holds within a real time limit.

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace testing_support {

// Processes the events that are ready, at most `rounds` passes.
inline void drainEvents(int rounds = 50) {
  for (int i = 0; i < rounds; ++i) {
    if (!QCoreApplication::eventDispatcher()->processEvents(QEventLoop::AllEvents)) break;
  }
}

// Runs the event loop until `pred` holds; false after `realMs` of real time.
// The limit only ends a test that would wait forever: on a machine running
// twice as many tests as it has cores, a database's first opening alone
// takes seconds.
template <class P>
bool waitUntil(P pred, int realMs = 30000) {
  QElapsedTimer t;
  t.start();
  while (!pred()) {
    if (t.elapsed() > realMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QThread::usleep(200);  // the database worker's turn
  }
  return true;
}

}  // namespace testing_support

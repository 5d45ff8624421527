#pragma once
// A fixture's hold on the developer console: what Console::print writes goes
// to the test for one scope, and the previous sink comes back in the
// destructor, even when an ASSERT ends the test early.
//
//   testing_support::ScopedConsoleSink console;   // a fixture member
//   ...
//   EXPECT_TRUE(console.lines().contains(...));

#include "base/console/console.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <utility>

namespace testing_support {

// Sends Console::print to `sink` (by default: kept in lines()) for the scope;
// the previous sink comes back after.
class ScopedConsoleSink {
public:
  ScopedConsoleSink()
      : previous_(Console::setSink([this](const QString& line) {
          QMutexLocker lock(&mutex_);
          lines_ << line;
        })) {}
  explicit ScopedConsoleSink(Console::Sink sink) : previous_(Console::setSink(std::move(sink))) {}
  ~ScopedConsoleSink() { Console::setSink(std::move(previous_)); }
  ScopedConsoleSink(const ScopedConsoleSink&) = delete;
  ScopedConsoleSink& operator=(const ScopedConsoleSink&) = delete;

  // What was printed so far (with the default sink), oldest first.
  QStringList lines() const {
    QMutexLocker lock(&mutex_);
    return lines_;
  }

private:
  mutable QMutex mutex_;
  QStringList lines_;
  Console::Sink previous_;
};

}  // namespace testing_support

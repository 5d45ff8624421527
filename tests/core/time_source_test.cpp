/*
 * Exercises the clock and timers behind the TimeSource interface, in a virtual form moved by hand
 * and in the system form driven by the event loop. With virtual time, callbacks and sleeping
 * coroutines run inside advance, in due order, so long waits cost nothing and exact boundaries can
 * be checked. Other tests cover the process-wide current source and console sink, which scoped
 * helpers replace and put back even when a test body ends early. The system tests wait in real
 * time.
 */
#include "base/time/time_source.h"
#include "base/time/virtual_time_source.h"
#include "base/console/console.h"

#include <QElapsedTimer>
#include <QObject>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "support/async_test.h"
#include "support/event_loop.h"
#include "support/scoped_clock.h"
#include "support/scoped_console_sink.h"

namespace {

// The source and the log are held as pointers across the suspension, so both must outlive the
// sleep; the name is copied into the coroutine frame.
QCoro::Task<void> sleepThenMark(TimeSource* time, qint64 ms, QStringList* log, QString name) {
  co_await time->sleep(ms);
  log->append(name);
}

TEST(VirtualTimeSource, DrivesAThreeMinuteTimerInstantly) {
  VirtualTimeSource time;
  bool fired = false;
  const TimerHandle handle = time.singleShot(180'000, nullptr, [&fired] { fired = true; });
  EXPECT_TRUE(handle.isActive());
  // One millisecond short of three minutes, then the last one: a timer fires when its due time is
  // reached, not after it.
  time.advance(179'999);
  EXPECT_FALSE(fired);
  time.advance(1);
  EXPECT_TRUE(fired);
  EXPECT_FALSE(handle.isActive());
  EXPECT_EQ(time.pendingTimers(), 0);
}

TEST(VirtualTimeSource, ClockMovesWithAdvance) {
  VirtualTimeSource time;
  const QDateTime start = time.localNow();
  // The virtual clock starts at a fixed local time, so results don't depend on the day the tests
  // run.
  EXPECT_EQ(start, QDateTime(QDate(2026, 1, 15), QTime(9, 0)));
  EXPECT_EQ(time.now().timeSpec(), Qt::UTC);
  EXPECT_EQ(time.now(), start.toUTC());
  time.advance(90'500);
  EXPECT_EQ(time.monotonicMs(), 90'500);
  EXPECT_EQ(time.localNow(), start.addMSecs(90'500));

  // Changing the wall clock leaves the monotonic clock alone.
  time.setNow(QDateTime(QDate(2026, 3, 1), QTime(12, 0)));
  EXPECT_EQ(time.localNow(), QDateTime(QDate(2026, 3, 1), QTime(12, 0)));
  EXPECT_EQ(time.monotonicMs(), 90'500);
}

TEST(VirtualTimeSource, FiresInDueOrderAndTiesInStartOrder) {
  VirtualTimeSource time;
  QStringList log;
  time.singleShot(300, nullptr, [&] { log << QStringLiteral("c@") + QString::number(time.monotonicMs()); });
  time.singleShot(100, nullptr, [&] { log << QStringLiteral("a@") + QString::number(time.monotonicMs()); });
  time.singleShot(300, nullptr, [&] { log << QStringLiteral("d@") + QString::number(time.monotonicMs()); });
  // The task runs up to its sleep as soon as it is called, so its 200 ms count from zero like the
  // timers around it.
  auto sleeper = sleepThenMark(&time, 200, &log, QStringLiteral("sleeper"));
  // A callback may start a timer that falls due within the same advance.
  time.singleShot(50, nullptr, [&] {
    // Started at 50 with a delay of 100, this is due at 150, between "a" and the sleeper. That
    // works because the clock stands at the due time during a callback, not at the 1,000 being
    // advanced to.
    time.singleShot(100, nullptr, [&] { log << QStringLiteral("b@") + QString::number(time.monotonicMs()); });
  });
  time.advance(1'000);
  EXPECT_EQ(log, (QStringList{"a@100", "b@150", "sleeper", "c@300", "d@300"}));
  EXPECT_EQ(time.monotonicMs(), 1'000);
}

TEST(VirtualTimeSource, RepeatingTimerFiresEachIntervalUntilCancelled) {
  VirtualTimeSource time;
  int runs = 0;
  // Declared before the timer exists so that the callback can capture it by reference and cancel
  // through it.
  TimerHandle handle;
  handle = time.repeating(300'000, nullptr, [&] {
    ++runs;
    if (runs == 3) handle.cancel();  // cancelling from inside the callback
  });
  time.advance(299'999);
  EXPECT_EQ(runs, 0);
  time.advance(300'001);  // now at 600 s: due at 300 s and 600 s
  EXPECT_EQ(runs, 2);
  // The clock stands at 600 s and the third run is due at 900 s.
  EXPECT_EQ(time.msUntilNextTimer(), 300'000);
  // Reaches 4,200 s, enough for 14 runs in total; the cancellation during the third must stop the
  // rest within this same advance.
  time.advance(3'600'000);
  EXPECT_EQ(runs, 3);
  EXPECT_FALSE(handle.isActive());
  EXPECT_EQ(time.pendingTimers(), 0);
}

TEST(VirtualTimeSource, CancelAndDestroyedContextStopCallbacks) {
  VirtualTimeSource time;
  int cancelledRuns = 0;
  int contextRuns = 0;
  TimerHandle cancelled = time.singleShot(10, nullptr, [&] { ++cancelledRuns; });
  cancelled.cancel();
  cancelled.cancel();  // twice is harmless
  auto context = std::make_unique<QObject>();
  time.repeating(10, context.get(), [&] { ++contextRuns; });
  // Due at 10 and 20; the run at 30 is still ahead when the context is destroyed.
  time.advance(25);
  EXPECT_EQ(cancelledRuns, 0);
  EXPECT_EQ(contextRuns, 2);
  context.reset();
  time.advance(100);
  EXPECT_EQ(contextRuns, 2);
  EXPECT_EQ(time.pendingTimers(), 0);
}

TEST(VirtualTimeSource, HandleOutlivingTheSourceCancelsHarmlessly) {
  TimerHandle handle;
  {
    VirtualTimeSource time;
    // The source ends with this block while the handle lives on, so cancel must not reach into the
    // destroyed source.
    handle = time.singleShot(10, nullptr, [] {});
  }
  handle.cancel();
  EXPECT_FALSE(handle.isActive());
}

TEST(VirtualTimeSource, AdvanceToNextStepsOneTimerAtATime) {
  VirtualTimeSource time;
  QStringList log;
  time.singleShot(5'000, nullptr, [&] { log << QStringLiteral("first"); });
  time.singleShot(8'000, nullptr, [&] { log << QStringLiteral("second"); });
  EXPECT_EQ(time.msUntilNextTimer(), 5'000);
  EXPECT_TRUE(time.advanceToNext());
  EXPECT_EQ(log, QStringList{QStringLiteral("first")});
  EXPECT_EQ(time.monotonicMs(), 5'000);
  EXPECT_TRUE(time.advanceToNext());
  EXPECT_FALSE(time.advanceToNext());
  // -1 means that no timer is pending, as distinct from 0, which would be one due now.
  EXPECT_EQ(time.msUntilNextTimer(), -1);
}

TEST(TimeSource, CurrentDefaultsToSystemAndCanBeReplaced) {
  EXPECT_EQ(&TimeSource::current(), &TimeSource::system());
  VirtualTimeSource time;
  TimeSource::setCurrent(&time);
  EXPECT_EQ(&TimeSource::current(), &time);
  // The source is a local variable known by its address, so it has to be replaced before the test
  // returns; null goes back to the system source.
  TimeSource::setCurrent(nullptr);
  EXPECT_EQ(&TimeSource::current(), &TimeSource::system());
}

TEST(TimeSource, AScopedClockPutsBackTheSourceItReplacedEvenWhenATestEndsEarly) {
  VirtualTimeSource outer;
  {
    testing_support::ScopedClock first(outer);
    {
      VirtualTimeSource inner;
      testing_support::ScopedClock second(inner);
      EXPECT_EQ(&TimeSource::current(), &inner);
    }
    EXPECT_EQ(&TimeSource::current(), &outer);
    // The macro puts its statement in a static function, which cannot use this test's local
    // variables; hence the static source inside. The failed ASSERT returns from that function, and
    // the destructor of the scoped clock has to restore "outer" on the way out.
    EXPECT_FATAL_FAILURE(
        {
          static VirtualTimeSource failing;
          testing_support::ScopedClock third(failing);
          ASSERT_TRUE(false) << "ended early";
        },
        "ended early");
    EXPECT_EQ(&TimeSource::current(), &outer);
  }
  EXPECT_EQ(&TimeSource::current(), &TimeSource::system());
}

TEST(Console, AScopedSinkKeepsItsLinesAndPutsBackThePreviousSink) {
  QStringList outer;
  testing_support::ScopedConsoleSink first([&outer](const QString& line) { outer << line; });
  {
    testing_support::ScopedConsoleSink second;
    Console::print(QStringLiteral("uno"));
    EXPECT_EQ(second.lines(), QStringList{QStringLiteral("uno")});
  }
  EXPECT_FATAL_FAILURE(
      {
        testing_support::ScopedConsoleSink third;
        ASSERT_TRUE(false) << "ended early";
      },
      "ended early");
  Console::print(QStringLiteral("dos"));
  // Comparing the whole list also shows that "uno" went to the inner sink alone.
  EXPECT_EQ(outer, QStringList{QStringLiteral("dos")});
}

TEST(SystemTimeSource, SleepsAndTimersUseTheEventLoop) {
  TimeSource& time = TimeSource::system();
  const qint64 before = time.monotonicMs();
  QStringList log;
  TimerHandle cancelled = time.singleShot(1, nullptr, [&] { log << QStringLiteral("cancelled"); });
  // It was due after 1 ms, well within the 5 ms sleep below, so a cancellation that failed would
  // leave its line in the log.
  cancelled.cancel();
  int ticks = 0;
  TimerHandle ticker = time.repeating(1, nullptr, [&] { ++ticks; });
  testing_support::runTask(sleepThenMark(&time, 5, &log, QStringLiteral("slept")));
  ticker.cancel();
  EXPECT_EQ(log, QStringList{QStringLiteral("slept")});
  EXPECT_GE(time.monotonicMs() - before, 5);
  EXPECT_GE(ticks, 1);
  // Allows a second, because the two clocks are read one after the other and may fall on either
  // side of a change of second.
  EXPECT_LE(qAbs(time.now().secsTo(QDateTime::currentDateTimeUtc())), 1);
}

// The start-up's pauses and the dialogs' delays are waits of a few hundred
// milliseconds; none may end before its time, whatever the phase of the clock
// it starts at (a timer aligned to the clock could end one 5 % early).
TEST(SystemTimeSource, AWaitNeverEndsBeforeItsTime) {
  TimeSource& time = TimeSource::system();
  constexpr int kWaits = 12;
  constexpr qint64 kWaitMs = 500;
  std::vector<qint64> tookNs;
  std::vector<TimerHandle> handles;
  for (int i = 0; i < kWaits; ++i) {
    // Each starts at another phase of the clock, over one whole wait.
    handles.push_back(time.singleShot(i * 43, nullptr, [&time, &tookNs, &handles] {
      // Shared because the outer callback returns long before the inner timer fires and reads it.
      auto started = std::make_shared<QElapsedTimer>();
      started->start();
      handles.push_back(
          time.singleShot(kWaitMs, nullptr, [&tookNs, started] { tookNs.push_back(started->nsecsElapsed()); }));
    }));
  }
  // The starts are 43 ms apart, from 0 to 473, so the twelve waits overlap and finish after about
  // one second; the limit is far above that.
  ASSERT_TRUE(testing_support::waitUntil([&] { return int(tookNs.size()) == kWaits; }, 20000));
  // The bound is 499 ms: one millisecond is allowed for rounding, while a wait cut short by 5 %
  // would take 475 ms and fail.
  for (const qint64 ns : tookNs)
    EXPECT_GE(ns, kWaitMs * 1'000'000 - 1'000'000) << "a wait ended after " << ns / 1e6 << " ms";
}

}  // namespace

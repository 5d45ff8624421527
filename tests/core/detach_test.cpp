/*
 * Checks what becomes of a coroutine task that is started and not awaited: an escaping exception
 * goes to a replaceable sink with the label given to detach, and a result is dropped. The fixture
 * collects reports in a list, which the tests read after driving the task with virtual time or the
 * event loop. The last test installs its own sink, then clears it to see the default output on
 * stderr.
 */
#include "base/async/detach.h"
#include "base/time/virtual_time_source.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <stdexcept>

#include "support/async_test.h"
#include "support/test_engine.h"

namespace {

struct Report {
  QString where;
  QString error;
};

class DetachTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The lambda holds this fixture, so TearDown has to clear the sink; a later report would
    // otherwise append to a destroyed list.
    setUnhandledErrorSink([this](const QString& where, const QString& error) { reports.append({where, error}); });
  }
  void TearDown() override { setUnhandledErrorSink({}); }
  QList<Report> reports;
};

QCoro::Task<void> failAfterSleep(TimeSource* time, qint64 ms, QString message) {
  co_await time->sleep(ms);
  throw std::runtime_error(message.toStdString());
}

QCoro::Task<void> failAtOnce() {
  throw std::logic_error("sin esperar");
  // Unreachable, yet it makes the function a coroutine. Without it the throw would leave the call
  // itself, before detach had a task to watch.
  co_return;
}

QCoro::Task<int> answerAfterSleep(TimeSource* time, int* done) {
  co_await time->sleep(10);
  *done = 1;
  co_return 42;
}

TEST_F(DetachTest, LogsAnExceptionThatEscapesAfterASuspension) {
  VirtualTimeSource time;
  detach(failAfterSleep(&time, 1'000, QStringLiteral("fallo de red")), QStringLiteral("SyncManager::upload"));
  EXPECT_TRUE(reports.isEmpty());  // still running
  // The sleep is due at exactly 1,000 ms, so the coroutine resumes and throws inside this call and
  // needs no event loop.
  time.advance(1'000);
  ASSERT_EQ(reports.size(), 1);
  EXPECT_EQ(reports[0].where, QStringLiteral("SyncManager::upload"));
  EXPECT_EQ(reports[0].error, QStringLiteral("fallo de red"));
}

TEST_F(DetachTest, LogsAnExceptionThrownBeforeTheFirstSuspension) {
  detach(failAtOnce(), QStringLiteral("startup"));
  ASSERT_EQ(reports.size(), 1);
  EXPECT_EQ(reports[0].error, QStringLiteral("sin esperar"));
}

TEST_F(DetachTest, ReportsNothingWhenTheTaskSucceedsAndDropsItsValue) {
  VirtualTimeSource time;
  int done = 0;
  detach(answerAfterSleep(&time, &done), QStringLiteral("value"));
  time.advance(10);
  EXPECT_EQ(done, 1);
  EXPECT_TRUE(reports.isEmpty());
}

TEST_F(DetachTest, ChannelFailuresAreReportedWithTheirText) {
  testing_support::TestEngine platform;
  platform.unregister(QStringLiteral("tallora/package_info"));
  detach(engine::MethodChannel(platform.messenger(), QStringLiteral("tallora/package_info"))
             .invokeMethod(QStringLiteral("getAll")),
         QStringLiteral("root"));
  // The channel's failure arrives through the event loop, unlike the virtual sleeps above.
  testing_support::pumpEvents();
  ASSERT_EQ(reports.size(), 1);
  EXPECT_TRUE(reports[0].error.contains(QStringLiteral("MissingPluginException"))) << reports[0].error.toStdString();
}

TEST(DetachSink, AThrowingSinkIsContainedAndAnEmptySinkRestoresTheDefault) {
  int calls = 0;
  setUnhandledErrorSink([&calls](const QString&, const QString&) {
    ++calls;
    throw std::runtime_error("sink broken");
  });
  detach(failAtOnce(), QStringLiteral("x"));  // must not throw out of detach
  EXPECT_EQ(calls, 1);
  setUnhandledErrorSink({});
  testing::internal::CaptureStderr();
  detach(failAtOnce(), QStringLiteral("default sink"));
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_NE(printed.find("default sink"), std::string::npos);
  EXPECT_NE(printed.find("sin esperar"), std::string::npos);
  EXPECT_EQ(calls, 1);
}

}  // namespace

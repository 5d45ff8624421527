/*
 * Checks how SafeSharedPreferences::getInstance reacts when the preferences channel fails to read.
 * The fixture plays the host side of an in-memory messenger: getAll answers with the queued errors
 * first and then with a fixed value map. Each test queues its errors, runs the opening to its end,
 * and then looks at the result or exception, the number of getAll calls and the warnings in a real
 * log file.
 */
#include "base/time/virtual_time_source.h"
#include "services/log/local_log_service.h"
#include "services/settings/safe_shared_preferences.h"
#include "support/async_test.h"

#include <QCborArray>
#include <QCborMap>
#include <QFile>
#include <QTemporaryDir>
#include <engine/channels.h>
#include <gtest/gtest.h>

using testing_support::runTask;

namespace {

// A preferences service that answers getAll with the scripted errors first.
class SafePreferencesTest : public ::testing::Test {
protected:
  void SetUp() override {
    LocalLogService::stop();
    TimeSource::setCurrent(&clock_);
    ASSERT_TRUE(dir_.isValid());
    // The warnings are read back from disk, so the log must be running in the temporary folder
    // before any test body opens the preferences.
    runTask(LocalLogService::init(dir_.path(), QStringLiteral("1.4.0"), QStringLiteral("27")));
    // The channel object is a temporary; the handler has to remain registered with messenger_
    // after this statement, for as long as the test runs.
    engine::MethodChannel(&messenger_.hostSide(), QString::fromLatin1(engine::channels::kPreferences))
        .setMethodCallHandler([this](const engine::MethodCall& call, engine::MethodResult result) {
          if (call.method != QStringLiteral("getAll")) return result.notImplemented();
          // Failed answers count too, so calls_ shows a retry: 1 means a single attempt, 2 means
          // one retry.
          ++calls_;
          if (!errors_.isEmpty()) {
            // Each call uses up one error. With one queued the retry succeeds; with two the retry
            // fails as well.
            const auto [code, details] = errors_.takeFirst();
            return result.error(code, QStringLiteral("no se pudo leer"), details);
          }
          QCborMap values;
          values.insert(QStringLiteral("dismissed_notification_ids"),
                        QCborArray::fromStringList({QStringLiteral("a"), QStringLiteral("b")}));
          result.success(values);
        });
  }
  void TearDown() override {
    LocalLogService::stop();
    TimeSource::setCurrent(nullptr);
  }
  // An unreadable log gives an empty text, which makes warnings() return 0.
  QString log() const {
    QFile f(LocalLogService::filePath());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  int warnings() const { return int(log().count(QStringLiteral("⚠️ [Prefs] "))); }

  VirtualTimeSource clock_;
  QTemporaryDir dir_;
  engine::EngineMessenger messenger_;
  QList<std::pair<QString, QCborValue>> errors_;
  int calls_ = 0;
};

TEST_F(SafePreferencesTest, OpensAStoreThatReadsWell) {
  const SharedPreferencesInstance prefs = runTask(SafeSharedPreferences::getInstance(&messenger_.appSide()));
  EXPECT_EQ(prefs.values.value(QStringLiteral("dismissed_notification_ids")).toStringList(),
            (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
  EXPECT_EQ(calls_, 1);
  EXPECT_EQ(warnings(), 0);
}

TEST_F(SafePreferencesTest, AFormatErrorIsLoggedAndRetriedOnce) {
  // No details come with this error, so the warning names shared_preferences.json; the next test
  // passes a file name and expects that one instead.
  errors_ << std::pair{QStringLiteral("read-failed"), QCborValue()};
  const SharedPreferencesInstance prefs = runTask(SafeSharedPreferences::getInstance(&messenger_.appSide()));
  EXPECT_EQ(calls_, 2);
  EXPECT_EQ(prefs.values.size(), 1);
  EXPECT_TRUE(
      log().contains(QStringLiteral("] ⚠️ [Prefs] shared_preferences.json corrupto — se aparta y se recrea\n"
                                    "ERROR: read-failed: no se pudo leer\n")));
  EXPECT_EQ(warnings(), 1);
}

TEST_F(SafePreferencesTest, ASecondFailureReachesTheCaller) {
  QCborMap details;
  details.insert(QStringLiteral("file"), QStringLiteral("prefs.json"));
  errors_ << std::pair{QStringLiteral("read-failed"), QCborValue(details)}
          << std::pair{QStringLiteral("read-failed"), QCborValue(details)};
  try {
    runTask(SafeSharedPreferences::getInstance(&messenger_.appSide()));
    FAIL() << "expected the second failure";
  } catch (const engine::PlatformException& e) {
    EXPECT_EQ(e.code, QStringLiteral("read-failed"));
  }
  EXPECT_EQ(calls_, 2);
  // Two reads failed but only the first is logged; the second goes to the caller as an exception.
  EXPECT_EQ(warnings(), 1);
  EXPECT_TRUE(log().contains(QStringLiteral("⚠️ [Prefs] prefs.json corrupto")));
}

TEST_F(SafePreferencesTest, OtherFailuresPassWithoutWarningOrRetry) {
  errors_ << std::pair{QStringLiteral("write-failed"), QCborValue()};
  EXPECT_THROW(runTask(SafeSharedPreferences::getInstance(&messenger_.appSide())), engine::PlatformException);
  EXPECT_EQ(calls_, 1);
  EXPECT_EQ(warnings(), 0);

  // With no handler registered the call fails with a different exception type, which must also
  // pass through unlogged.
  engine::EngineMessenger nobody;
  EXPECT_THROW(runTask(SafeSharedPreferences::getInstance(&nobody.appSide())), engine::MissingPluginException);
  EXPECT_EQ(warnings(), 0);
}

}  // namespace

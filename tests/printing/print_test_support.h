#pragma once
// Shared by the print tests: the Sunmi printer calls as readable lines, a
// driver that runs a task to its end on a virtual clock, and a fixture with
// that clock, the local log, a recording PDF viewer and the console lines.

#include "recording_viewer_launcher.h"
#include "support/async_test.h"
#include "support/test_engine.h"

#include "base/console/console.h"
#include "base/time/virtual_time_source.h"
#include "services/log/local_log_service.h"
#include "services/printing/print_hand_off.h"

#include <gtest/gtest.h>

#include <engine/channels.h>

#include <QCborArray>
#include <QCborMap>
#include <QCoreApplication>
#include <QCoro/QCoroTask>

#include <optional>

namespace print_test {

// "text 24bc RESUMEN GENERAL", "cols Cajero:/6 24l | ana/6 24r", "feed 1",
// "printSeparatorLine": size, "b" when bold, the alignment's first letter.
inline QStringList sunmiTranscript(const testing_support::TestEngine& platform) {
  QStringList out;
  for (const auto& call : platform.calls(engine::channels::kSunmiPrinter)) {
    if (call.method == u"bindPrinter") continue;  // the connection, not the ticket
    const QCborMap args = call.args.toMap();
    auto styled = [](const QCborMap& style) {
      return QStringLiteral("%1%2%3")
          .arg(style[QStringLiteral("fontSize")].toInteger())
          .arg(style[QStringLiteral("bold")].toBool() ? QStringLiteral("b") : QString())
          .arg(style[QStringLiteral("align")].toString().left(1));
    };
    if (call.method == u"printText") {
      out << QStringLiteral("text ") + styled(args[QStringLiteral("style")].toMap()) + QStringLiteral(" ") +
                 args[QStringLiteral("text")].toString();
    } else if (call.method == u"printColumns") {
      QStringList cols;
      for (const QCborValue& c : args[QStringLiteral("columns")].toArray()) {
        const QCborMap m = c.toMap();
        cols << QStringLiteral("%1/%2 %3")
                    .arg(m[QStringLiteral("text")].toString())
                    .arg(m[QStringLiteral("width")].toInteger())
                    .arg(styled(m[QStringLiteral("style")].toMap()));
      }
      out << QStringLiteral("cols ") + cols.join(QStringLiteral(" | "));
    } else if (call.method == u"lineWrap") {
      out << QStringLiteral("feed %1").arg(args[QStringLiteral("lines")].toInteger());
    } else {
      out << call.method;
    }
  }
  return out;
}

// Runs `task` to its end, moving `clock` whenever the task waits on it; adds
// the virtual time waited to `*waited`. What the task throws is thrown here.
template <class T>
T driveOnClock(QCoro::Task<T> task, VirtualTimeSource& clock, qint64* waited) {
  const auto running = testing_support::start<T>(std::move(task));
  while (!running->done) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const qint64 next = clock.msUntilNextTimer();
    if (next >= 0 && !running->done) {
      if (waited) *waited += next;
      clock.advance(next);
    }
  }
  if (running->error) std::rethrow_exception(running->error);
  return std::move(*running->value);
}

class PrintHelperTest : public ::testing::Test {
protected:
  void SetUp() override {
    TimeSource::setCurrent(&clock_);
    testing_support::runTask(
        LocalLogService::init(platform.documentsDir(), QStringLiteral("1.0.0"), QStringLiteral("1")));
    previousSink_ = Console::setSink([this](const QString& line) { console << line; });
  }
  void TearDown() override {
    Console::setSink(std::move(previousSink_));
    TimeSource::setCurrent(nullptr);
  }

  template <class T>
  T drive(QCoro::Task<T> task) {
    return driveOnClock(std::move(task), clock_, &waited);
  }
  QStringList sunmiTranscript() const { return print_test::sunmiTranscript(platform); }
  // Prints to the recording viewer (a fixture with a container puts it in its output).
  PrintOutput output() const {
    PrintOutput o;
    o.viewer = viewer;
    return o;
  }

  VirtualTimeSource clock_;
  testing_support::TestEngine platform;
  std::shared_ptr<RecordingViewerLauncher> viewer = std::make_shared<RecordingViewerLauncher>();
  QStringList console;
  qint64 waited = 0;

private:
  Console::Sink previousSink_;
};

}  // namespace print_test

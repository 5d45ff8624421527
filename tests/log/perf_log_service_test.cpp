/*
 * Runs the static PerfLogService through minutes of virtual time and compares the text file it
 * writes. The fixture supplies a temporary folder, a clock that tests advance by hand and a route
 * callback; frames go in through reportFrames, and advancing the clock triggers the minute flush.
 * The service's state is shared by the whole process, so it is stopped before and after each
 * fixture test. The last two tests paint a real widget, first with the probe alone, then with the
 * service attached to the window.
 */
#include "base/time/virtual_time_source.h"
#include "services/log/local_log_service.h"
#include "services/log/paint_frame_probe.h"
#include "services/log/perf_log_service.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

class PerfLogTest : public ::testing::Test {
protected:
  void SetUp() override {
    // A running service ignores a second start, so one left over from an earlier test has to go
    // before the virtual clock is installed.
    PerfLogService::stop();
    TimeSource::setCurrent(&clock_);
    ASSERT_TRUE(dir_.isValid());
  }
  void TearDown() override {
    // Stopped while clock_ is still installed: the fixture's members are destroyed after TearDown,
    // and nothing may refer to them by then.
    PerfLogService::stop();
    TimeSource::setCurrent(nullptr);
  }

  QString path(const QString& name = PerfLogService::fileName()) const { return dir_.filePath(name); }
  // A file that cannot be opened gives an empty list, an empty file one empty string. The last
  // newline is cut before splitting; otherwise every list would end in an extra empty entry.
  QStringList lines(const QString& name = PerfLogService::fileName()) const {
    QFile f(path(name));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.isEmpty() || text.endsWith(QLatin1Char('\n')));
    text.chop(1);
    return text.split(QLatin1Char('\n'));
  }
  void start(const QString& version = QStringLiteral("1.4.0+27")) {
    // The callback reads route_ each time it is asked, so a test can change the screen after
    // start. With nullptr as the window, frames come only from reportFrames.
    PerfLogService::start(
        dir_.path(), [this] { return route_; }, nullptr, version);
  }
  static PerfFrameTiming frame(qint64 totalUs, qint64 buildUs = 0, qint64 rasterUs = 0) {
    // Build and raster lie at the end of the frame, as reported by the toolkit.
    const qint64 v = 1'000'000;
    // For frame(250'000, 30'500, 200'900) the end is 1'250'000, raster starts at 1'049'100 and
    // build at 1'018'600; the time before build counts only in the total.
    const qint64 end = v + totalUs;
    return PerfFrameTiming{v, end - rasterUs - buildUs, end - rasterUs, end - rasterUs, end};
  }

  VirtualTimeSource clock_;  // 2026-01-15 09:00:00 local
  QTemporaryDir dir_;
  QString route_ = QStringLiteral("/ventas");
};

const QRegularExpression kMemoryAtEnd(QStringLiteral("  \\d+$"));

TEST_F(PerfLogTest, StartsOnceWithTheSessionHeader) {
  start();
  PerfLogService::start(
      dir_.path(), [] { return QStringLiteral("/otra"); }, nullptr, QStringLiteral("9.9.9"));
  EXPECT_EQ(lines(), (QStringList{QStringLiteral("==== Sesión 2026-01-15 09:00:00 · Tallora 1.4.0+27 · ") +
                                      LocalLogService::platformName() + QLatin1Char(' ') +
                                      LocalLogService::systemVersion() + QStringLiteral(" · ") +
                                      QString::number(QThread::idealThreadCount()) + QStringLiteral(" núcleos ===="),
                                  PerfLogService::columnHeader()}));
  EXPECT_EQ(PerfLogService::columnHeader(),
            QStringLiteral("hora  pantalla  cuadros  prom_ms  p95_ms  max_ms  build_ms  raster_ms  tirones>16  "
                           "tirones>50  congel>200  memoria_MB"));
  EXPECT_EQ(PerfLogService::file(), path());
}

TEST_F(PerfLogTest, WithoutAVersionNothingStandsInItsPlace) {
  start(QString());
  EXPECT_TRUE(lines().first().contains(QStringLiteral(" · Tallora  · ")));
}

TEST_F(PerfLogTest, MinuteLineStatistics) {
  start();
  QList<PerfFrameTiming> frames;
  for (int i = 1; i <= 20; ++i) frames << frame(i * 1'000, 400, 600);  // 1 … 20 ms
  // After the swap the 20 ms frame is first and the 1 ms frame last, so a maximum read from the
  // last unsorted entry would be 1.0.
  frames.swapItemsAt(0, 19);  // out of order: the percentile needs the sorted durations
  PerfLogService::reportFrames(frames);

  clock_.advance(59'999);
  EXPECT_EQ(lines().size(), 2);
  clock_.advance(1);
  const QString line = lines().last();
  // avg 10.5, p95 = sorted[round(19 × 0.95) = 18] = 19 ms, max 20 ms; 17 … 20 ms are over 16.7 ms.
  EXPECT_TRUE(
      line.startsWith(QStringLiteral("2026-01-15 09:01:00  /ventas  20  10.5  19.0  20.0  0.4  0.6  4  0  0  ")))
      << line.toStdString();
  EXPECT_TRUE(kMemoryAtEnd.match(line).hasMatch()) << line.toStdString();
  EXPECT_GT(line.section(QStringLiteral("  "), -1).toInt(), 0);

  // The next minute starts from zero.
  clock_.advance(60'000);
  // A minute without frames still writes its row, with dashes for the durations and zeros for the
  // counters.
  EXPECT_TRUE(lines().last().startsWith(QStringLiteral("2026-01-15 09:02:00  /ventas  0  -  -  -  -  -  0  0  0  ")))
      << lines().last().toStdString();
}

TEST_F(PerfLogTest, FreezeLineAndCounters) {
  start();
  route_ = QStringLiteral("/caja");
  clock_.advance(30'000);
  // Average (250 + 60 + 20) / 3 = 110.0; p95 takes index round(2 × 0.95) = 2, the longest frame.
  // Build averages 30.5 / 3 = 10.2 and raster 200.9 / 3 = 67.0, while the freeze line cuts the
  // same values to whole milliseconds, 30 and 200.
  PerfLogService::reportFrames({frame(250'000, 30'500, 200'900), frame(60'000), frame(20'000)});
  clock_.advance(30'000);
  const QStringList all = lines();
  ASSERT_EQ(all.size(), 4);
  EXPECT_EQ(all.at(2),
            QStringLiteral("2026-01-15 09:00:30  ⚠️ CONGELAMIENTO 250 ms en /caja (build 30 ms, raster 200 ms)"));
  EXPECT_TRUE(
      all.at(3).startsWith(QStringLiteral("2026-01-15 09:01:00  /caja  3  110.0  250.0  250.0  10.2  67.0  3  2  1  ")))
      << all.at(3).toStdString();
}

TEST_F(PerfLogTest, RouteFallsBackToTheLastKnownOrQuestionMark) {
  // One call per minute row: null gives "?", the second gives a route, and the third throws, so
  // the row repeats the last known route. A call made by start itself would shift these results.
  int calls = 0;
  PerfLogService::start(dir_.path(),
                        [&calls]() -> QString {
                          ++calls;
                          if (calls == 1) return QString();
                          if (calls == 2) return QStringLiteral("/inicio");
                          throw std::runtime_error("sin router");
                        },
                        nullptr, {});
  clock_.advance(60'000);
  clock_.advance(60'000);
  clock_.advance(60'000);
  const QStringList all = lines();
  ASSERT_EQ(all.size(), 5);
  EXPECT_EQ(all.at(2).section(QStringLiteral("  "), 1, 1), QStringLiteral("?"));
  EXPECT_EQ(all.at(3).section(QStringLiteral("  "), 1, 1), QStringLiteral("/inicio"));
  EXPECT_EQ(all.at(4).section(QStringLiteral("  "), 1, 1), QStringLiteral("/inicio"));
}

TEST_F(PerfLogTest, RotatesAboveThreeMebibytes) {
  {
    QFile old(path(PerfLogService::oldFileName()));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("anterior\n");
  }
  // The service starts while the log is still small, because start rotates an oversized file
  // itself and the flush would then have nothing to move.
  start();
  // The log grows past the limit: the next flush appends, then moves it aside.
  {
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(QByteArray(PerfLogService::kRotateAboveBytes, 'x') + '\n');
  }
  clock_.advance(60'000);
  EXPECT_FALSE(QFile::exists(path()));
  const QStringList old = lines(PerfLogService::oldFileName());
  EXPECT_TRUE(old.first().startsWith(QStringLiteral("==== Sesión ")));
  EXPECT_TRUE(old.last().startsWith(QStringLiteral("2026-01-15 09:01:00  /ventas  0  ")));

  clock_.advance(60'000);
  const QStringList fresh = lines();
  // The session header went away with the old file; the new one begins directly with a minute row.
  ASSERT_EQ(fresh.size(), 1);
  EXPECT_TRUE(fresh.first().startsWith(QStringLiteral("2026-01-15 09:02:00  /ventas  0  ")));
}

TEST_F(PerfLogTest, ALargeLogIsRotatedAtStart) {
  {
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(PerfLogService::kRotateAboveBytes + 1, 'x'));
  }
  start();
  EXPECT_EQ(QFileInfo(path(PerfLogService::oldFileName())).size(), PerfLogService::kRotateAboveBytes + 1);
  EXPECT_EQ(lines().size(), 2);
}

TEST_F(PerfLogTest, WithoutASupportFolderItStaysOff) {
  PerfLogService::start(QString(), [] { return QStringLiteral("/"); }, nullptr, {});
  // At 300 ms this would be a freeze, yet no line, timer or file may come from it.
  PerfLogService::reportFrames({frame(300'000)});
  clock_.advance(60'000);
  EXPECT_EQ(clock_.pendingTimers(), 0);
  EXPECT_EQ(PerfLogService::file(), QString());
  EXPECT_EQ(PerfLogService::file(dir_.path()), path());
  EXPECT_TRUE(QDir(dir_.path()).isEmpty());
}

// A window whose painting takes 250 ms of the probe's clock.
class SlowWidget : public QWidget {
public:
  // The counter belongs to the test, which must keep it alive as long as the widget.
  explicit SlowWidget(qint64* clockUs) : clockUs_(clockUs) { resize(120, 80); }
  int paints = 0;

protected:
  void paintEvent(QPaintEvent*) override {
    ++paints;
    *clockUs_ += 250'000;
  }

private:
  qint64* clockUs_;
};

TEST(PaintFrameProbeTest, TimesRepaintsOfTheWindow) {
  qint64 nowUs = 5'000'000;
  SlowWidget window(&nowUs);
  QList<PerfFrameTiming> frames;
  auto* probe = new PaintFrameProbe(
      &window, [&frames](const PerfFrameTiming& f) { frames << f; }, [&nowUs] { return nowUs += 1'000; });
  window.show();
  QApplication::processEvents();
  // Showing the window may already have produced frames; only the update below is to be measured.
  frames.clear();
  const int paintsBefore = window.paints;

  window.update();
  QApplication::processEvents();
  ASSERT_EQ(frames.size(), 1);
  EXPECT_EQ(window.paints, paintsBefore + 1);  // the event still reaches the window
  // 1 ms to the first paint, then 250 ms of painting and 1 ms more.
  EXPECT_EQ(frames[0].buildUs(), 1'000);
  EXPECT_EQ(frames[0].rasterUs(), 251'000);
  EXPECT_EQ(frames[0].totalUs(), 252'000);

  frames.clear();
  window.repaint();
  ASSERT_EQ(frames.size(), 1);
  // repaint() paints before it returns, without a queued update, so only the painting and one
  // clock step are certain.
  EXPECT_GE(frames[0].totalUs(), 251'000);

  delete probe;
  window.update();
  QApplication::processEvents();
  EXPECT_EQ(frames.size(), 1);
}

TEST_F(PerfLogTest, FramesOfThePaintSourceReachTheLog) {
  qint64 nowUs = 0;
  SlowWidget window(&nowUs);
  // Shown and painted before the service starts, so that the single update afterwards gives a
  // count of exactly 1.
  window.show();
  QApplication::processEvents();
  PerfLogService::start(dir_.path(), [] { return QStringLiteral("/inicio"); }, &window, {});
  window.update();
  QApplication::processEvents();
  clock_.advance(60'000);
  const QStringList all = lines();
  ASSERT_EQ(all.size(), 3);
  EXPECT_TRUE(all.last().section(QStringLiteral("  "), 1, 2) == QStringLiteral("/inicio  1"))
      << all.last().toStdString();
}

}  // namespace

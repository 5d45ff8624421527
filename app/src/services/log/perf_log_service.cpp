/*
 * Gathers frame timings in one process-wide state and turns them into lines appended to a text
 * log. Frames enter through reportFrames, from the probe or from a direct caller, and add to sums,
 * counters and a list of totals; a frozen frame also queues a line of its own. The repeating timer
 * runs writeMinuteLine, which condenses those figures into one line, resets them and flushes.
 * Queued lines wait in memory until a flush, so a freeze line reaches the disk together with the
 * next minute line. An empty path means the log is off, and the collecting and writing functions
 * return early on it.
 */
#include "services/log/perf_log_service.h"

#include "base/time/time_source.h"
#include "services/log/local_log_service.h"
#include "services/log/paint_frame_probe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStringList>
#include <QThread>
#include <algorithm>
#include <cmath>

#if defined(Q_OS_LINUX)
#include <unistd.h>
#elif defined(Q_OS_MACOS)
#include <mach/mach.h>
#endif

namespace {

// The sums, counters and totals cover the frames since the last minute line. `started` can be true
// while `path` is empty: start was called but the log stays off.
struct PerfState {
  bool started = false;
  QString path;
  PerfLogService::RouteCallback route;
  QString lastRoute;
  QStringList pending;
  // Single totals are kept, not just a sum, because the 95th percentile and the maximum are read
  // from the sorted list.
  QList<qint64> totalsUs;
  qint64 buildSumUs = 0;
  qint64 rasterSumUs = 0;
  int over16 = 0;
  int over50 = 0;
  int over200 = 0;
  TimerHandle timer;
  // The probe is a child of the watched window and dies with it; QPointer then turns null, so stop
  // never deletes it twice.
  QPointer<PaintFrameProbe> probe;
};

// Process-wide on purpose, like the log it writes to: one window, one probe.
PerfState& perf() {
  static PerfState s;
  return s;
}

// Answers 0 when the figure cannot be read, which the minute line prints as 0 MB.
qint64 residentMemoryBytes() {
#if defined(Q_OS_LINUX)
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  if (fields.size() < 2) return 0;
  // The second field of statm counts resident pages, not bytes: 25600 pages of 4096 bytes are
  // 104857600 bytes, printed as 100.
  return fields.at(1).trimmed().toLongLong() * qint64(sysconf(_SC_PAGESIZE));
#elif defined(Q_OS_MACOS)
  mach_task_basic_info info;
  mach_msg_type_number_t count = MACH_TASK_BASIC_INFO_COUNT;
  if (task_info(mach_task_self(), MACH_TASK_BASIC_INFO, reinterpret_cast<task_info_t>(&info), &count) != KERN_SUCCESS)
    return 0;
  return qint64(info.resident_size);
#else
  return 0;
#endif
}

// An empty answer or an exception from the callback leaves the last known screen in place; "?"
// stands in until one has been known.
QString currentRoute() {
  PerfState& s = perf();
  if (s.route) {
    try {
      const QString route = s.route();
      if (!route.isEmpty()) s.lastRoute = route;
    } catch (...) {
      // Keep the last known screen.
    }
  }
  return s.lastRoute.isEmpty() ? QStringLiteral("?") : s.lastRoute;
}

QString ms1(double us) { return QString::number(us / 1000.0, 'f', 1); }

void rotateIfLarge() {
  const PerfState& s = perf();
  if (s.path.isEmpty()) return;
  const QFileInfo info(s.path);
  if (!info.exists() || info.size() <= PerfLogService::kRotateAboveBytes) return;
  const QString old = info.dir().absoluteFilePath(PerfLogService::oldFileName());
  // QFile::rename does not overwrite, so the previous old file has to go first. One old generation
  // is kept.
  if (QFile::exists(old)) QFile::remove(old);
  QFile::rename(s.path, old);  // a failure leaves the file growing
}

// The queue is emptied before the file is opened: if the open fails those lines are lost, but the
// queue cannot grow without end.
void flush() {
  PerfState& s = perf();
  if (s.path.isEmpty() || s.pending.isEmpty()) return;
  const QByteArray text = (s.pending.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
  s.pending.clear();
  QFile file(s.path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
    file.write(text);
    file.close();
  }
  // Comes after the close, because some platforms refuse to rename an open file. After a rotation
  // the next flush creates a new file.
  rotateIfLarge();
}

QString sessionHeader(const QString& appVersion) {
  return QStringLiteral("==== Sesión ") + PerfLogService::stamp(TimeSource::current().localNow()) +
         QStringLiteral(" · Tallora ") + appVersion + QStringLiteral(" · ") + LocalLogService::platformName() +
         QLatin1Char(' ') + LocalLogService::systemVersion() + QStringLiteral(" · ") +
         QString::number(QThread::idealThreadCount()) + QStringLiteral(" núcleos ====");
}

}  // namespace

QString PerfLogService::fileName() { return QStringLiteral("perf_log.txt"); }
QString PerfLogService::oldFileName() { return QStringLiteral("perf_log.old.txt"); }

QString PerfLogService::columnHeader() {
  return QStringLiteral(
      "hora  pantalla  cuadros  prom_ms  p95_ms  max_ms  build_ms  raster_ms  tirones>16  tirones>50  congel>200  "
      "memoria_MB");
}

QString PerfLogService::stamp(const QDateTime& at) {
  return QString::number(at.date().year()) + at.toString(QStringLiteral("-MM-dd HH:mm:ss"));
}

void PerfLogService::start(const QString& supportDir, RouteCallback currentRouteCallback, QObject* paintSource,
                           const QString& appVersion) {
  PerfState& s = perf();
  if (s.started) return;
  s.started = true;
  s.route = std::move(currentRouteCallback);

  // `started` is already set here, so a start without a usable folder still counts, and later
  // calls do nothing until stop.
  if (supportDir.isEmpty() || !QDir().mkpath(supportDir)) return;
  s.path = QDir(supportDir).absoluteFilePath(fileName());
  // Rotating before the header is queued puts the new session at the top of a fresh file when the
  // old one was too large.
  rotateIfLarge();
  s.pending << sessionHeader(appVersion) << columnHeader();
  flush();

  if (paintSource) {
    s.probe = new PaintFrameProbe(paintSource, [](const PerfFrameTiming& frame) { reportFrames({frame}); });
  }
  s.timer = TimeSource::current().repeating(kMinuteMs, nullptr, [] { writeMinuteLine(); });
}

bool PerfLogService::isStarted() { return perf().started; }

QString PerfLogService::file(const QString& supportDir) {
  const PerfState& s = perf();
  if (!s.path.isEmpty()) return s.path;
  if (supportDir.isEmpty()) return {};
  return QDir(supportDir).absoluteFilePath(fileName());
}

void PerfLogService::reportFrames(const QList<PerfFrameTiming>& frames) {
  PerfState& s = perf();
  if (s.path.isEmpty()) return;
  for (const PerfFrameTiming& f : frames) {
    const qint64 total = f.totalUs();
    s.totalsUs.append(total);
    s.buildSumUs += f.buildUs();
    s.rasterSumUs += f.rasterUs();
    // The limits are strict and the counters overlap: a frame of 250000 µs adds one to all three,
    // one of exactly 16700 µs to none.
    if (total > kJankUs) ++s.over16;
    if (total > kBadJankUs) ++s.over50;
    if (total > kFreezeUs) {
      ++s.over200;
      // The total is rounded but the two parts are cut to whole milliseconds, so they may not add
      // up: 120900 + 129700 µs prints as 251 ms with build 120 and raster 129.
      s.pending << stamp(TimeSource::current().localNow()) + QStringLiteral("  ⚠️ CONGELAMIENTO ") +
                       QString::number(std::llround(double(total) / 1000.0)) + QStringLiteral(" ms en ") +
                       currentRoute() + QStringLiteral(" (build ") + QString::number(f.buildUs() / 1000) +
                       QStringLiteral(" ms, raster ") + QString::number(f.rasterUs() / 1000) + QStringLiteral(" ms)");
    }
  }
}

void PerfLogService::writeMinuteLine() {
  PerfState& s = perf();
  if (s.path.isEmpty()) return;
  const QString memory = QString::number(double(residentMemoryBytes()) / 1048576.0, 'f', 0);
  const QString when = stamp(TimeSource::current().localNow());
  const QString route = currentRoute();
  const qsizetype n = s.totalsUs.size();
  if (n == 0) {
    // Five dashes fill the average, p95, maximum, build and raster columns, so an idle minute has
    // the same twelve fields as columnHeader.
    s.pending << when + QStringLiteral("  ") + route + QStringLiteral("  0  -  -  -  -  -  0  0  0  ") + memory;
  } else {
    QList<qint64> sorted = s.totalsUs;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (qint64 v : sorted) sum += double(v);
    // Index of the nearest rank, always within 0 to n - 1. With 60 frames 59 * 0.95 = 56.05 gives
    // index 56, the fourth slowest; with 10 frames 8.55 rounds to 9, the slowest.
    const auto p95 = qsizetype(std::llround(double(n - 1) * 0.95));
    const QStringList fields{when,
                             route,
                             QString::number(n),
                             ms1(sum / double(n)),
                             ms1(double(sorted.at(p95))),
                             ms1(double(sorted.last())),
                             ms1(double(s.buildSumUs) / double(n)),
                             ms1(double(s.rasterSumUs) / double(n)),
                             QString::number(s.over16),
                             QString::number(s.over50),
                             QString::number(s.over200),
                             memory};
    s.pending << fields.join(QStringLiteral("  "));
  }
  s.totalsUs.clear();
  s.buildSumUs = 0;
  s.rasterSumUs = 0;
  s.over16 = s.over50 = s.over200 = 0;
  flush();
}

void PerfLogService::stop() {
  PerfState& s = perf();
  s.timer.cancel();
  // Must come before the state is replaced, which would drop the pointer and leave the probe
  // filtering the window's events.
  delete s.probe.data();
  s = PerfState();
}

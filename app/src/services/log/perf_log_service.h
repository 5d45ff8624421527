#pragma once
// How smoothly the interface runs: once a minute one line of frame statistics
// for the screen shown, and a line for every frozen frame, in "perf_log.txt"
// in the application support folder (rotated to "perf_log.old.txt" above
// 3 MiB). Frames come from the paint timing of the main window (PaintFrameProbe).
// UI thread only.
//
//   PerfLogService::start(supportDir, [] { return currentLocation(); }, mainWindow, version.fullLabel());

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

class QObject;

// One finished frame, in microseconds of a monotonic clock.
struct PerfFrameTiming {
  qint64 vsyncStartUs = 0;
  qint64 buildStartUs = 0;
  qint64 buildEndUs = 0;
  qint64 rasterStartUs = 0;
  qint64 rasterEndUs = 0;

  qint64 totalUs() const { return rasterEndUs - vsyncStartUs; }
  qint64 buildUs() const { return buildEndUs - buildStartUs; }
  qint64 rasterUs() const { return rasterEndUs - rasterStartUs; }
};

class PerfLogService {
public:
  static constexpr qint64 kRotateAboveBytes = 3'145'728;
  static constexpr qint64 kMinuteMs = 60'000;
  static constexpr qint64 kJankUs = 16'700;
  static constexpr qint64 kBadJankUs = 50'000;
  static constexpr qint64 kFreezeUs = 200'000;

  // Returns the location of the screen shown; may throw (the last one is kept).
  using RouteCallback = std::function<QString()>;

  // Starts the log once; later calls do nothing. Writes the session header,
  // watches the paint timing of `paintSource` (the main window; none: frames
  // come only through reportFrames) and writes a minute line every 60 seconds
  // of TimeSource::current(). An empty `supportDir` leaves the log off.
  static void start(const QString& supportDir, RouteCallback currentRoute, QObject* paintSource = nullptr,
                    const QString& appVersion = {});
  static bool isStarted();

  // The current log file when started, else "perf_log.txt" in `supportDir`;
  // empty when neither is known.
  static QString file(const QString& supportDir = {});
  static QString fileName();     // "perf_log.txt"
  static QString oldFileName();  // "perf_log.old.txt"

  // Frames finished since the last report.
  static void reportFrames(const QList<PerfFrameTiming>& frames);
  // The minute timer's work: adds the minute line, resets the counters and flushes.
  static void writeMinuteLine();

  // "yyyy-MM-dd HH:mm:ss", the year unpadded.
  static QString stamp(const QDateTime& at);
  static QString columnHeader();

  // Back to the state before the first start: off and not started, counters
  // cleared, timer and probe dropped.
  static void stop();
};

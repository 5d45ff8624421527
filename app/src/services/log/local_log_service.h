#pragma once
// The installation's error log: "pos_error_log.txt" in the documents folder.
// Every area writes its errors and notable events here; the hidden log viewer
// reads it back. UI thread only (calls from another thread are posted to it).
//
//   co_await LocalLogService::init(documentsDir, version, buildNumber);  // start-up, awaited
//   LocalLogService::log(QStringLiteral("🤖 [Main] ..."));
//   LocalLogService::log(QStringLiteral("❌ [Caja] No se pudo cerrar"), errorText, stackText);
//
// Entries logged before init() are kept in memory and written after it. While
// init trims the file (on a background thread) or clearLogs empties it, new
// entries wait in memory and are written once the file is free again, after
// the session-start entry; nothing written during the session is ever lost
// to the trim.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

class LocalLogService {
public:
  static constexpr qsizetype kMaxChars = 5'242'880;       // kept after a trim, in UTF-16 units
  static constexpr qint64 kRetentionSeconds = 5'184'000;  // 60 days
  static constexpr qint64 kViewerTailBytes = 204'800;     // the viewer never reads more
  static constexpr int kMaxWaitingEntries = 2'000;        // held before init / during a trim

  static QString fileName();  // "pos_error_log.txt"

  // Opens the log in `documentsDir` (created when missing), trims it, then
  // writes the session-start entry. An empty `version` stands for unknown
  // package information ("v?"). Never fails; an empty or unusable folder
  // leaves the log off (entries dropped) unless an earlier init opened it.
  static QCoro::Task<void> init(QString documentsDir, QString version, QString buildNumber);
  // Again with the folder and version of the last init (the sign-in dialog's
  // call): trims and writes a new session-start entry.
  static QCoro::Task<void> init();
  // An init ran (even one that left the log off) and no stop since.
  static bool isStarted();

  // Writes one entry now (or queues it, see above). `error` and `stackTrace`
  // are written only when not empty. Never throws.
  static void log(const QString& message, const QString& error = {}, const QString& stackTrace = {});

  // NUL runs become "[N bytes nulos]"; other control characters except tab,
  // line feed and carriage return become "?".
  static QString sanitize(const QString& text);

  // The text for the viewer: the whole file, or its last 204,800 bytes from
  // the first entry start behind a "(Mostrando solo lo más reciente …)" line.
  static QCoro::Task<QString> readLogs();
  // Empties the file. Never fails.
  static QCoro::Task<void> clearLogs();

  // Full path of the log file; empty while the log is off.
  static QString filePath();

  // Building blocks, public for the viewer and for tests.
  // `at` in microseconds since the epoch: written in local time to the
  // millisecond, plus three digits of microseconds when they are not zero.
  static QString formatEntry(qint64 atMicros, const QString& message, const QString& error = {},
                             const QString& stackTrace = {});
  static QString formatEntry(const QDateTime& at, const QString& message, const QString& error = {},
                             const QString& stackTrace = {});
  static QString timestamp(qint64 atMicros);
  static QString sessionStartMessage(const QString& version, const QString& buildNumber);
  // The trimming rules on a text: entries before `cutoffDate` ("yyyy-MM-dd")
  // dropped, then cut to the last kMaxChars at an entry start.
  static QString trimText(const QString& text, const QString& cutoffDate);
  // Position of the first line starting "[yyyy-MM-dd" at or after `from`, or -1.
  static qsizetype firstEntryStart(const QString& text, qsizetype from = 0);

  // Platform name and system version as written in the session lines.
  static QString platformName();
  static QString systemVersion();

  // Back to the state before the first init: waits for the file jobs, then
  // closes the log. Entries logged afterwards wait in memory for the next init.
  static void stop();
};

#pragma once
// What the about page shows, without widgets: the update card's state, the
// dates in Spanish, the release notes of the installed version and the
// older ones, and the export of the performance log into Downloads.

#include "services/update/app_version_info.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace about {

enum class UpdateState { checking, noAnswer, upToDate, newer };

struct UpdateView {
  UpdateState state = UpdateState::checking;
  QString title;
  QString subtitle;  // empty: none
  bool refresh = false;
  std::optional<QString> downloadUrl;
};

// `published`: none while the fetch runs; a value (none inside) when it gave
// nothing; `failed` when it failed; `notConfigured` when there is no update
// host to ask (said as such, not as a connection failure).
UpdateView updateView(const QString& installed, bool checking, bool failed,
                      const std::optional<LatestRelease>& published, bool notConfigured = false);

// "5 de marzo de 2026": our month names, the four-digit year.
QString spanishDate(const QDate& date);

// The entry of the installed version (exact text), if any.
std::optional<ReleaseNote> installedNote(const QList<ReleaseNote>& notes, const QString& version);
// "y 4 mejora(s) más" for five highlights; empty for fewer than two.
QString moreHighlightsLine(const ReleaseNote& note);
// The other versions in file order, at most 4, each with at most 3 highlights.
QList<ReleaseNote> releaseHistory(const QList<ReleaseNote>& notes, const QString& installed);

// The "Sistema" line: the running system's product name and version
// ("Debian GNU/Linux 12 (bookworm)", "macOS Sonoma (14.5)"); the kernel's
// name and version when the system does not say.
QString systemLine();

// "Tallora_rendimiento_YYYY-MM-DD.txt".
QString perfLogExportName(const QDate& today);

struct PerfLogExport {
  enum class Result { noLog, saved, failed };
  Result result = Result::noLog;
  QString name;  // the file written
  QString error;
};
// The older rotation ("perf_log.old.txt" beside the log) followed by the
// current log, written into `downloadsDir` (replacing a file of that name).
// No downloads folder, or any failure to read or write, answers failed.
PerfLogExport exportPerfLog(const QString& logFile, const std::optional<QString>& downloadsDir, const QDate& today);

}  // namespace about

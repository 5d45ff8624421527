/*
 * Prepares the texts and data of the about page: the system line, the update status, the release
 * notes and the export of the performance log. The update view and the note lists are computed
 * from arguments alone, while systemLine() asks the operating system and exportPerfLog() reads and
 * writes files. Failures come back as values in the returned structures, for the page to show.
 */
#include "state/settings/about_info.h"
#include "base/io/atomic_file.h"
#include "base/io/file_bytes.h"

#include "base/format/date_format.h"
#include "services/log/perf_log_service.h"
#include "services/update/app_version_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

namespace about {

QString systemLine() {
  const QString pretty = QSysInfo::prettyProductName().trimmed();
  // Qt answers "unknown" when it cannot name the system; the kernel's type and version then stand
  // in.
  if (!pretty.isEmpty() && pretty.compare(QLatin1String("unknown"), Qt::CaseInsensitive) != 0) return pretty;
  return (QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion()).trimmed();
}

QString spanishDate(const QDate& date) {
  return QString::number(date.day()) + QStringLiteral(" de ") + spanishMonthName(date.month()) +
         QStringLiteral(" de ") + QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
}

namespace {
QString datePart(const LatestRelease& r) {
  // Starts with its own separator and is empty without a date, so both subtitles can append it
  // unconditionally and still end in one full stop.
  return r.releasedAt ? QStringLiteral(" · publicada el ") + spanishDate(r.releasedAt->date()) : QString();
}
}  // namespace

UpdateView updateView(const QString& installed, bool checking, bool failed,
                      const std::optional<LatestRelease>& published, bool notConfigured) {
  UpdateView v;
  // The order of the tests decides the message. A running check hides the outcome of an earlier
  // one, and a missing server is reported before a failure, since advice to check the connection
  // and a refresh button would not help there.
  if (checking) {
    v.title = QStringLiteral("Buscando actualizaciones…");
    return v;
  }
  if (notConfigured) {
    v.state = UpdateState::noAnswer;
    v.title = QStringLiteral("No se buscan actualizaciones");
    v.subtitle = QStringLiteral("Este equipo no tiene configurado un servidor de actualizaciones.");
    return v;
  }
  // An empty version counts as no answer. This test also guards the code below, which reads
  // published without checking it again.
  if (failed || !published || published->version.isEmpty()) {
    v.state = UpdateState::noAnswer;
    v.title = QStringLiteral("No se pudo verificar si hay actualizaciones");
    v.subtitle = QStringLiteral("Revisa tu conexión a internet.");
    v.refresh = true;
    return v;
  }
  // An installed version ahead of the published one also counts as up to date.
  if (AppVersionService::compare(published->version, installed) <= 0) {
    v.state = UpdateState::upToDate;
    v.title = QStringLiteral("Tienes la versión más reciente");
    v.subtitle = QStringLiteral("Versión ") + published->version + datePart(*published) + QStringLiteral(".");
    v.refresh = true;
    return v;
  }
  v.state = UpdateState::newer;
  v.title = QStringLiteral("Nueva versión ") + published->version + QStringLiteral(" disponible");
  v.subtitle = QStringLiteral("Descárgala e instálala encima de la actual; tus datos se conservan") +
               datePart(*published) + QStringLiteral(".");
  v.downloadUrl = published->fileUrl;
  return v;
}

std::optional<ReleaseNote> installedNote(const QList<ReleaseNote>& notes, const QString& version) {
  for (const ReleaseNote& n : notes)
    if (n.version == version) return n;
  return std::nullopt;
}

QString moreHighlightsLine(const ReleaseNote& note) {
  // The first highlight is left out of the count: four highlights give "y 3 mejora(s) más", and a
  // single one gives no line.
  if (note.highlights.size() < 2) return {};
  return QStringLiteral("y %1 mejora(s) más").arg(note.highlights.size() - 1);
}

QList<ReleaseNote> releaseHistory(const QList<ReleaseNote>& notes, const QString& installed) {
  QList<ReleaseNote> out;
  for (const ReleaseNote& n : notes) {
    // Skipped before counting, so the installed version does not use up one of the four places.
    if (n.version == installed) continue;
    ReleaseNote shown = n;
    // Trims the copy to three highlights; shorter lists stay whole and the caller's notes are
    // untouched.
    shown.highlights = n.highlights.mid(0, 3);
    out.append(shown);
    if (out.size() == 4) break;
  }
  return out;
}

QString perfLogExportName(const QDate& today) {
  return QStringLiteral("Tallora_rendimiento_") + today.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".txt");
}

PerfLogExport exportPerfLog(const QString& logFile, const std::optional<QString>& downloadsDir, const QDate& today) {
  PerfLogExport out;
  if (logFile.isEmpty() || !QFileInfo::exists(logFile)) return out;
  // Set ahead of the work so that every early return below reports a failure; it becomes saved
  // once the write has gone through. A missing log returned above with the default result instead.
  out.result = PerfLogExport::Result::failed;
  out.name = perfLogExportName(today);
  if (!downloadsDir || downloadsDir->isEmpty()) {
    out.error = QStringLiteral("Sin carpeta de Descargas");
    return out;
  }
  QByteArray content;
  // The old file's content goes in front of the current log's. Its absence is normal and skipped,
  // but one that exists and cannot be opened stops the export.
  QFile old(QFileInfo(logFile).dir().filePath(PerfLogService::oldFileName()));
  if (old.exists()) {
    if (!old.open(QIODevice::ReadOnly)) {
      out.error = old.errorString();
      return out;
    }
    content = old.readAll();
  }
  QFile current(logFile);
  if (!current.open(QIODevice::ReadOnly)) {
    out.error = current.errorString();
    return out;
  }
  content += current.readAll();
  try {
    writeFileBytes(*downloadsDir + QLatin1Char('/') + out.name, content);
  } catch (const FileWriteError& e) {
    out.error = e.reason();
    return out;
  }
  out.result = PerfLogExport::Result::saved;
  return out;
}

}  // namespace about

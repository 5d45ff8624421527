// The about page's rules: the update card's state, the notes lines, the
// history, the Spanish dates and the performance-log export.

#include "state/settings/about_info.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace about;

// The text is read as Latin-1, so versions passed here must stay within that character set.
// releasedAt is left alone; the case that needs a publication date sets it on the returned value.
LatestRelease release(const char* version, std::optional<QString> url = std::nullopt) {
  LatestRelease r;
  r.version = QString::fromLatin1(version);
  r.fileUrl = std::move(url);
  return r;
}

// Highlights are numbered from 1: a count of 2 gives "Mejora 1" and "Mejora 2", and 0 gives an
// empty list.
ReleaseNote note(const QString& version, int highlights) {
  ReleaseNote n;
  n.version = version;
  for (int i = 1; i <= highlights; ++i) n.highlights << QStringLiteral("Mejora %1").arg(i);
  return n;
}

TEST(AboutUpdateCard, StatesFollowTheNumericComparison) {
  struct Case {
    const char* installed;
    const char* published;
    UpdateState state;
  };
  // Parts compare as numbers: 1.10.0 beats 1.9.5 because 10 > 9, where a text comparison would say
  // the opposite. A missing part counts as zero, so 1.2 equals 1.2.0. An installed version without
  // digits ranks below 0.0.1, and an empty published version means no answer even though a release
  // was passed.
  for (const Case& c : std::vector<Case>{{"1.2.0", "1.2", UpdateState::upToDate},
                                         {"1.9.5", "1.10.0", UpdateState::newer},
                                         {"—", "0.0.1", UpdateState::newer},
                                         {"2.0.0", "1.9.9", UpdateState::upToDate},
                                         {"1.0.0", "", UpdateState::noAnswer}}) {
    const UpdateView v = updateView(QString::fromUtf8(c.installed), false, false, release(c.published));
    EXPECT_EQ(v.state, c.state) << c.installed << " / " << c.published;
  }
  // The first flag stands for a query still running, the second for one that failed; neither has a
  // release to compare.
  EXPECT_EQ(updateView(QStringLiteral("1.0.0"), true, false, std::nullopt).title,
            QStringLiteral("Buscando actualizaciones…"));
  const UpdateView failed = updateView(QStringLiteral("1.0.0"), false, true, std::nullopt);
  EXPECT_EQ(failed.state, UpdateState::noAnswer);
  EXPECT_TRUE(failed.refresh);
  EXPECT_EQ(failed.subtitle, QStringLiteral("Revisa tu conexión a internet."));
  // Without an update host nothing failed: the page says what is missing.
  const UpdateView idle = updateView(QStringLiteral("1.0.0"), false, true, std::nullopt, true);
  EXPECT_EQ(idle.subtitle, QStringLiteral("Este equipo no tiene configurado un servidor de actualizaciones."));
  EXPECT_FALSE(idle.subtitle.contains(QStringLiteral("conexión")));

  // The file address and the date are both optional, so this case fills them to see the complete
  // card.
  LatestRelease dated = release("1.3.0", QStringLiteral("https://host/tallora-1.3.0.dmg"));
  dated.releasedAt = QDateTime(QDate(2026, 3, 5), QTime(10, 0));
  const UpdateView newer = updateView(QStringLiteral("1.2.0"), false, false, dated);
  EXPECT_EQ(newer.title, QStringLiteral("Nueva versión 1.3.0 disponible"));
  EXPECT_EQ(newer.subtitle,
            QStringLiteral("Descárgala e instálala encima de la actual; tus datos se conservan · publicada el "
                           "5 de marzo de 2026."));
  EXPECT_EQ(newer.downloadUrl, QStringLiteral("https://host/tallora-1.3.0.dmg"));
  EXPECT_FALSE(newer.refresh);
  // A newer release without a file is still announced, but the card has no download to offer.
  EXPECT_FALSE(updateView(QStringLiteral("1.2.0"), false, false, release("1.3.0")).downloadUrl.has_value());
  // The year is padded to four digits (987 becomes 0987) while the day is not padded.
  EXPECT_EQ(spanishDate(QDate(987, 12, 1)), QStringLiteral("1 de diciembre de 0987"));
}

TEST(AboutReleaseNotes, HighlightsAndHistory) {
  // The first highlight is not counted in this line: 1 leaves nothing to add, 5 leaves 4. A null
  // QString equals an empty one, so either result passes.
  EXPECT_EQ(moreHighlightsLine(note(QStringLiteral("1.0"), 1)), QString());
  EXPECT_EQ(moreHighlightsLine(note(QStringLiteral("1.0"), 5)), QStringLiteral("y 4 mejora(s) más"));

  // The installed version comes first, then 1.1.0 to 1.7.0 in rising order. The history drops the
  // installed one and keeps the next four as listed, without sorting, and cuts their five
  // highlights to three.
  QList<ReleaseNote> notes{note(QStringLiteral("2.0.0"), 2)};
  for (int i = 1; i <= 7; ++i) notes << note(QStringLiteral("1.%1.0").arg(i), 5);
  const QList<ReleaseNote> history = releaseHistory(notes, QStringLiteral("2.0.0"));
  ASSERT_EQ(history.size(), 4);
  EXPECT_EQ(history.front().version, QStringLiteral("1.1.0"));
  EXPECT_EQ(history.back().version, QStringLiteral("1.4.0"));
  EXPECT_EQ(history.front().highlights.size(), 3);
  EXPECT_EQ(installedNote(notes, QStringLiteral("2.0.0"))->highlights.size(), 2);
  // The lookup needs the exact text: "2.0" does not find "2.0.0", unlike the update card, which
  // treats a missing part as zero.
  EXPECT_FALSE(installedNote(notes, QStringLiteral("2.0")).has_value());
}

class PerfLogExportTest : public ::testing::Test {
protected:
  void write(const QString& path, const QByteArray& text) {
    QFile f(path);
    // WriteOnly truncates, so a second write replaces the content. A failed assertion here leaves
    // this helper only; the calling test goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QTemporaryDir support, downloads;
  QString log() const { return support.filePath(QStringLiteral("perf_log.txt")); }
  // A fixed day keeps the exported file name predictable.
  const QDate day{2026, 3, 5};
};

TEST_F(PerfLogExportTest, OldLogFirstAndASecondExportReplacesTheFirst) {
  EXPECT_EQ(exportPerfLog(log(), downloads.path(), day).result, PerfLogExport::Result::noLog);
  write(log(), "ahora\n");
  PerfLogExport out = exportPerfLog(log(), downloads.path(), day);
  ASSERT_EQ(out.result, PerfLogExport::Result::saved);
  EXPECT_EQ(out.name, QStringLiteral("Tallora_rendimiento_2026-03-05.txt"));
  EXPECT_EQ(read(downloads.filePath(out.name)), QByteArray("ahora\n"));

  // The exporter is given just the current log's path, so it has to find the old log beside it by
  // name.
  write(support.filePath(QStringLiteral("perf_log.old.txt")), "antes\n");
  write(log(), "despues\n");
  out = exportPerfLog(log(), downloads.path(), day);
  ASSERT_EQ(out.result, PerfLogExport::Result::saved);
  EXPECT_EQ(read(downloads.filePath(out.name)), QByteArray("antes\ndespues\n"));
  // Both exports carry the same day and so the same name, which is why one file remains.
  EXPECT_EQ(QDir(downloads.path()).entryList(QDir::Files).size(), 1);
}

TEST_F(PerfLogExportTest, NoDownloadsFolderOrAnUnwritableOneFails) {
  write(log(), "x");
  const PerfLogExport none = exportPerfLog(log(), std::nullopt, day);
  EXPECT_EQ(none.result, PerfLogExport::Result::failed);
  EXPECT_EQ(none.error, QStringLiteral("Sin carpeta de Descargas"));
  EXPECT_EQ(exportPerfLog(log(), QStringLiteral("/nonexistent/descargas"), day).result, PerfLogExport::Result::failed);
}

TEST(AboutDetails, TheSystemLineNamesTheRunningSystemAndItsVersion) {
  const QString line = systemLine();
  ASSERT_FALSE(line.isEmpty());
#if defined(Q_OS_MACOS)
  EXPECT_TRUE(line.startsWith(QStringLiteral("macOS"))) << line.toStdString();
#else
  EXPECT_FALSE(line.contains(QStringLiteral("macOS"))) << line.toStdString();
#endif
#if defined(Q_OS_LINUX)
  // What the distribution calls itself.
  QFile release(QStringLiteral("/etc/os-release"));
  // When the file cannot be opened, the name and version checks are skipped.
  if (release.open(QIODevice::ReadOnly)) {
    QString name;
    QString version;
    for (const QByteArray& raw : release.readAll().split('\n')) {
      const QString entry = QString::fromUtf8(raw).trimmed();
      // Everything after the first '=' is the value, with its quotes removed: NAME="Some Linux"
      // gives Some Linux.
      const QString value = entry.section(QLatin1Char('='), 1).remove(QLatin1Char('"'));
      // Matching from the start of the line keeps PRETTY_NAME= from being taken for NAME=.
      if (entry.startsWith(QStringLiteral("NAME="))) name = value;
      if (entry.startsWith(QStringLiteral("VERSION_ID="))) version = value;
    }
    if (!name.isEmpty()) {
      EXPECT_TRUE(line.contains(name)) << line.toStdString();
    }
    // VERSION_ID is optional in os-release, so it is checked only when present.
    if (!version.isEmpty()) {
      EXPECT_TRUE(line.contains(version)) << line.toStdString();
    }
  }
#endif
}

}  // namespace

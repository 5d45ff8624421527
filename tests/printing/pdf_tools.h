/*
 * Writes PDF bytes to a temporary file, runs a poppler tool on it and answers the tool's output as
 * text, or nullopt when a step fails. Both text and info go through run, and pageSizes parses what
 * info answered. Ask available first, because a missing tool otherwise looks like any other failed
 * run.
 */
#pragma once
// Reads PDFs back with poppler's command-line tools (pdftotext, pdfinfo).

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

namespace pdf_tools {

inline bool available() {
  return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() &&
         !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty();
}

// Runs `tool args… <file> [-]` on the bytes and answers its standard output.
inline std::optional<QString> run(const QString& tool, const QStringList& args, const QByteArray& pdf, bool toStdout) {
  // Declared before the process, so it is destroyed after it and the folder outlives the tool.
  QTemporaryDir dir;
  if (!dir.isValid()) return std::nullopt;
  const QString path = dir.filePath(QStringLiteral("in.pdf"));
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size()) return std::nullopt;
  // Closing flushes the buffered bytes; the tool could otherwise read a truncated file.
  f.close();
  QStringList all = args;
  all << path;
  // Without "-" pdftotext writes a text file beside its input, while pdfinfo uses standard output
  // anyway.
  if (toStdout) all << QStringLiteral("-");
  QProcess p;
  p.start(tool, all);
  if (!p.waitForFinished(20000) || p.exitCode() != 0) return std::nullopt;
  return QString::fromUtf8(p.readAllStandardOutput());
}

inline std::optional<QString> text(const QByteArray& pdf, QStringList args = {}) {
  return run(QStringLiteral("pdftotext"), args, pdf, true);
}

inline std::optional<QString> info(const QByteArray& pdf) {
  // Given a page range, pdfinfo prints one size line per page. Pages after 99 are not listed.
  return run(QStringLiteral("pdfinfo"),
             {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("99")}, pdf, false);
}

// "Page    2 size: 226.77 x 312.5 pts" lines, as "226.77 x 312.5".
inline QStringList pageSizes(const QString& info) {
  QStringList out;
  for (const QString& line : info.split(u'\n')) {
    // The "Pages:" total also starts with "Page"; requiring " size:" leaves it out.
    if (!line.startsWith(QStringLiteral("Page")) || !line.contains(QStringLiteral(" size:"))) continue;
    QString rest = line.mid(line.indexOf(QStringLiteral("size:")) + 5).trimmed();
    // Cutting at " pts" also drops a trailing paper name such as "(A4)".
    rest = rest.left(rest.indexOf(QStringLiteral(" pts")));
    out << rest;
  }
  return out;
}

}  // namespace pdf_tools

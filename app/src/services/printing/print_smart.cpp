/*
 * Turns a document into a PDF file and hands it to a viewer. The document version renders first
 * and passes the bytes to the other one, which creates a folder, writes the file, awaits the
 * launcher and translates its result. The failures found on the way go through one helper that
 * fills the outcome and writes the log, so a step only supplies its kind and texts. The outcome
 * gains its file path once the write has succeeded, and later failures keep it.
 */
#include "services/printing/print_smart.h"
#include "base/io/atomic_file.h"
#include "base/io/file_bytes.h"

#include "services/printing/layout/document.h"
#include "services/printing/layout/pdf_renderer.h"
#include "store/engine/app_database.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtDebug>

namespace {

// Counts UTF-8 bytes of the whole name: ".pdf" takes 4, which leaves 116 for the stem, or 58
// letters such as "é".
constexpr int kMaxNameBytes = 120;

// `error` goes to the log; `shown` (the error when empty) is what the user reads.
PrintOutcome failed(PrintOutcome outcome, PrintOutcome::Failure failure, const QString& error,
                    const PrintSmartOptions& options, const QString& shown = QString()) {
  outcome.failure = failure;
  // The two texts differ for viewer failures: the log names the program and its exit code, the
  // screen only says that the viewer could not be opened and where the PDF is.
  outcome.error = shown.isEmpty() ? error : shown;
  const QString line = QString::fromUtf16(kPrintErrorLog) + error;
  qWarning().noquote() << line;
  if (options.log) {
    // A log sink that throws must not replace the print failure being reported, so its exception
    // ends here.
    try {
      options.log(line);
    } catch (...) {
      qWarning().noquote() << "❌ [Print] El registro de errores falló";
    }
  }
  return outcome;
}

bool refusedChar(char32_t c) {
  switch (c) {
    case u':':
    case u'*':
    case u'?':
    case u'"':
    case u'<':
    case u'>':
    case u'|':
    case u'/':
    case u'\\':
      return true;
    default:
      return false;
  }
}

}  // namespace

QString PrintOutcome::message() const { return QStringLiteral("Error al imprimir: ") + error; }

QString PrintOutcome::keptFile() const {
  // Only viewer failures leave a finished PDF behind; after a layout or write failure there is
  // none to offer.
  return failure == Failure::ViewerStart || failure == Failure::ViewerExit ? filePath : QString();
}

// Works in steps whose order matters: characters are replaced or dropped, then the ends are
// trimmed, the extension is added and the length is cut. " ../a:b" becomes " .._a_b", then "_a_b",
// and ends as "_a_b.pdf".
QString safePrintFileName(const QString& requested) {
  QString name;
  // Going by code points rather than UTF-16 units keeps characters outside the basic plane, such
  // as emoji, whole.
  for (const char32_t c : requested.toUcs4()) {
    const auto cat = QChar::category(c);
    if (cat == QChar::Other_Control || cat == QChar::Other_Format || cat == QChar::Other_NotAssigned ||
        cat == QChar::Other_Surrogate || c == 0xFFFD)
      continue;
    if (refusedChar(c)) {
      name += u'_';
    } else {
      name += QString::fromUcs4(&c, 1);
    }
  }
  // Leading dots would hide the file (and ".." is not a name).
  qsizetype start = 0;
  while (start < name.size() && (name[start] == u'.' || name[start].isSpace())) ++start;
  name = name.mid(start).trimmed();
  if (name.isEmpty()) return QStringLiteral("documento.pdf");
  // The check ignores case, so "A.PDF" keeps its own ending, while ".pdf" has already lost its dot
  // and becomes "pdf.pdf".
  if (!name.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) name += QStringLiteral(".pdf");

  const QString ext = name.right(4);
  QString stem = name.chopped(4);
  while (!stem.isEmpty() && (stem + ext).toUtf8().size() > kMaxNameBytes) {
    // A surrogate pair is removed as a unit, since half of one is not a valid character.
    stem.chop(stem.size() >= 2 && stem.back().isLowSurrogate() ? 2 : 1);
  }
  // The cut can leave a blank just before the extension.
  stem = stem.trimmed();
  return stem.isEmpty() ? QStringLiteral("documento.pdf") : stem + ext;
}

// The parameters are taken by value because the coroutine suspends while the viewer runs, and
// references could dangle by then.
QCoro::Task<PrintOutcome> printSmart(QByteArray pdf, PrintSmartOptions options) {
  PrintOutcome outcome;
  if (pdf.isEmpty())
    co_return failed(outcome, PrintOutcome::Failure::Layout, QStringLiteral("el documento PDF está vacío"), options);

  // A fresh folder per print keeps the caller's file name and never touches
  // an earlier print's file.
  const QString base = options.tempDir.isEmpty() ? QDir::tempPath() : options.tempDir;
  if (!QDir().mkpath(base))
    co_return failed(outcome, PrintOutcome::Failure::Write,
                     QStringLiteral("no se pudo crear la carpeta temporal %1").arg(base), options);
  QTemporaryDir folder(QDir(base).filePath(QStringLiteral("tallora-print-XXXXXX")));
  if (!folder.isValid())
    co_return failed(outcome, PrintOutcome::Failure::Write,
                     QStringLiteral("no se pudo crear una carpeta en %1: %2").arg(base, folder.errorString()), options);
  // Without this the folder and its PDF would be deleted when this coroutine ends, possibly while
  // the viewer is still opening the file.
  folder.setAutoRemove(false);
  const QString path = folder.filePath(safePrintFileName(options.fileName));

  try {
    writeFileBytes(path, pdf);
  } catch (const FileWriteError& e) {
    co_return failed(outcome, PrintOutcome::Failure::Write, QString::fromUtf8(e.what()), options);
  }
  // Set only after the write succeeded, so an outcome with an earlier failure has an empty path.
  outcome.filePath = path;
  qInfo().noquote() << QString::fromUtf16(kPrintSavedLog) + path;

  const ViewerCommand command = pdfViewerCommand(path);
  std::shared_ptr<PdfViewerLauncher> launcher = options.launcher;
  if (!launcher) launcher = std::make_shared<ProcessPdfViewerLauncher>();
  LaunchResult launched;
  // The exception is noted in flags and reported further down, where the texts shared with the
  // other viewer failures exist.
  bool threw = false;
  QString thrown;
  try {
    launched = co_await launcher->run(command);
  } catch (const std::exception& e) {
    threw = true;
    thrown = QString::fromUtf8(e.what());
  } catch (...) {
    threw = true;
    thrown = QStringLiteral("error desconocido");
  }
  // The file stays where it was written: the message says where, so the
  // cashier can open or print it by hand. The program and its status are for
  // the log only.
  const QString kept = QStringLiteral(". El PDF quedó guardado en %1").arg(path);
  const QString notOpened = QStringLiteral("no se pudo abrir el visor de PDF") + kept;
  if (threw) {
    co_return failed(outcome, PrintOutcome::Failure::ViewerStart,
                     QStringLiteral("no se pudo abrir el visor de PDF (%1): %2").arg(command.program, thrown) + kept,
                     options, notOpened);
  }
  switch (launched.status) {
    case LaunchResult::Status::FailedToStart:
      co_return failed(
          outcome, PrintOutcome::Failure::ViewerStart,
          QStringLiteral("no se pudo abrir el visor de PDF (%1): %2").arg(command.program, launched.error) + kept,
          options, notOpened);
    case LaunchResult::Status::Crashed:
      outcome.exitCode = launched.exitCode;
      co_return failed(outcome, PrintOutcome::Failure::ViewerExit,
                       QStringLiteral("el visor de PDF (%1) terminó de forma anormal").arg(command.program) + kept,
                       options, notOpened);
    case LaunchResult::Status::Exited:
      // An opener that ran but returned a code other than 0 counts as a failure, even though the
      // process itself started and ended normally.
      if (launched.exitCode != 0) {
        outcome.exitCode = launched.exitCode;
        co_return failed(outcome, PrintOutcome::Failure::ViewerExit,
                         QStringLiteral("el visor de PDF (%1) terminó con el código %2")
                                 .arg(command.program)
                                 .arg(launched.exitCode) +
                             kept,
                         options, notOpened);
      }
      break;
    // A viewer that outlives the wait counts as handed over, with no failure set.
    case LaunchResult::Status::StillRunning:
      break;
  }
  co_return outcome;
}

// Rendering comes before any file work, so a layout failure leaves nothing on disk.
QCoro::Task<PrintOutcome> printSmart(doc::Document document, PrintSmartOptions options) {
  QByteArray pdf;
  QString error;
  try {
    pdf = doc::renderPdf(document);
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  } catch (...) {
    error = QStringLiteral("error desconocido");
  }
  // Both checks are needed: an exception with an empty message leaves no error text, but the PDF
  // is then empty as well and the failure is still caught.
  if (!error.isEmpty() || pdf.isEmpty()) {
    co_return failed(PrintOutcome(), PrintOutcome::Failure::Layout,
                     QStringLiteral("no se pudo generar el PDF: %1")
                         .arg(error.isEmpty() ? QStringLiteral("documento vacío") : error),
                     options);
  }
  PrintOutcome outcome = co_await printSmart(std::move(pdf), std::move(options));
  co_return outcome;
}

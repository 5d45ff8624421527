#pragma once
// The PDF hand-off, the last step of every print that does not go to the
// built-in thermal printer: the PDF is written into a fresh folder of its own
// under the temporary folder, so a quick second print never replaces the file
// a viewer is still opening, and handed to the system's PDF viewer, from which
// the user prints.
//
//   PrintSmartOptions o;
//   o.fileName = QStringLiteral("documento.pdf");
//   o.tempDir = co_await PathProvider().getTemporaryDirectory();
//   o.log = [](const QString& line) { LocalLogService::log(line); };
//   PrintOutcome r = co_await printSmart(std::move(document), std::move(o));
//   if (!r.handedOver()) context.showError(r.message(), r.keptFile());
//
// Never throws: every failure comes back in the outcome (and goes to the log
// sink and the console). Printing never undoes the operation that asked for it.

#include "services/printing/pdf_viewer_launcher.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>

namespace doc {
struct Document;
}

struct PrintOutcome {
  enum class Failure {
    None,         // handed over to the viewer
    Layout,       // the document could not be laid out or rendered
    Write,        // the folder or the file could not be written
    ViewerStart,  // the viewer command could not be started
    ViewerExit,   // the viewer command ended with a failure status or crashed
  };
  Failure failure = Failure::None;
  QString filePath;  // the written PDF (empty when nothing was written)
  QString error;     // why it failed, in plain words for the screen (the log has the details)
  int exitCode = 0;  // the viewer command's, for ViewerExit

  bool handedOver() const { return failure == Failure::None; }
  // "Error al imprimir: " and the error: the text of the screen's red message.
  // A viewer failure's error ends with ". El PDF quedó guardado en " and the path.
  QString message() const;
  // The PDF written but not opened (a viewer failure), kept for the user; else empty.
  QString keptFile() const;
};

struct PrintSmartOptions {
  QString fileName = QStringLiteral("documento.pdf");  // reduced with safePrintFileName
  QString printerName;                          // accepted and not used: the user picks the printer in the viewer
  QString tempDir;                              // the platform's temporary folder; empty: the process's
  std::shared_ptr<PdfViewerLauncher> launcher;  // null: ProcessPdfViewerLauncher
  std::function<void(const QString&)> log;      // failure lines (the local log); may be empty
};

QCoro::Task<PrintOutcome> printSmart(QByteArray pdf, PrintSmartOptions options);
// Lays the document out and renders it first; a failure there is a Layout outcome.
QCoro::Task<PrintOutcome> printSmart(doc::Document document, PrintSmartOptions options);

// A caller's file name made safe to write: path separators and characters
// file systems refuse become "_", control and format characters go, leading
// dots and blanks go, ".pdf" is added when missing, and the name is cut to
// 120 bytes of UTF-8 keeping its extension. Nothing left: "documento.pdf".
QString safePrintFileName(const QString& requested);

// Log texts.
inline constexpr const char16_t* kPrintSavedLog = u"✅ Documento guardado en: ";
inline constexpr const char16_t* kPrintErrorLog = u"❌ Error al imprimir: ";

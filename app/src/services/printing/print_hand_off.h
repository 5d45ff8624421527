#pragma once
// The PDF path as the printer helpers take it: printSmart into the platform's
// temporary folder, to the viewer of the context's output, failures to the
// local log, and, when asked and the screen is still there, its red message
// ("Error al imprimir: " and the reason).
//
//   PrintOutcome r = co_await handOffPdf(std::move(document), context, {}, printerName, true);

#include "services/printing/print_context.h"
#include "services/printing/print_smart.h"

namespace doc {
struct Document;
}

// The platform's temporary folder; the process's when the platform cannot say.
QCoro::Task<QString> temporaryFolder();

// `fileName` empty: "documento.pdf". `printerName` is accepted and not used.
QCoro::Task<PrintOutcome> handOffPdf(doc::Document document, PrintContext context, QString fileName,
                                     QString printerName, bool showSnackbars);

/*
 * Fills in the print options from the context, awaits the print and shows a failure on the calling
 * screen when asked. The outcome is returned either way, so a caller that turned messages off can
 * still report it.
 */
#include "services/printing/print_hand_off.h"

#include "base/platform/path_provider.h"
#include "services/log/local_log_service.h"
#include "services/printing/layout/document.h"

#include <QDir>

QCoro::Task<QString> temporaryFolder() {
  QString dir;
  try {
    dir = co_await PathProvider().getTemporaryDirectory();
  } catch (...) {
    // A failed lookup is treated like an empty answer, and both fall back to Qt's temporary path.
    dir.clear();
  }
  co_return dir.isEmpty() ? QDir::tempPath() : dir;
}

QCoro::Task<PrintOutcome> handOffPdf(doc::Document document, PrintContext context, QString fileName,
                                     QString printerName, bool showSnackbars) {
  PrintSmartOptions options;
  // An empty name leaves the default of the options in place.
  if (!fileName.isEmpty()) options.fileName = fileName;
  options.printerName = printerName;
  options.tempDir = co_await temporaryFolder();
  options.launcher = context.output.viewer;
  options.log = [](const QString& line) { LocalLogService::log(line); };
  PrintOutcome outcome = co_await printSmart(std::move(document), std::move(options));
  if (!outcome.handedOver() && showSnackbars) context.showError(outcome.message(), outcome.keptFile());
  co_return outcome;
}

/*
 * Turns a report table into a PDF and mails, saves or prints it from a panel's three buttons. A
 * press runs the closure made by actionFrom, which detaches runOnRead: that reads the rows, checks
 * that the panel still exists and hands them to the chosen output. The outputs sit in one slot
 * shared by the whole program. Wiring copies them into the buttons, so a replaced output reaches
 * only the buttons wired after it.
 */
#include "ui/reports/report_table_actions.h"
#include "state/cloud/cloud_sync_providers.h"
#include "base/io/file_bytes.h"

#include "services/log/user_error_text.h"
#include "base/async/detach.h"
#include "state/reports/report_print_request.h"
#include "state/register/closing_settings_provider.h"
#include "state/settings/general_settings_provider.h"
#include "base/platform/file_selector.h"
#include "base/platform/path_provider.h"
#include "services/email/email_service.h"
#include "services/printing/layout/pdf_renderer.h"
#include "ui/reports/report_panel_widgets.h"
#include "ui/shell/snack_bar_host.h"
#include "state/printing/print_output_provider.h"

#include <QDir>
#include <QPointer>
#include <stdexcept>

namespace {

ReportPrintRequest tableRequest(const Ref& ref, const ReportTable& table) {
  return reportPrintRequest(ref, table.columns, table.rows, table.title, table.subtitle);
}

// The report's file name, safe for the temporary folder and the save dialog.
QString tableFileName(const ReportTable& table) { return ReportPrinterHelper::fileName(table.title); }

QByteArray tablePdf(const ReportPrintRequest& request) {
  return doc::renderPdf(ReportPrinterHelper::tableReportPdf(request));
}

// Prints on the inventory printer and paper; the helper reports its own
// failures and never throws.
QCoro::Task<void> printTable(QWidget* context, Ref ref, ReportTable table) {
  const ReportPrintRequest request = tableRequest(ref, table);
  // The raw context is used here before anything is awaited: runOnRead has just checked it, and a
  // QCoro task starts running at once.
  PrintContext print =
      PrintContext::of(context, snackBarSink(context, SnackBarRole::red)).to(ref.read(printOutputProvider));
  QCoro::Task<void> printing = ReportPrinterHelper::printReport(print, request);
  co_await std::move(printing);
}

// Saves the PDF where the user chooses; a cancelled dialog says nothing.
QCoro::Task<void> saveTable(QWidget* context, Ref ref, ReportTable table) {
  // The dialog can outlast the panel. The pointer then turns null: the file is still saved, but no
  // message is shown.
  const QPointer<QWidget> self(context);
  try {
    FileDialogOptions options;
    options.title = QStringLiteral("Guardar reporte");
    options.acceptedTypeGroups = {FileTypeGroup{QStringLiteral("PDF"), {QStringLiteral("pdf")}}};
    options.suggestedName = tableFileName(table);
    // The PDF is rendered before the dialog opens, so a rendering failure also lands in the catch
    // below.
    QCoro::Task<bool> saving = saveThroughDialog(options, tablePdf(tableRequest(ref, table)).toStdString());
    const bool saved = co_await std::move(saving);
    if (saved && self)
      showSnackBar(self, QStringLiteral("Reporte guardado correctamente."), SnackBarRole::success, 4000);
  } catch (const std::exception&) {
    const QString shown = userErrorTextLogged(QStringLiteral("❌ [Reportes] Error al guardar PDF"));
    if (self) showSnackBar(self, QStringLiteral("Error al guardar PDF: ") + shown, SnackBarRole::red);
  }
}

// Mails the PDF to the business address; the file stays in the temporary
// folder until the next report of the same title replaces it.
QCoro::Task<void> emailTable(QWidget* context, Ref ref, ReportTable table) {
  const QPointer<QWidget> self(context);
  const GeneralSettingsModel* general = ref.read(generalSettingsProvider).record();
  // A missing settings record and an unset address both become an empty string, so one check
  // covers the two.
  const QString recipient = general && general->businessEmail ? *general->businessEmail : QString();
  // An address made of spaces counts as missing. Leaving here means that no PDF is rendered and no
  // file is written.
  if (recipient.trimmed().isEmpty()) {
    if (self)
      showSnackBar(self, QStringLiteral("No hay un correo registrado en Ajustes > Inventario."), SnackBarRole::warning,
                   4000);
    co_return;
  }
  try {
    const QByteArray pdf = tablePdf(tableRequest(ref, table));
    const PathProvider paths;
    QCoro::Task<QString> folder = paths.getTemporaryDirectory();
    const QString path = QDir(co_await std::move(folder)).filePath(tableFileName(table));
    // The mail service is given a path, not the bytes, so the file must be written before the send
    // begins.
    writeFileBytes(path, pdf);
    QString sender;
    // Without a closing record the sender stays empty and the mail still goes out.
    if (const ClosingPreviewModel* closing = ref.read(closingSettingsProvider).record()) sender = closing->businessName;
    QCoro::Task<void> send = EmailService::sendCustomReportEmail(ref.read(cloudClientsProvider).functions, path, sender,
                                                                 table.subtitle, recipient);
    co_await std::move(send);
    if (self) showSnackBar(self, QStringLiteral("Reporte enviado a ") + recipient, SnackBarRole::success, 4000);
  } catch (...) {
    const QString shown = userErrorTextLogged(QStringLiteral("❌ [Reportes] Error al enviar el reporte por correo"));
    if (self) showSnackBar(self, QStringLiteral("Error al enviar correo: ") + shown, SnackBarRole::red);
  }
}

// The default output is made at first use. Returning a reference lets the setter replace it in
// place.
ReportTableOutput& outputSlot() {
  static ReportTableOutput output = defaultReportTableOutput();
  return output;
}

// The rows a panel already holds, as a read that is done at once.
QCoro::Task<ReportTable> heldTable(std::function<ReportTable()> table) { co_return table(); }

// Reads the rows, then hands them to the output while the panel is still shown.
QCoro::Task<void> runOnRead(ReportTableOutput::Run run, QPointer<QWidget> context, Ref ref, ReportTableSource table) {
  // Declared outside the try so that the catch covers only the read; the outputs handle their own
  // failures.
  ReportTable rows;
  try {
    // A throw while the read is being started and one while it is awaited end in the same handler.
    auto reading = table();
    rows = co_await std::move(reading);
  } catch (...) {
    const QString shown = userErrorTextLogged(QStringLiteral("❌ [Reportes] Error al leer el reporte"));
    if (context) showSnackBar(context, QStringLiteral("No se pudo leer el reporte: ") + shown, SnackBarRole::red);
    co_return;
  }
  // The panel may have been closed during the read, and the outputs take a plain pointer.
  if (!context) co_return;
  auto output = run(context.data(), ref, std::move(rows));
  co_await std::move(output);
}

// An empty output gives an empty action, which disables its button. `where` is kept as a pointer,
// so it must outlive the buttons, as a string literal does.
ReportActionButtons::Action actionFrom(const ReportTableOutput::Run& run, QPointer<QWidget> context, Ref ref,
                                       ReportTableSource table, const char* where) {
  if (!run) return {};
  // Everything is captured by value, so the button can be pressed repeatedly and each press reads
  // the rows anew.
  return [run, context, ref, table, where] {
    if (!context) return;
    detach(runOnRead(run, context, ref, table), QString::fromLatin1(where));
  };
}

}  // namespace

// The order must follow the fields email, exportPdf, print: all three have the same type, so a
// swap would still compile.
ReportTableOutput defaultReportTableOutput() { return {emailTable, saveTable, printTable}; }
const ReportTableOutput& reportTableOutput() { return outputSlot(); }
void setReportTableOutput(ReportTableOutput output) { outputSlot() = std::move(output); }

void setReportTableActions(ReportActionButtons* buttons, QWidget* context, Ref ref,
                           std::function<ReportTable()> table) {
  ReportTableSource source;
  // An empty `table` must leave `source` empty: wrapped in a lambda it would look present and the
  // buttons would be enabled.
  if (table) source = [table] { return heldTable(table); };
  setReportTableActionsFrom(buttons, context, ref, std::move(source));
}

void setReportTableActionsFrom(ReportActionButtons* buttons, QWidget* context, Ref ref, ReportTableSource table) {
  if (!table) {
    buttons->setActions({}, {}, {});
    return;
  }
  const ReportTableOutput& out = reportTableOutput();
  const QPointer<QWidget> ctx(context);
  buttons->setActions(actionFrom(out.email, ctx, ref, table, "emailGenericReportPdf"),
                      actionFrom(out.exportPdf, ctx, ref, table, "saveGenericReportPdfToFile"),
                      actionFrom(out.print, ctx, ref, table, "ReportPrinterHelper::printReport"));
}

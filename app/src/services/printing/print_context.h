#pragma once
// What a printer helper knows of the screen that asked for a print: whether it
// is still there, and how to show it a red message. A print started without a
// screen (or after it closed) reports on the console and in the local log only.
// It also carries where the print goes (the container's PrintOutput).
//
//   PrintContext ctx = PrintContext::of(this, snackBarSink(this, SnackBarRole::error));
//   co_await BillingPrinterHelper::printInvoice(ctx.to(ref.read(printOutputProvider)), symbol, invoice, items,
//                                               payments, design, settings);

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class PdfViewerLauncher;

// Shows a failed print's message together with a way to open the folder of
// the PDF it kept; false when it could not show anything.
using KeptPdfNotice = std::function<bool(const QString& message, const QString& keptFile)>;

// Where the prints of one application root go: the viewer the PDF hand-off
// starts (null: the system's, through a process; tests put a recorder here),
// and the notice for a failure that kept its PDF, set when the root's window
// is built (none: the screen's plain red message). Each provider container
// holds its own (printOutputProvider); the state code that hands a print to a
// printer helper puts it in the print's context.
struct PrintOutput {
  std::shared_ptr<PdfViewerLauncher> viewer;
  KeptPdfNotice keptPdfNotice;
};

struct PrintContext {
  QPointer<QObject> owner;                               // the calling screen
  bool hasOwner = false;                                 // false: no screen was given
  std::function<void(const QString&)> showErrorMessage;  // the red snack bar
  // The red snack bar for a given time; none: showErrorMessage.
  std::function<void(const QString&, int durationMs)> showTimedErrorMessage;
  // A failure that kept its PDF; none: the output's notice, else showErrorMessage.
  KeptPdfNotice showKeptPdfMessage;
  PrintOutput output;  // the container's; none: the system's viewer and no notice

  static PrintContext of(QObject* screen, std::function<void(const QString&)> showError) {
    PrintContext c;
    c.owner = screen;
    c.hasOwner = screen != nullptr;
    c.showErrorMessage = std::move(showError);
    return c;
  }
  static PrintContext none() { return {}; }
  // No screen; the print goes to `output`.
  static PrintContext none(PrintOutput output) {
    PrintContext c;
    c.output = std::move(output);
    return c;
  }
  // This context, printing to `to`.
  PrintContext to(PrintOutput to) const {
    PrintContext c = *this;
    c.output = std::move(to);
    return c;
  }

  // The screen was given and is still alive.
  bool mounted() const { return hasOwner && !owner.isNull(); }

  // Shows `message` in red when the screen is still there; false otherwise.
  bool showError(const QString& message) const {
    if (!mounted() || !showErrorMessage) return false;
    showErrorMessage(message);
    return true;
  }
  // As above; with `keptFile` (a PDF written but not opened) the notice offers its folder.
  bool showError(const QString& message, const QString& keptFile) const {
    if (!mounted()) return false;
    if (!keptFile.isEmpty()) {
      const KeptPdfNotice& notice = showKeptPdfMessage ? showKeptPdfMessage : output.keptPdfNotice;
      if (notice && notice(message, keptFile)) return true;
    }
    return showError(message);
  }
  bool showError(const QString& message, int durationMs) const {
    if (mounted() && showTimedErrorMessage) {
      showTimedErrorMessage(message, durationMs);
      return true;
    }
    return showError(message);
  }
};

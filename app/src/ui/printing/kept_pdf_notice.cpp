/*
 * Shows a red snack bar with a button for the folder of a saved PDF, and registers that function
 * as the print output's keptPdfNotice.
 */
#include "ui/printing/kept_pdf_notice.h"

#include "base/async/detach.h"
#include "base/platform/url_launcher.h"
#include "base/state/provider_container.h"
#include "state/printing/print_output_provider.h"
#include "ui/shell/snack_bar_host.h"

#include <QFileInfo>

namespace {

// Long enough to read a path and reach the button.
constexpr int kNoticeMs = 10000;

// An exception from the launcher counts as not opened, so both kinds of failure end in the same
// message.
QCoro::Task<void> openFolder(QPointer<SnackBarHost> host, QString folder) {
  bool opened = false;
  try {
    QCoro::Task<bool> opening = UrlLauncher().openFile(folder);
    opened = co_await std::move(opening);
  } catch (...) {
    opened = false;
  }
  if (!opened)
    showSnackBar(host, QStringLiteral("No se pudo abrir la carpeta ") + folder, SnackBarRole::red, kNoticeMs);
}

}  // namespace

bool showKeptPdfNotice(const QWidget* root, const QString& message, const QString& keptFile) {
  SnackBarHost* host = SnackBarHost::of(root);
  if (!host) return false;
  SnackBar bar{message, SnackBarRole::red, kNoticeMs, 0};
  bar.actionLabel = QString::fromUtf16(kOpenFolderAction);
  // The folder is worked out now, and the host is held by QPointer because the button's task may
  // outlive it.
  bar.action = [host = QPointer<SnackBarHost>(host), folder = QFileInfo(keptFile).absolutePath()] {
    detach(openFolder(host, folder), QStringLiteral("KeptPdfNotice::openFolder"));
  };
  host->show(std::move(bar));
  return true;
}

void installKeptPdfNotice(const Ref& ref, const QWidget* root) {
  ref.read(printOutputProvider).keptPdfNotice = [root = QPointer<const QWidget>(root)](const QString& message,
                                                                                       const QString& keptFile) {
    // Once the root is gone the answer is false, the same as for a root without a snack bar host.
    return root && showKeptPdfNotice(root, message, keptFile);
  };
}

/*
 * Builds one gallery entry for each print-design mode and panel, and opens the design dialog with
 * that panel toggled.
 */
#include "gallery_dialogs.h"

#include "ui/printing/printing_design_section.h"

#include <QApplication>
#include <QTimer>

namespace {

void openDesign(Ref ref, const QString& mode, int panel) {
  openPrintDesignDialog(ref, mode);
  // A negative panel leaves the dialog as it opens.
  if (panel < 0) return;
  // The section exists once the popup is pushed; open the panel after that.
  QTimer::singleShot(0, [panel] {
    for (QWidget* w : QApplication::allWidgets()) {
      if (auto* section = dynamic_cast<PrintingDesignSection*>(w)) {
        section->togglePanelAt(panel);
        return;
      }
    }
  });
}

}  // namespace

QList<GalleryDialog> printDesignDialogs() {
  QList<GalleryDialog> out;
  for (const QString& mode : {QStringLiteral("billing"), QStringLiteral("closing")}) {
    // Starts at -1 for the plain dialog, whose name gets no suffix: "print-design:billing", then
    // "print-design:billing:0" and so on.
    for (int panel = -1; panel < PrintDesignEditor::kPanels; ++panel) {
      QString name = QStringLiteral("print-design:") + mode;
      if (panel >= 0) name += QLatin1Char(':') + QString::number(panel);
      out.append(GalleryDialog{name, nullptr, [mode, panel](Ref ref) { openDesign(ref, mode, panel); }});
    }
  }
  return out;
}

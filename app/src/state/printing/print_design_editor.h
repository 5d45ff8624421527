#pragma once
// The state of the print design editor, without widgets: the design on show
// (starting from the mode's default and taking the stored one once loaded),
// the accordion of its four panels, the change path (show at once, then
// store through the mode's notifier), the test print (always the PDF path)
// and the save.
//
//   PrintDesignEditor editor(ref, QStringLiteral("billing"));
//   QObject::connect(&editor.previewNotifier(), &NotifierBase::changed, view, [&] { rebuild(); });
//   co_await editor.change(design);          // a panel's switch or keystroke

#include "base/state/notifier.h"
#include "base/state/provider_container.h"
#include "domain/printing/billing_preview_model.h"
#include "domain/register/closing_preview_model.h"
#include "services/printing/print_context.h"
#include "services/printing/print_smart.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>

#include <variant>

using PrintDesign = std::variant<BillingPreviewModel, ClosingPreviewModel>;

class PrintDesignEditor {
public:
  enum class Phase { Loading, Error, Ready };
  static constexpr int kPanels = 4;  // header, detail, totals, footer

  // "billing" edits the invoice design, any other mode the closing design.
  PrintDesignEditor(Ref ref, const QString& mode);
  ~PrintDesignEditor();
  PrintDesignEditor(const PrintDesignEditor&) = delete;
  PrintDesignEditor& operator=(const PrintDesignEditor&) = delete;

  bool isBilling() const { return isBilling_; }
  QString title() const;    // "Diseño de factura" / "Diseño de reporte de caja"
  QString heading() const;  // "Personalizar Factura" / "Personalizar Cierre"

  // The provider of the mode, as the section shows it.
  Phase phase() const;
  // "Error configuración factura:\n<error>" (or "cierre").
  QString errorText() const;
  // Runs on every change of the provider (after the editor's own sync).
  NotifierBase& providerNotifier() const;

  // The design on show.
  StateController<PrintDesign>& previewNotifier() { return preview_; }
  const PrintDesign& design() const { return preview_.state(); }
  // Takes the stored design into the preview unless it already shows it.
  void sync();

  // Accordion: tapping a panel inverts it and closes the others.
  int openPanel() const { return openPanel_; }  // -1: all closed
  void togglePanel(int index);

  // Shows `design` at once, then stores it (one store at a time, the latest winning).
  QCoro::Task<void> change(PrintDesign design);
  // The design on show as a PDF with demo data: "test_factura.pdf" or
  // "test_cierre.pdf", whatever printer is configured.
  QCoro::Task<PrintOutcome> testPrint(PrintContext context);
  // Stores the design on show; true when the provider then holds it without error.
  QCoro::Task<bool> save();

  static QString testFileName(bool billing);

private:
  Ref ref_;
  bool isBilling_;
  StateController<PrintDesign> preview_;
  int openPanel_ = -1;
  QMetaObject::Connection providerChanged_;
};

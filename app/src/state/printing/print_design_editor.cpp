/*
 * Edits one of two print designs, chosen once by the mode, and keeps a preview in step with that
 * mode's notifier. A change goes to the preview first and then to the notifier's save; the
 * notifier's changed signal leads back to sync, which takes over the stored design when it
 * differs. The test print and the save both work from the preview, so they use what is on show.
 */
#include "state/printing/print_design_editor.h"

#include "services/sale/billing_pdf.h"
#include "services/register/closing_pdf.h"
#include "services/printing/print_hand_off.h"
#include "state/printing/billing_preview_provider.h"
#include "state/register/closing_settings_provider.h"
#include "state/printing/print_output_provider.h"

#include <nlohmann/json.hpp>

namespace {

PrintDesign defaultDesign(bool billing) {
  if (billing) return BillingPreviewModel::defaults();
  return ClosingPreviewModel::defaults();
}

bool sameDesign(const PrintDesign& a, const PrintDesign& b) {
  // std::get throws on the wrong alternative, so the kinds are compared first. Designs of one kind
  // are equal when their JSON is, which means only what toJson writes counts.
  if (a.index() != b.index()) return false;
  return std::visit([&b](const auto& x) { return x.toJson() == std::get<std::decay_t<decltype(x)>>(b).toJson(); }, a);
}

}  // namespace

// Members initialise in declaration order, so isBilling_ is set before preview_ picks its default
// from it. The sync in the body then covers a design that had loaded before the connection
// existed.
PrintDesignEditor::PrintDesignEditor(Ref ref, const QString& mode)
    : ref_(ref), isBilling_(mode == u"billing"), preview_(defaultDesign(isBilling_)) {
  providerChanged_ = QObject::connect(&providerNotifier(), &NotifierBase::changed, [this] { sync(); });
  sync();
}

// The connection's lambda captures this and has no context object to end it, so it must be cut
// here or a later change would call into a destroyed editor.
PrintDesignEditor::~PrintDesignEditor() { QObject::disconnect(providerChanged_); }

QString PrintDesignEditor::title() const {
  return isBilling_ ? QStringLiteral("Diseño de factura") : QStringLiteral("Diseño de reporte de caja");
}

QString PrintDesignEditor::heading() const {
  return isBilling_ ? QStringLiteral("Personalizar Factura") : QStringLiteral("Personalizar Cierre");
}

NotifierBase& PrintDesignEditor::providerNotifier() const {
  if (isBilling_) return ref_.read(billingPreviewProvider);
  return ref_.read(closingSettingsProvider);
}

PrintDesignEditor::Phase PrintDesignEditor::phase() const {
  auto of = [](const auto& state) {
    // Loading is tested before the error, so a state that carries both counts as Loading.
    if (state.isLoading()) return Phase::Loading;
    if (state.hasError()) return Phase::Error;
    return Phase::Ready;
  };
  if (isBilling_) return of(ref_.read(billingPreviewProvider).state());
  return of(ref_.read(closingSettingsProvider).state());
}

QString PrintDesignEditor::errorText() const {
  const AsyncError* e = isBilling_ ? ref_.read(billingPreviewProvider).state().errorOrNull()
                                   : ref_.read(closingSettingsProvider).state().errorOrNull();
  const QString what =
      isBilling_ ? QStringLiteral("Error configuración factura") : QStringLiteral("Error configuración cierre");
  return what + QStringLiteral(":\n") + (e ? e->message : QString());
}

void PrintDesignEditor::sync() {
  std::optional<PrintDesign> stored;
  if (isBilling_) {
    if (const BillingPreviewModel* d = ref_.read(billingPreviewProvider).record()) stored = *d;
  } else if (const ClosingPreviewModel* d = ref_.read(closingSettingsProvider).record()) {
    stored = *d;
  }
  // Without a stored record the preview keeps what it shows, at first the default. An equal design
  // is not set again, so the signal that follows the editor's own store leaves the preview alone.
  if (stored && !sameDesign(*stored, preview_.state())) preview_.set(std::move(*stored));
}

void PrintDesignEditor::togglePanel(int index) {
  if (index < 0 || index >= kPanels) return;
  // With panel 2 open, tapping 2 gives -1 (all closed) and tapping 0 gives 0; an index of 4 was
  // already ignored above.
  openPanel_ = openPanel_ == index ? -1 : index;
}

QCoro::Task<void> PrintDesignEditor::change(PrintDesign design) {
  preview_.set(design);
  // The design's own kind picks the notifier, not isBilling_. Pass only the editor's kind:
  // testPrint picks by isBilling_, and its std::get throws on the other one.
  if (const auto* billing = std::get_if<BillingPreviewModel>(&design)) {
    QCoro::Task<void> stored = ref_.read(billingPreviewProvider).save(*billing);
    co_await std::move(stored);
  } else {
    QCoro::Task<void> stored = ref_.read(closingSettingsProvider).save(std::get<ClosingPreviewModel>(design));
    co_await std::move(stored);
  }
}

QString PrintDesignEditor::testFileName(bool billing) {
  return billing ? QStringLiteral("test_factura.pdf") : QStringLiteral("test_cierre.pdf");
}

QCoro::Task<PrintOutcome> PrintDesignEditor::testPrint(PrintContext context) {
  // The context is a by-value copy, so replacing its output with the container's does not touch
  // the caller's.
  context.output = ref_.read(printOutputProvider);
  const PrintDesign design = preview_.state();
  const bool billing = isBilling_;
  doc::Document document = billing ? generateBillingPreviewPdf(std::get<BillingPreviewModel>(design))
                                   : generateClosingPreviewPdf(std::get<ClosingPreviewModel>(design));
  // The test print never tries a configured printer, the Sunmi one included.
  QCoro::Task<PrintOutcome> handOff = handOffPdf(std::move(document), context, testFileName(billing), QString(), true);
  PrintOutcome outcome = co_await std::move(handOff);
  co_return outcome;
}

QCoro::Task<bool> PrintDesignEditor::save() {
  QCoro::Task<void> stored = change(preview_.state());
  co_await std::move(stored);
  // The change reports no result, so success is read from the notifier's state once the store has
  // finished.
  const bool ok = phase() == Phase::Ready;
  co_return ok;
}

// The register's dialogs for `gallery --dialog`, over the register-day seed.

#include "gallery_dialogs.h"

#include "core/async/detach.h"
#include "presentation/screens/fiscal_closure/closing_dialogs.h"
#include "presentation/screens/fiscal_closure/closure_detail_modal.h"
#include "presentation/ui/dialogs.h"

QList<GalleryDialog> registerDialogs() {
  QList<GalleryDialog> out;
  // The closing count of the register day, counted 250 short in cash.
  out.append({QStringLiteral("closure-count"), {}, [](Ref ref) {
                auto* modal = new ClosureDetailModal(ref, false);
                modal->counts().insert(QStringLiteral("Efectivo"), QStringLiteral("18,750"));
                modal->counts().insert(QStringLiteral("Tarjeta"), QStringLiteral("10000"));
                detach(showDialog<bool>(ref, modal, lockedDialogOptions(QStringLiteral("closure-detail"))),
                       QStringLiteral("gallery dialog"));
              }});
  out.append({QStringLiteral("closure-count-confirm"), {}, [](Ref ref) {
                detach(showConfirmFiscalClosureDialog(ref, false, -25000), QStringLiteral("gallery dialog"));
              }});
  return out;
}

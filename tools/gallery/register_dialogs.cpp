// The register's dialogs for `gallery --dialog`, over the register-day seed.

#include "gallery_dialogs.h"

#include "base/async/detach.h"
#include "base/time/time_source.h"
#include "state/register/fiscal_closure_provider.h"
#include "state/settings/general_settings_provider.h"
#include "ui/register/accumulated_invoice_dialog.h"
#include "ui/register/close_shift_modal.h"
#include "ui/register/closing_dialogs.h"
#include "ui/register/closure_detail_modal.h"
#include "ui/register/movements/closure_movements.h"
#include "ui/register/movements/closure_movements_modal.h"
#include "ui/register/previous/previous_closure_detail_dialog.h"
#include "ui/shell/dialogs.h"

#include <QApplication>

namespace {

// The movements panel of the rendered page, once it has its entries.
QCoro::Task<void> openFromPanel(QString chip, bool detail) {
  // The wait lets the page fill its list; the panel is searched for only afterwards.
  co_await TimeSource::current().sleep(400);
  for (QWidget* top : QApplication::topLevelWidgets()) {
    // The search covers all descendants of each top-level window. For a filter the first panel
    // found ends the search; for a detail the loop moves on to the next window when this panel has
    // no withdrawal.
    auto* panel = top->findChild<ClosureMovements*>();
    if (!panel) continue;
    if (!detail) {
      // The modal has to be opened before it can be looked up under the same window. If it is not
      // found there, the chip is simply not selected.
      panel->openFilterModal();
      if (auto* modal = top->findChild<ClosureMovementsModal*>()) modal->selectFilter(chip);
      co_return;
    }
    const MovementListModel* rows = panel->list()->movements();
    for (int i = 0; i < rows->rowCount(); ++i)
      if (rows->entryAt(i)->type == QLatin1String("retiro")) {
        detach(panel->list()->showDetailDialog(i), QStringLiteral("gallery dialog"));
        co_return;
      }
  }
}

// A past closing read from the database, in its detail dialog on `tab`.
QCoro::Task<void> showPastClosing(Ref ref, qint64 id, int tab) {
  auto reading = ref.read(fiscalClosureProvider).getClosureById(id);
  const std::optional<FiscalClosureModel> closing = co_await std::move(reading);
  // An id that the database does not have opens nothing.
  if (!closing) co_return;
  auto* dialog = new PreviousClosureDetailDialog(ref, *closing);
  // The tab is chosen before the dialog is shown, so it first appears on that tab.
  dialog->selectTab(tab);
  auto shown = showDialog<bool>(ref, dialog);
  co_await std::move(shown);
}

// The shift count of closing #7 with the accumulated invoices on, so the
// action row shows its count badge.
QCoro::Task<void> showShiftClose(Ref ref) {
  // The setting is awaited before the modal is created, so it is already on when the constructor
  // runs. Nothing here turns it off again afterwards.
  auto enabling = ref.read(generalSettingsProvider).updateAccumulatedInvoiceEnabled(true);
  co_await std::move(enabling);
  // The shift is put together by hand and not read from the database; only its ids tie it to the
  // seeded data.
  WorkShiftModel shift;
  shift.id = 12;
  shift.fiscalClosureId = 7;
  shift.userId = 1;
  // The start is counted back from the current time, 4 * 3600 = 14,400 seconds, so the shift is
  // four hours old whenever the gallery runs.
  shift.startTime = TimeSource::current().localNow().addSecs(-4 * 3600);
  shift.openingAmount = 50000;
  shift.status = QStringLiteral("open");
  auto shown =
      showDialog<bool>(ref, new CloseShiftModal(ref, shift), lockedDialogOptions(QStringLiteral("close-shift")));
  co_await std::move(shown);
}

}  // namespace

QList<GalleryDialog> registerDialogs() {
  QList<GalleryDialog> out;
  // The closing count of the register day, counted 250 short in cash.
  out.append({QStringLiteral("closure-count"), {}, [](Ref ref) {
                auto* modal = new ClosureDetailModal(ref, false);
                // The counts are text keyed by payment method, as typed: one with a thousands
                // separator, one without. They are inserted before the dialog is shown.
                modal->counts().insert(QStringLiteral("Efectivo"), QStringLiteral("18,750"));
                modal->counts().insert(QStringLiteral("Tarjeta"), QStringLiteral("10000"));
                detach(showDialog<bool>(ref, modal, lockedDialogOptions(QStringLiteral("closure-detail"))),
                       QStringLiteral("gallery dialog"));
              }});
  out.append({QStringLiteral("closure-count-confirm"), {}, [](Ref ref) {
                // The difference is given directly; it is not worked out from the counts of the
                // entry above.
                detach(showConfirmFiscalClosureDialog(ref, false, -25000), QStringLiteral("gallery dialog"));
              }});
  // "Detalle de Movimientos" on its "Ingresos" chip.
  out.append({QStringLiteral("closure-movements"), {}, [](Ref ref) {
                // The panel belongs to the page already on screen, so no provider is needed to
                // reach it.
                Q_UNUSED(ref);
                detach(openFromPanel(QStringLiteral("Ingresos"), false), QStringLiteral("gallery dialog"));
              }});
  // The withdrawal marked as a personal expense, opened from the panel.
  out.append({QStringLiteral("movement-detail"), {}, [](Ref ref) {
                Q_UNUSED(ref);
                // With `detail` true the chip is not read, hence the empty string.
                detach(openFromPanel(QString(), true), QStringLiteral("gallery dialog"));
              }});
  out.append({QStringLiteral("previous-closure"), {}, [](Ref ref) {
                detach(showPastClosing(ref, 5, 0), QStringLiteral("gallery dialog"));
              }});
  // The same closing as the entry before, differing only in the tab index.
  out.append({QStringLiteral("previous-closure-shifts"), {}, [](Ref ref) {
                detach(showPastClosing(ref, 5, 1), QStringLiteral("gallery dialog"));
              }});
  out.append({QStringLiteral("shift-close"), {}, [](Ref ref) {
                detach(showShiftClose(ref), QStringLiteral("gallery dialog"));
              }});
  out.append({QStringLiteral("accumulated-invoices"), {}, [](Ref ref) {
                // The same closing id that showShiftClose gives its shift.
                detach(AccumulatedInvoiceDialog::show(ref, 7), QStringLiteral("gallery dialog"));
              }});
  return out;
}

// The production area in the gallery: its dialogs for `gallery --dialog` and
// the pages its screen pushes (`gallery --push`), over the demo seed's
// production part (demo_seed.cpp).

#include "gallery_dialogs.h"

#include "base/async/detach.h"
#include "store/engine/app_database.h"
#include "data/production/production_order_repository.h"
#include "state/production/production_calibration_providers.h"
#include "state/production/production_order_provider.h"
#include "ui/production/new_production_order_dialog.h"
#include "ui/production/production_detail_dialog.h"
#include "ui/production/production_entry_dialogs.h"
#include "ui/production/production_product_picker.h"
#include "ui/production/production_screen.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

namespace {

// The callers run from timers, when the dialog may not be up yet or may already be gone, so
// nullptr is an ordinary answer and each of them tests for it.
template <class T>
T* shownProductionDialog() {
  for (QWidget* w : QApplication::allWidgets())
    if (auto* t = dynamic_cast<T*>(w)) return t;
  return nullptr;
}

// The timer has no context object, so the callback fires even if a dialog has closed in the
// meantime. Callbacks must look widgets up when they run or hold them in a QPointer.
void later(int ms, std::function<void()> then) { QTimer::singleShot(ms, std::move(then)); }

// An order counts as reviewed when it has a result. The first match in the repository's order is
// returned, so it is the newest only as long as getRecentOrders lists newest first; without a
// match the answer is nullopt.
QCoro::Task<std::optional<ProductionOrderWithItems>> newestOrder(Ref ref, bool reviewed) {
  auto reading =
      ref.read(productionOrderRepositoryProvider).run([](ProductionOrderRepository& r) { return r.getRecentOrders(); });
  const std::vector<ProductionOrderWithItems> orders = co_await std::move(reading);
  for (const ProductionOrderWithItems& o : orders)
    if (o.order.result.has_value() == reviewed) co_return o;
  co_return std::nullopt;
}

// Without a matching order this ends quietly and no dialog opens.
QCoro::Task<void> openDetail(Ref ref, bool reviewed) {
  auto finding = newestOrder(ref, reviewed);
  const std::optional<ProductionOrderWithItems> order = co_await std::move(finding);
  if (!order) co_return;
  auto showing = showProductionDetailDialog(ref, *order);
  co_await std::move(showing);
}

// Asks for an order without a result, and passes it to the same dialog that creates orders.
QCoro::Task<void> openEdit(Ref ref) {
  auto finding = newestOrder(ref, false);
  const std::optional<ProductionOrderWithItems> order = co_await std::move(finding);
  if (!order) co_return;
  auto showing = showNewProductionOrderDialog(ref, *order);
  co_await std::move(showing);
}

// The order dialog on "danesa", then `then` once it is shownProductionDialog.
void openOrder(Ref ref, std::function<void(NewProductionOrderDialog*)> then) {
  detach(showNewProductionOrderDialog(ref), QStringLiteral("gallery dialog"));
  // The dialog gets 150 ms to appear. If it is not there by then, neither the mass type nor `then`
  // is applied.
  later(150, [then] {
    auto* dialog = shownProductionDialog<NewProductionOrderDialog>();
    if (!dialog) return;
    // Selected before `then` runs, so the callbacks search and add products with the mass type
    // already set.
    dialog->selectMassType(QStringLiteral("danesa"));
    if (then) then(dialog);
  });
}

// Adds the product through its entry dialog, confirmed at once.
void addThroughEntry(NewProductionOrderDialog* dialog, qint64 productId, int plusTaps) {
  // A product that is not offered at this moment adds nothing, so callers set the search text
  // first. The selection is detached because its entry dialog is answered by the timer below.
  for (const domain::Product& p : dialog->offered())
    if (p.id == productId) detach(dialog->selectProduct(p), QStringLiteral("gallery add"));
  // Which entry dialog opens depends on the product, so both kinds are tried and the missing one
  // is skipped.
  later(30, [plusTaps] {
    if (auto* q = shownProductionDialog<ProductionQuantityDialog>()) {
      for (int i = 0; i < plusTaps; ++i) q->plusButton()->click();
      q->confirm();
    }
    if (auto* b = shownProductionDialog<ProductionBreakdownDialog>()) {
      // The first sub-product gets `plusTaps` clicks and the second just one: with 2 taps, two and
      // one. The breakdown must therefore have at least two rows.
      for (int i = 0; i < plusTaps; ++i) b->plusButton(0)->click();
      b->plusButton(1)->click();
      b->confirm();
    }
  });
}

}  // namespace

// Each entry only starts its dialog and returns; whatever has to be typed or clicked follows from
// a timer. The part of a name after the colon marks a variant of the same dialog.
QList<GalleryDialog> productionDialogs() {
  QList<GalleryDialog> out;
  out.append({QStringLiteral("production-order"), {}, [](Ref ref) {
                detach(showNewProductionOrderDialog(ref), QStringLiteral("gallery dialog"));
              }});
  out.append({QStringLiteral("production-order:search"), {}, [](Ref ref) {
                openOrder(ref, [](NewProductionOrderDialog* d) {
                  d->searchField()->setFocus();
                  d->searchField()->setText(QStringLiteral("o"));
                });
              }});
  // Adds two products in turn. Counted from opening, the first is selected at 150 ms and confirmed
  // at about 180, the second selected at about 550 and confirmed at about 580.
  out.append({QStringLiteral("production-order:items"), {}, [](Ref ref) {
                openOrder(ref, [](NewProductionOrderDialog* d) {
                  d->searchField()->setText(QStringLiteral("3"));
                  addThroughEntry(d, 3, 2);
                  // The wait must outlast the 30 ms that addThroughEntry needs, or the second
                  // product would be selected while the first entry is still open. The QPointer
                  // covers a dialog closed during the wait.
                  later(400, [d = QPointer<NewProductionOrderDialog>(d)] {
                    if (!d) return;
                    d->searchField()->setText(QStringLiteral("empanada"));
                    addThroughEntry(d, 4, 2);
                  });
                });
              }});
  out.append({QStringLiteral("production-order:edit"), {}, [](Ref ref) {
                later(150, [ref] { detach(openEdit(ref), QStringLiteral("gallery dialog")); });
              }});
  out.append({QStringLiteral("production-quantity"), {}, [](Ref ref) {
                detach(showProductionQuantityDialog(ref, true, QStringLiteral("Pan baguette"), 2.5),
                       QStringLiteral("gallery dialog"));
              }});
  // Three sub-products but only two starting amounts: "queso" has no entry in the breakdown passed
  // in.
  out.append({QStringLiteral("production-breakdown"), {}, [](Ref ref) {
                detach(showProductionSubProductBreakdownDialog(
                           ref, true, QStringLiteral("empanada de pollo"),
                           {QStringLiteral("pollo"), QStringLiteral("carne"), QStringLiteral("queso")},
                           ProductionBreakdown{{QStringLiteral("pollo"), 2}, {QStringLiteral("carne"), 1.5}}),
                       QStringLiteral("gallery dialog"));
              }});
  out.append({QStringLiteral("production-picker"), {}, [](Ref ref) {
                detach(showProductPickerDialog(ref, {1, 2}), QStringLiteral("gallery dialog"));
              }});
  out.append({QStringLiteral("production-picker:create"), {}, [](Ref ref) {
                detach(showProductPickerDialog(ref), QStringLiteral("gallery dialog"));
                // The name is typed with a space at each end, so the picker receives untrimmed
                // text.
                later(100, [] {
                  if (auto* p = shownProductionDialog<ProductionProductPicker>())
                    p->searchField()->setText(QStringLiteral(" Croissant "));
                });
              }});
  out.append({QStringLiteral("production-detail"), {}, [](Ref ref) {
                later(150, [ref] { detach(openDetail(ref, false), QStringLiteral("gallery dialog")); });
              }});
  out.append({QStringLiteral("production-detail:reviewed"), {}, [](Ref ref) {
                later(150, [ref] { detach(openDetail(ref, true), QStringLiteral("gallery dialog")); });
              }});
  out.append({QStringLiteral("production-close"), {}, [](Ref ref) {
                detach(showProductionCloseDialog(ref, 11.5, 12), QStringLiteral("gallery dialog"));
                // The lookup waits 60 ms for the dialog; then the outcome is chosen first and the
                // amount typed after it, as text with a decimal comma.
                later(60, [] {
                  if (auto* c = shownProductionDialog<ProductionCloseDialog>()) {
                    c->choose(QStringLiteral("sobro"));
                    c->amountField()->setText(QStringLiteral("0,8"));
                  }
                });
              }});
  return out;
}

// Opens one of the production pages on the screen found below `root`. Returns false, with nothing
// opened, when there is no such screen or the name is not one of the three known here.
bool pushProductionPage(QWidget* root, const QString& name) {
  QWidget* found = nullptr;
  // Searches all descendants but not `root` itself. The loop does not stop at a match, so with
  // several screens the last one found is used.
  for (QWidget* w : root->findChildren<QWidget*>())
    if (qobject_cast<ProductionScreen*>(w)) found = w;
  auto* screen = qobject_cast<ProductionScreen*>(found);
  if (!screen) return false;
  if (name == QLatin1String("history"))
    screen->openHistory();
  else if (name == QLatin1String("calibration"))
    screen->openCalibration();
  else if (name == QLatin1String("recipes"))
    screen->openRecipes();
  else
    return false;
  return true;
}

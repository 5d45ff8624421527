/*
 * Puts one shift's count on screen, from reading its expected totals to handing over a confirmed
 * count. The first show starts a delayed sequence that settles the exit lock and then loads the
 * totals; refresh() turns the resulting flags into visible, enabled and hidden widgets. Typed
 * amounts live in texts_, which the table reaches by pointer, and recompute() sets them against
 * totals_ to get the difference. Confirming passes through a summary dialog and then answers the
 * dialog with a ShiftCount; storing it is left to the opener. The coroutines that use the modal
 * after a wait hold a QPointer, since it may be destroyed meanwhile.
 */
#include "ui/register/close_shift_modal.h"

#include "base/async/detach.h"
#include "base/console/console.h"
#include "ui/design/app_theme.h"
#include "base/time/time_source.h"
#include "state/register/accumulated_invoices_provider.h"
#include "state/register/work_shift_providers.h"
#include "state/settings/general_settings_provider.h"
#include "ui/register/accumulated_invoice_dialog.h"
#include "ui/register/add_withdraw_by_method_modal.h"
#include "ui/register/closing_dialogs.h"
#include "ui/register/register_close_ui.h"
#include "ui/register/register_count_table.h"
#include "ui/access/admin_unlock_dialog.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/snack_bar_host.h"
#include "state/shell/format_currency.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/flow_layout.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

const char* const CloseShiftModal::kTotalsFailed = "No se pudieron calcular los totales del turno.";

// Only builds widgets and subscriptions; no totals are read here, because that work waits for
// showEvent().
CloseShiftModal::CloseShiftModal(Ref ref, WorkShiftModel shift, QWidget* parent)
    : LockableCountModal(640, parent), ref_(ref), shift_(std::move(shift)) {
  setObjectName(QStringLiteral("CloseShiftModal"));
  setMaximumHeight(800);
  const AppTheme& t = AppTheme::current();
  QVBoxLayout* column = countColumn();

  QHBoxLayout* head = countModalHead(this, AppIcon::badge, QStringLiteral("Arqueo de Turno #%1").arg(shift_.id));
  head->addWidget(registerLabel(QStringLiteral("Inicio: "), "bodyMedium", this, t.semantic.muted));
  head->addWidget(registerLabel(QLocale(QLocale::English, QLocale::UnitedStates)
                                    .toString(shift_.startTime, QStringLiteral("dd/MM/yyyy - hh:mm a")),
                                "bodyMedium", this));
  head->addStretch(1);
  column->addLayout(head);

  state_ = registerLabel(QStringLiteral("Calculando totales..."), "bodyLarge", this, t.semantic.muted);
  state_->setAlignment(Qt::AlignCenter);
  column->addWidget(state_);
  retry_ = new AppButton(QStringLiteral("Reintentar"), AppButtonVariant::secondary, this);
  // Both flags are cleared before the load starts, so refresh() brings back the calculating text
  // and hides this button while the query runs.
  retry_->setOnPressed([this] {
    loaded_ = false;
    failed_ = false;
    refresh();
    detach(loadShiftTotals(), QStringLiteral("CloseShiftModal::loadShiftTotals"));
  });
  column->addWidget(retry_, 0, Qt::AlignHCenter);

  CountBody b = countBody(column);
  scroll_ = b.scroll;
  QWidget* body = b.body;
  auto* baseRow = new QHBoxLayout;
  baseRow->addWidget(registerLabel(QStringLiteral("Base Caja: "), "bodyLarge", body, t.semantic.muted));
  baseRow->addWidget(registerLabel(formatCurrency(ref_, shift_.openingAmount), "bodyLarge", body, {}, true));
  // The actions keep their whole width and wrap under each other, flush
  // right, when the amount leaves them too little room on one line.
  auto* actionsBox = new QWidget(body);
  auto* actionsFlow = new FlowLayout(6, 6, actionsBox);
  actionsFlow->setFlushRight(true);
  actionsFlow->addWidget(new MiniActionButton(
      QStringLiteral("Agregar"), AppIcon::add, t.semantic.success,
      [this] { detach(openMoney(QStringLiteral("add")), QStringLiteral("CloseShiftModal::Agregar")); }, actionsBox));
  actionsFlow->addWidget(new MiniActionButton(
      QStringLiteral("Retirar"), AppIcon::remove, t.scheme.error,
      [this] { detach(openMoney(QStringLiteral("withdraw")), QStringLiteral("CloseShiftModal::Retirar")); },
      actionsBox));
  accumulated_ = new MiniActionButton(
      QStringLiteral("Factura acumulada"), AppIcon::receiptLong, t.semantic.warning,
      [this] { detach(openAccumulated(), QStringLiteral("CloseShiftModal::Factura")); }, actionsBox);
  actionsFlow->addWidget(accumulated_);
  baseRow->addSpacing(12);
  baseRow->addWidget(actionsBox, 1);
  b.content->addLayout(baseRow);
  b.content->addWidget(registerLabel(QStringLiteral("Conteo de dinero"), "titleMedium", body, {}, true));
  RegisterCountTable::Actions actions;
  actions.onChanged = [this] { recompute(); };
  actions.onCancel = [this] { leave(); };
  actions.onSubmit = [this] { detach(handleConfirm(), QStringLiteral("CloseShiftModal::handleConfirm")); };
  // The modal is passed to the coroutine as a parameter, not captured: parameters are copied into
  // the coroutine's frame, while captures would die with the temporary lambda at the end of this
  // statement.
  actions.onUnlock = [this] {
    detach(
        [](QPointer<CloseShiftModal> self) -> QCoro::Task<void> {
          if (!self) co_return;
          auto asking = self->requestUnlock();
          co_await std::move(asking);
        }(this),
        QStringLiteral("CloseShiftModal::requestUnlock"));
  };
  // The table gets the address of texts_, the same hash that recompute() and handleConfirm() read,
  // so nothing has to be copied back before a confirmation.
  table_ = new CloseShiftDetailTable(ref_, &texts_, actions, body);
  totalSection_ = new CloseShiftTotalSection(ref_, actions.onUnlock, body);
  observation_ =
      new CloseObservationSection(ref_, QStringLiteral("Agregar nota al turno"), QStringLiteral("Nota: "), body);
  finishCountBody(b, table_, totalSection_, observation_, 360, QStringLiteral("Confirmar Cierre"), actions.onSubmit);
  cancel_ = b.cancel;
  confirm_ = b.confirm;

  const qint64 closureId = shift_.fiscalClosureId;
  // Both callbacks ignore their argument, as refresh() reads the providers itself. They are set up
  // after the widgets because refresh() dereferences the table, the buttons and the scroll area
  // without testing them.
  settings_ =
      ref_.listen<GeneralSettingsNotifier>(generalSettingsProvider, [this](GeneralSettingsNotifier&) { refresh(); });
  badge_ = ref_.listen<FutureNotifier<std::vector<AccumulatedInvoice>>>(accumulatedInvoicesProvider(closureId),
                                                                        [this](auto&) { refresh(); });
  refresh();
}

// A widget can be shown more than once; started_ keeps the lock check and the first load to a
// single run.
void CloseShiftModal::showEvent(QShowEvent* event) {
  LockableCountModal::showEvent(event);
  if (started_) return;
  started_ = true;
  detach(start(), QStringLiteral("CloseShiftModal::start"));
}

// The lock check is awaited before the totals are read, so whether the user may leave is settled
// before the figures arrive. Each wait is followed by a test of self before a member is used.
QCoro::Task<void> CloseShiftModal::start() {
  QPointer<CloseShiftModal> self(this);
  // Paints at once; its two queries wait for the first frame and 300 ms.
  co_await TimeSource::current().sleep(kStartDelayMs);
  if (!self) co_return;
  auto locking = checkLockStatus();
  co_await std::move(locking);
  if (!self) co_return;
  auto loading = loadShiftTotals();
  co_await std::move(loading);
}

// The exit stays open when there is no settings record, when blockClosingExit is off, or for an
// administrator. Otherwise the screen is locked first and the status written afterwards, so a slow
// write leaves no moment in which Cancel still works.
QCoro::Task<void> CloseShiftModal::checkLockStatus() {
  QPointer<CloseShiftModal> self(this);
  GeneralSettingsNotifier* settings = &ref_.read(generalSettingsProvider);
  const GeneralSettingsModel* s = settings->record();
  if (!s || !s->blockClosingExit || isRegisterAdministrator(signedInUsername(ref_))) co_return;
  if (self) {
    exitLocked_ = true;
    refresh();
  }
  co_await settings->setClosingProcessStatus(true);
}

QCoro::Task<void> CloseShiftModal::loadShiftTotals() {
  QPointer<CloseShiftModal> self(this);
  const qint64 id = shift_.id;
  try {
    auto reading = readShiftTotalsBreakdown(ref_, id);
    AmountsByMethod totals = co_await std::move(reading);
    if (!self) co_return;
    totals_ = std::move(totals);
    expectedCents_ = 0;
    // Summed as whole cents so that fractions cannot drift: 100.50 and 20.25 add up as 10050 +
    // 2025 = 12075, which recompute() hands on as 120.75.
    for (const auto& [name, amount] : totals_) expectedCents_ += amountCents(amount);
    failed_ = false;
    loaded_ = true;
    table_->setTotals(totals_);
    // Needed after a reload too: without it the difference would stay measured against the former
    // totals until the next keystroke.
    recompute();
  } catch (...) {
    // Printed before self is tested, since the message needs nothing from the modal and is worth
    // having even when it is gone.
    Console::print(QStringLiteral("❌ Error cargando totales: ") + currentExceptionText());
    if (!self) co_return;
    // Never a close over figures that were not computed.
    failed_ = true;
    loaded_ = true;
  }
  refresh();
}

// isVisibleTo(this) asks whether the label would show if the modal did, so the answer does not
// depend on the modal being on screen.
QString CloseShiftModal::stateText() const { return state_->isVisibleTo(this) ? state_->text() : QString(); }

// Safe to repeat at any moment, as it derives the widgets from the flags. Loading shows the text
// alone, a failure adds the retry button, and a finished load swaps both for the count.
void CloseShiftModal::refresh() {
  const bool content = loaded_ && !failed_;
  state_->setText(failed_ ? QString::fromUtf8(kTotalsFailed) : QStringLiteral("Calculando totales..."));
  state_->setVisible(!content);
  retry_->setVisible(failed_);
  scroll_->setVisible(content);
  cancel_->setVisible(!exitLocked_);
  cancel_->setEnabled(!processing_ && !stored_);
  confirm_->setEnabled(!processing_ && !stored_ && content);
  confirm_->setText(processing_ || stored_ ? QStringLiteral("…") : QStringLiteral("Confirmar Cierre"));
  // The table has its own way to cancel, so it must follow the lock as well: an empty function
  // while the exit is locked, leave() otherwise.
  table_->setOnCancel(exitLocked_ ? std::function<void()>() : std::function<void()>([this] { leave(); }));
  const GeneralSettingsModel* s = ref_.read(generalSettingsProvider).record();
  accumulated_->setVisible(s && s->accumulatedInvoiceEnabled);
  // The pointer is null while there is no list to read; that and an empty list both clear the
  // badge, while three invoices give "3".
  const auto* invoices = ref_.read(accumulatedInvoicesProvider(shift_.fiscalClosureId)).state().valueOrNull();
  accumulated_->setBadge(invoices && !invoices->empty() ? QString::number(invoices->size()) : QString());
}

void CloseShiftModal::recompute() {
  // The figures the close stores, over the expected keys.
  difference_ = countDifferenceCents(totals_, texts_);
  totalSection_->setFigures(double(expectedCents_) / 100.0, difference_);
}

// Nothing in this class sets revealed_ back, so one unlock lasts as long as the modal, and a
// summary opened later starts revealed. A refusal changes nothing.
QCoro::Task<bool> CloseShiftModal::requestUnlock() {
  QPointer<CloseShiftModal> self(this);
  auto asking = AdminUnlockDialog::show(ref_);
  const bool ok = co_await std::move(asking);
  if (ok && self) {
    revealed_ = true;
    table_->setRevealed(true);
    totalSection_->setRevealed(true);
  }
  co_return ok;
}

// The totals are reloaded however the dialog ended, because show() does not tell whether money was
// moved. Clearing loaded_ also makes handleConfirm() refuse until the new figures are in.
QCoro::Task<void> CloseShiftModal::openMoney(QString type) {
  QPointer<CloseShiftModal> self(this);
  auto shown = AddWithdrawByMethodModal::show(ref_, shift_.fiscalClosureId, type);
  co_await std::move(shown);
  if (!self) co_return;
  loaded_ = false;
  refresh();
  detach(loadShiftTotals(), QStringLiteral("CloseShiftModal::loadShiftTotals"));
}

// Reference and id are copied before the wait and no member is touched after it, so the invoice
// list is invalidated even if the modal has gone.
QCoro::Task<void> CloseShiftModal::openAccumulated() {
  const qint64 id = shift_.fiscalClosureId;
  Ref ref = ref_;
  auto shown = AccumulatedInvoiceDialog::show(ref, id);
  co_await std::move(shown);
  if (ref.isValid()) ref.invalidate(accumulatedInvoicesProvider(id));
}

QCoro::Task<void> CloseShiftModal::handleConfirm() {
  if (processing_ || stored_ || !loaded_ || failed_) co_return;
  QPointer<CloseShiftModal> self(this);
  Ref ref = ref_;
  QPointer<CloseShiftModal> unlockTarget(this);
  auto* summary = new ShiftClosureSummaryDialog(ref, difference_, revealed_, [unlockTarget]() -> QCoro::Task<bool> {
    if (!unlockTarget) co_return false;
    auto asking = unlockTarget->requestUnlock();
    const bool ok = co_await std::move(asking);
    co_return ok;
  });
  auto asking = showDialog<bool>(ref, summary, lockedDialogOptions(QStringLiteral("shift-summary")));
  const std::optional<bool> yes = co_await std::move(asking);
  // The comparison with true turns away both "no" and a dialog that ended without an answer. The
  // flags are tested again because they may have changed while the summary was open.
  if (!self || yes != true || processing_ || stored_) co_return;
  processing_ = true;
  refresh();
  ShiftCount count{totals_, {}, observation_->observation()};
  // Runs over the expected methods, so a text under another key is not stored, and a method
  // without a text is counted from an empty string.
  for (const auto& [name, amount] : totals_)
    count.counted.set(name, double(countedTextCents(texts_.value(name))) / 100.0);
  // The close flow that opened the modal stores it and answers back.
  if (!answerDialog(this, std::move(count))) {
    // The answer was not taken, so the buttons come back. When it is taken, processing_ stays set
    // and a second confirmation cannot start.
    processing_ = false;
    refresh();
  }
}

// stored_ is not cleared anywhere in this class, so both buttons stay disabled and handleConfirm()
// returns at once from here on.
void CloseShiftModal::closeStored() {
  stored_ = true;
  refresh();
}

QString CloseShiftModal::closedNote() const { return QStringLiteral("Turno cerrado correctamente"); }

#include "moc_close_shift_modal.cpp"

/*
 * Builds the modal in which an open register is counted by hand and answers the confirmed count to
 * the flow that opened it. The constructor lays out the widgets once; refresh() then picks what
 * shows from the state of currentClosureProvider and the settings record, and runs again when
 * either changes. The table and the modal share texts_, and a change in the table leads to
 * recompute(), which passes the new difference to the totals. handleConfirm() asks, sets
 * processing_ and answers the dialog; from then on processing_ or stored_ holds the view still.
 */
#include "ui/register/closure_detail_modal.h"

#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "base/time/time_source.h"
#include "state/register/accumulated_invoices_provider.h"
#include "state/register/fiscal_closure_provider.h"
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
#include "ui/tour/tour_target.h"
#include "services/log/user_error_text.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The locale is fixed, so the digits and the am/pm marker do not follow the system language. The
// marker in the pattern turns "hh" into a 12-hour value: 14:07 on 5 March starts "05/03" and ends
// with 02:07 and the afternoon marker.
QString registerDateTime(const QDateTime& moment) {
  return QLocale(QLocale::English, QLocale::UnitedStates).toString(moment, QStringLiteral("dd/MM/yyyy - hh:mm a"));
}

}  // namespace

ClosureDetailModal::ClosureDetailModal(Ref ref, bool isRecovery, QWidget* parent)
    : LockableCountModal(780, parent), ref_(ref), isRecovery_(isRecovery) {
  setObjectName(QStringLiteral("ClosureDetailModal"));
  setMaximumHeight(820);
  const AppTheme& t = AppTheme::current();
  QVBoxLayout* column = countColumn();

  QHBoxLayout* head = countModalHead(this, AppIcon::receiptLong, QStringLiteral("Detalle de cierre de caja"));
  start_ = registerLabel(QString(), "bodyMedium", this, t.semantic.muted);
  head->addWidget(start_);
  head->addStretch(1);
  column->addLayout(head);

  // The style is bound to the object name, so the border and background stay on the banner and are
  // not inherited by the labels inside it.
  banner_ = new QWidget(this);
  banner_->setObjectName(QStringLiteral("recoveryBanner"));
  banner_->setStyleSheet(
      QStringLiteral("#recoveryBanner { background: %1; border: 1px solid %2; border-radius: 10px; }")
          .arg(tint(t.semantic.warning, 30).name(QColor::HexArgb), t.semantic.warning.name()));
  auto* bannerColumn = new QVBoxLayout(banner_);
  bannerColumn->addWidget(
      registerLabel(QStringLiteral("Cierre interrumpido detectado"), "titleSmall", banner_, t.semantic.warning, true));
  auto* bannerText = registerLabel(
      QStringLiteral("El sistema detectó un cierre anterior que no finalizó correctamente. Por seguridad, debe "
                     "completarlo ahora."),
      "bodySmall", banner_);
  bannerText->setWordWrap(true);
  bannerColumn->addWidget(bannerText);
  // Set once from isRecovery_; refresh() leaves the banner alone, so it stays through loading,
  // errors and the count itself.
  banner_->setVisible(isRecovery_);
  column->addWidget(banner_);

  // This text and the button below it take the place of the scrolled body while there is no
  // closing to count; refresh() switches between the two.
  state_ = registerLabel(QString(), "bodyLarge", this, t.semantic.muted);
  state_->setAlignment(Qt::AlignCenter);
  state_->setWordWrap(true);
  column->addWidget(state_);
  stateButton_ = new AppButton(QString(), AppButtonVariant::secondary, this);
  column->addWidget(stateButton_, 0, Qt::AlignHCenter);

  CountBody b = countBody(column);
  scroll_ = b.scroll;
  QWidget* body = b.body;
  auto* openingRow = new QHBoxLayout;
  opening_ = registerLabel(QString(), "bodyLarge", body);
  openingRow->addWidget(opening_, 1);
  auto* add = new MiniActionButton(
      QStringLiteral("Agregar"), AppIcon::add, t.semantic.success,
      [this] { detach(openMoney(QStringLiteral("add")), QStringLiteral("ClosureDetailModal::Agregar")); }, body);
  auto* withdraw = new MiniActionButton(
      QStringLiteral("Retirar"), AppIcon::remove, t.scheme.error,
      [this] { detach(openMoney(QStringLiteral("withdraw")), QStringLiteral("ClosureDetailModal::Retirar")); }, body);
  accumulated_ = new MiniActionButton(
      QStringLiteral("Factura acumulada"), AppIcon::receiptLong, t.semantic.warning,
      [this] { detach(openAccumulated(), QStringLiteral("ClosureDetailModal::Factura")); }, body);
  openingRow->addWidget(add);
  openingRow->addWidget(withdraw);
  openingRow->addWidget(accumulated_);
  b.content->addLayout(openingRow);
  b.content->addWidget(registerLabel(QStringLiteral("Resumen de caja"), "titleMedium", body, {}, true));
  // One set of callbacks serves several widgets: onSubmit goes to the table and the confirm
  // button, onUnlock to the table and the totals. Both ways of submitting therefore meet the same
  // checks in handleConfirm().
  RegisterCountTable::Actions actions;
  actions.onChanged = [this] { recompute(); };
  actions.onCancel = [this] { leave(); };
  actions.onSubmit = [this] { detach(handleConfirm(), QStringLiteral("ClosureDetailModal::handleConfirm")); };
  actions.onUnlock = [this] { detach(requestUnlock(), QStringLiteral("ClosureDetailModal::requestUnlock")); };
  // The table gets the address of texts_, not a copy, so recompute() and handleConfirm() read the
  // same entries the table works on.
  table_ = new ClosureDetailTable(ref_, &texts_, actions, body);
  totals_ = new ClosureTotalSection(ref_, actions.onUnlock, body);
  observation_ =
      new CloseObservationSection(ref_, QStringLiteral("Agregar observación"), QStringLiteral("Observación: "), body);
  finishCountBody(b, table_, totals_, observation_, 430, QStringLiteral("Confirmar cierre"), actions.onSubmit);
  cancel_ = b.cancel;
  confirm_ = b.confirm;
  new TourTarget(QStringLiteral("closureConfirm"), confirm_);

  // Subscribed last because refresh() touches nearly every widget made above. The direct call at
  // the end shows the state already present instead of waiting for a change.
  summary_ = ref_.listen<FutureNotifier<ClosureSummary>>(currentClosureProvider,
                                                         [this](FutureNotifier<ClosureSummary>&) { refresh(); });
  settings_ =
      ref_.listen<GeneralSettingsNotifier>(generalSettingsProvider, [this](GeneralSettingsNotifier&) { refresh(); });
  refresh();
}

// A widget can be shown more than once; started_ keeps the lock check to the first time.
void ClosureDetailModal::showEvent(QShowEvent* event) {
  LockableCountModal::showEvent(event);
  if (started_) return;
  started_ = true;
  QPointer<ClosureDetailModal> self(this);
  // After the first frame.
  QTimer::singleShot(0, this, [self] {
    if (self) detach(self->checkLockStatus(), QStringLiteral("ClosureDetailModal::checkLockStatus"));
  });
}

// Without a settings record, or with blockClosingExit off, the modal can be left freely. Otherwise
// the exit is locked and the view refreshed before the wait, so the cancel button is already gone
// while the process flag is being written. That flag is what closeWithoutClosing() later clears.
QCoro::Task<void> ClosureDetailModal::checkLockStatus() {
  GeneralSettingsNotifier* settings = &ref_.read(generalSettingsProvider);
  const GeneralSettingsModel* s = settings->record();
  if (!s || !s->blockClosingExit) co_return;
  exitLocked_ = true;
  refresh();
  co_await settings->setClosingProcessStatus(true);
}

// isVisibleTo(this) asks whether the label would show inside the modal, so the answer also holds
// while the modal itself is not on screen.
QString ClosureDetailModal::stateText() const { return state_->isVisibleTo(this) ? state_->text() : QString(); }

bool ClosureDetailModal::showsRecoveryBanner() const { return banner_->isVisibleTo(this); }

// Runs at each change of the summary or the settings and after the modal's own state changes, so
// widget states are set both ways here and not just switched on.
void ClosureDetailModal::refresh() {
  // Needs a closureId_, that is, a closing already shown. If the answer is not taken,
  // handleConfirm() resets processing_ and refreshes again, which leaves this branch and enables
  // the buttons.
  if ((processing_ || stored_) && closureId_) {
    // The closing being stored leaves the open-register state under it: what
    // was counted stays on screen until the modal goes.
    cancel_->setEnabled(false);
    confirm_->setEnabled(false);
    confirm_->setText(QStringLiteral("…"));
    return;
  }
  const AsyncValue<ClosureSummary>& value = ref_.read(currentClosureProvider).state();
  const ClosureSummary* summary = value.valueOrNull();
  const bool content = summary && summary->closure;
  QString state;
  stateButton_->setVisible(false);
  if (value.isLoading()) {
    state = QStringLiteral("Cargando...");
  } else if (const AsyncError* error = value.errorOrNull()) {
    state = QStringLiteral("Error: ") + userErrorText(*error);
    stateButton_->setText(QStringLiteral("Reintentar"));
    // Captures a copy of the Ref and not the modal; the reloaded value comes back through the
    // summary_ subscription.
    stateButton_->setOnPressed([r = ref_] { r.invalidate(currentClosureProvider); });
    stateButton_->setVisible(true);
  } else if (!content) {
    // No closing to finish: "Cerrar" ends the close, clearing a left-over flag.
    state = QStringLiteral("No hay una caja abierta.");
    stateButton_->setText(QStringLiteral("Cerrar"));
    stateButton_->setOnPressed([this] { detach(closeWithoutClosing(), QStringLiteral("ClosureDetailModal::Cerrar")); });
    stateButton_->setVisible(true);
  }
  state_->setText(state);
  // Any closing at hand wins over the text: a loading or error message set above is seen only when
  // there is no content.
  state_->setVisible(!content);
  scroll_->setVisible(content);
  confirm_->setVisible(content);
  cancel_->setVisible(content && !exitLocked_);
  cancel_->setEnabled(!processing_);
  confirm_->setEnabled(!processing_);
  confirm_->setText(processing_ ? QStringLiteral("…") : QStringLiteral("Confirmar cierre"));
  // With the exit locked, hiding the button is not enough: the table has its own cancel action,
  // which is replaced by an empty function.
  table_->setOnCancel(exitLocked_ ? std::function<void()>() : std::function<void()>([this] { leave(); }));
  const GeneralSettingsModel* s = ref_.read(generalSettingsProvider).record();
  accumulated_->setVisible(s && s->accumulatedInvoiceEnabled);
  if (!content) {
    start_->setText(QString());
    return;
  }
  const FiscalClosureModel& closure = *summary->closure;
  // The invoice list is kept per closing, so its subscription is renewed only when the id changes;
  // other refreshes reuse it.
  if (closureId_ != closure.id) {
    closureId_ = closure.id;
    badge_ = ref_.listen<FutureNotifier<std::vector<AccumulatedInvoice>>>(accumulatedInvoicesProvider(closure.id),
                                                                          [this](auto&) { refreshBadge(); });
  }
  refreshBadge();
  start_->setText(QStringLiteral("Inicio: ") + registerDateTime(closure.startDateTime));
  opening_->setText(QStringLiteral("Monto apertura: ") + formatCurrency(ref_, closure.openingAmount));
  // Filled from empty each time, so a method missing from the new totals drops out. recompute()
  // comes last because it reads expected_ and totalGeneral_.
  expected_ = AmountsByMethod{};
  for (const auto& [name, amount] : summary->totals) expected_.set(name, amount);
  totalGeneral_ = summary->totalGeneral;
  table_->setTotals(expected_);
  recompute();
}

// Three invoices give "3"; a list that is empty or has no value yet gives an empty text and not
// "0".
void ClosureDetailModal::refreshBadge() {
  if (!closureId_) return;
  const auto& list = ref_.read(accumulatedInvoicesProvider(*closureId_)).state();
  const auto* invoices = list.valueOrNull();
  accumulated_->setBadge(invoices && !invoices->empty() ? QString::number(invoices->size()) : QString());
}

// difference_ is kept as well as shown, because handleConfirm() passes it to the confirmation
// dialog.
void ClosureDetailModal::recompute() {
  // The same arithmetic as the stored close: the counts of the shown rows only.
  difference_ = countDifferenceCents(expected_, texts_);
  totals_->setFigures(totalGeneral_, difference_);
}

// The modal may go during the wait, hence the pointer check before closing. It answers true, as
// after a finished close.
QCoro::Task<void> ClosureDetailModal::closeWithoutClosing() {
  QPointer<ClosureDetailModal> self(this);
  GeneralSettingsNotifier* settings = &ref_.read(generalSettingsProvider);
  if (const GeneralSettingsModel* s = settings->record(); s && s->isClosingInProcess) {
    co_await settings->setClosingProcessStatus(false);
  }
  if (self) closeDialog(self, true);
}

// Reveals the amounts in the table and the totals and does not touch exitLocked_. Nothing here
// hides them again, and revealed_ also decides what the confirmation dialog is told.
QCoro::Task<void> ClosureDetailModal::requestUnlock() {
  QPointer<ClosureDetailModal> self(this);
  auto asking = AdminUnlockDialog::show(ref_);
  const bool ok = co_await std::move(asking);
  if (!self || !ok) co_return;
  revealed_ = true;
  table_->setRevealed(true);
  totals_->setRevealed(true);
}

QCoro::Task<void> ClosureDetailModal::openMoney(QString type) {
  if (!closureId_) co_return;
  auto shown = AddWithdrawByMethodModal::show(ref_, *closureId_, type);
  co_await std::move(shown);
}

// The id and the Ref are copied first because the modal may be gone when the dialog ends. The list
// is invalidated whatever the dialog answered, and the badge follows through its subscription.
QCoro::Task<void> ClosureDetailModal::openAccumulated() {
  if (!closureId_) co_return;
  const qint64 id = *closureId_;
  Ref ref = ref_;
  auto shown = AccumulatedInvoiceDialog::show(ref, id);
  co_await std::move(shown);
  if (ref.isValid()) ref.invalidate(accumulatedInvoicesProvider(id));
}

// processing_ is tested again after the question, since another confirmation may have gone through
// meanwhile. It is set, and the buttons disabled, before the answer is given.
QCoro::Task<void> ClosureDetailModal::handleConfirm() {
  if (processing_ || !closureId_) co_return;
  QPointer<ClosureDetailModal> self(this);
  Ref ref = ref_;
  auto asking = showConfirmFiscalClosureDialog(ref, revealed_, difference_);
  const bool yes = co_await std::move(asking);
  if (!self || !yes || processing_) co_return;
  processing_ = true;
  refresh();
  // The close flow that opened the modal stores it and answers back.
  if (!answerDialog(this, RegisterCount{*closureId_, countedTextsOf(expected_, texts_), observation_->observation()})) {
    processing_ = false;
    refresh();
  }
}

// Keeps refresh() in its frozen branch even if processing_ is reset afterwards.
void ClosureDetailModal::closeStored() { stored_ = true; }

QString ClosureDetailModal::closedNote() const { return QStringLiteral("Cierre fiscal completado"); }

#include "moc_closure_detail_modal.cpp"

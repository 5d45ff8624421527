#include "ui/register/close_shift_modal.h"

#include "base/async/detach.h"
#include "base/console/console.h"
#include "ui/design/app_theme.h"
#include "base/time/time_source.h"
#include "domain/register/closing_figures.h"
#include "services/log/local_log_service.h"
#include "state/register/accumulated_invoices_provider.h"
#include "state/register/fiscal_closure_provider.h"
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
#include "state/register/work_shift_printer_service.h"
#include "state/shell/format_currency.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/flow_layout.h"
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

const char* const CloseShiftModal::kTotalsFailed = "No se pudieron calcular los totales del turno.";

CloseShiftModal::CloseShiftModal(Ref ref, WorkShiftModel shift, QWidget* parent)
    : LockableCountModal(640, parent), ref_(ref), shift_(std::move(shift)) {
  setObjectName(QStringLiteral("CloseShiftModal"));
  setMaximumHeight(800);
  const AppTheme& t = AppTheme::current();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 22, 24, 18);
  column->setSpacing(12);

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
  retry_->setOnPressed([this] {
    loaded_ = false;
    failed_ = false;
    refresh();
    detach(loadShiftTotals(), QStringLiteral("CloseShiftModal::loadShiftTotals"));
  });
  column->addWidget(retry_, 0, Qt::AlignHCenter);

  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget(scroll_);
  auto* content = new QVBoxLayout(body);
  content->setContentsMargins(0, 0, 4, 0);
  content->setSpacing(12);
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
  content->addLayout(baseRow);
  content->addWidget(registerLabel(QStringLiteral("Conteo de dinero"), "titleMedium", body, {}, true));
  RegisterCountTable::Actions actions;
  actions.onChanged = [this] { recompute(); };
  actions.onCancel = [this] { leave(); };
  actions.onSubmit = [this] { detach(handleConfirm(), QStringLiteral("CloseShiftModal::handleConfirm")); };
  actions.onUnlock = [this] {
    detach(
        [](QPointer<CloseShiftModal> self) -> QCoro::Task<void> {
          if (!self) co_return;
          auto asking = self->requestUnlock();
          co_await std::move(asking);
        }(this),
        QStringLiteral("CloseShiftModal::requestUnlock"));
  };
  table_ = new CloseShiftDetailTable(ref_, &texts_, actions, body);
  content->addWidget(table_);
  auto* divider = new QFrame(body);
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("background: %1;").arg(t.semantic.hairline.name(QColor::HexArgb)));
  content->addWidget(divider);
  totalSection_ = new CloseShiftTotalSection(ref_, actions.onUnlock, body);
  content->addWidget(totalSection_);
  observation_ =
      new CloseObservationSection(ref_, QStringLiteral("Agregar nota al turno"), QStringLiteral("Nota: "), body);
  content->addWidget(observation_);
  content->addStretch(1);
  scroll_->setWidget(body);
  scroll_->setMinimumHeight(360);
  column->addWidget(scroll_, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  cancel_ = new AppButton(QStringLiteral("Cancelar"), AppButtonVariant::secondary, this);
  cancel_->setOnPressed([this] { leave(); });
  confirm_ = new AppButton(QStringLiteral("Confirmar Cierre"), AppButtonVariant::primary, this);
  confirm_->setOnPressed([this] { detach(handleConfirm(), QStringLiteral("CloseShiftModal::handleConfirm")); });
  buttons->addWidget(cancel_);
  buttons->addWidget(confirm_);
  column->addLayout(buttons);

  const qint64 closureId = shift_.fiscalClosureId;
  settings_ =
      ref_.listen<GeneralSettingsNotifier>(generalSettingsProvider, [this](GeneralSettingsNotifier&) { refresh(); });
  badge_ = ref_.listen<FutureNotifier<std::vector<AccumulatedInvoice>>>(accumulatedInvoicesProvider(closureId),
                                                                        [this](auto&) { refresh(); });
  refresh();
}

void CloseShiftModal::showEvent(QShowEvent* event) {
  LockableCountModal::showEvent(event);
  if (started_) return;
  started_ = true;
  detach(start(), QStringLiteral("CloseShiftModal::start"));
}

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
    for (const auto& [name, amount] : totals_) expectedCents_ += amountCents(amount);
    failed_ = false;
    loaded_ = true;
    table_->setTotals(totals_);
    recompute();
  } catch (...) {
    Console::print(QStringLiteral("❌ Error cargando totales: ") + currentExceptionText());
    if (!self) co_return;
    // Never a close over figures that were not computed.
    failed_ = true;
    loaded_ = true;
  }
  refresh();
}

QString CloseShiftModal::stateText() const { return state_->isVisibleTo(this) ? state_->text() : QString(); }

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
  table_->setOnCancel(exitLocked_ ? std::function<void()>() : std::function<void()>([this] { leave(); }));
  const GeneralSettingsModel* s = ref_.read(generalSettingsProvider).record();
  accumulated_->setVisible(s && s->accumulatedInvoiceEnabled);
  const auto* invoices = ref_.read(accumulatedInvoicesProvider(shift_.fiscalClosureId)).state().valueOrNull();
  accumulated_->setBadge(invoices && !invoices->empty() ? QString::number(invoices->size()) : QString());
}

void CloseShiftModal::recompute() {
  // The figures the close stores, over the expected keys.
  difference_ = countDifferenceCents(totals_, texts_);
  totalSection_->setFigures(double(expectedCents_) / 100.0, difference_);
}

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

QCoro::Task<void> CloseShiftModal::openMoney(QString type) {
  QPointer<CloseShiftModal> self(this);
  auto shown = AddWithdrawByMethodModal::show(ref_, shift_.fiscalClosureId, type);
  co_await std::move(shown);
  if (!self) co_return;
  loaded_ = false;
  refresh();
  detach(loadShiftTotals(), QStringLiteral("CloseShiftModal::loadShiftTotals"));
}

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
  if (!self || yes != true || processing_ || stored_) co_return;
  processing_ = true;
  refresh();
  // One computation for what is shown and what is stored.
  AmountsByMethod counted;
  for (const auto& [name, amount] : totals_) counted.set(name, double(countedTextCents(texts_.value(name))) / 100.0);
  const ShiftCloseFigures figures = computeShiftCloseFigures(totals_, counted);
  const qint64 id = shift_.id;
  const bool locked = exitLocked_;
  try {
    auto closing = ref.read(fiscalClosureProvider)
                       .closeCurrentShift(counted, totals_, observation_->observation(), id,
                                          double(figures.difference) / 100.0, double(figures.countedCash) / 100.0);
    co_await std::move(closing);
  } catch (...) {
    if (self) {
      showRegisterError(QStringLiteral("Error: ") + userErrorTextLogged(QStringLiteral("❌ [Caja] Error al cerrar")));
      processing_ = false;
      refresh();
    }
    co_return;
  }
  // The close is stored: from here nothing offers it again, and what follows
  // cannot undo it, so its failures are logged and the close is shown as done.
  if (self) {
    stored_ = true;
    refresh();
  }
  if (self) {
    try {
      auto printing = WorkShiftPrinterService::printShiftReport(PrintContext::of(self, showRegisterError), ref, id);
      co_await std::move(printing);
    } catch (...) {
      LocalLogService::log(QStringLiteral("⚠️ Reporte del turno #%1 no impreso").arg(id), currentExceptionText());
    }
  }
  if (locked) {
    try {
      auto clearing = ref.read(generalSettingsProvider).setClosingProcessStatus(false);
      co_await std::move(clearing);
    } catch (...) {
      LocalLogService::log(
          QStringLiteral("⚠️ Turno #%1 cerrado; no se pudo limpiar la marca de cierre en curso").arg(id),
          currentExceptionText());
    }
  }
  if (self) {
    showSnackBar(QStringLiteral("Turno cerrado correctamente"), SnackBarRole::success, 2000, 400);
    co_await TimeSource::current().sleep(800);
    if (self) closeDialog(self, true);
  }
  if (self) {
    processing_ = false;
    refresh();
  }
}

#include "moc_close_shift_modal.cpp"

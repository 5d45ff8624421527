/*
 * Takes one amount per payment method for a deposit or a withdrawal, stores them and then asks
 * about printing a voucher. The controller holds the amounts, the description and the limits; the
 * widgets write into it and are redrawn when it emits changed. refresh() follows the providers and
 * calls rebuildRows(), which decides the rows, and then updateState(), which only adjusts widgets
 * that exist. handleAction() locks the form, stores, waits for MovementVoucherQuestion and only
 * then invalidates the closure and closes. Enter and Escape arrive through an event filter on the
 * application.
 */
#include "ui/register/add_withdraw_by_method_modal.h"

#include "base/async/detach.h"
#include "base/console/console.h"
#include "ui/design/app_theme.h"
#include "base/time/time_source.h"
#include "domain/register/closing_figures.h"
#include "domain/sale/payment_method_kind.h"
#include "services/register/movement_pdf.h"
#include "state/shell/app_database_provider.h"
#include "state/access/auth_provider.h"
#include "state/register/add_withdraw_controller.h"
#include "state/register/fiscal_closure_provider.h"
#include "state/register/work_shift_providers.h"
#include "state/settings/general_settings_provider.h"
#include "ui/register/closing_dialogs.h"
#include "ui/register/register_close_ui.h"
#include "ui/access/admin_unlock_dialog.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/navigator.h"
#include "state/shell/format_currency.h"
#include "state/printing/print_output_provider.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/clear_layout.h"
#include "ui/widgets/icon_badge.h"
#include "ui/widgets/key_focus.h"
#include "services/log/user_error_text.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Used by the modal and by the voucher question, so a deposit and a withdrawal keep their color
// from one to the other.
QColor accentOf(bool deposit) {
  return deposit ? AppTheme::current().semantic.success : AppTheme::current().scheme.error;
}

}  // namespace

AddWithdrawByMethodModal::AddWithdrawByMethodModal(Ref ref, qint64 closureId, QString type, QWidget* parent)
    : RegisterDialogFrame(680, parent), ref_(ref) {
  setObjectName(QStringLiteral("AddWithdrawByMethodModal"));
  // Created before the widgets because their texts, and the choice of subscriptions below, depend
  // on isDeposit(). The direction is read once here for them, so it must not change while the
  // modal lives.
  controller_ = new AddWithdrawController(ref_, closureId, std::move(type), this);
  const bool deposit = controller_->isDeposit();
  const AppTheme& t = AppTheme::current();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 22, 24, 18);
  column->setSpacing(12);
  column->addWidget(registerLabel(deposit ? QStringLiteral("Agregar dinero") : QStringLiteral("Retirar dinero"),
                                  "titleLarge", this, {}, true));
  auto* bar = new QWidget(this);
  bar->setFixedSize(48, 4);
  bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(accentOf(deposit).name()));
  column->addWidget(bar);
  state_ = registerLabel(QString(), "bodyMedium", this, t.semantic.muted);
  column->addWidget(state_);
  lockBanner_ = registerLabel(QStringLiteral("El administrador bloqueó la vista de los saldos. Toca el candado para "
                                             "verlos temporalmente."),
                              "bodySmall", this, t.semantic.warning);
  lockBanner_->setWordWrap(true);
  column->addWidget(lockBanner_);
  table_ = new QWidget(this);
  grid_ = new QGridLayout(table_);
  grid_->setContentsMargins(0, 0, 0, 0);
  column->addWidget(table_);
  noFunds_ = registerLabel(QStringLiteral("No hay fondos disponibles."), "bodyMedium", this, t.semantic.muted);
  column->addWidget(noFunds_);
  exceeded_ = registerLabel(QString(), "bodyMedium", this, t.scheme.error, true);
  column->addWidget(exceeded_);
  personal_ = new QCheckBox(QStringLiteral("¿ES UN GASTO PERSONAL?"), this);
  personal_->setAccessibleName(QStringLiteral("Gasto personal"));
  personal_->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(t.semantic.warning.name()));
  connect(personal_, &QCheckBox::toggled, this, [this](bool on) { controller_->setPersonalExpense(on); });
  column->addWidget(personal_);
  column->addWidget(registerLabel(QStringLiteral("Descripción"), "labelMedium", this, t.semantic.muted));
  description_ = new QLineEdit(this);
  description_->setPlaceholderText(QStringLiteral("Ej: gastos del negocio"));
  // textChanged also reports text set by code, unlike textEdited, so the controller's description
  // does not fall behind the field.
  connect(description_, &QLineEdit::textChanged, this,
          [this](const QString& text) { controller_->description = text; });
  column->addWidget(description_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  cancel_ = new AppButton(QStringLiteral("Cancelar"), AppButtonVariant::tertiary, this);
  cancel_->setOnPressed([this] {
    if (!saving_) closeDialog(this);
  });
  confirm_ =
      new AppButton(deposit ? QStringLiteral("Agregar") : QStringLiteral("Retirar"), AppButtonVariant::primary, this);
  confirm_->setOnPressed([this] { detach(handleAction(), QStringLiteral("AddWithdrawByMethodModal::handleAction")); });
  buttons->addWidget(cancel_);
  buttons->addWidget(confirm_);
  column->addLayout(buttons);

  // Deposit rows come from the methods the controller has loaded, so they can change with this
  // signal. Withdrawal rows come from provider totals, which have their own listeners below, and
  // need only their state updated here.
  connect(controller_, &AddWithdrawController::changed, this, [this] {
    if (controller_->isDeposit()) rebuildRows();
    updateState();
  });
  // The closure brings the totals, the settings decide on shifts, hidden balances and the personal
  // expense box, and the signed-in user decides the administrator test. A change in one of them
  // can alter what refresh() shows.
  subscriptions_.push_back(
      ref_.listen<FutureNotifier<ClosureSummary>>(currentClosureProvider, [this](auto&) { refresh(); }));
  subscriptions_.push_back(ref_.listen<GeneralSettingsNotifier>(generalSettingsProvider, [this](auto&) { refresh(); }));
  subscriptions_.push_back(ref_.listen<AuthNotifier>(authProvider, [this](auto&) { refresh(); }));
  // available() looks at the shift totals for withdrawals only, so a deposit does not listen to
  // them.
  if (!deposit) {
    subscriptions_.push_back(ref_.listen<FutureNotifier<AmountsByMethod>>(
        currentShiftTotalsProvider, [this](auto&) { refresh(); }, true));
  }
  // Installed on the application so that keys are seen before the focused field handles them.
  qApp->installEventFilter(this);
  // Not awaited, so the constructor does not wait for the methods; the deposit rows follow when
  // the controller emits changed.
  detach(controller_->loadPaymentMethods(), QStringLiteral("AddWithdrawController::loadPaymentMethods"));
  refresh();
}

// Takes the filter off while the object is still whole, so that eventFilter() is not called as its
// members are torn down.
AddWithdrawByMethodModal::~AddWithdrawByMethodModal() { qApp->removeEventFilter(this); }

QCoro::Task<void> AddWithdrawByMethodModal::show(Ref ref, qint64 closureId, QString type) {
  PopupOptions options = dialogOptions();
  options.escapeDismissible = false;  // the modal's own key handler decides
  options.name = QStringLiteral("add-withdraw");
  auto shown = showDialog<bool>(ref, new AddWithdrawByMethodModal(ref, closureId, std::move(type)), options);
  co_await std::move(shown);
}

// The balance a withdrawal may draw on, by method name. With shifts enabled, a shift holding 40
// and a closure holding 100 for the same method give 40. Without shifts, or as long as the shift
// totals have no value, the closure's totals are used; when those are not loaded either, the
// result is empty.
AmountsByMethod AddWithdrawByMethodModal::available() const {
  AmountsByMethod out;
  const GeneralSettingsModel* s = ref_.read(generalSettingsProvider).record();
  if (!controller_->isDeposit() && s && s->enableShifts) {
    if (const AmountsByMethod* shift = ref_.read(currentShiftTotalsProvider).state().valueOrNull()) return *shift;
  }
  if (const ClosureSummary* summary = ref_.read(currentClosureProvider).state().valueOrNull())
    for (const auto& [name, amount] : summary->totals) out.set(name, amount);
  return out;
}

// A deposit shows no balances, so there is nothing to hide, and without a settings record nothing
// is hidden. Otherwise two settings, the administrator test and an unlock made in this modal
// decide together.
bool AddWithdrawByMethodModal::balancesHidden() const {
  if (controller_->isDeposit()) return false;
  const GeneralSettingsModel* s = ref_.read(generalSettingsProvider).record();
  if (!s) return false;
  return amountHidden(s->showCurrentSaleData, s->hideCashInMovements, isRegisterAdministrator(signedInUsername(ref_)),
                      unlocked_);
}

void AddWithdrawByMethodModal::refresh() {
  const AsyncValue<ClosureSummary>& value = ref_.read(currentClosureProvider).state();
  // An error replaces the table with its message and leaves the rows as they are, so amounts
  // already typed are there again when a later value makes the table visible.
  if (const AsyncError* e = value.errorOrNull()) {
    state_->setText(QStringLiteral("Error cargando cierre: ") + userErrorText(*e));
    state_->setVisible(true);
    table_->setVisible(false);
    return;
  }
  state_->setVisible(value.isLoading());
  state_->setText(QStringLiteral("Cargando..."));
  table_->setVisible(!value.isLoading());
  const GeneralSettingsModel* s = ref_.read(generalSettingsProvider).record();
  personal_->setVisible(!controller_->isDeposit() && s && s->personalExpenseEnabled);
  rebuildRows();
  updateState();
}

void AddWithdrawByMethodModal::showEvent(QShowEvent* event) {
  RegisterDialogFrame::showEvent(event);
  // The popup gives its first field the focus as it opens; the amounts come
  // first here, also when their rows were built before.
  QPointer<AddWithdrawByMethodModal> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self) self->focusFirstAmount();
  });
}

// Moves the focus to the first amount once in the life of the modal. It can be called at any time:
// while there are no rows or the modal is not visible it does nothing and leaves amountFocused_
// unset, so a later call can still succeed.
void AddWithdrawByMethodModal::focusFirstAmount() {
  if (amountFocused_ || shownRows_.isEmpty() || !isVisible() || !description_->text().isEmpty()) return;
  QWidget* typing = keyReceiverIn(this);
  // Focus on another widget of the modal counts as the user's choice and is left there.
  // description_ is the exception, because it can hold the focus without the user having chosen
  // it; once it has text, the test above has already returned.
  if (typing && isAncestorOf(typing) && typing != description_) return;
  QLineEdit* first = fields_.value(shownRows_.first());
  if (!first->isVisible()) {
    // A row added to the shown modal appears on the next turn; so does its focus.
    QPointer<AddWithdrawByMethodModal> self(this);
    QTimer::singleShot(0, this, [self] {
      if (self) self->focusFirstAmount();
    });
    return;
  }
  amountFocused_ = true;
  first->setFocus(Qt::OtherFocusReason);
}

// Works out the wanted rows first and builds widgets only when the names or their order differ
// from the shown ones. It runs on every refresh and, for deposits, on every change in the
// controller.
void AddWithdrawByMethodModal::rebuildRows() {
  QStringList rows;
  const AmountsByMethod amounts = available();
  if (controller_->isDeposit()) {
    for (const PaymentMethodModel& m : controller_->loadedMethods()) rows << m.name;
  } else {
    // Only methods with something to withdraw get a row: amountCents() has to give more than 1, so
    // results of 1, 0 or below are left out.
    for (const auto& [name, amount] : amounts)
      if (amountCents(amount) > 1) rows << name;
  }
  const AppTheme& t = AppTheme::current();
  // With equal rows the existing fields are kept, and with them the cursor and the focus. Without
  // this test, a deposit field could be replaced while the user types in it.
  if (rows != shownRows_) {
    shownRows_ = rows;
    clearLayout(grid_);
    // These maps point to widgets that have just been cleared from the grid, so they are emptied
    // with it; updateState() walks them and would otherwise reach stale pointers.
    fields_.clear();
    availableLabels_.clear();
    locks_.clear();
    const bool deposit = controller_->isDeposit();
    QStringList heads{QStringLiteral("Método de pago")};
    if (!deposit) heads << QStringLiteral("Disponible");
    heads << (deposit ? QStringLiteral("Monto a ingresar") : QStringLiteral("Monto a retirar"));
    for (int c = 0; c < heads.size(); ++c)
      grid_->addWidget(registerLabel(heads[c], "labelLarge", table_, t.scheme.primary, true), 0, c);
    int r = 1;
    for (const QString& name : rows) {
      grid_->addWidget(registerLabel(name, "bodyMedium", table_), r, 0);
      // In a withdrawal the balance cell takes column 1 and moves c to 2, so the field stands
      // under the third heading. In a deposit the field stays in column 1, under the second.
      int c = 1;
      if (!deposit) {
        // The balance and the lock share one cell; updateState() shows one of them and hides the
        // other.
        auto* cell = new QWidget(table_);
        auto* h = new QHBoxLayout(cell);
        h->setContentsMargins(0, 0, 0, 0);
        auto* label = registerLabel(QString(), "bodyMedium", cell);
        auto* lock = new LockedBadge(
            [this] { detach(requestUnlock(), QStringLiteral("AddWithdrawByMethodModal::requestUnlock")); }, cell);
        h->addWidget(label);
        h->addWidget(lock);
        h->addStretch(1);
        availableLabels_.insert(name, label);
        locks_.insert(name, lock);
        grid_->addWidget(cell, r, c++);
      }
      // The controller gets an entry for the method before its text is read. The field starts from
      // that text and not empty, so an amount entered before a rebuild is shown again.
      controller_->ensureAmount(name);
      auto* field = new QLineEdit(controller_->amountText(name), table_);
      field->setPlaceholderText(QStringLiteral("0.00"));
      field->setAlignment(Qt::AlignCenter);
      // name is captured by value because the loop variable is gone when the user types. Balances
      // are read anew at each edit, so the check uses the totals held at that moment and not those
      // of the time the row was built.
      connect(field, &QLineEdit::textEdited, this, [this, name](const QString& text) {
        controller_->setAmountText(name, text);
        controller_->validateWithdrawals(available());
      });
      fields_.insert(name, field);
      grid_->addWidget(field, r, c);
      ++r;
    }
    // The amounts come first: typing starts in the first one, Tab walks them,
    // then the rest of the form.
    QWidget* previous = nullptr;
    for (const QString& name : rows) {
      if (previous) setTabOrder(previous, fields_.value(name));
      previous = fields_.value(name);
    }
    // Without rows there is no field to start from, and the tab order stays as it is.
    if (previous) {
      setTabOrder(previous, personal_);
      setTabOrder(personal_, description_);
      setTabOrder(description_, cancel_);
      setTabOrder(cancel_, confirm_);
    }
    focusFirstAmount();
  }
  noFunds_->setVisible(!controller_->isDeposit() && rows.isEmpty() && table_->isVisible());
}

// Brings locks, balances, colors, banner and buttons in line with the controller and the settings.
// It creates and removes no widgets, so it can run at each keystroke.
void AddWithdrawByMethodModal::updateState() {
  const AppTheme& t = AppTheme::current();
  const bool hidden = balancesHidden();
  lockBanner_->setVisible(hidden);
  const AmountsByMethod amounts = available();
  for (auto it = availableLabels_.begin(); it != availableLabels_.end(); ++it) {
    // Hiding covers sensitive methods only; the other balances stay readable while the banner is
    // shown.
    const bool lock = hidden && isSensitiveMethod(it.key());
    it.value()->setVisible(!lock);
    locks_.value(it.key())->setVisible(lock);
    // The text is set even when the label is hidden, so after an unlock only the visibility has to
    // change. Code that reads the label must therefore test the lock first, as availableText()
    // does.
    it.value()->setText(formatCurrency(ref_, amounts.value(it.key())));
    it.value()->setStyleSheet(
        QStringLiteral("color: %1;").arg((controller_->exceeds(it.key()) ? t.scheme.error : t.semantic.muted).name()));
  }
  for (auto it = fields_.begin(); it != fields_.end(); ++it) {
    // The empty style sheet takes the red border away again once the amount is back within the
    // limit.
    it.value()->setStyleSheet(controller_->exceeds(it.key())
                                  ? QStringLiteral("border: 1px solid %1; background: %2;")
                                        .arg(t.scheme.error.name(), tint(t.scheme.error, 20).name(QColor::HexArgb))
                                  : QString());
  }
  exceeded_->setText(controller_->limitMessage().value_or(QString()));
  exceeded_->setVisible(controller_->hasExceeded());
  // This is also the rule for the Enter key: eventFilter() asks whether the button is enabled and
  // does not repeat the conditions.
  confirm_->setEnabled(controller_->hasValidAmount() && !controller_->hasExceeded() && !saving_);
  cancel_->setEnabled(!saving_);
}

// Gives what the user can see: "Oculto" while the lock shows, otherwise the balance. A method
// without a row, or a deposit, finds no widget in the maps and gives an empty string.
QString AddWithdrawByMethodModal::availableText(const QString& method) const {
  const QWidget* lock = locks_.value(method);
  if (lock && lock->isVisibleTo(this)) return QStringLiteral("Oculto");
  const QLabel* l = availableLabels_.value(method);
  return l ? l->text() : QString();
}

QString AddWithdrawByMethodModal::bannerText() const {
  return exceeded_->isVisibleTo(this) ? exceeded_->text() : QString();
}

// A refused or cancelled unlock changes nothing. A granted one is kept in this modal only, so
// another modal starts locked again. The rows do not depend on the hiding, so updateState() is
// enough.
QCoro::Task<void> AddWithdrawByMethodModal::requestUnlock() {
  QPointer<AddWithdrawByMethodModal> self(this);
  auto asking = AdminUnlockDialog::show(ref_);
  const bool ok = co_await std::move(asking);
  if (!self || !ok) co_return;
  unlocked_ = true;
  updateState();
}

// Returning true consumes the key, so the focused widget does not get it; returning false lets it
// go its normal way.
bool AddWithdrawByMethodModal::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  // A held key repeats its press; only the first one counts here, so holding Enter does not
  // confirm again and again.
  if (key->isAutoRepeat()) return false;
  // Only while this modal is on top (not under the voucher question).
  auto* target = qobject_cast<QWidget*>(watched);
  // The filter sees the events of the whole application, so keys for widgets outside this modal
  // are passed on.
  if (!target || !isAncestorOf(target)) return false;
  Navigator* nav = Navigator::of(this);
  if (!nav || !nav->isInTopRoute(this)) return false;
  if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
    if (!confirm_->isEnabled()) return false;
    detach(handleAction(), QStringLiteral("AddWithdrawByMethodModal::handleAction"));
    return true;
  }
  if (key->key() == Qt::Key_Escape) {
    if (saving_) return false;
    closeDialog(this);
    return true;
  }
  return false;
}

// Stores the movements and leads through the voucher question. After each wait the modal may be
// gone, so self is tested before a member is used again.
QCoro::Task<void> AddWithdrawByMethodModal::handleAction() {
  if (saving_) co_return;
  QPointer<AddWithdrawByMethodModal> self(this);
  Ref ref = ref_;
  if (QWidget* focused = keyReceiverIn(this); focused && isAncestorOf(focused)) focused->clearFocus();
  // Set before the first wait, so a second Enter or click finds the form locked. On success it is
  // not reset: the form stays locked under the question until the modal closes.
  saving_ = true;
  updateState();
  try {
    co_await TimeSource::current().sleep(300);
    if (!self) co_return;
    // The closure is left as it is for now and invalidated only after the question has been
    // answered, so storing does not itself ask for new totals while the question is open.
    auto storing = controller_->saveMovementsWithoutInvalidate();
    co_await std::move(storing);
    if (!self) co_return;
    auto* question = new MovementVoucherQuestion(ref, controller_->isDeposit(), controller_->lastMovement());
    auto asking = showDialog<bool>(ref, question, lockedDialogOptions(QStringLiteral("movement-voucher")));
    // The answer is not used: the movements are already stored, and printing or declining leads to
    // the same end.
    co_await std::move(asking);
    if (!self) co_return;
    controller_->invalidateClosure();
    closeDialog(this);
  } catch (...) {
    // Nothing was stored: the amounts stay for another try.
    const QString error = currentExceptionText();
    Console::print(QStringLiteral("Error en handleAction: ") + error);
    const QString shown = userErrorTextLogged(QStringLiteral("❌ [Caja] Error al registrar el movimiento"));
    // Formed before self is tested, so the error is logged even when the modal has gone.
    if (self) {
      showRegisterError(this, QStringLiteral("Error: ") + shown);
      // Unlocks the form again; updateState() then enables the buttons from the amounts the
      // controller still holds.
      saving_ = false;
      updateState();
    }
  }
}

// ---- voucher question

MovementVoucherQuestion::MovementVoucherQuestion(Ref ref, bool deposit, std::optional<CashMovementModel> movement,
                                                 QWidget* parent)
    : RegisterDialogFrame(340, parent), ref_(ref), movement_(std::move(movement)) {
  // Closes with false through its close button and with true after print() has run.
  setObjectName(QStringLiteral("MovementVoucherQuestion"));
  const QColor accent = accentOf(deposit);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(22, 24, 22, 18);
  column->setSpacing(10);
  column->addWidget(new IconBadge(deposit ? AppIcon::checkCircle : AppIcon::remove, accent, 32, 14, this), 0,
                    Qt::AlignHCenter);
  auto* title = registerLabel(deposit ? QStringLiteral("¡Ingreso Exitoso!") : QStringLiteral("¡Retiro Exitoso!"),
                              "titleLarge", this, {}, true);
  title->setAlignment(Qt::AlignCenter);
  column->addWidget(title);
  // Without a movement no amount label is made and amount_ stays null, which amountText() turns
  // into an empty string. With one, 1250.5 is written as the currency symbol and "1250.50", with
  // no thousands separator.
  if (movement_) {
    amount_ = registerLabel(currencySymbol(ref_) + QString::number(movement_->amount, 'f', 2), "headlineMedium", this,
                            accent, true);
    amount_->setAlignment(Qt::AlignCenter);
    column->addWidget(amount_);
  }
  auto* ask = registerLabel(QStringLiteral("¿Desea imprimir el comprobante?"), "bodyMedium", this);
  ask->setAlignment(Qt::AlignCenter);
  column->addWidget(ask);
  auto* buttons = new QHBoxLayout;
  close_ = new AppButton(QStringLiteral("Cerrar"), AppButtonVariant::secondary, this);
  close_->setOnPressed([this] {
    // While printing, print() closes the question itself, so the button must not close it first.
    if (!printing_) closeDialog(this, false);
  });
  print_ = new AppButton(QStringLiteral("IMPRIMIR"), AppButtonVariant::primary, this);
  print_->setOnPressed([this] { detach(print(), QStringLiteral("MovementVoucherQuestion::print")); });
  buttons->addWidget(close_, 1);
  buttons->addWidget(print_, 1);
  column->addLayout(buttons);
}

QString MovementVoucherQuestion::amountText() const { return amount_ ? amount_->text() : QString(); }

// Prints once and then closes the question. printing_ is not reset, because the question ends
// whether the printing worked or failed.
QCoro::Task<void> MovementVoucherQuestion::print() {
  if (printing_ || !movement_) co_return;
  QPointer<MovementVoucherQuestion> self(this);
  printing_ = true;
  close_->setEnabled(false);
  print_->setEnabled(false);
  print_->setText(QStringLiteral("…"));
  // A copy, so the default method name is filled in for the voucher only and movement_ stays as it
  // was stored. It also remains valid during the wait if the question is destroyed.
  CashMovementModel copy = *movement_;
  if (copy.methodName.isEmpty()) copy.methodName = kCashMethodName;
  // Database and output are read before the first wait; after it, ref_ could belong to a question
  // that no longer exists.
  AppDatabase* db = &ref_.read(appDatabaseProvider);
  PrintOutput output = ref_.read(printOutputProvider);
  // Both start now; the question stays at least 1.5 s.
  QCoro::Task<void> pause = TimeSource::current().sleep(kMinimumPrintMs);
  try {
    auto printing = MovementPrinterHelper::printMovement(*db, copy, std::move(output));
    co_await std::move(printing);
  } catch (...) {
    // A failed print is only logged and the flow goes on, so closing with true means that printing
    // was tried, not that it worked.
    Console::print(QStringLiteral("⚠️ Error imprimiendo (continuamos): ") + currentExceptionText());
  }
  // The pause has been running beside the printing, so the longer of the two counts: with a pause
  // of 1.5 s, printing for 0.4 s closes the question after 1.5 s, and printing for 3 s after 3 s.
  co_await std::move(pause);
  if (self) closeDialog(self, true);
}

#include "moc_add_withdraw_by_method_modal.cpp"

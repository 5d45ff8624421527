/*
 * Builds the form for one movement of one employee, checks what was typed and hands it to
 * payroll::saveMovement. The movement type decides the wording, the colour and the input: overtime
 * (bono) gets hours_, the other types get amount_, and the one not built stays null, so it is
 * tested before use. save() validates, starts the store call, shows a waiting dialog if its
 * callback is run, and closes the form only once the movement is stored. The coroutine may outlive
 * the form, so after its co_await it looks at a QPointer before it touches members.
 */
#include "ui/payroll/add_movement_form.h"

#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "services/log/user_error_text.h"
#include "state/payroll/payroll_form_rules.h"
#include "state/payroll/payroll_movement_entry.h"
#include "state/payroll/payroll_providers.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/snack_bar_host.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/key_focus.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace payroll_form_parts {

// Filled by position in styleFor(), so a change to the order of these fields must be made in each
// initializer there too.
struct TypeStyle {
  QString title;
  QString amountCaption;
  QColor color;
  AppIcon icon;
};

// The colour serves the icon, the tint behind it and the save button. The switch has no default,
// so a compiler can warn when MovementType gains a value; the empty style at the end is only for a
// value outside the listed ones.
TypeStyle styleFor(MovementType type) {
  const AppTheme& t = AppTheme::current();
  switch (type) {
    case MovementType::vale:
      return {QStringLiteral("Nuevo Vale"), QStringLiteral("Monto a descontar"), t.semantic.warning, AppIcon::moneyOff};
    case MovementType::abono:
      return {QStringLiteral("Registrar Abono"), QStringLiteral("Monto a favor"), t.scheme.primary, AppIcon::wallet};
    case MovementType::pagoNomina:
      return {QStringLiteral("Movimiento"), QStringLiteral("Monto"), t.semantic.muted, AppIcon::edit};
    case MovementType::bono:
      return {QStringLiteral("Tiempo Extra"), QStringLiteral("Horas trabajadas"), t.semantic.success, AppIcon::history};
    case MovementType::deduccion:
      return {QStringLiteral("Deducción"), QStringLiteral("Monto a rebajar"), t.scheme.error, AppIcon::remove};
  }
  return {};
}

QLabel* caption(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text.toUpper(), parent);
  l->setStyleSheet(QStringLiteral("font-size: 12px; font-weight: bold; letter-spacing: 0.5px; color: %1;")
                       .arg(AppTheme::current().semantic.muted.name()));
  return l;
}

// Starts empty and hidden, so the layout keeps no room for it until setError() gives it a text.
QLabel* errorLine(QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(AppTheme::current().scheme.error.name()));
  l->hide();
  return l;
}

// The label is also where the message is kept: amountError() and its siblings read the text back,
// so an empty text both hides the line and means "no error".
void setError(QLabel* line, const QString& text) {
  line->setText(text);
  line->setVisible(!text.isEmpty());
}

// A dialog that cannot be dismissed while the voucher prints.
class PrintingWait : public QFrame {
public:
  explicit PrintingWait(QWidget* parent = nullptr) : QFrame(parent) {
    setObjectName(QStringLiteral("PrintingWait"));
    // The id selector keeps the background and the radius on this frame; a rule without it would
    // reach the labels inside as well.
    setStyleSheet(QStringLiteral("#PrintingWait { background: %1; border-radius: 16px; }")
                      .arg(AppTheme::current().semantic.surfaceRaised.name()));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(32, 24, 32, 24);
    col->addWidget(new QLabel(QStringLiteral("Imprimiendo comprobante..."), this), 0, Qt::AlignCenter);
    col->addWidget(new QLabel(QStringLiteral("Por favor espere"), this), 0, Qt::AlignCenter);
  }
};

}  // namespace payroll_form_parts

QString AddMovementForm::titleFor(MovementType type) { return payroll_form_parts::styleFor(type).title; }

AddMovementForm::AddMovementForm(Ref ref, Employee employee, MovementType type, QWidget* parent)
    : QFrame(parent), ref_(ref), employee_(std::move(employee)), type_(type) {
  using namespace payroll_form_parts;
  const TypeStyle style = styleFor(type_);
  const AppTheme& theme = AppTheme::current();
  setObjectName(QStringLiteral("AddMovementForm"));
  setFixedWidth(500);
  setStyleSheet(QStringLiteral("#AddMovementForm { background: %1; border-radius: 24px; }")
                    .arg(theme.semantic.surfaceRaised.name()));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(24, 24, 24, 24);
  col->setSpacing(8);

  auto* head = new QHBoxLayout;
  auto* icon = new QLabel(this);
  icon->setPixmap(appIconPixmap(style.icon, style.color, 26));
  icon->setFixedSize(48, 48);
  icon->setAlignment(Qt::AlignCenter);
  // The alpha survives only in the HexArgb form of the name. Plain name() drops it and would fill
  // the box with the full colour, hiding the icon drawn in that same colour.
  QColor tint = style.color;
  tint.setAlphaF(0.12);
  icon->setStyleSheet(
      QStringLiteral("background: %1; border-radius: 12px; font-size: 22px;").arg(tint.name(QColor::HexArgb)));
  auto* names = new QVBoxLayout;
  auto* title = new QLabel(style.title, this);
  title->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: bold;"));
  auto* who = new QLabel(employee_.name, this);
  who->setStyleSheet(QStringLiteral("color: %1;").arg(theme.semantic.muted.name()));
  names->addWidget(title);
  names->addWidget(who);
  auto* close = new QPushButton(QStringLiteral("✕"), this);
  close->setFlat(true);
  connect(close, &QPushButton::clicked, this, [this] { closeDialog(this); });
  head->addWidget(icon);
  head->addLayout(names, 1);
  head->addWidget(close, 0, Qt::AlignTop);
  col->addLayout(head);
  col->addSpacing(8);

  col->addWidget(caption(style.amountCaption, this));
  if (type_ == MovementType::bono) {
    hours_ = new QComboBox(this);
    // Half-hour steps from 0.5 (i = 1) to 8.0 (i = 16). The number is stored as item data beside
    // its text, and save() reads the number, so the wording can change without touching the saved
    // value.
    for (int i = 1; i <= 16; ++i) hours_->addItem(payroll::hourChoiceText(i * 0.5), i * 0.5);
    hours_->setCurrentIndex(1);  // 1.0
    col->addWidget(hours_);
    auto* rate = new QLabel(QStringLiteral("Valor por hora (1.5x)"), this);
    rate->setStyleSheet(QStringLiteral("font-style: italic; color: %1;").arg(theme.semantic.muted.name()));
    col->addWidget(rate);
  } else {
    amount_ = new QLineEdit(this);
    amount_->setPlaceholderText(QStringLiteral("₡ 0"));
    // Read as whole colones when saved; shown grouped once the typing leaves it.
    connect(amount_, &QLineEdit::editingFinished, this,
            [this] { amount_->setText(payroll::regroupedAmount(amount_->text())); });
    col->addWidget(amount_);
  }
  // Built for overtime too, where validate() leaves it alone, so amountError() works for each type
  // and gives "" there.
  amountError_ = errorLine(this);
  col->addWidget(amountError_);

  col->addWidget(caption(QStringLiteral("Motivo / Observación *"), this));
  reason_ = new QLineEdit(this);
  reason_->setPlaceholderText(type_ == MovementType::bono ? QStringLiteral("Ej: Inventario nocturno")
                                                          : QStringLiteral("Ej: Adelanto de quincena..."));
  col->addWidget(reason_);
  reasonError_ = errorLine(this);
  col->addWidget(reasonError_);

  col->addWidget(caption(QStringLiteral("Autorizado Por *"), this));
  authorized_ = new QLineEdit(this);
  authorized_->setPlaceholderText(QStringLiteral("Ej: Gerencia / Supervisor"));
  col->addWidget(authorized_);
  authorizedError_ = errorLine(this);
  col->addWidget(authorizedError_);
  // setFocus() has two overloads; qOverload<> picks the one without arguments, which a signal
  // without arguments can call. Overtime has no amount field to connect.
  if (amount_) connect(amount_, &QLineEdit::returnPressed, reason_, qOverload<>(&QWidget::setFocus));
  connect(reason_, &QLineEdit::returnPressed, authorized_, qOverload<>(&QWidget::setFocus));
  connect(authorized_, &QLineEdit::returnPressed, this, [this] { detach(save(), "AddMovementForm::save"); });

  auto* buttons = new QHBoxLayout;
  cancel_ = new QPushButton(QStringLiteral("Cancelar"), this);
  save_ = new QPushButton(QStringLiteral("Guardar (Enter)"), this);
  save_->setStyleSheet(
      QStringLiteral("QPushButton { background: %1; color: white; border-radius: 10px; font-weight: bold; }")
          .arg(style.color.name()));
  for (QPushButton* b : {cancel_, save_}) {
    b->setMinimumHeight(44);
    buttons->addWidget(b);
  }
  col->addSpacing(8);
  col->addLayout(buttons);
  connect(cancel_, &QPushButton::clicked, this, [this] { closeDialog(this); });
  connect(save_, &QPushButton::clicked, this, [this] { detach(save(), "AddMovementForm::save"); });
  if (amount_) startTypingIn(this, amount_);
}

QString AddMovementForm::amountError() const { return amountError_->text(); }
QString AddMovementForm::reasonError() const { return reasonError_->text(); }
QString AddMovementForm::authorizedError() const { return authorizedError_->text(); }

void AddMovementForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    closeDialog(this);
    return;
  }
  // Key_Return is the main key, Key_Enter the one on the keypad. While a save is running, save()
  // returns at once, so repeated presses start no second one.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    detach(save(), "AddMovementForm::save");
    return;
  }
  QFrame::keyPressEvent(event);
}

// Goes on after a failed check, so one attempt marks all the fields that need attention and clears
// the messages of those now in order.
bool AddMovementForm::validate() {
  using namespace payroll_form_parts;
  bool ok = true;
  // Overtime skips this check, as its combo box offers only fixed hours.
  if (amount_) {
    // While the salary loads it counts as 0.
    const auto& salary = ref_.read(employeeCurrentSalaryProvider(EmployeeKey{employee_})).state();
    const double current = salary.valueOrNull() ? *salary.valueOrNull() : 0.0;
    const std::optional<QString> error = payroll::amountError(type_, amount_->text(), current);
    setError(amountError_, error.value_or(QString()));
    ok = ok && !error;
  }
  // Blanks alone count as empty. Trimming serves this test only; save() passes the text on as
  // typed.
  const bool reasonOk = !reason_->text().trimmed().isEmpty();
  setError(reasonError_, reasonOk ? QString() : QStringLiteral("El detalle es obligatorio"));
  const bool authOk = !authorized_->text().trimmed().isEmpty();
  setError(authorizedError_, authOk ? QString() : QStringLiteral("Autorización requerida"));
  return ok && reasonOk && authOk;
}

QCoro::Task<void> AddMovementForm::save() {
  if (saving_ || !validate()) co_return;
  // Turns null if the form is destroyed while the store call is pending.
  QPointer<AddMovementForm> self(this);
  saving_ = true;
  // Copies the fields before the first suspension, so edits made meanwhile do not reach the
  // movement being saved. The input that does not exist is replaced by a neutral value: an empty
  // amount for overtime, 1.0 hours for the other types.
  payroll::MovementEntry entry{employee_,
                               type_,
                               amount_ ? amount_->text() : QString(),
                               reason_->text(),
                               authorized_->text(),
                               hours_ ? hours_->currentData().toDouble() : 1.0};
  PrintContext context = PrintContext::of(this, snackBarSink(this, SnackBarRole::red, 4000));
  // Shared by the callback, which fills it, and the code after the co_await, which reads it. It
  // stays null if the callback is not run, and the inner QPointer turns null if the dialog goes
  // away first.
  auto wait = std::make_shared<QPointer<QWidget>>();
  Ref ref = ref_;
  auto saving = payroll::saveMovement(ref, entry, context, [self, wait] {
    if (!self) return;
    self->waiting_ = true;
    auto* dialog = new payroll_form_parts::PrintingWait;
    *wait = dialog;
    PopupOptions options = dialogOptions();
    // With both ways of dismissing it off, the dialog stays until save() closes it below.
    options.barrierDismissible = false;
    options.escapeDismissible = false;
    detach(showPopup(nullptr, dialog, options), "AddMovementForm::wait");
    showSnackBar(self, QStringLiteral("Imprimiendo ticket..."), SnackBarRole::info, 1000);
  });
  // Still empty after the try block means that the call threw.
  std::optional<payroll::MovementSaveOutcome> outcome;
  QString failure;
  try {
    outcome = co_await std::move(saving);
  } catch (...) {
    failure = userErrorTextLogged(QStringLiteral("❌ [Planilla] Error al registrar movimiento"));
  }
  // Comes before the check of self: the waiting dialog is separate from the form and must go even
  // if the form no longer exists.
  if (*wait) closeDialog(wait->data());
  if (!self) co_return;
  // Released on success and failure alike, else a failed save would block the next try.
  saving_ = false;
  waiting_ = false;
  if (!outcome) {
    // The store failed: say so and keep what was typed for another try.
    showSnackBar(this, QStringLiteral("Error: ") + failure, SnackBarRole::error, 4000);
    co_return;
  }
  if (outcome == payroll::MovementSaveOutcome::noActivePeriod) {
    showSnackBar(this, QString::fromUtf8(payroll::kNoActivePeriodText), SnackBarRole::error, 4000);
    co_return;
  }
  // Only a stored movement closes the form, with true as the result; Cancel, ✕ and Escape close it
  // without one. With other outcomes the form stays open and keeps its entries.
  if (outcome == payroll::MovementSaveOutcome::stored) closeDialog(this, true);
}

#include "moc_add_movement_form.cpp"

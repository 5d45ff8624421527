/*
 * Builds the side sheet that creates or edits one employee, and carries its save, deactivate and
 * delete actions through to the employee store. The constructor lays out the form from the
 * optional employee: its presence means edit mode, its absence means a new record. Text stays in
 * the input fields until saving, while the two dates live in entryDate_ and exitDate_ and their
 * buttons only mirror them. Each action is a coroutine that may outlive the sheet, so it holds a
 * QPointer to the sheet and tests it after a wait before touching members. A successful action
 * calls onClose_ first and then shows its message if the sheet still exists.
 */
#include "ui/payroll/employee_form_side_sheet.h"

#include "base/format/number_format.h"
#include "base/format/date_format.h"
#include "base/format/payroll_amount.h"
#include "base/async/detach.h"
#include "base/console/console.h"
#include "ui/design/app_theme.h"
#include "base/time/time_source.h"
#include "state/access/auth_provider.h"
#include "state/payroll/payroll_form_rules.h"
#include "state/payroll/payroll_providers.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/snack_bar_host.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/date_picker_dialog.h"
#include "ui/widgets/key_focus.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace payroll_sheet_parts {

// Upper-cases the text itself, so callers pass it in normal case: "Información Personal" appears
// as "INFORMACIÓN PERSONAL". The label is not put in a layout here; the caller places it.
QLabel* sheetHeading(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text.toUpper(), parent);
  l->setStyleSheet(QStringLiteral("font-size: 12px; font-weight: bold; letter-spacing: 1px; color: %1;")
                       .arg(AppTheme::current().semantic.muted.name()));
  return l;
}

// Appends the caption and then the input to the layout, so the order of calls is the order on
// screen. An error label meant for this field has to be added straight after it.
QLineEdit* sheetField(QVBoxLayout* into, const QString& label, const QString& value, QWidget* parent) {
  into->addWidget(new QLabel(label, parent));
  auto* field = new QLineEdit(value, parent);
  field->setMinimumHeight(38);
  into->addWidget(field);
  return field;
}

// A read-only date with a calendar icon; a tap picks another.
QPushButton* sheetDateField(QVBoxLayout* into, const QString& label, const QString& value, QWidget* parent) {
  const AppTheme& t = AppTheme::current();
  into->addWidget(new QLabel(label, parent));
  auto* field = new QPushButton(appIcon(AppIcon::calendar, t.semantic.muted, 18), value, parent);
  field->setMinimumHeight(38);
  field->setCursor(Qt::PointingHandCursor);
  // HexArgb keeps the alpha of the two theme colours; the plain name() form would drop it and draw
  // a translucent hairline as solid.
  field->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 6px 10px; border: 1px solid %1; "
                                      "border-radius: 6px; background: %2; }")
                           .arg(t.semantic.hairline.name(QColor::HexArgb), t.scheme.surface.name(QColor::HexArgb)));
  into->addWidget(field);
  return field;
}

// Starts hidden and empty. It is added to the layout at once, so its place under the field is
// fixed and validate() only has to change its text and visibility.
QLabel* sheetError(QVBoxLayout* into, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(AppTheme::current().scheme.error.name()));
  l->hide();
  into->addWidget(l);
  return l;
}

// Turns blank input into null rather than an empty string: "  ana " gives "ana", while "   " gives
// null. Clearing an optional field during an edit therefore hands the store a null.
Value<QString> optionalText(const QString& text) {
  const QString t = text.trimmed();
  return t.isEmpty() ? Value<QString>::null() : Value<QString>(t);
}

// A yes/no question as an in-window dialog.
class SheetQuestion : public QFrame {
public:
  // An empty `yes` makes this a plain notice: the one button reads "Entendido", closes with false,
  // and `color` is not used. Otherwise "Cancelar" closes with false and the second button with
  // true, so only an explicit confirmation yields true.
  SheetQuestion(const QString& title, const QString& text, const QString& yes, const QColor& color,
                QWidget* parent = nullptr)
      : QFrame(parent) {
    setObjectName(QStringLiteral("SheetQuestion"));
    setMaximumWidth(420);
    // The selector names this frame alone, so the background and rounded corners are not inherited
    // by the labels and buttons inside it.
    setStyleSheet(QStringLiteral("#SheetQuestion { background: %1; border-radius: 16px; }")
                      .arg(AppTheme::current().semantic.surfaceRaised.name()));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(24, 20, 24, 20);
    auto* t = new QLabel(title, this);
    t->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
    auto* body = new QLabel(text, this);
    body->setWordWrap(true);
    col->addWidget(t);
    col->addWidget(body);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* no = new QPushButton(yes.isEmpty() ? QStringLiteral("Entendido") : QStringLiteral("Cancelar"), this);
    row->addWidget(no);
    connect(no, &QPushButton::clicked, this, [this] { closeDialog(this, false); });
    if (!yes.isEmpty()) {
      auto* ok = new QPushButton(yes, this);
      ok->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(color.name()));
      row->addWidget(ok);
      connect(ok, &QPushButton::clicked, this, [this] { closeDialog(this, true); });
    }
    col->addLayout(row);
  }
};

}  // namespace payroll_sheet_parts

// A stored salary in whole colones reads back as typed; one stored with
// céntimos (before salaries were whole) keeps them in sight rather than losing them.
QString EmployeeFormSideSheet::salaryShown(double salary) {
  // 350000.0 equals its floor and becomes "350,000", while 350000.5 does not and goes to
  // formatMoney. The 1e12 bound keeps the cast to a 64-bit integer in range; infinity fails that
  // bound and NaN fails the equality, so neither reaches the cast.
  if (salary == std::floor(salary) && std::abs(salary) < 1e12) return payrollAmountText(std::int64_t(salary));
  return formatMoney(salary);
}

QString EmployeeFormSideSheet::formatDate(const QDateTime& at) { return formatDateTime(at, u"dd/MM/yyyy"); }

// Chooses the notice from the text of the failure, since that is all deleteConfirmed() keeps of
// the exception. Either mark is enough: "FOREIGN KEY constraint failed" gives the sales history
// message, and text with neither mark gives the general one. The match is case-sensitive.
QString EmployeeFormSideSheet::deleteRefusalText(const QString& error) {
  if (error.contains(QStringLiteral("787")) || error.contains(QStringLiteral("FOREIGN KEY")))
    return QStringLiteral("⛔ No se puede eliminar: Tiene historial de ventas.\n\nÚsalo como Inactivo.");
  return QStringLiteral("No se pudo eliminar.");
}

EmployeeFormSideSheet::EmployeeFormSideSheet(Ref ref, std::optional<Employee> employee, std::function<void()> onClose,
                                             QWidget* parent)
    : QFrame(parent), ref_(ref), employee_(std::move(employee)), onClose_(std::move(onClose)) {
  using namespace payroll_sheet_parts;
  const AppTheme& t = AppTheme::current();
  setObjectName(QStringLiteral("EmployeeFormSideSheet"));
  setFixedWidth(500);
  setStyleSheet(QStringLiteral("#EmployeeFormSideSheet { background: %1; }").arg(t.semantic.surfaceRaised.name()));
  const bool editing = employee_.has_value();
  // A new employee, or a stored one without an entry date, starts at the current local time.
  // Saving writes entryDate_ even if the user never opened the picker, so the shown default
  // becomes the stored date.
  entryDate_ = editing && employee_->entryDate ? *employee_->entryDate : TimeSource::current().localNow();
  // Stays empty for a new employee; an empty exit date shows as a blank button and is saved as
  // null.
  if (editing) exitDate_ = employee_->exitDate;

  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(24, 20, 24, 20);
  auto* head = new QHBoxLayout;
  auto* title = new QLabel(editing ? QStringLiteral("Editar Colaborador") : QStringLiteral("Nuevo Colaborador"), this);
  title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold;"));
  auto* close = new QPushButton(QStringLiteral("✕"), this);
  close->setFlat(true);
  connect(close, &QPushButton::clicked, this, [this] {
    if (onClose_) onClose_();
  });
  head->addWidget(title, 1);
  head->addWidget(close);
  col->addLayout(head);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // Created without a parent because setWidget() below gives it to the scroll area, which then
  // owns it together with the fields inside.
  auto* form = new QWidget;
  auto* f = new QVBoxLayout(form);
  f->addWidget(sheetHeading(QStringLiteral("Información Personal"), form));
  name_ = sheetField(f, QStringLiteral("Nombre Completo"), editing ? employee_->name : QString(), form);
  nameError_ = sheetError(f, form);
  id_ = sheetField(f, QStringLiteral("Cédula / ID"),
                   editing ? employee_->identification.value_or(QString()) : QString(), form);
  phone_ = sheetField(f, QStringLiteral("Teléfono"), editing ? employee_->phone.value_or(QString()) : QString(), form);
  email_ = sheetField(f, QStringLiteral("Correo Electrónico"),
                      editing ? employee_->email.value_or(QString()) : QString(), form);
  f->addWidget(sheetHeading(QStringLiteral("Información Laboral"), form));
  position_ = sheetField(f, QStringLiteral("Cargo (Puesto)"),
                         editing ? employee_->position.value_or(QString()) : QString(), form);
  // Whole colones, shown as the program prints amounts ("350,000"); what is
  // typed is read when saved, and regrouped once the typing leaves the field.
  const QString salaryText = editing ? salaryShown(employee_->baseSalary) : QStringLiteral("0");
  salary_ = sheetField(f, QStringLiteral("Salario Base (₡)"), salaryText, form);
  // editingFinished comes when Enter is pressed or focus leaves, not on each keystroke, so the
  // cursor does not jump while typing. setText() does not raise that signal again, so the handler
  // cannot loop.
  connect(salary_, &QLineEdit::editingFinished, this,
          [this] { salary_->setText(payroll::regroupedAmount(salary_->text())); });
  salaryError_ = sheetError(f, form);
  auto* dates = new QHBoxLayout;
  auto* entryColumn = new QVBoxLayout;
  auto* exitColumn = new QVBoxLayout;
  entry_ = sheetDateField(entryColumn, QStringLiteral("Fecha de Ingreso"), formatDate(entryDate_), form);
  exit_ = sheetDateField(exitColumn, QStringLiteral("Fecha de Salida"), exitDate_ ? formatDate(*exitDate_) : QString(),
                         form);
  dates->addLayout(entryColumn, 1);
  dates->addLayout(exitColumn, 1);
  f->addLayout(dates);
  connect(entry_, &QPushButton::clicked, this, [this] { detach(chooseDate(true), "EmployeeForm::pickEntry"); });
  connect(exit_, &QPushButton::clicked, this, [this] { detach(chooseDate(false), "EmployeeForm::pickExit"); });

  // The permission is read once, while the sheet is being built; a later change to the user's
  // rights does not add or remove these buttons. A new employee gets no action zone, as there is
  // no stored record to act on.
  if (editing && ref_.read(authProvider).state().can(QStringLiteral("empleados.eliminar"))) {
    f->addWidget(sheetHeading(QStringLiteral("Zona de Acciones"), form));
    auto* row = new QHBoxLayout;
    // An employee who is already inactive gets only the delete button, and deactivate_ is not
    // assigned here.
    if (employee_->isActive) {
      deactivate_ = new QPushButton(QStringLiteral("Inactivar"), form);
      deactivate_->setStyleSheet(QStringLiteral("color: %1; border: 1px solid %1; border-radius: 8px; padding: 6px;")
                                     .arg(t.semantic.warning.name()));
      connect(deactivate_, &QPushButton::clicked, this,
              [this] { detach(confirmDeactivate(), "EmployeeForm::deactivate"); });
      row->addWidget(deactivate_);
    }
    delete_ = new QPushButton(QStringLiteral("Eliminar"), form);
    delete_->setStyleSheet(QStringLiteral("color: %1; border-radius: 8px; padding: 6px;").arg(t.scheme.error.name()));
    connect(delete_, &QPushButton::clicked, this, [this] { detach(confirmDelete(), "EmployeeForm::delete"); });
    row->addWidget(delete_);
    f->addLayout(row);
  }
  f->addStretch();
  scroll->setWidget(form);
  // The stretch gives the scroll area all spare height, so the title above and the buttons below
  // stay in view while the form scrolls.
  col->addWidget(scroll, 1);

  auto* footer = new QHBoxLayout;
  auto* cancel = new QPushButton(QStringLiteral("Cancelar"), this);
  auto* save = new QPushButton(editing ? QStringLiteral("Guardar Cambios") : QStringLiteral("Crear Colaborador"), this);
  save->setStyleSheet(
      QStringLiteral(
          "QPushButton { background: %1; color: white; border-radius: 10px; font-weight: bold; padding: 8px 16px; }")
          .arg(t.scheme.primary.name()));
  connect(cancel, &QPushButton::clicked, this, [this] {
    if (onClose_) onClose_();
  });
  connect(save, &QPushButton::clicked, this, [this] { detach(saveEmployee(), "EmployeeForm::save"); });
  footer->addWidget(cancel);
  footer->addWidget(save, 1);
  col->addLayout(footer);
  startTypingIn(this, name_);
}

QString EmployeeFormSideSheet::entryDateText() const { return entry_->text(); }
// Empty while no exit date is set.
QString EmployeeFormSideSheet::exitDateText() const { return exit_->text(); }
QString EmployeeFormSideSheet::nameError() const { return nameError_->text(); }
QString EmployeeFormSideSheet::salaryError() const { return salaryError_->text(); }

// Changes the stored date and its button together. Saving reads entryDate_, not the button, so
// setting only the text would lose the change.
void EmployeeFormSideSheet::setEntryDate(const QDateTime& at) {
  entryDate_ = at;
  entry_->setText(formatDate(at));
}

void EmployeeFormSideSheet::setExitDate(const QDateTime& at) {
  exitDate_ = at;
  exit_->setText(formatDate(at));
}

// Serves both date buttons: true picks the entry date, false the exit date. The picker opens on
// the current value, or on today when there is no exit date, and is given the range 2000-01-01 to
// 2100-01-01.
QCoro::Task<void> EmployeeFormSideSheet::chooseDate(bool entry) {
  QPointer<EmployeeFormSideSheet> self(this);
  const QDateTime initial = entry ? entryDate_ : exitDate_.value_or(TimeSource::current().localNow());
  auto picking = pickDate(initial.date(), QDate(2000, 1, 1), QDate(2100, 1, 1));
  const std::optional<QDate> day = co_await std::move(picking);
  // The sheet may have been destroyed while the picker was open, so `self` is tested before any
  // member is used. Without a chosen day both dates stay as they were.
  if (!self || !day) co_return;
  // A picked date is stored at local midnight, so the time of day that the earlier value carried
  // is dropped.
  const QDateTime at(*day, QTime(0, 0));
  if (entry)
    setEntryDate(at);
  else
    setExitDate(at);
}

// Checks both fields before returning, so two mistakes show at the same time. A field that passes
// has its message cleared as well as hidden, which makes nameError() and salaryError() return
// empty text for it.
bool EmployeeFormSideSheet::validate() {
  const bool nameOk = !name_->text().isEmpty();
  nameError_->setText(nameOk ? QString() : QStringLiteral("Requerido"));
  nameError_->setVisible(!nameOk);
  const std::optional<QString> salaryError = payroll::salaryError(salary_->text());
  const bool salaryOk = !salaryError;
  salaryError_->setText(salaryError.value_or(QString()));
  salaryError_->setVisible(!salaryOk);
  return nameOk && salaryOk;
}

QCoro::Task<void> EmployeeFormSideSheet::saveEmployee() {
  using namespace payroll_sheet_parts;
  // saving_ turns away a second press while a write is still running, which would otherwise add
  // the same new employee twice. It is set only after validation passes, so a rejected form can be
  // corrected and sent again.
  if (saving_ || !validate()) co_return;
  QPointer<EmployeeFormSideSheet> self(this);
  saving_ = true;
  EmployeesCompanion c;
  c.name = name_->text().trimmed();
  c.identification = optionalText(id_->text());
  c.phone = optionalText(phone_->text());
  c.email = optionalText(email_->text());
  c.position = optionalText(position_->text());
  // The grouped text is read back as a number, so "350,000" is stored as 350000.0. validate() has
  // already checked the text; value_or(0) covers a reading without a value.
  c.baseSalary = double(readPayrollAmount(salary_->text()).value_or(0));
  c.entryDate = entryDate_;
  c.exitDate = exitDate_ ? Value<QDateTime>(*exitDate_) : Value<QDateTime>::null();
  // Kept in a local so the choice of message after the write rests on the mode in which the save
  // began.
  const bool editing = employee_.has_value();
  auto& employees = ref_.read(employeesProvider);
  try {
    if (editing) {
      // The id tells the store which record to update. Active state and creation time are set only
      // in the branch for a new employee.
      c.id = employee_->id;
      auto writing = employees.updateEmployee(c);
      co_await std::move(writing);
    } else {
      c.isActive = true;
      c.createdAt = TimeSource::current().localNow();
      auto writing = employees.addEmployee(c);
      co_await std::move(writing);
    }
  } catch (...) {
    // The sheet stays open with what was typed; the failure goes to the log.
    Console::print(QStringLiteral("Error al guardar colaborador: ") + currentExceptionText());
    // Releases the guard so the user can press save again; without this the open sheet would
    // ignore every later attempt.
    if (self) saving_ = false;
    co_return;
  }
  if (!self) co_return;
  saving_ = false;
  // The callback may destroy the sheet, which is why `self` is tested again before `this` is
  // passed to the message. The guard is released before the call for the same reason.
  if (onClose_) onClose_();
  if (self)
    showSnackBar(this, editing ? QStringLiteral("Colaborador actualizado") : QStringLiteral("Colaborador creado"),
                 SnackBarRole::success, 4000);
}

// Only asks the question; the write itself is in deactivateConfirmed(), which runs after an
// explicit yes.
QCoro::Task<void> EmployeeFormSideSheet::confirmDeactivate() {
  QPointer<EmployeeFormSideSheet> self(this);
  auto asking =
      showDialog<bool>(ref_, new payroll_sheet_parts::SheetQuestion(
                                 QStringLiteral("¿Inactivar Colaborador?"),
                                 QStringLiteral("El colaborador pasará a estado Inactivo. Se registrará la fecha "
                                                "de salida como HOY."),
                                 QStringLiteral("Inactivar"), AppTheme::current().semantic.warning));
  const std::optional<bool> yes = co_await std::move(asking);
  // A dialog that ends without an answer counts as a no.
  if (!self || !yes.value_or(false)) co_return;
  auto doing = deactivateConfirmed();
  co_await std::move(doing);
}

QCoro::Task<void> EmployeeFormSideSheet::deactivateConfirmed() {
  QPointer<EmployeeFormSideSheet> self(this);
  auto writing = ref_.read(employeesProvider).deactivateEmployee(employee_->id);
  co_await std::move(writing);
  if (!self) co_return;
  if (onClose_) onClose_();
  if (self) showSnackBar(this, QStringLiteral("Colaborador inactivado"), SnackBarRole::warning, 4000);
}

QCoro::Task<void> EmployeeFormSideSheet::confirmDelete() {
  QPointer<EmployeeFormSideSheet> self(this);
  auto asking = showDialog<bool>(
      ref_, new payroll_sheet_parts::SheetQuestion(
                QStringLiteral("¿Eliminar Permanentemente?"),
                QStringLiteral(
                    "Esta acción intentará borrar todo rastro del empleado.\n\n⚠️ Si tiene ventas registradas, "
                    "el sistema bloqueará esta acción por seguridad."),
                QStringLiteral("Eliminar"), AppTheme::current().scheme.error));
  const std::optional<bool> yes = co_await std::move(asking);
  if (!self || !yes.value_or(false)) co_return;
  auto doing = deleteConfirmed();
  co_await std::move(doing);
}

// Runs after the confirmation. Success closes the sheet, while a failure leaves it open and
// explains itself in a second dialog.
QCoro::Task<void> EmployeeFormSideSheet::deleteConfirmed() {
  QPointer<EmployeeFormSideSheet> self(this);
  QString failure;
  try {
    auto deleting = ref_.read(employeesProvider).hardDeleteEmployee(employee_->id);
    co_await std::move(deleting);
  } catch (...) {
    // Only the text is kept here, because co_await is not allowed inside a catch handler and the
    // outcome is handled below it. An empty text afterwards is taken as success.
    failure = currentExceptionText();
  }
  if (!self) co_return;
  if (failure.isEmpty()) {
    if (onClose_) onClose_();
    if (self) showSnackBar(this, QStringLiteral("Colaborador eliminado"), SnackBarRole::error, 4000);
    co_return;
  }
  Console::print(QStringLiteral("Error al borrar: ") + failure);
  // Stored as a member and also passed to the notice, so both hold the same wording.
  blocked_ = deleteRefusalText(failure);
  // The empty `yes` gives the one-button form, which is why an invalid colour is enough. Its
  // answer carries no decision, so the dialog is detached and this coroutine ends without waiting
  // for it.
  detach(showDialog<bool>(ref_, new payroll_sheet_parts::SheetQuestion(QStringLiteral("Acción Bloqueada"), blocked_,
                                                                       QString(), QColor())),
         "EmployeeForm::blocked");
}

#include "moc_employee_form_side_sheet.cpp"

/*
 * Lets the user replace the initial administrator password or move on without doing so. The
 * constructor builds the form and starts an asynchronous read that fills the chip with the current
 * initial password. Saving checks both fields, locks the buttons, awaits the store, and then
 * either shows the failure or calls `next_`. The page can be destroyed during either wait, so both
 * coroutines hold a QPointer to it and test it before touching members again.
 */
#include "ui/setup/setup_step_admin_password.h"

#include "base/async/detach.h"
#include "base/config/install_config.h"
#include "ui/design/app_theme.h"
#include "ui/design/design_scale.h"
#include "base/platform/platform.h"
#include "state/setup/setup_forms.h"
#include "ui/setup/setup_step_widgets.h"
#include "ui/shell/shell_icons.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Each field hides its text at first; its eye button shows or hides it.
void addEyeButton(QLineEdit* field) {
  field->setEchoMode(QLineEdit::Password);
  const QColor muted = AppTheme::current().semantic.muted;
  QAction* eye = field->addAction(QIcon(shellIconPixmap(ShellIcon::eye, muted, 18)), QLineEdit::TrailingPosition);
  eye->setToolTip(QStringLiteral("Mostrar u ocultar"));
  // The field is the connection's context and the action's parent, so the captured pointers last
  // as long as the handler can run.
  QObject::connect(eye, &QAction::triggered, field, [field, eye] {
    // `hidden` is the state after this click, not before it. From Password mode it is false, so
    // the mode becomes Normal and the icon eyeOff; the next click finds Normal, gets true and
    // returns to Password with the plain eye.
    const bool hidden = field->echoMode() != QLineEdit::Password;
    field->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
    eye->setIcon(
        QIcon(shellIconPixmap(hidden ? ShellIcon::eye : ShellIcon::eyeOff, AppTheme::current().semantic.muted, 18)));
  });
}

}  // namespace

// `next` must hold a callable, since it is run without a check after a skip or a successful save.
SetupStepAdminPassword::SetupStepAdminPassword(Ref ref, std::function<void()> next, QWidget* parent)
    : QWidget(parent), ref_(ref), next_(std::move(next)) {
  const DesignScale& scale = ref_.read(designScaleProvider);
  setObjectName(QStringLiteral("setupStepAdminPassword"));
  const AppTheme& t = AppTheme::current();
  QVBoxLayout* column = setupPageColumn(this, scale);
  addSetupHeading(column, QStringLiteral("Seguridad del administrador"),
                  QStringLiteral("Actualmente el usuario administrador utiliza la contraseña por defecto:"), this,
                  scale, 8);
  chip_ = new QLabel(this);
  chip_->setObjectName(QStringLiteral("setupInitialPassword"));
  chip_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // %1 to %3 occur twice, so each of the first three values fills both the background and the
  // border, which differ just in alpha. The order of the arg() calls has to follow the marker
  // numbers.
  chip_->setStyleSheet(
      QStringLiteral("QLabel { background: rgba(%1,%2,%3,30); color: %4; border: 1px solid rgba(%1,%2,%3,90);"
                     " border-radius: %5px; padding: %6px %7px; font-size: %8px; font-weight: 700;"
                     " letter-spacing: 2px; }")
          .arg(t.scheme.primary.red())
          .arg(t.scheme.primary.green())
          .arg(t.scheme.primary.blue())
          .arg(t.scheme.primary.name())
          .arg(scale.ri(8))
          .arg(scale.hi(6))
          .arg(scale.wi(14))
          .arg(scale.spi(18)));
  // Stays hidden until the read delivers a password, so no empty frame shows in the meantime.
  chip_->hide();
  column->addWidget(chip_, 0, Qt::AlignLeft);
  column->addSpacing(scale.hi(18));
  error_ = new SetupNote(SetupNote::Kind::error, scale, this);
  column->addWidget(error_);
  column->addSpacing(scale.hi(12));
  password_ =
      addSetupField(column, QStringLiteral("Nueva contraseña"), QStringLiteral("Mínimo 6 caracteres"), this, scale);
  password_->setObjectName(QStringLiteral("setupNewPassword"));
  addEyeButton(password_);
  confirmation_ = addSetupField(column, QStringLiteral("Confirmar contraseña"), QString(), this, scale);
  confirmation_->setObjectName(QStringLiteral("setupConfirmPassword"));
  addEyeButton(confirmation_);
  column->addStretch(1);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(scale.wi(12));
  skip_ = new AppButton(QStringLiteral("Saltar este paso"), AppButtonVariant::tertiary, this);
  skip_->setObjectName(QStringLiteral("setupSkipPassword"));
  buttons->addWidget(skip_);
  buttons->addStretch(1);
  save_ = new SetupButton(QStringLiteral("Guardar y continuar"), this);
  save_->setObjectName(QStringLiteral("setupSavePassword"));
  save_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  save_->setMinimumWidth(scale.wi(220));
  buttons->addWidget(save_);
  column->addLayout(buttons);

  // Skipping stores nothing: "admin" keeps its initial password.
  connect(skip_, &QPushButton::clicked, this, [this] {
    // Backs up the disabled button: leaving during a save would let next_() run twice, once here
    // and once when the save ends.
    if (!saving_) next_();
  });
  // A slot cannot await, so the coroutine is handed to detach() with a name for it.
  connect(save_, &QPushButton::clicked, this,
          [this] { detach(handleSave(), QStringLiteral("SetupStepAdminPassword::handleSave")); });
  // Enter in the second field acts as a press of the save button and so takes the same route, with
  // the same checks.
  connect(confirmation_, &QLineEdit::returnPressed, save_, &QPushButton::click);
  // Comes last because the coroutine starts running at once, up to its first wait, and later
  // writes to `chip_`.
  detach(loadInitialPassword(), QStringLiteral("SetupStepAdminPassword::loadInitialPassword"));
}

QCoro::Task<void> SetupStepAdminPassword::loadInitialPassword() {
  QPointer<SetupStepAdminPassword> self(this);
  QCoro::Task<QString> reading = InstallConfig::readInitialAdminPassword(Platform::messenger());
  const QString password = co_await std::move(reading);
  // The page may have been left while the read was running; `chip_` would then be gone too.
  if (!self) co_return;
  chip_->setText(password);
  // An empty result keeps the chip hidden, and initialPassword() then returns an empty string, as
  // it does before the read ends.
  chip_->setVisible(!password.isEmpty());
}

QString SetupStepAdminPassword::initialPassword() const { return chip_->text(); }
QString SetupStepAdminPassword::errorText() const { return error_->text(); }

// Keeps the flag, the busy look and the skip button in step. Changing `saving_` alone would leave
// the buttons showing the wrong state.
void SetupStepAdminPassword::setSaving(bool saving) {
  saving_ = saving;
  save_->setBusy(saving);
  skip_->setEnabled(!saving);
}

QCoro::Task<void> SetupStepAdminPassword::handleSave() {
  // The Enter key or a direct call can arrive during a save; the flag stops a second one from
  // starting.
  if (saving_) co_return;
  QPointer<SetupStepAdminPassword> self(this);
  error_->setText(QString());
  // Copied once, so the text that was checked is the text that gets stored, even if the field is
  // edited during the wait.
  const QString password = password_->text();
  if (const std::optional<QString> refusal = SetupPasswordForm::validate(password, confirmation_->text())) {
    error_->setText(*refusal);
    // A mismatch sends the focus to the confirmation; any other refusal concerns the password
    // itself and goes to the first field.
    focusSetupField(*refusal == SetupPasswordForm::kMismatch ? confirmation_ : password_);
    co_return;
  }
  // Set before save() is called, because a QCoro task begins to run as soon as it is created.
  setSaving(true);
  QCoro::Task<std::optional<QString>> saving = SetupPasswordForm::save(ref_, password);
  const std::optional<QString> failure = co_await std::move(saving);
  if (!self) co_return;
  // Unlocks before the result is looked at, so the page can be used again after a failure as well
  // as after success.
  setSaving(false);
  if (failure) {
    error_->setText(*failure);  // the typed texts stay
    co_return;
  }
  // Reached only after a successful store, and kept last so that nothing here uses the page once
  // the wizard has moved on.
  next_();
}

#include "moc_setup_step_admin_password.cpp"

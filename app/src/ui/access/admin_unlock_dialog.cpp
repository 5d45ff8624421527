/*
 * Asks for the password of "admin" in a popup and answers whether the login backend accepted it.
 * The static show functions create the dialog and wait for its result, while verify runs inside it
 * and closes it with true on success. requestAdminSession builds on this: an accepted password is
 * followed by a separate call that starts the session, and that call gives the final answer. A
 * last function shows the notice that selling is blocked during such a session.
 */
#include "ui/access/admin_unlock_dialog.h"

#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "state/access/auth_provider.h"
#include "ui/shell/dialogs.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/app_dialog.h"
#include "ui/widgets/app_icons.h"
#include "ui/shell/shell_icons.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A 64-pixel disc in a 12 % tint of the icon's own colour. The icon is 32 pixels wide, so its
// offset is (64 - 32) / 2 = 16.
class TintedIcon : public QWidget {
public:
  TintedIcon(ShellIcon icon, QColor color, QWidget* parent) : QWidget(parent), icon_(icon), color_(color) {
    setFixedSize(64, 64);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = color_;
    fill.setAlphaF(0.12f);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(rect());
    p.drawPixmap(16, 16, shellIconPixmap(icon_, color_, 32, devicePixelRatioF()));
  }

private:
  ShellIcon icon_;
  QColor color_;
};

}  // namespace

AdminUnlockDialog::AdminUnlockDialog(Ref ref, Options options, QWidget* parent)
    : QWidget(parent), ref_(ref), options_(std::move(options)) {
  setObjectName(QStringLiteral("adminUnlockDialog"));
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedWidth(kWidth);
  const AppTheme& t = AppTheme::current();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 28, 24, 20);
  column->setSpacing(0);
  const ShellIcon icon = options_.icon == Icon::shield ? ShellIcon::shield : ShellIcon::adminPanel;
  column->addWidget(new TintedIcon(icon, t.scheme.primary, this), 0, Qt::AlignHCenter);
  column->addSpacing(14);
  auto* title = new QLabel(options_.title, this);
  title->setProperty("textRole", "titleLarge");
  title->setAlignment(Qt::AlignCenter);
  title->setWordWrap(true);
  column->addWidget(title);
  column->addSpacing(8);
  auto* message = new QLabel(options_.message, this);
  message->setObjectName(QStringLiteral("adminUnlockMessage"));
  message->setAlignment(Qt::AlignCenter);
  message->setWordWrap(true);
  message->setStyleSheet(QStringLiteral("color: %1;").arg(t.semantic.muted.name()));
  column->addWidget(message);
  column->addSpacing(18);

  password_ = new QLineEdit(this);
  password_->setObjectName(QStringLiteral("adminPassword"));
  password_->setPlaceholderText(QStringLiteral("Contraseña de admin"));
  password_->setEchoMode(QLineEdit::Password);
  password_->setMinimumHeight(44);
  password_->addAction(appIcon(AppIcon::lock, t.scheme.primary, 18), QLineEdit::LeadingPosition);
  auto* eyeAction =
      password_->addAction(QIcon(shellIconPixmap(ShellIcon::eye, t.semantic.muted, 18)), QLineEdit::TrailingPosition);
  eye_ = nullptr;
  // The action is captured so that its icon can follow the state: the eye while the text is
  // hidden, the crossed one while it shows. The theme is read again here because the constructor's
  // reference is not captured.
  connect(eyeAction, &QAction::triggered, this, [this, eyeAction] {
    hidden_ = !hidden_;
    password_->setEchoMode(hidden_ ? QLineEdit::Password : QLineEdit::Normal);
    eyeAction->setIcon(
        QIcon(shellIconPixmap(hidden_ ? ShellIcon::eye : ShellIcon::eyeOff, AppTheme::current().semantic.muted, 18)));
  });
  column->addWidget(password_);
  error_ = new QLabel(this);
  error_->setObjectName(QStringLiteral("adminUnlockError"));
  error_->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(t.scheme.error.name()));
  error_->hide();
  column->addSpacing(6);
  column->addWidget(error_);
  column->addSpacing(18);

  auto* actions = new QHBoxLayout;
  actions->setSpacing(10);
  cancel_ = new AppButton(QStringLiteral("Cancelar"), AppButtonVariant::secondary, this);
  confirm_ = new AppButton(options_.confirmLabel, AppButtonVariant::primary, this);
  cancel_->setObjectName(QStringLiteral("adminUnlockCancel"));
  confirm_->setObjectName(QStringLiteral("adminUnlockConfirm"));
  actions->addWidget(cancel_, 1);
  actions->addWidget(confirm_, 1);
  column->addLayout(actions);
  cancel_->setOnPressed([this] { closeDialog(this, false); });
  // The button and the Return key both start verify without waiting for it; its verifying_ check
  // drops a second start while one is running.
  confirm_->setOnPressed([this] { detach(verify(), QStringLiteral("AdminUnlockDialog::verify")); });
  connect(password_, &QLineEdit::returnPressed, this,
          [this] { detach(verify(), QStringLiteral("AdminUnlockDialog::verify")); });
  // Focus given to the dialog itself lands in the password field, so typing can begin at once.
  setFocusProxy(password_);
}

QString AdminUnlockDialog::errorText() const {
  return error_->isVisible() || !error_->text().isEmpty() ? error_->text() : QString();
}

// An empty text hides the label, so setError({}) is the way to clear an earlier refusal.
void AdminUnlockDialog::setError(const QString& error) {
  error_->setText(error);
  error_->setVisible(!error.isEmpty());
}

// Locks the inputs for the length of a check and puts the caller's own confirm label back
// afterwards.
void AdminUnlockDialog::setVerifying(bool verifying) {
  verifying_ = verifying;
  password_->setEnabled(!verifying);
  cancel_->setEnabled(!verifying);
  confirm_->setEnabled(!verifying);
  confirm_->setText(verifying ? QStringLiteral("Verificando…") : options_.confirmLabel);
}

// Sends the typed text to the backend under the fixed name "admin". An empty field is refused here
// without a backend call. A refusal leaves the dialog open for another try; success closes it with
// true, which show passes on.
QCoro::Task<void> AdminUnlockDialog::verify() {
  if (verifying_) co_return;
  const QString typed = password_->text();
  if (typed.isEmpty()) {
    setError(QStringLiteral("Ingrese la contraseña."));
    co_return;
  }
  setVerifying(true);
  setError({});
  // The dialog can be closed from outside while the check is pending. The guarded pointer then
  // turns null, and the coroutine must leave without touching a member.
  QPointer<AdminUnlockDialog> self(this);
  AuthBackend* backend = &ref_.read(authBackendProvider);
  QCoro::Task<AuthResult> check = backend->login(QStringLiteral("admin"), typed);
  const AuthResult result = co_await std::move(check);
  if (!self) co_return;
  // A successful result alone is not enough: the returned user must be admin as well, compared in
  // lower case, so "Admin" passes too.
  if (result.success && result.user && result.user->username.toLower() == QLatin1String("admin")) {
    closeDialog(this, true);
    co_return;
  }
  // This has to come before the focus call below, since Qt gives no focus to a disabled field.
  setVerifying(false);
  setError(QStringLiteral("Contraseña incorrecta."));
  // Disabling the field during the check took the focus away: give it back,
  // the refused text selected so that the next try replaces it.
  password_->setFocus(Qt::OtherFocusReason);
  password_->selectAll();
}

void AdminUnlockDialog::paintEvent(QPaintEvent*) {
  const AppTheme& t = AppTheme::current();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath box;
  // The half-pixel inset centres the one-pixel outline on whole pixels, so it is neither blurred
  // nor cut at the widget's edge.
  box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
  p.fillPath(box, t.semantic.surfaceRaised);
  p.setPen(QPen(t.semantic.hairline, 1));
  p.drawPath(box);
}

QCoro::Task<bool> AdminUnlockDialog::show(Ref ref, Options options) {
  auto* dialog = new AdminUnlockDialog(ref, std::move(options));
  PopupOptions popup = dialogOptions();
  popup.name = QStringLiteral("adminUnlock");
  QCoro::Task<std::optional<bool>> shown = showDialog<bool>(ref, dialog, popup);
  const std::optional<bool> answer = co_await std::move(shown);
  // A popup closed without an answer, such as by a tap outside, yields no value and counts as a
  // refusal.
  co_return answer.value_or(false);
}

QCoro::Task<bool> AdminUnlockDialog::show(Ref ref) { return show(ref, Options{}); }

QCoro::Task<bool> requestAdminSession(Ref ref, QString optionLabel) {
  AuthNotifier& auth = ref.read(authProvider);
  // An open session is reused without asking again. With nobody signed in the answer is false, and
  // that check also protects the user name read for the message below.
  if (auth.state().adminSessionUntil) co_return true;
  if (!auth.state().currentUser) co_return false;
  AdminUnlockDialog::Options o;
  o.title = QStringLiteral("Sesión de administrador");
  o.icon = AdminUnlockDialog::Icon::shield;
  o.confirmLabel = QStringLiteral("Abrir sesión");
  o.message = QLatin1Char('"') + optionLabel + QStringLiteral("\" está bloqueado para su usuario. ") +
              QStringLiteral("Ingrese la contraseña de admin para abrir una sesión de administrador completa por ") +
              QString::number(AuthNotifier::kAdminSessionMinutes) +
              QStringLiteral(" minutos. Todo lo que se haga quedará registrado como admin y, al terminar, la sesión "
                             "vuelve a ") +
              auth.state().currentUser->username + QStringLiteral(". Durante la sesión no se puede vender.");
  QCoro::Task<bool> unlock = AdminUnlockDialog::show(ref, o);
  const bool accepted = co_await std::move(unlock);
  if (!accepted) co_return false;
  // The password check by itself opens nothing. The session starts only here, and a failed start
  // makes the whole request false.
  const bool opened = co_await ref.read(authProvider).startAdminSession();
  co_return opened;
}

QCoro::Task<void> showAdminSessionSalesBlocked(Ref ref) {
  const AuthState& s = ref.read(authProvider).state();
  // The name is copied before the wait, with a general wording when no return user is recorded.
  const QString cashier = s.adminSessionReturnUser ? s.adminSessionReturnUser->username : QStringLiteral("el cajero");
  AppDialog::Options o;
  o.title = QStringLiteral("No se puede vender");
  o.message = QStringLiteral("Hay una sesión temporal de administrador abierta y el turno es de ") + cashier +
              QStringLiteral(". Termine la sesión de admin para volver a vender.");
  o.confirmLabel = QStringLiteral("Entendido");
  o.cancelLabel = std::nullopt;
  o.icon = AppIcon::payments;
  o.iconColor = AppTheme::current().semantic.warning;
  // The answer is dropped on purpose: callers only wait until the notice has closed.
  QCoro::Task<std::optional<bool>> notice = AppDialog::confirm(ref, o);
  co_await std::move(notice);
}

#include "moc_admin_unlock_dialog.cpp"

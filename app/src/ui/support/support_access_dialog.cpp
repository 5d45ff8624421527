/*
 * Exchanges a six-digit code for a time-limited support session and shows a banner while such a
 * session runs. In the dialog, submit() checks the length, redeems the code for a number of
 * minutes, starts the session through the auth provider and closes with true; failures are shown
 * in place and leave the dialog open for another try. A busy flag locks the controls and the
 * surrounding popup during that time. The banner has no link to the dialog: it follows the
 * session's end time in the auth state, which both share.
 */
#include "ui/support/support_access_dialog.h"
#include "state/cloud/cloud_sync_providers.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "services/support/remote_support_service.h"
#include "services/support/support_chat.h"
#include "state/access/auth_provider.h"
#include "ui/shell/dialogs.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/css_color.h"

// Reported before any request is made, so an incomplete code costs no call to the service.
const QString SupportAccessDialog::kWrongLength = QStringLiteral("El código debe tener 6 dígitos.");
// Reported when the code was accepted but the auth provider did not start a session.
const QString SupportAccessDialog::kNoActiveUser = QStringLiteral("No hay usuarios activos en este equipo.");

namespace {
// Climbs from the parent of the widget to the nearest popup that contains it. The result is null
// for a null widget and for one that is not inside a popup.
PopupRoute* routeOf(QWidget* w) {
  for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget()) {
    if (auto* route = qobject_cast<PopupRoute*>(p)) return route;
  }
  return nullptr;
}
}  // namespace

// Swallows presses, releases, double clicks and keys that reach the popup route itself; painting,
// resizing and everything else still pass through. Once busy_ is cleared, the same events work
// again.
bool SupportAccessDialog::eventFilter(QObject* watched, QEvent* event) {
  // While the code is being redeemed the veil and Escape do not take the dialog down.
  if (busy_ && watched == route_) {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyPress:
        return true;
      default:
        break;
    }
  }
  return QFrame::eventFilter(watched, event);
}

// Inside a popup the route's finished flag decides, not the widget's visibility. isVisible() is
// only the fallback for a dialog used without a route.
bool SupportAccessDialog::stillShown() const { return route_ ? !route_->isFinished() : isVisible(); }

void SupportAccessDialog::showEvent(QShowEvent* event) {
  QFrame::showEvent(event);
  // The route is looked up on showing because show() creates the dialog without a parent, so the
  // constructor has nothing to climb. Once found it is kept, and the filter is installed a single
  // time.
  if (!route_) {
    route_ = routeOf(this);
    if (route_) route_->installEventFilter(this);
  }
}

SupportAccessDialog::SupportAccessDialog(Ref ref, QWidget* parent) : QFrame(parent), ref_(std::move(ref)) {
  setObjectName(QStringLiteral("supportAccessDialog"));
  const AppTheme& t = AppTheme::current();
  setFixedWidth(420);
  setStyleSheet(
      QStringLiteral("#supportAccessDialog{background:%1;border-radius:18px;} QLabel{background:transparent;}")
          .arg(cssColor(t.scheme.surface)));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(24, 22, 24, 18);
  col->setSpacing(12);
  auto* head = new QHBoxLayout;
  auto* key = new QLabel(this);
  key->setPixmap(appIconPixmap(AppIcon::lockOpen, t.scheme.primary, 26, devicePixelRatioF()));
  head->addWidget(key);
  auto* title = new QLabel(QStringLiteral("Acceso de soporte"), this);
  title->setStyleSheet(QStringLiteral("font-size:18px;font-weight:700;color:%1;").arg(cssColor(t.scheme.onSurface)));
  head->addWidget(title, 1);
  col->addLayout(head);
  auto* text = new QLabel(
      QStringLiteral("Uso exclusivo del equipo de soporte de Tallora. Ingrese el código temporal de 6 dígitos."), this);
  text->setWordWrap(true);
  text->setStyleSheet(QStringLiteral("font-size:13px;color:%1;").arg(cssColor(t.semantic.muted)));
  col->addWidget(text);
  code_ = new QLineEdit(this);
  code_->setObjectName(QStringLiteral("supportCode"));
  // Length limit and validator keep out extra characters and non-digits, but not a code that is
  // too short; submit() checks for that.
  code_->setMaxLength(6);
  code_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), code_));
  code_->setPlaceholderText(QStringLiteral("••••••"));
  code_->setAlignment(Qt::AlignCenter);
  code_->setMinimumHeight(58);
  QFont big = code_->font();
  big.setPixelSize(26);
  big.setBold(true);
  big.setLetterSpacing(QFont::AbsoluteSpacing, 8);
  code_->setFont(big);
  code_->setStyleSheet(
      QStringLiteral("QLineEdit{background:%1;border:1px solid %2;border-radius:12px;padding:8px;color:%3;}"
                     " QLineEdit:focus{border-color:%4;}")
          .arg(cssColor(t.semantic.surfaceRaised), cssColor(t.semantic.hairline), cssColor(t.scheme.onSurface),
               cssColor(t.scheme.primary)));
  col->addWidget(code_);
  error_ = new QLabel(this);
  error_->setObjectName(QStringLiteral("supportCodeError"));
  error_->setWordWrap(true);
  error_->setStyleSheet(QStringLiteral("font-size:12px;color:%1;").arg(cssColor(t.scheme.error)));
  // Limits a long message to three lines so that it cannot stretch the dialog: with a line spacing
  // of 15 px the maximum is 15 * 3 + 4 = 49 px.
  error_->setMaximumHeight(error_->fontMetrics().lineSpacing() * 3 + 4);
  error_->hide();
  col->addWidget(error_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  cancel_ = new QPushButton(QStringLiteral("Cancelar"), this);
  cancel_->setFlat(true);
  cancel_->setStyleSheet(QStringLiteral("QPushButton{background:transparent;border:none;color:%1;padding:8px 14px;}")
                             .arg(cssColor(t.scheme.primary)));
  buttons->addWidget(cancel_);
  enter_ = new QPushButton(QStringLiteral("Ingresar"), this);
  enter_->setObjectName(QStringLiteral("supportEnter"));
  enter_->setMinimumWidth(110);
  enter_->setStyleSheet(
      QStringLiteral(
          "QPushButton{background:%1;color:%2;border:none;border-radius:10px;padding:8px 18px;font-weight:600;}"
          " QPushButton:disabled{background:%3;}")
          .arg(cssColor(t.scheme.primary), cssColor(t.scheme.onPrimary), cssColor(t.semantic.hairline)));
  buttons->addWidget(enter_);
  col->addLayout(buttons);
  // Closes with an explicit false, which show() passes on to its caller.
  connect(cancel_, &QPushButton::clicked, this, [this] { closeDialog(this, false); });
  connect(enter_, &QPushButton::clicked, this,
          [this] { detach(submit(), QStringLiteral("SupportAccessDialog::submit")); });
  connect(code_, &QLineEdit::returnPressed, this, [this] {
    if (!busy_) detach(submit(), QStringLiteral("SupportAccessDialog::submit"));
  });
}

// Completes with true only if a session was started. Cancelling gives false, and so does a
// dismissal without any answer.
QCoro::Task<bool> SupportAccessDialog::show(Ref ref) {
  auto* dialog = new SupportAccessDialog(ref);
  PopupOptions options = dialogOptions();
  options.barrierColor = QColor(0, 0, 0, 115);
  options.name = QStringLiteral("supportAccess");
  QPointer<QLineEdit> field = dialog->codeField();
  // Queued before the dialog is presented and run once the event loop is reached again, when the
  // field can accept focus. The guarded pointer covers a dialog that is gone by then.
  QTimer::singleShot(0, field, [field] {
    if (field) field->setFocus();
  });
  QCoro::Task<std::optional<bool>> asking = showDialog<bool>(ref, dialog, options);
  const std::optional<bool> answer = co_await std::move(asking);
  co_return answer.value_or(false);
}

// isHidden() reports the label's own flag, so the message can be read even when the dialog as a
// whole is not on screen.
QString SupportAccessDialog::errorText() const { return error_->isHidden() ? QString() : error_->text(); }

// An empty text hides the label, which also frees its place in the layout.
void SupportAccessDialog::setError(const QString& text) {
  error_->setText(text);
  error_->setVisible(!text.isEmpty());
}

// Besides the controls this sets the flag that eventFilter() and submit() read, so every path out
// of submit() that keeps the dialog open for another try has to switch it off again.
void SupportAccessDialog::setBusy(bool busy) {
  busy_ = busy;
  code_->setEnabled(!busy);
  cancel_->setEnabled(!busy);
  enter_->setEnabled(!busy);
  enter_->setText(busy ? QStringLiteral("…") : QStringLiteral("Ingresar"));
}

// The dialog may be destroyed at either co_await. After each one, members are reached only through
// the guarded pointer and only once it has been checked.
QCoro::Task<void> SupportAccessDialog::submit() {
  if (busy_) co_return;
  const QString code = code_->text().trimmed();
  if (code.size() != 6) {
    setError(kWrongLength);
    co_return;
  }
  QPointer<SupportAccessDialog> self(this);
  // A copy in the coroutine's frame, because ref_ disappears with the dialog while the second step
  // still needs the reference.
  Ref ref = ref_;
  setBusy(true);
  setError({});
  qint64 minutes = 0;
  try {
    QCoro::Task<qint64> redeeming =
        RemoteSupportService::redeemAccessCode(ref.read(cloudClientsProvider).functions, code);
    minutes = co_await std::move(redeeming);
  } catch (const SupportException& error) {
    // The message comes from the service and is shown as it is. If the dialog is gone, there is
    // nobody to tell and the error is dropped.
    if (self) {
      self->setBusy(false);
      self->setError(error.message());
    }
    co_return;
  }
  // A dialog taken down meanwhile opens no session behind the user's back.
  if (!self || !self->stillShown()) co_return;
  // The service grants whole minutes and the session takes milliseconds: 30 minutes become
  // 1,800,000.
  QCoro::Task<bool> starting = ref.read(authProvider).startSupportSession(minutes * 60'000);
  const bool started = co_await std::move(starting);
  if (!self || !self->stillShown()) co_return;
  if (!started) {
    self->setBusy(false);
    self->setError(kNoActiveUser);
    co_return;
  }
  // Busy mode is left on, so the controls stay disabled while the dialog goes away. The value true
  // becomes the result of show().
  closeDialog(self.data(), true);
}

// ---- banner ------------------------------------------------------------------------------

qint64 SupportSessionBanner::minutesShown(const QDateTime& until, const QDateTime& now) {
  // Started minutes count as full ones: with 29 min 30 s left, 1,770,000 / 60,000 gives 29 and 30
  // is shown. An end time in the past is clamped to 0 and shows 1; the upper clamp limits the
  // display to 1000.
  const qint64 whole = now.msecsTo(until) / 60'000;  // truncated towards zero
  return std::clamp<qint64>(whole, 0, 999) + 1;
}

SupportSessionBanner::SupportSessionBanner(Ref ref, QWidget* parent) : QFrame(parent), ref_(std::move(ref)) {
  setObjectName(QStringLiteral("supportSessionBanner"));
  const AppTheme& t = AppTheme::current();
  setStyleSheet(
      QStringLiteral(
          "#supportSessionBanner{background:%1;border-radius:18px;} QLabel{color:white;background:transparent;}")
          .arg(cssColor(t.semantic.warning)));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 6, 8, 6);
  row->setSpacing(8);
  auto* key = new QLabel(this);
  key->setPixmap(appIconPixmap(AppIcon::lockOpen, Qt::white, 18, devicePixelRatioF()));
  row->addWidget(key);
  label_ = new QLabel(this);
  label_->setObjectName(QStringLiteral("supportBannerText"));
  label_->setStyleSheet(QStringLiteral("font-weight:600;font-size:13px;"));
  row->addWidget(label_);
  auto* end = new QPushButton(QStringLiteral("Finalizar"), this);
  end->setObjectName(QStringLiteral("supportBannerEnd"));
  end->setCursor(Qt::PointingHandCursor);
  end->setStyleSheet(
      QStringLiteral("QPushButton{background:rgba(255,255,255,0.22);color:white;border:none;border-radius:13px;"
                     "padding:4px 12px;font-weight:700;}"));
  // Ending the session is an ordinary logout. The banner does not hide itself here; it follows
  // when the auth state changes.
  connect(end, &QPushButton::clicked, this, [this] { ref_.read(authProvider).logout(); });
  row->addWidget(end);
  // Two triggers lead to refresh(): changes of the auth state, which show or hide the banner, and
  // a tick every 30 seconds, which keeps the minutes current. The direct call at the end sets the
  // initial state without waiting for either.
  auth_ = ref_.listen<AuthNotifier>(authProvider, [this](AuthNotifier&) { refresh(); });
  tick_ = TimeSource::current().repeating(30'000, this, [this] { refresh(); });
  refresh();
}

SupportSessionBanner::~SupportSessionBanner() { tick_.cancel(); }

QString SupportSessionBanner::text() const { return isHidden() ? QString() : label_->text(); }

void SupportSessionBanner::refresh() {
  const std::optional<QDateTime> until = ref_.read(authProvider).state().supportSessionUntil;
  // Visibility depends only on whether an end time is set. The banner does not end an expired
  // session; it stays up until the auth state drops that time.
  if (!until) {
    hide();
    return;
  }
  const qint64 m = minutesShown(*until, TimeSource::current().now());
  label_->setText(QStringLiteral("Sesión de soporte de Tallora activa · ") + QString::number(m) +
                  QStringLiteral(" min"));
  // The width depends on the text, so the banner is resized before it is centred. At 320 px in a
  // parent of 1000 px it lands at x = 340.
  adjustSize();
  show();
  if (parentWidget()) {
    // Centred at the top of its page.
    move((parentWidget()->width() - width()) / 2, 10);
    // Siblings added to the page later would otherwise be drawn over the banner.
    raise();
  }
}

#include "moc_support_access_dialog.cpp"

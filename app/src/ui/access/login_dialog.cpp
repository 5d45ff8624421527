/*
 * Shows the sign-in card and takes a cashier from name and password to a closed dialog. submit
 * guards against double starts and catches exceptions, while runSubmit does the steps in order:
 * check the input, sign in through SignInFlow, show the confirmation, load the settings, finish a
 * pending register close, then close with true. Listeners on the auth state and the general
 * settings refresh the user tiles, the first-run notice and the prefilled credentials. Steps that
 * open other windows go through LoginFlowPort. Because the dialog can vanish during a wait, the
 * coroutines check a guarded pointer before they touch it again.
 */
#include "ui/access/login_dialog.h"

#include "base/async/detach.h"
#include "base/config/install_config.h"
#include "base/config/set_aside_files.h"
#include "base/console/console.h"
#include "base/console/stack_trace.h"
#include "ui/design/app_theme.h"
#include "ui/design/design_scale.h"
#include "base/platform/platform.h"
#include "services/log/local_log_service.h"
#include "state/update/app_version_providers.h"
#include "state/access/auth_provider.h"
#include "state/access/sign_in_flow.h"
#include "state/settings/general_settings_provider.h"
#include "ui/register/register_close_ui.h"
#include "ui/setup/setup_wizard_dialog.h"
#include "ui/support/support_access_dialog.h"
#include "ui/support/support_fab.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/navigator.h"
#include "ui/shell/snack_bar_host.h"
#include "ui/widgets/app_dialog.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/spinner.h"
#include "ui/shell/shell_icons.h"
#include "ui/widgets/key_focus.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Counts the living LoginDialog objects: the constructor adds one and the destructor takes it
// away. A counter, unlike a flag, stays right when a second dialog is created before the first is
// destroyed.
int showingCount = 0;

// ---- the application's port: the register's modals and the support-access dialog

// The shift left open by an unfinished close, counted in its own modal.
QCoro::Task<bool> closeLeftShift(Ref ref, qint64 shiftId) {
  // A shift that can no longer be found gives false, which runSubmit treats as a close that was
  // not finished, so the sign-in dialog stays open.
  auto reading = SignInFlow::findShiftById(ref, shiftId);
  const std::optional<WorkShiftModel> shift = co_await std::move(reading);
  if (!shift) co_return false;
  auto closing = showCloseShiftModal(ref, *shift);
  const bool closed = co_await std::move(closing);
  co_return closed;
}

// Takes the Ref by value and uses no dialog member, because the login dialog has already been
// closed when the delay ends. The navigator is checked again after the sleep, as the interface may
// have gone in the meantime.
QCoro::Task<void> openWizardLater(Ref ref) {
  co_await TimeSource::current().sleep(LoginDialog::kSetupWizardDelayMs);
  if (!appNavigatorKey.currentState()) co_return;
  ref.read(loginFlowPortProvider).openSetupWizard(ref);
}

// ---- pieces -------------------------------------------------------------------

class LoginBrandingPanel : public QWidget {
public:
  explicit LoginBrandingPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("LoginBrandingPanel"));
  }
  void setVersion(QString v) {
    version_ = std::move(v);
    // The version arrives after the panel is built, so a repaint is needed to show it.
    update();
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    const QRectF r = rect();
    // Rounded on the left only: the card's corners.
    clip.addRoundedRect(r, 20, 20);
    clip.addRect(r.adjusted(r.width() / 2, 0, 0, 0));
    // The square right half overlaps the rounded rectangle. With the default odd-even rule that
    // overlap would become a hole; the winding rule joins both into one shape.
    clip.setFillRule(Qt::WindingFill);
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, QColor(0x0F, 0x9D, 0x9A));
    g.setColorAt(1, QColor(0x1E, 0x5E, 0xD8));
    p.fillPath(clip, g);
    // The side is the smallest of 380, the width less 60 and the height less 120. A 475 by 600
    // panel allows 415 and 480, so 380 wins, and the logo's top lies at (600 - 380) / 2 - 20 = 90.
    const qreal side = std::min({380.0, r.width() - 60, r.height() - 120});
    const QRectF logo((r.width() - side) / 2, (r.height() - side) / 2 - 20, side, side);
    const QPixmap image(QStringLiteral(":/assets/images/talloralogo.png"));
    if (!image.isNull()) {
      p.drawPixmap(logo.toRect(), image.scaled(logo.size().toSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    } else {
      // Without the image, a shop icon is drawn on a pale disc. For a side of 380 the icon
      // measures 171 pixels and the disc's radius is about 137; both sit a little above the middle
      // to leave room for the name.
      const qreal s = side * 0.45;
      QPointF c = logo.center() - QPointF(0, side * 0.08);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(255, 255, 255, 40));
      p.drawEllipse(c, s * 0.8, s * 0.8);
      p.drawPixmap(QPointF(c.x() - s / 2, c.y() - s / 2), shellIconPixmap(ShellIcon::storefront, Qt::white, int(s)));
    }
    QFont f = font();
    // The name grows with the logo but never falls below 28 pixels: a side of 380 gives 60, and a
    // side of 150 would give 24 and is raised to 28.
    f.setPixelSize(int(std::max(28.0, side * 0.16)));
    f.setWeight(QFont::Black);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(logo.left(), logo.bottom() - side * 0.32, logo.width(), side * 0.3), Qt::AlignCenter,
               QStringLiteral("Tallora"));
    QFont small = font();
    small.setPixelSize(12);
    p.setFont(small);
    p.setPen(QColor(255, 255, 255, 200));
    p.drawText(r.adjusted(0, 0, -18, -14), Qt::AlignRight | Qt::AlignBottom, version_);
  }

private:
  QString version_;
};

QLabel* fieldLabel(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setStyleSheet(QStringLiteral("font-size: 13px; font-weight: 600;"));
  return l;
}

// Hidden from the start, so that it takes no room in the form until setFieldError gives it a text.
QLabel* messageLabel(QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(AppTheme::current().scheme.error.name()));
  l->hide();
  return l;
}

// The style has three outlines. The rule for the "invalid" property stands after the focus rule
// and is equally specific, so a refused field keeps the error colour even while it holds the
// focus. setFieldError switches that property.
QLineEdit* inputField(const QString& hint, QPixmap icon, QWidget* parent) {
  const AppTheme& t = AppTheme::current();
  auto* e = new QLineEdit(parent);
  e->setPlaceholderText(hint);
  e->setMinimumHeight(46);
  e->addAction(QIcon(icon), QLineEdit::LeadingPosition);
  // Outline: hairline, primary while focused, the error colour while its check fails.
  e->setStyleSheet(
      QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: 12px; padding: 0 8px;"
                     " font-size: 14px; } QLineEdit:focus { border: 1.5px solid %3; }"
                     " QLineEdit[invalid=\"true\"] { border: 1.5px solid %4; }")
          .arg(t.semantic.surfaceRaised.name(), t.semantic.hairline.name(QColor::HexArgb), t.scheme.primary.name(),
               t.scheme.error.name()));
  return e;
}

// Shows the check's message under `field` and outlines the field in the error colour.
void setFieldError(QLineEdit* field, QLabel* label, const QString& text) {
  label->setText(text);
  label->setVisible(!text.isEmpty());
  // Only a change of state needs the restyling below; a new message for a field that is already
  // marked stops here.
  if (field->property("invalid").toBool() == !text.isEmpty()) return;
  field->setProperty("invalid", !text.isEmpty());
  // Qt does not re-evaluate property selectors when a dynamic property changes. Unpolishing and
  // polishing again makes the new outline appear.
  field->style()->unpolish(field);
  field->style()->polish(field);
  field->update();
}

// One user of the quick pick: a person icon in a circle and the name; the
// picked one is filled in the primary colour with a check badge in its corner.
class UserTile : public QPushButton {
public:
  // Short tiles are 44 pixels high and tall ones 60. The name is also the tooltip, because the
  // painted text may be cut with an ellipsis.
  UserTile(const QString& name, bool small, QWidget* parent) : QPushButton(name, parent), small_(small) {
    setObjectName(QStringLiteral("userTile"));
    setCursor(Qt::PointingHandCursor);
    setCheckable(true);
    setToolTip(name);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(small ? 44 : 60);
  }
  QSize sizeHint() const override { return QSize(150, small_ ? 44 : 60); }
  // The small minimum width lets three tiles share a row in a narrow window; painting then drops
  // the avatar and shortens the name.
  QSize minimumSizeHint() const override { return QSize(72, small_ ? 44 : 60); }

protected:
  // Draws the whole button itself, from back to front: box, outline, avatar, name and check badge.
  // No base painting is called, so any state that should be visible has to be drawn here.
  void paintEvent(QPaintEvent*) override {
    const AppTheme& t = AppTheme::current();
    const bool picked = isChecked();
    const qreal dpr = devicePixelRatioF();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(box, 12, 12);
    p.fillPath(outline, picked ? t.scheme.primary : t.semantic.surfaceRaised);
    // Keyboard focus widens the outline to two pixels, which keeps it apart from a picked tile,
    // whose outline has the same colour but is one pixel wide.
    const bool focused = holdsKeyFocus(this);
    p.setPen(QPen(picked || focused ? t.scheme.primary : t.semantic.hairline, focused ? 2 : 1));
    p.drawPath(outline);

    const QColor ink = picked ? t.scheme.onPrimary : t.scheme.primary;
    const qreal circle = small_ ? 28 : 36;
    const qreal inset = small_ ? 8 : 10;
    // A tile too narrow for the avatar and a name shows the name alone.
    const bool withAvatar = box.width() >= inset + circle + 8 + 56;
    const QRectF ring(box.left() + inset, box.center().y() - circle / 2, withAvatar ? circle : 0, circle);
    if (withAvatar) {
      QColor ringFill = ink;
      ringFill.setAlphaF(picked ? 0.22f : 0.12f);
      p.setPen(Qt::NoPen);
      p.setBrush(ringFill);
      p.drawEllipse(ring);
      const int icon = small_ ? 16 : 20;
      p.drawPixmap(QPointF(ring.center().x() - icon / 2.0, ring.center().y() - icon / 2.0),
                   shellIconPixmap(ShellIcon::person, ink, icon, dpr));
    }

    const qreal badge = small_ ? 16 : 18;
    QFont f = font();
    f.setPixelSize(small_ ? 12 : 14);
    f.setWeight(picked ? QFont::DemiBold : QFont::Medium);
    p.setFont(f);
    p.setPen(picked ? t.scheme.onPrimary : t.scheme.onSurface);
    // The check sits in the top corner, clear of the name's line on a tall tile,
    // so only the short tile gives up its width to it: a narrow window keeps the name.
    const qreal reserved = picked && small_ ? badge : 0;
    const qreal textLeft = withAvatar ? ring.right() + 8 : box.left() + inset;
    // On a picked short tile 150 pixels wide the text starts at 44.5 and the box ends at 149.5.
    // Less the margin of 8 and the badge of 16, the name gets 81 pixels; unpicked it gets 97.
    const QRectF textBox(textLeft, box.top(), box.right() - textLeft - 8 - reserved, box.height());
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(f).elidedText(text(), Qt::ElideRight, int(textBox.width())));

    if (picked) {
      const QRectF corner(box.right() - badge - 5, box.top() + 5, badge, badge);
      p.setPen(Qt::NoPen);
      p.setBrush(t.scheme.onPrimary);
      p.drawEllipse(corner);
      // A stroked check reads better than the filled glyph at this size.
      QPainterPath mark;
      // The three points are fractions of the badge size, so the mark keeps its shape at both 16
      // and 18 pixels.
      mark.moveTo(corner.left() + badge * 0.27, corner.top() + badge * 0.52);
      mark.lineTo(corner.left() + badge * 0.44, corner.top() + badge * 0.69);
      mark.lineTo(corner.left() + badge * 0.74, corner.top() + badge * 0.35);
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(t.scheme.primary, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.drawPath(mark);
    }
  }

private:
  bool small_;
};

}  // namespace

const QString LoginDialog::kUnhandled = QStringLiteral("🚨 EXCEPCIÓN NO CONTROLADA EN _SUBMIT");

// Connects the steps that leave this dialog to the real lookups and windows. runSubmit,
// openWizardLater and supportAccess reach them only through the provider below, so replacing its
// value changes them all without touching the dialog.
LoginFlowPort LoginFlowPort::production() {
  LoginFlowPort p;
  p.findOpenShift = [](Ref ref) { return SignInFlow::findOpenShiftInDatabase(ref); };
  p.closeShift = [](Ref ref, qint64 shiftId) { return closeLeftShift(ref, shiftId); };
  p.finishClosing = [](Ref ref) { return showClosureDetailModal(ref, /*isRecovery=*/true); };
  // The leading colons name the free function, as opposed to the port's member of the same name.
  p.openSetupWizard = [](Ref ref) { ::openSetupWizard(ref); };
  p.supportAccess = [](Ref ref) { return SupportAccessDialog::show(ref); };
  return p;
}

const Provider<LoginFlowPort> loginFlowPortProvider("loginFlowPortProvider",
                                                    [](Ref&) { return LoginFlowPort::production(); });

// True from construction to destruction, so a dialog that has been created but is not yet on
// screen counts too.
bool LoginDialog::isShowing() { return showingCount > 0; }

// Builds the form first and subscribes to the providers afterwards, because the listeners write to
// the notice, the tiles and the fields. The explicit calls near the end give the first state, as
// the listeners are there for later changes.
LoginDialog::LoginDialog(Ref ref, QWidget* parent) : QWidget(parent), ref_(ref) {
  ++showingCount;
  setObjectName(QStringLiteral("LoginDialog"));
  setAttribute(Qt::WA_TranslucentBackground);
  const AppTheme& t = AppTheme::current();

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  auto* branding = new LoginBrandingPanel(this);
  row->addWidget(branding, 1);

  auto* right = new QWidget(this);
  right->setObjectName(QStringLiteral("loginForm"));
  row->addWidget(right, 1);
  auto* column = new QVBoxLayout(right);
  column->setContentsMargins(40, 28, 40, 24);
  column->setSpacing(0);

  errorBanner_ = new QFrame(right);
  errorBanner_->setObjectName(QStringLiteral("loginErrorBanner"));
  // Grows with a long message instead of cutting it.
  errorBanner_->setMinimumHeight(44);
  auto* bannerRow = new QHBoxLayout(errorBanner_);
  bannerRow->setContentsMargins(12, 8, 12, 8);
  errorIcon_ = new QLabel(errorBanner_);
  errorLabel_ = new QLabel(errorBanner_);
  errorLabel_->setObjectName(QStringLiteral("loginError"));
  errorLabel_->setWordWrap(true);
  bannerRow->addWidget(errorIcon_);
  bannerRow->addWidget(errorLabel_, 1);
  errorBanner_->hide();
  column->addWidget(errorBanner_);
  column->addSpacing(12);

  auto* heading = new QLabel(QStringLiteral("Bienvenido de nuevo"), right);
  heading->setStyleSheet(QStringLiteral("font-size: 26px; font-weight: 700;"));
  column->addWidget(heading);
  column->addSpacing(4);
  auto* subtitle = new QLabel(QStringLiteral("Ingresa tus credenciales para continuar"), right);
  subtitle->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(t.semantic.muted.name()));
  column->addWidget(subtitle);
  column->addSpacing(16);

  // The first-run notice: an information icon and the text, on a tinted box.
  auto* noticeBox = new QFrame(right);
  noticeBox->setObjectName(QStringLiteral("loginNoticeBox"));
  QColor noticeFill = t.scheme.primary;
  noticeFill.setAlphaF(0.08f);
  // The alpha goes into the style sheet on a scale of 0 to 255, so the 8 % tint is written as 20.
  noticeBox->setStyleSheet(QStringLiteral("#loginNoticeBox { background: rgba(%1,%2,%3,%4); border-radius: 10px; }")
                               .arg(noticeFill.red())
                               .arg(noticeFill.green())
                               .arg(noticeFill.blue())
                               .arg(noticeFill.alpha()));
  auto* noticeRow = new QHBoxLayout(noticeBox);
  noticeRow->setContentsMargins(12, 10, 12, 10);
  noticeRow->setSpacing(10);
  auto* noticeIcon = new QLabel(noticeBox);
  noticeIcon->setPixmap(appIconPixmap(AppIcon::info, t.scheme.primary, 20, devicePixelRatioF()));
  noticeRow->addWidget(noticeIcon, 0, Qt::AlignTop);
  notice_ = new QLabel(noticeBox);
  notice_->setObjectName(QStringLiteral("loginNotice"));
  notice_->setWordWrap(true);
  // The format is fixed because the notice carries bold tags; refreshNotice therefore has to
  // escape the password it inserts.
  notice_->setTextFormat(Qt::RichText);
  notice_->setStyleSheet(QStringLiteral("font-size: 13px; background: transparent;"));
  noticeRow->addWidget(notice_, 1);
  noticeBox->hide();
  column->addWidget(noticeBox);
  column->addSpacing(12);

  // Quick pick.
  selector_ = new QWidget(right);
  selector_->setObjectName(QStringLiteral("QuickUserSelector"));
  auto* selectorColumn = new QVBoxLayout(selector_);
  selectorColumn->setContentsMargins(0, 0, 0, 8);
  selectorColumn->addWidget(fieldLabel(QStringLiteral("Selecciona tu usuario"), selector_));
  tileGrid_ = new QGridLayout;
  tileGrid_->setSpacing(8);
  // Equal stretch keeps the three columns the same width, even when a row holds fewer tiles.
  for (int c = 0; c < 3; ++c) tileGrid_->setColumnStretch(c, 1);
  selectorColumn->addLayout(tileGrid_);
  column->addWidget(selector_);

  // User-name field.
  usernameBox_ = new QWidget(right);
  // Name field and tiles are alternatives: rebuildUsers shows one and hides the other. The field
  // stays in use when hidden, since picking a tile writes the name into it and runSubmit reads it
  // from there.
  auto* userColumn = new QVBoxLayout(usernameBox_);
  userColumn->setContentsMargins(0, 0, 0, 10);
  userColumn->setSpacing(6);
  userColumn->addWidget(fieldLabel(QStringLiteral("Nombre de usuario"), usernameBox_));
  username_ =
      inputField(QStringLiteral("Ej: admin"), shellIconPixmap(ShellIcon::person, t.scheme.primary, 18), usernameBox_);
  username_->setObjectName(QStringLiteral("loginUsername"));
  userColumn->addWidget(username_);
  usernameMessage_ = messageLabel(usernameBox_);
  userColumn->addWidget(usernameMessage_);
  column->addWidget(usernameBox_);

  // Password field.
  column->addWidget(fieldLabel(QStringLiteral("Contraseña"), right));
  column->addSpacing(6);
  password_ =
      inputField(QStringLiteral("Ingresa tu contraseña"), appIconPixmap(AppIcon::lock, t.scheme.primary, 18), right);
  password_->setObjectName(QStringLiteral("loginPassword"));
  password_->setEchoMode(QLineEdit::Password);
  QAction* eye =
      password_->addAction(QIcon(shellIconPixmap(ShellIcon::eye, t.semantic.muted, 18)), QLineEdit::TrailingPosition);
  connect(eye, &QAction::triggered, this, [this, eye] {
    passwordHidden_ = !passwordHidden_;
    password_->setEchoMode(passwordHidden_ ? QLineEdit::Password : QLineEdit::Normal);
    eye->setIcon(QIcon(
        shellIconPixmap(passwordHidden_ ? ShellIcon::eye : ShellIcon::eyeOff, AppTheme::current().semantic.muted, 18)));
  });
  column->addWidget(password_);
  passwordMessage_ = messageLabel(right);
  column->addWidget(passwordMessage_);
  column->addSpacing(18);

  submit_ = new QPushButton(QStringLiteral("Iniciar sesión"), right);
  submit_->setObjectName(QStringLiteral("loginSubmit"));
  submit_->setMinimumHeight(50);
  submit_->setCursor(Qt::PointingHandCursor);
  // Disabled while a check runs: the primary colour, faded, behind the spinner and the check mark.
  QColor faded = t.scheme.primary;
  faded.setAlpha(160);
  submit_->setStyleSheet(
      QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 12px;"
                     " font-size: 15px; font-weight: 600; } QPushButton:disabled { background: %3; }")
          .arg(t.scheme.primary.name(), t.scheme.onPrimary.name(), faded.name(QColor::HexArgb)));
  // The spinner sits in the middle of the button while the sign-in is confirmed.
  auto* submitLayer = new QHBoxLayout(submit_);
  submitLayer->setContentsMargins(0, 0, 0, 0);
  // setFeedback blanks the button's text while the spinner is visible, so the two never overlap.
  spinner_ = new Spinner(24, 3, t.scheme.onPrimary, submit_);
  spinner_->setObjectName(QStringLiteral("loginSpinner"));
  spinner_->hide();
  submitLayer->addWidget(spinner_, 0, Qt::AlignCenter);
  submit_->setIconSize(QSize(26, 26));
  column->addWidget(submit_);
  column->addSpacing(8);
  support_ = new QPushButton(QStringLiteral("Acceso de soporte"), right);
  support_->setObjectName(QStringLiteral("loginSupport"));
  support_->setFlat(true);
  support_->setCursor(Qt::PointingHandCursor);
  support_->setStyleSheet(
      QStringLiteral("QPushButton { color: %1; border: none; background: transparent; font-weight: 600;"
                     " font-size: 14px; }")
          .arg(t.scheme.primary.name()));
  column->addWidget(support_, 0, Qt::AlignHCenter);
  column->addStretch(1);

  // The coroutine is started and left to run. The button, Return in the password field and
  // keyPressEvent can all start it, and the busy_ check in submit lets one attempt run at a time.
  connect(submit_, &QPushButton::clicked, this, [this] { detach(submit(), QStringLiteral("LoginDialog::submit")); });
  connect(password_, &QLineEdit::returnPressed, this,
          [this] { detach(submit(), QStringLiteral("LoginDialog::submit")); });
  connect(support_, &QPushButton::clicked, this,
          [this] { detach(supportAccess(), QStringLiteral("LoginDialog::supportAccess")); });

  fab_ = new SupportFab(ref_, this);  // placed in resizeEvent, or on the route once shown

  // The active users can change while the dialog is open, so the tiles are built anew on each
  // change of the auth state.
  auth_ = ref_.listen<AuthNotifier>(authProvider, [this](AuthNotifier&) { rebuildUsers(); });
  settings_ = ref_.listen<GeneralSettingsNotifier>(generalSettingsProvider, [this](GeneralSettingsNotifier& n) {
    // The first start generates the password while it creates the database; a
    // read made before that found none. Settings come only from an open
    // database, so one more read now finds it.
    const GeneralSettingsModel* s = n.record();
    // The flag limits this to one extra read. Without it, each settings change would start another
    // read as long as no password is found.
    if (defaultPassword_.isEmpty() && !passwordReread_ && s && !s->isFirstSetupCompleted) {
      passwordReread_ = true;
      detach(loadDefaultPassword(), QStringLiteral("LoginDialog::loadDefaultPassword"));
    }
    refreshNotice();
    prefillIfNeeded();
  });
  auto& version = ref_.read(appVersionInfoProvider);
  auto applyVersion = [branding](FutureNotifier<AppVersionInfo>& v) {
    if (const AppVersionInfo* info = v.state().valueOrNull()) branding->setVersion(info->shortLabel());
  };
  // Applied once by hand for a version that is already known; the subscription covers one that
  // arrives later. Until then the panel shows no version.
  applyVersion(version);
  versionSub_ = ref_.listen<FutureNotifier<AppVersionInfo>>(appVersionInfoProvider, applyVersion);
  rebuildUsers();
  refreshNotice();
  detach(loadDefaultPassword(), QStringLiteral("LoginDialog::loadDefaultPassword"));
  // Each sign-in dialog trims the log and writes a new start entry.
  detach(LocalLogService::init(), QStringLiteral("LocalLogService::init"));
}

LoginDialog::~LoginDialog() {
  --showingCount;
  errorTimer_.cancel();
  // The button lives on the route while the dialog is shown there.
  if (fab_ && fab_->parent() != this) delete fab_.data();
}

QSize LoginDialog::sizeHint() const {
  const int windowWidth = ref_.read(designScaleProvider).windowSize().width();
  // Two thirds of the window, roughly, within limits: 1280 pixels give 844, 1000 give 660 and are
  // raised to 700, 1600 give 1056 and are cut to 950.
  return QSize(std::clamp(int(windowWidth * 0.66), 700, 950), 600);
}

QCoro::Task<void> LoginDialog::loadDefaultPassword() {
  QPointer<LoginDialog> self(this);
  // An unusable config reads as none: the notice names only the user and nothing is filled in.
  QCoro::Task<QString> reading = InstallConfig::readInitialAdminPassword(Platform::messenger());
  const QString password = co_await std::move(reading);
  // Reading takes place asynchronously, and the dialog may have been closed before it ends.
  if (!self) co_return;
  defaultPassword_ = password;
  refreshNotice();
  prefillIfNeeded();
}

// The notice appears only when settings are loaded and the first setup is still open; with no
// settings record yet it stays hidden. Both the settings listener and the password read call this,
// since either may finish last.
void LoginDialog::refreshNotice() {
  const GeneralSettingsModel* s = ref_.read(generalSettingsProvider).record();
  const bool show = s && !s->isFirstSetupCompleted;
  notice_->parentWidget()->setVisible(show);
  if (!show) return;
  // Escaping matters because the label shows rich text: a password such as a<b would otherwise be
  // read as the start of a tag and be displayed wrongly.
  const QString credentials = defaultPassword_.isEmpty()
                                  ? QStringLiteral("admin")
                                  : QStringLiteral("admin / ") + defaultPassword_.toHtmlEscaped();
  notice_->setText(QStringLiteral("Usuario administrador por defecto: <b>") + credentials +
                   QStringLiteral("</b>. Podrás cambiarla luego desde Ajustes."));
}

QString LoginDialog::noticeText() const {
  // isHidden reports an explicit hide, whereas isVisible is also false while the dialog itself is
  // not yet on screen. The text can thus be read before showing.
  if (notice_->parentWidget()->isHidden()) return {};
  QString plain = notice_->text();
  plain.remove(QStringLiteral("<b>")).remove(QStringLiteral("</b>"));
  return plain;
}

// Fills in the first-run credentials once both the password and the settings are there, whichever
// comes last. Loaded settings with the first setup completed, or none at all, leave the fields
// alone.
void LoginDialog::prefillIfNeeded() {
  if (prefilled_ || defaultPassword_.isEmpty()) return;
  const GeneralSettingsModel* s = ref_.read(generalSettingsProvider).record();
  if (!s || s->isFirstSetupCompleted) return;
  // Set before the fields are written and never reset, so later settings changes cannot overwrite
  // what the user has typed since.
  prefilled_ = true;
  username_->setText(QStringLiteral("admin"));
  password_->setText(defaultPassword_);
  passwordHidden_ = false;
  password_->setEchoMode(QLineEdit::Normal);
  // The tiles take their checked state from the name field, so they must be rebuilt to show admin
  // as picked.
  rebuildUsers();
}

// Chooses between tiles and the name field and creates the tiles afresh. One to three active users
// get tall tiles in one row, four or five get short ones in two rows, and none or more than five
// get the text field. The name field holds the selection, so a rebuild keeps it.
void LoginDialog::rebuildUsers() {
  const std::vector<UserModel> active = ref_.read(authProvider).state().activeUsers();
  quickPick_ = !active.empty() && active.size() <= 5;
  // The hidden user-name field must never hold the focus: what is typed
  // before a tile is picked would become the user's name.
  QWidget* focus = focusWidget();
  // This must be worked out before the tiles are dropped from the list, because focus on an old
  // tile disappears with it.
  const bool focusLost = !focus || focus == username_ || tiles_.contains(focus);
  username_->setFocusPolicy(quickPick_ ? Qt::NoFocus : Qt::StrongFocus);
  selector_->setVisible(quickPick_);
  usernameBox_->setVisible(!quickPick_);
  // Deleted later rather than now, since this function also runs from the click handler of one of
  // these very tiles.
  for (QPushButton* t : tiles_) t->deleteLater();
  tiles_.clear();
  if (!quickPick_) return;
  const bool small = active.size() > 3;
  for (size_t i = 0; i < active.size(); ++i) {
    const QString name = active[i].username;
    auto* tile = new UserTile(name, small, selector_);
    // The check mark follows the name field alone, not the button's own toggling, so at most the
    // tiles matching that name are marked.
    tile->setChecked(username_->text() == name);
    tileGrid_->addWidget(tile, int(i / 3), int(i % 3));
    tiles_.append(tile);
    connect(tile, &QPushButton::clicked, this, [this, name] {
      username_->setText(name);
      // The rebuild moves the check mark to the clicked tile. The focus call comes after it, so
      // the password field ends up with the focus whatever the rebuild chose.
      rebuildUsers();
      password_->setFocus();
    });
  }
  // Before the dialog is shown its popup gives the focus to the first field it can take.
  if (focusLost && isVisible()) {
    // With no name chosen yet the first tile gets the focus; otherwise only the password is left
    // to type. first() is valid here, as the quick pick needs at least one active user.
    if (username_->text().isEmpty())
      tiles_.first()->setFocus(Qt::OtherFocusReason);
    else
      password_->setFocus(Qt::OtherFocusReason);
  }
}

QString LoginDialog::errorText() const { return errorBanner_->isHidden() ? QString() : errorLabel_->text(); }
QString LoginDialog::usernameMessage() const {
  return usernameMessage_->isHidden() ? QString() : usernameMessage_->text();
}
QString LoginDialog::passwordMessage() const {
  return passwordMessage_->isHidden() ? QString() : passwordMessage_->text();
}

// Shows the banner, or hides it for an empty message. With `expires` it goes away by itself after
// kErrorMs; runSubmit uses that for input and sign-in refusals, while submit keeps an internal
// error on screen.
void LoginDialog::setError(const QString& message, bool expires) {
  // Cancelled before anything else, so a timer left from an older message cannot clear the new one
  // early.
  errorTimer_.cancel();
  if (message.isEmpty()) {
    errorBanner_->hide();
    errorLabel_->clear();
    return;
  }
  const AppTheme& t = AppTheme::current();
  // The look depends on the wording: a message containing "inactiva", in any letter case, gets the
  // warning colour and icon instead of the error ones. A reworded message would silently change
  // its look.
  const bool inactive = message.toLower().contains(QStringLiteral("inactiva"));
  const QColor color = inactive ? t.semantic.warning : t.scheme.error;
  errorIcon_->setPixmap(appIconPixmap(inactive ? AppIcon::warning : AppIcon::error, color, 20, devicePixelRatioF()));
  errorLabel_->setText(message);
  errorLabel_->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(color.name()));
  errorBanner_->setStyleSheet(QStringLiteral("#loginErrorBanner { background: rgba(%1,%2,%3,30); border: 1px solid %4;"
                                             " border-radius: 10px; }")
                                  .arg(color.red())
                                  .arg(color.green())
                                  .arg(color.blue())
                                  .arg(color.name()));
  errorBanner_->show();
  if (expires) {
    QPointer<LoginDialog> self(this);
    errorTimer_ = TimeSource::current().singleShot(kErrorMs, this, [self] {
      if (self) self->setError({}, false);
    });
  }
}

// Stage 0 is the normal button, 1 the spinner and 2 the check mark. The text is shown only in
// stage 0, and leaving stage 2 removes the icon again.
void LoginDialog::setFeedback(int stage) {
  feedback_ = stage;
  spinner_->setVisible(stage == 1);
  if (stage == 2) {
    submit_->setIcon(appIcon(AppIcon::check, AppTheme::current().scheme.onPrimary, 26));
  } else {
    submit_->setIcon(QIcon());
  }
  submit_->setText(stage == 0 ? QStringLiteral("Iniciar sesión") : QString());
}

// Disabling a field that has the focus takes the focus away, so callers re-enable before they set
// it again.
void LoginDialog::setChecking(bool checking) {
  submit_->setEnabled(!checking);
  username_->setEnabled(!checking);
  password_->setEnabled(!checking);
}

// Checks the typed form, used when the quick pick is off. Both messages are updated on every call,
// which also clears old ones, and the focus goes to the first field that fails. A name and the
// password "abc" leave the name unmarked, ask for six characters and focus the password.
bool LoginDialog::validateForm() {
  const bool noUser = username_->text().trimmed().isEmpty();
  setFieldError(username_, usernameMessage_, noUser ? QStringLiteral("Ingresa tu usuario") : QString());
  const QString pw = password_->text();
  const QString pwMessage = pw.isEmpty()    ? QStringLiteral("Ingresa tu contraseña")
                            : pw.size() < 6 ? QStringLiteral("Mínimo 6 caracteres")
                                            : QString();
  setFieldError(password_, passwordMessage_, pwMessage);
  if (noUser) {
    username_->setFocus(Qt::OtherFocusReason);
  } else if (!pwMessage.isEmpty()) {
    password_->setFocus(Qt::OtherFocusReason);
  }
  return !noUser && pwMessage.isEmpty();
}

void LoginDialog::focusForCorrection(QLineEdit* field) {
  field->setFocus(Qt::OtherFocusReason);
  field->selectAll();  // what the cashier types next replaces the refused text
}

// The single entrance to a sign-in attempt. It does nothing while another attempt runs or the auth
// state is loading, and it turns an exception from any step into a log entry and a banner.
QCoro::Task<void> LoginDialog::submit() {
  if (busy_ || ref_.read(authProvider).state().isLoading) co_return;
  QPointer<LoginDialog> self(this);
  // Only the flag here: the fields stay usable until the check itself runs,
  // so a refused form keeps its focus.
  busy_ = true;
  try {
    QCoro::Task<void> body = runSubmit();
    co_await std::move(body);
  } catch (...) {
    const QString error = currentExceptionText();
    // stage_ names the step that was running when the exception came. It is a member, so it can
    // only be read while the dialog still exists.
    const QString where = QStringLiteral("LoginDialog::submit › ") + (self ? self->stage_ : QStringLiteral("?"));
    LocalLogService::log(kUnhandled, error, where + QLatin1Char('\n') + currentStackTrace());
    if (self) self->setError(QStringLiteral("Error interno: ") + error, false);
  }
  if (!self) co_return;
  // Each way out of runSubmit that leaves the dialog alive passes here, early returns and
  // exceptions included, so the form becomes usable again.
  busy_ = false;
  setChecking(false);
}

QCoro::Task<void> LoginDialog::runSubmit() {
  QPointer<LoginDialog> self(this);
  // A local copy, because the Ref is still needed after closeDialog, when members should no longer
  // be used.
  Ref ref = ref_;
  stage_ = QStringLiteral("validación");
  // Here the name comes from a tile, so the only checks are that a user is picked and the password
  // is not empty, and the messages go to the banner because the name field's own label is hidden.
  if (quickPick_) {
    if (username_->text().isEmpty()) {
      setError(QStringLiteral("Selecciona un usuario"), true);
      if (!tiles_.isEmpty()) tiles_.first()->setFocus(Qt::OtherFocusReason);
      co_return;
    }
    if (password_->text().isEmpty()) {
      setError(QStringLiteral("Ingresa tu contraseña"), true);
      password_->setFocus(Qt::OtherFocusReason);
      co_return;
    }
  } else if (!validateForm()) {
    co_return;
  }
  setError({}, false);
  stage_ = QStringLiteral("comprobación de credenciales");
  // The port is copied so that its functions stay valid across the waits below, even if the dialog
  // is destroyed meanwhile.
  const LoginFlowPort port = ref.read(loginFlowPortProvider);
  SignInFlow flow(ref, port.findOpenShift);
  // Both texts are copied before the wait, and the fields are then locked, so the attempt uses
  // exactly what was submitted.
  const QString name = username_->text();
  const QString password = password_->text();
  setChecking(true);
  QCoro::Task<std::optional<SignInFlow::Refusal>> signingIn = flow.signIn(name, password);
  const std::optional<SignInFlow::Refusal> refusal = co_await std::move(signingIn);
  if (!self) co_return;
  if (refusal) {
    // The fields must be enabled before focusForCorrection, as a disabled one would not take the
    // focus.
    setChecking(false);
    // A refusal may come without a text. The banner cleared above then stays hidden, and only the
    // focus moves.
    if (refusal->message) setError(*refusal->message, true);
    // An inactive account needs another user; anything else, the password again.
    focusForCorrection(refusal->inactive && !quickPick_ ? username_ : password_);
    co_return;
  }
  stage_ = QStringLiteral("confirmación visual");
  TimeSource& time = TimeSource::current();
  // The sign-in has already succeeded here. The two sleeps only keep the spinner and then the
  // check mark visible for a moment.
  setFeedback(1);
  QCoro::Task<void> spinning = time.sleep(kSpinnerMs);
  co_await std::move(spinning);
  if (!self) co_return;
  setFeedback(2);
  QCoro::Task<void> checked = time.sleep(kCheckMs);
  co_await std::move(checked);
  if (!self) co_return;

  stage_ = QStringLiteral("ajustes generales");
  // The settings have to be loaded before closingPending and setupPending are asked further down.
  QCoro::Task<void> loaded = flow.loadSettings();
  co_await std::move(loaded);
  if (!self) co_return;
  if (flow.closingPending()) {
    stage_ = QStringLiteral("cierre de caja pendiente");
    QCoro::Task<SignInFlow::PendingClose> lookup = flow.pendingClose();
    const SignInFlow::PendingClose close = co_await std::move(lookup);
    if (!self) co_return;
    bool finished = false;
    // Three cases follow: a flag without a real close behind it was cleared and nothing is left to
    // do; a shift that is still open is counted in its own modal; otherwise the closing itself is
    // completed in the recovery view.
    if (close.staleFlagCleared) {
      finished = true;
    } else if (close.openShift) {
      showSnackBar(this, close.message, SnackBarRole::warning);
      QCoro::Task<bool> closing = port.closeShift(ref, *close.openShift);
      finished = co_await std::move(closing);
    } else {
      showSnackBar(this, close.message, SnackBarRole::error);
      QCoro::Task<bool> closing = port.finishClosing(ref);
      finished = co_await std::move(closing);
    }
    if (!self) co_return;
    // The flow is told the outcome and decides whether the sign-in may go on. If not, the button
    // returns to its normal state and the dialog stays open for another attempt.
    if (!flow.closeFinished(finished)) {
      setFeedback(0);
      co_return;
    }
  }
  stage_ = QStringLiteral("cierre del diálogo");
  // The value true becomes the result of showLoginDialog. From here on only locals are used.
  if (!closeDialog(this, true)) {
    Console::print(QStringLiteral("⚠️ Error haciendo pop seguro: no hay diálogo que cerrar"));
  }
  if (flow.setupPending() && appNavigatorKey.currentState())
    detach(openWizardLater(ref), QStringLiteral("SetupWizard"));
}

// Support access is a second way to finish: when it opens, this dialog closes with true, just like
// a normal sign-in. A refused or cancelled one leaves the form as it was.
QCoro::Task<void> LoginDialog::supportAccess() {
  QPointer<LoginDialog> self(this);
  QCoro::Task<bool> access = ref_.read(loginFlowPortProvider).supportAccess(ref_);
  const bool opened = co_await std::move(access);
  if (opened && self) closeDialog(this, true);
}

SupportFab* LoginDialog::supportFab() const { return fab_.data(); }

void LoginDialog::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeSupportFab();
}

void LoginDialog::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The card is centred over its route, which covers the window: the button
  // goes to the route's bottom right, beside the card rather than inside it.
  QWidget* route = parentWidget();
  if (fab_ && route && fab_->parentWidget() != route) {
    // setParent hides a widget, hence the show() below. The event filter is needed because a
    // resize of the route is not delivered to this dialog.
    fab_->setParent(route);
    route->installEventFilter(this);
    fab_->show();
  }
  placeSupportFab();
}

bool LoginDialog::eventFilter(QObject* watched, QEvent* event) {
  if (fab_ && watched == fab_->parentWidget() && event->type() == QEvent::Resize) placeSupportFab();
  // The resize is only observed, not consumed, so the route still handles it itself.
  return QWidget::eventFilter(watched, event);
}

void LoginDialog::placeSupportFab() {
  if (!fab_) return;
  // The floating button's usual place, moved in by 40 and 45.
  const QWidget* area = fab_->parentWidget();
  if (!area) return;
  // In a 1280 by 800 area, a 56-pixel square button lands at 1280 - 56 - 56 = 1168 across and 800
  // - 61 - 56 = 683 down. Raising it keeps it above its siblings.
  fab_->move(area->width() - 16 - 40 - fab_->width(), area->height() - 16 - 45 - fab_->height());
  fab_->raise();
}

// Return and Enter submit from wherever the key reaches the dialog. Accepting every key stops it
// from travelling on to the parent, which might act on it.
void LoginDialog::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !busy_) {
    detach(submit(), QStringLiteral("LoginDialog::submit"));
  }
  // The dialog ignores the back action (Escape).
  event->accept();
}

void LoginDialog::paintEvent(QPaintEvent*) {
  const AppTheme& t = AppTheme::current();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath card;
  card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
  p.fillPath(card, t.scheme.surface);
  p.setPen(QPen(t.semantic.hairline, 1));
  p.drawPath(card);
}

// Neither backdrop can be dismissed by a tap outside or by Escape, so the user has to finish the
// sign-in or support access. The dimmed one is a plain 30 % veil; the other combines a lighter
// barrier with a blur, a second veil and a 300 ms entrance.
PopupOptions loginDialogOptions(LoginBackdrop backdrop) {
  PopupOptions o = dialogOptions();
  o.barrierDismissible = false;
  o.escapeDismissible = false;
  o.name = QStringLiteral("login");
  if (backdrop == LoginBackdrop::dimmed) {
    o.barrierColor = QColor(0, 0, 0, 77);
    return o;
  }
  o.barrierColor = QColor(0, 0, 0, 51);
  o.backdropBlurSigma = 4;
  o.backdropVeil = QColor(0, 0, 0, 26);
  o.entranceMs = 300;
  return o;
}

QCoro::Task<bool> showLoginDialog(Ref ref, LoginBackdrop backdrop) {
  auto* dialog = new LoginDialog(ref);
  // Gone at once when there is no root to show it on.
  const QPointer<LoginDialog> shownDialog(dialog);
  // The task starts running at this call and is awaited only after the notices, which therefore
  // appear while the dialog is open. Awaiting it here would hold them back until the sign-in had
  // ended.
  QCoro::Task<std::optional<bool>> shown = showDialog<bool>(ref, dialog, loginDialogOptions(backdrop));
  // A file the start-up set aside is said once, over the first sign-in.
  for (const QString& notice : SetAsideFiles::take())
    showSnackBar(shownDialog, notice, SnackBarRole::warning, 12000, 720);
  const std::optional<bool> result = co_await std::move(shown);
  // A dialog that closes without a value, or could not be shown, counts as not signed in.
  co_return result.value_or(false);
}

#include "moc_login_dialog.cpp"

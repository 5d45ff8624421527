/*
 * Keeps a pill-shaped bar in step with the temporary administrator session held by the auth
 * notifier. A change in the notifier and a one-second timer both lead to refresh(), which reads
 * the state afresh, so the bar holds no deadline of its own. refresh() shows or hides the widget
 * and sets the warning flag that paintEvent() takes its colour from. The end button asks the
 * notifier to close the session and leaves the hiding to refresh().
 */
#include "ui/shell/admin_session_banner.h"

#include "ui/design/app_theme.h"
#include "state/access/auth_provider.h"
#include "ui/shell/shell_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <algorithm>

AdminSessionBanner::AdminSessionBanner(Ref ref, QWidget* parent)
    : QWidget(parent), ref_(ref), time_(&ref.read(authProvider).time()) {
  setObjectName(QStringLiteral("adminSessionBanner"));
  // The pill does not cover the corners of the rectangle, so what lies behind must show there.
  setAttribute(Qt::WA_TranslucentBackground);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(18, 8, 10, 8);
  row->setSpacing(10);
  icon_ = new QLabel(this);
  label_ = new QLabel(this);
  label_->setObjectName(QStringLiteral("adminSessionText"));
  QFont f = label_->font();
  f.setPixelSize(13);
  f.setWeight(QFont::DemiBold);
  label_->setFont(f);
  end_ = new QPushButton(QStringLiteral("Terminar sesión"), this);
  end_->setObjectName(QStringLiteral("adminSessionEnd"));
  end_->setCursor(Qt::PointingHandCursor);
  row->addWidget(icon_);
  row->addWidget(label_, 1);
  row->addWidget(end_);
  connect(end_, &QPushButton::clicked, this, [this] { ref_.read(authProvider).endAdminSession(); });
  auth_ = ref_.listen<AuthNotifier>(authProvider, [this](AuthNotifier&) { refresh(); });
  refresh();
}

AdminSessionBanner::~AdminSessionBanner() { tick_.cancel(); }

// Whole seconds are cut, not rounded: 1999 ms gives 1. The cap is applied in 64 bits, so a distant
// deadline cannot overflow the int.
int AdminSessionBanner::remainingSeconds(const QDateTime& until, const QDateTime& now) {
  const qint64 ms = now.msecsTo(until);
  if (ms <= 0) return 0;
  return int(std::min<qint64>(ms / 1000, 9999));
}

// Minutes are neither padded nor turned into hours: 65 gives "1:05" and 9999 gives "166:39".
QString AdminSessionBanner::formatRemaining(int seconds) {
  return QString::number(seconds / 60) + QLatin1Char(':') +
         QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString AdminSessionBanner::text() const { return label_->text(); }

void AdminSessionBanner::refresh() {
  const AuthState& s = ref_.read(authProvider).state();
  // Only a missing deadline hides the bar; at zero seconds it stays, showing "0:00".
  if (!s.adminSessionUntil) {
    tick_.cancel();
    hide();
    return;
  }
  // This also runs on every tick, so a timer is started only when none is active.
  if (!tick_.isActive()) tick_ = time_->repeating(1000, this, [this] { refresh(); });
  const int left = remainingSeconds(*s.adminSessionUntil, time_->now());
  QString t = QStringLiteral("Sesión de administrador temporal · ") + formatRemaining(left);
  if (s.adminSessionReturnUser) t += QStringLiteral(" · vuelve a ") + s.adminSessionReturnUser->username;
  label_->setText(t);
  warning_ = isWarning(left);
  const AppTheme& theme = AppTheme::current();
  const QColor fg = warning_ ? QColor(Qt::white) : theme.scheme.onPrimary;
  icon_->setPixmap(shellIconPixmap(ShellIcon::shield, fg, 18, devicePixelRatioF()));
  label_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(fg.name()));
  end_->setStyleSheet(
      QStringLiteral("QPushButton { color: %1; background: rgba(255,255,255,0.18); border: 1px solid %1;"
                     " border-radius: 14px; padding: 4px 12px; font-weight: 600; }")
          .arg(fg.name()));
  show();
  if (parentWidget()) {
    adjustSize();
  }
  // The pill's colour can change while the size stays the same, so a repaint is asked for
  // explicitly.
  update();
}

void AdminSessionBanner::paintEvent(QPaintEvent*) {
  const AppTheme& theme = AppTheme::current();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // At a height of 40 the pill is 34 high with a radius of 17; the shadow, 2 lower, still ends
  // inside the widget.
  const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -4);
  QPainterPath shadow;
  shadow.addRoundedRect(box.translated(0, 2), box.height() / 2, box.height() / 2);
  p.fillPath(shadow, QColor(0, 0, 0, 40));
  QPainterPath pill;
  pill.addRoundedRect(box, box.height() / 2, box.height() / 2);
  p.fillPath(pill, warning_ ? theme.semantic.warning : theme.scheme.primary);
}

#include "moc_admin_session_banner.cpp"

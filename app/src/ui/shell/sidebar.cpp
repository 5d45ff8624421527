/*
 * Runs the side menu: it builds the header, the scrolling entries and the footer, paints the panel
 * behind them and carries out what a tap asks for. The expanded flag, the selected index and the
 * auth state are held or read by Sidebar, and applyExpanded and applyAuth push them down to the
 * child widgets, which paint from what they were given and emit tapped. A tap starts a Sidebar
 * coroutine that may wait on a dialog, so the coroutine checks through a QPointer that the sidebar
 * still exists before touching it again. Width changes go through setExpanded, animated when the
 * sidebar is visible.
 */
#include "ui/shell/sidebar.h"

#include "ui/shell/app_router.h"
#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "base/text/avatar_letter.h"
#include "state/access/auth_provider.h"
#include "state/production/unsaved_changes_guard_provider.h"
#include "ui/shell/exit_sequence.h"
#include "ui/shell/sidebar_options.h"
#include "ui/log/hidden_log_viewer.h"
#include "ui/access/login_dialog.h"
#include "ui/access/admin_unlock_dialog.h"
#include "ui/widgets/app_dialog.h"
#include "ui/widgets/app_icons.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

namespace {

// A round logo: the image clipped to a disc over a gradient, or a white letter on the gradient
// when the image cannot be loaded.
class SidebarLogo : public QWidget {
public:
  explicit SidebarLogo(QWidget* parent) : QWidget(parent) { setFixedSize(36, 36); }

protected:
  void paintEvent(QPaintEvent*) override {
    const QColor primary = AppTheme::current().scheme.primary;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor end = primary;
    end.setAlphaF(0.65f);
    QLinearGradient g(0, 0, width(), height());
    g.setColorAt(0, primary);
    g.setColorAt(1, end);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(rect());
    const QPixmap image(QStringLiteral(":/assets/images/tallorawhite.png"));
    if (!image.isNull()) {
      QPainterPath clip;
      clip.addEllipse(rect());
      // The gradient disc is already painted, so it shows through transparent parts of the image,
      // and the clip cuts the square corners off.
      p.setClipPath(clip);
      p.drawPixmap(rect(), image);
      return;
    }
    QFont f = font();
    f.setPixelSize(18);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(rect(), Qt::AlignCenter, QStringLiteral("T"));
  }
};

// Builds a flat icon button owned by `parent`. Its icon colour is taken from the theme once, here,
// while the paint handlers below read the theme on every paint.
QPushButton* arrowButton(AppIcon icon, const QString& tooltip, const QString& name, QWidget* parent) {
  auto* b = new QPushButton(parent);
  b->setObjectName(name);
  b->setToolTip(tooltip);
  b->setFlat(true);
  b->setCursor(Qt::PointingHandCursor);
  b->setIcon(appIcon(icon, AppTheme::current().semantic.muted, 22));
  b->setIconSize(QSize(22, 22));
  b->setFixedSize(36, 36);
  b->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; border-radius: 10px; }"
                                  "QPushButton:hover { background: rgba(0,0,0,0.06); }"));
  return b;
}

}  // namespace

// ---- Sidebar ------------------------------------------------------------------

Sidebar::Sidebar(Ref ref, QWidget* parent) : QWidget(parent), ref_(ref) {
  setObjectName(QStringLiteral("sidebar"));
  setAttribute(Qt::WA_TranslucentBackground);
  auto* column = new QVBoxLayout(this);
  // The one-pixel right margin keeps the children off the strip that paintEvent leaves outside the
  // panel body.
  column->setContentsMargins(0, 0, 1, 0);
  column->setSpacing(0);

  // Header, wrapped so five quick taps open the log viewer.
  header_ = new QWidget;
  auto* headerRow = new QHBoxLayout(header_);
  headerRow->setContentsMargins(14, 10, 8, 10);
  headerRow->setSpacing(8);
  headerRow->addWidget(new SidebarLogo(header_));
  title_ = new QLabel(QStringLiteral("Tallora POS"), header_);
  title_->setObjectName(QStringLiteral("sidebarTitle"));
  title_->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700; background: transparent;"));
  headerRow->addWidget(title_, 1);
  collapse_ = arrowButton(AppIcon::doubleArrowLeft, QStringLiteral("Contraer menú"), QStringLiteral("sidebarCollapse"),
                          header_);
  headerRow->addWidget(collapse_);
  column->addWidget(new HiddenLogViewer(header_, this));
  // Both arrow buttons exist all the time; applyExpanded shows exactly one of them. This one sits
  // outside the header row, centred in the narrow column.
  expand_ =
      arrowButton(AppIcon::doubleArrowRight, QStringLiteral("Expandir menú"), QStringLiteral("sidebarExpand"), this);
  column->addWidget(expand_, 0, Qt::AlignHCenter);
  auto* dividerRow = new QHBoxLayout;
  dividerRow->setContentsMargins(20, 4, 20, 8);
  auto* divider = new QFrame(this);
  divider->setFixedHeight(1);
  divider->setStyleSheet(
      QStringLiteral("background: %1;").arg(AppTheme::current().semantic.hairline.name(QColor::HexArgb)));
  dividerRow->addWidget(divider);
  column->addLayout(dividerRow);

  // Sections.
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
  auto* list = new QWidget;
  list->setObjectName(QStringLiteral("sidebarEntries"));
  list->setAutoFillBackground(false);
  list->setStyleSheet(QStringLiteral("#sidebarEntries { background: transparent; }"));
  auto* listColumn = new QVBoxLayout(list);
  listColumn->setContentsMargins(12, 0, 12, 8);
  listColumn->setSpacing(4);
  // Entries are created in the order of sidebarOptions(), so one index serves for both lists, for
  // selected_ and for the tapped signal. Adding or skipping a row here without its option would
  // break that match.
  for (int i = 0; i < sidebarOptions().size(); ++i) {
    auto* e = new SidebarEntry(i, list);
    entries_.append(e);
    listColumn->addWidget(e);
    // A slot cannot await, so the coroutine is started detached; the string names the task.
    connect(e, &SidebarEntry::tapped, this,
            [this](int index) { detach(tapEntry(index), QStringLiteral("Sidebar::tapEntry")); });
  }
  // Takes up the spare height, so a short list stays at the top instead of spreading out.
  listColumn->addStretch(1);
  scroll->setWidget(list);
  // Leaves the viewport unfilled so that the panel painted by the sidebar shows behind the
  // entries.
  scroll->viewport()->setAutoFillBackground(false);
  // The stretch gives the list all spare height, which holds the footer at the bottom and in view
  // while the entries scroll.
  column->addWidget(scroll, 1);

  // Footer.
  auto* footer = new QWidget(this);
  footer->setObjectName(QStringLiteral("sidebarFooter"));
  footer->setStyleSheet(QStringLiteral("#sidebarFooter { border-top: 1px solid %1; }")
                            .arg(AppTheme::current().semantic.hairline.name(QColor::HexArgb)));
  auto* footerColumn = new QVBoxLayout(footer);
  footerColumn->setContentsMargins(12, 12, 12, 16);
  footerColumn->setSpacing(8);
  userCard_ = new SidebarUserCard(footer);
  exit_ = new SidebarExitButton(footer);
  footerColumn->addWidget(userCard_);
  footerColumn->addWidget(exit_);
  column->addWidget(footer);
  connect(userCard_, &SidebarUserCard::tapped, this,
          [this] { detach(switchUser(), QStringLiteral("Sidebar::switchUser")); });
  connect(exit_, &SidebarExitButton::tapped, this,
          [this] { detach(exitProgram(), QStringLiteral("Sidebar::exitProgram")); });
  // The arrow buttons change nothing themselves. They call onToggle_, if one is set, and the look
  // changes only once setExpanded is called.
  connect(collapse_, &QPushButton::clicked, this, [this] {
    if (onToggle_) onToggle_();
  });
  connect(expand_, &QPushButton::clicked, this, [this] {
    if (onToggle_) onToggle_();
  });

  animation_ = new QVariantAnimation(this);
  animation_->setDuration(kAnimationMs);
  animation_->setEasingCurve(QEasingCurve::InOutCubic);
  // Each step fixes the width, so the surrounding layout follows the animation and cannot stretch
  // the sidebar.
  connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setFixedWidth(v.toInt()); });

  // Read before listening, so that the first notification has an earlier value to be compared
  // with.
  hadAdminSession_ = ref_.read(authProvider).state().adminSessionUntil.has_value();
  auth_ = ref_.listen<AuthNotifier>(authProvider, [this](AuthNotifier& n) {
    const bool has = n.state().adminSessionUntil.has_value();
    // Only the change from an admin session to none resets the selection to the first entry, since
    // the selected one may now be locked. Other auth changes keep it.
    if (hadAdminSession_ && !has) selected_ = 0;
    hadAdminSession_ = has;
    applyAuth();
  });
  setFixedWidth(target_);
  applyExpanded();
  applyAuth();
}

Sidebar::~Sidebar() = default;

// Takes 22% of the window width, cut to a whole number and kept within the two limits: a
// 1200-pixel window gives 264 before clamping.
int Sidebar::expandedWidth(int windowWidth) {
  return std::clamp(int(windowWidth * 0.22), kMinExpandedWidth, kMaxExpandedWidth);
}

// Handles two separate changes: the target width and the expanded look. A window resize while
// expanded can change the width alone, and then applyExpanded is skipped. A call with the same
// target leaves a running animation alone.
void Sidebar::setExpanded(bool expanded, int windowWidth, bool animate) {
  const int target = expanded ? expandedWidth(windowWidth) : kCollapsedWidth;
  const bool lookChanged = expanded != expanded_;
  expanded_ = expanded;
  if (target != target_) {
    target_ = target;
    // Stopped in both branches, or a running animation would keep overwriting the width set below.
    animation_->stop();
    if (animate && isVisible()) {
      // Starts from the current width, not the old target, so reversing halfway does not jump.
      animation_->setStartValue(width());
      animation_->setEndValue(target);
      animation_->start();
    } else {
      setFixedWidth(target);
    }
  }
  if (lookChanged) applyExpanded();
}

// Switches the header between its two layouts, then lets applyAuth pass expanded_ on to the
// entries and the footer. It does not touch the width.
void Sidebar::applyExpanded() {
  title_->setVisible(expanded_);
  collapse_->setVisible(expanded_);
  expand_->setVisible(!expanded_);
  // The cast relies on the constructor having given header_ a QHBoxLayout; another layout type
  // there would make it invalid.
  auto* row = static_cast<QHBoxLayout*>(header_->layout());
  if (expanded_) {
    row->setContentsMargins(16, 10, 4, 10);
    row->setAlignment(Qt::Alignment());
  } else {
    row->setContentsMargins(0, 14, 0, 14);
    row->setAlignment(Qt::AlignHCenter);
  }
  applyAuth();
}

// Pushes the whole current state to the children, so it must run after any change to selected_,
// expanded_ or the auth state. Calling it again with nothing changed is harmless.
void Sidebar::applyAuth() {
  const AuthState& s = ref_.read(authProvider).state();
  for (int i = 0; i < entries_.size(); ++i) {
    const bool locked = !isSidebarOptionEnabled(sidebarOptions()[i], s);
    // A locked entry is not shown as selected even when selected_ points at it. selected_ itself
    // is kept, so the highlight returns once the entry is unlocked.
    entries_[i]->setLook(expanded_, !locked && i == selected_, locked);
  }
  // Without a signed-in user the card shows a guest name, so the avatar letter comes from that
  // name too.
  userCard_->setUser(s.currentUser ? s.currentUser->username : QStringLiteral("Invitado"), expanded_);
  exit_->setExpanded(expanded_);
}

// Changes only the highlight and does not navigate. The index is not checked; one outside the list
// leaves no entry highlighted.
void Sidebar::select(int index) {
  selected_ = index;
  applyAuth();
}

// value() gives null for an index outside the list, so such an index counts as not locked instead
// of reading past the end.
bool Sidebar::isLocked(int index) const { return entries_.value(index) && entries_[index]->isLocked(); }

QString Sidebar::userName() const { return userCard_->name(); }
QString Sidebar::avatarLetter() const { return userCard_->letter(); }

// Selects an entry and navigates to it once the needed consent is given: an admin session for a
// locked entry, or the page's own guard when one is set. A refusal leaves both the selection and
// the page as they were.
QCoro::Task<void> Sidebar::tapEntry(int index) {
  if (index < 0 || index >= sidebarOptions().size()) co_return;
  QPointer<Sidebar> self(this);
  // The option and ref are copied into the coroutine frame, so they stay usable across the waits
  // even if the sidebar is destroyed.
  const SidebarOption option = sidebarOptions()[index];
  Ref ref = ref_;
  if (isLocked(index)) {
    QCoro::Task<bool> request = requestAdminSession(ref, option.label);
    const bool opened = co_await std::move(request);
    // self is tested after the wait because the sidebar may be deleted while the request is open;
    // select and Router::of need it alive.
    if (!opened || !self) co_return;
  } else if (const UnsavedChangesGuard guard = ref.read(unsavedChangesGuardProvider).state()) {
    // A page with unsaved edits asks first; it is left only on a yes.
    QCoro::Task<bool> asking = guard();
    const bool leave = co_await std::move(asking);
    if (!leave || !self) co_return;
  }
  select(index);
  // Prefers the router found from this widget and falls back to the application's router.
  if (Router* router = Router::of(this) ? Router::of(this) : appRouter()) router->go(option.route);
}

// Asks for confirmation, logs out, then leads to signing in again. Anything but a clear yes stops
// it before the logout.
QCoro::Task<void> Sidebar::switchUser() {
  QPointer<Sidebar> self(this);
  Ref ref = ref_;
  AppDialog::Options o;
  o.title = QStringLiteral("Cambiar");
  o.message = QStringLiteral("¿Realmente desea cerrar la sesión actual y cambiar de usuario?");
  o.confirmLabel = QStringLiteral("Cambiar de usuario");
  o.cancelLabel = QStringLiteral("Cancelar");
  o.icon = AppIcon::switchAccount;
  QCoro::Task<std::optional<bool>> asking = AppDialog::confirm(ref, o);
  const std::optional<bool> answer = co_await std::move(asking);
  // The answer is optional: both an empty one and false compare unequal to true and end here.
  if (answer != true) co_return;
  // Goes through the local ref and comes before the self check, so a confirmed logout happens even
  // if the sidebar has gone meanwhile.
  ref.read(authProvider).logout();
  if (!self) co_return;
  Router* router = Router::of(this) ? Router::of(this) : appRouter();
  const QString path = router ? router->currentPath() : QString();
  select(0);
  // On /inicio the login dialog is opened directly; from elsewhere the user is taken to /inicio.
  // Without a router the path is empty, so neither branch runs.
  if (path == QLatin1String("/inicio")) {
    QCoro::Task<bool> login = showLoginDialog(ref, LoginBackdrop::dimmed);
    // Nothing of the sidebar is used after this wait, so no further self check is needed.
    co_await std::move(login);
  } else if (router) {
    router->go(QStringLiteral("/inicio"));
  }
}

QCoro::Task<void> Sidebar::exitProgram() {
  // The sequence gets a QPointer, which turns null if the sidebar is deleted while it runs.
  QCoro::Task<void> exit = ExitSequence::run(ref_, QPointer<QWidget>(this));
  co_await std::move(exit);
}

// Paints the panel with rounded right corners and a soft shadow. The body stops one pixel short of
// the widget's right edge, leaving that strip and the corners for the shadow.
void Sidebar::paintEvent(QPaintEvent*) {
  const AppTheme& t = AppTheme::current();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal r = 16;
  const QRectF box = QRectF(rect()).adjusted(0, 0, -1, 0);
  QPainterPath body;
  body.moveTo(box.left(), box.top());
  body.lineTo(box.right() - r, box.top());
  body.quadTo(box.topRight(), QPointF(box.right(), box.top() + r));
  body.lineTo(box.right(), box.bottom() - r);
  body.quadTo(box.bottomRight(), QPointF(box.right() - r, box.bottom()));
  body.lineTo(box.left(), box.bottom());
  body.closeSubpath();
  const AppShadow shadow = AppShadows::elevated(t.isDark());
  // Goes from the farthest copy to the nearest, each stronger than the last: a shadow alpha of
  // 0.12 gives 0.02, 0.03 and 0.06. The surface is filled afterwards and covers what lies inside
  // the body.
  for (int i = 3; i >= 1; --i) {
    QColor c = shadow.color;
    c.setAlphaF(float(shadow.color.alphaF() / (2.0 * i)));
    p.fillPath(body.translated(i, 0), c);
  }
  p.fillPath(body, t.scheme.surface);
  // An open path along the right side only; stroking the whole body would also draw lines at the
  // left, top and bottom.
  QPainterPath edge;
  edge.moveTo(box.right() - r, box.top());
  edge.quadTo(box.topRight(), QPointF(box.right(), box.top() + r));
  edge.lineTo(box.right(), box.bottom() - r);
  edge.quadTo(box.bottomRight(), QPointF(box.right() - r, box.bottom()));
  p.setPen(QPen(t.semantic.hairline, 1));
  p.setBrush(Qt::NoBrush);
  p.drawPath(edge);
}

// ---- SidebarEntry -----------------------------------------------------------------

SidebarEntry::SidebarEntry(int index, QWidget* parent) : QWidget(parent), index_(index) {
  setObjectName(QStringLiteral("sidebarEntry%1").arg(index));
  setCursor(Qt::PointingHandCursor);
  setMinimumHeight(48);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Collapsed, the entry paints no label, so the tooltip is what names it.
  setToolTip(sidebarOptions()[index].label);
}

QSize SidebarEntry::sizeHint() const { return QSize(60, 48); }

// applyAuth calls this for every entry on each change, so unchanged looks return early and cause
// no repaint.
void SidebarEntry::setLook(bool expanded, bool selected, bool locked) {
  if (expanded == expanded_ && selected == selected_ && locked == locked_) return;
  expanded_ = expanded;
  selected_ = selected;
  locked_ = locked;
  update();
}

// Acts on release, and only inside the entry, so dragging off before letting go cancels the tap.
// Locked entries emit as well, since tapEntry is what asks for the admin session.
void SidebarEntry::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit tapped(index_);
}

void SidebarEntry::enterEvent(QEnterEvent*) {
  hover_ = true;
  update();
}

void SidebarEntry::leaveEvent(QEvent*) {
  hover_ = false;
  update();
}

void SidebarEntry::paintEvent(QPaintEvent*) {
  const AppTheme& t = AppTheme::current();
  const SidebarOption& option = sidebarOptions()[index_];
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Dims the icon and the label together; it is set back to full before the lock badge is drawn.
  if (locked_) p.setOpacity(0.5);
  const QRectF box = QRectF(rect()).adjusted(1, 2, -1, -2);
  QColor fg = t.scheme.onSurface;
  fg.setAlphaF(0.80f);
  // The order of these colour choices matters: locked replaces the normal colour, and selected,
  // tested below, replaces both.
  if (locked_) fg = t.semantic.muted;
  QPainterPath path;
  path.addRoundedRect(box, 12, 12);
  if (selected_) {
    QColor fill = t.scheme.primary;
    fill.setAlphaF(0.12f);
    QColor border = t.scheme.primary;
    border.setAlphaF(0.30f);
    p.fillPath(path, fill);
    p.setPen(QPen(border, 1));
    p.drawPath(path);
    fg = t.scheme.primary;
  } else if (hover_ && !locked_) {
    p.fillPath(path, t.semantic.subtleFill);
  }
  const int icon = 22;
  // Collapsed, the icon is centred: in a 60-pixel-wide entry it starts at 19.
  const qreal iconX = expanded_ ? 16 : (width() - icon) / 2.0;
  const qreal iconY = (height() - icon) / 2.0;
  p.drawPixmap(QPointF(iconX, iconY), appIconPixmap(option.icon, fg, icon, devicePixelRatioF()));
  if (expanded_) {
    QFont f = font();
    f.setPixelSize(selected_ ? 15 : 14);  // 14.5 in design units, rounded up
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(fg);
    const qreal textX = iconX + icon + 14;
    // Expanded, the text starts at 16 + 22 + 14 = 52 and keeps 12 pixels free at the right, so an
    // entry 200 wide leaves 136 for the label. The floor of zero covers widths too small for any
    // text, as can occur during the animation.
    const int textWidth = std::max(0, int(width() - textX - 12));
    p.drawText(QRectF(textX, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(f).elidedText(option.label, Qt::ElideRight, textWidth));
  }
  if (locked_) {
    // The lock badge at the icon's top-right corner.
    p.setOpacity(1.0);
    // In an expanded entry 48 high the icon starts at (16, 13), so the badge starts at (32, 7).
    // The 9-pixel lock inset by 3 is centred in its 15 pixels.
    const QRectF badge(iconX + icon - 6, iconY - 6, 15, 15);
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(t.scheme.error);
    p.drawEllipse(badge);
    p.drawPixmap(QPointF(badge.x() + 3, badge.y() + 3),
                 appIconPixmap(AppIcon::lock, Qt::white, 9, devicePixelRatioF()));
  }
}

// ---- SidebarUserCard -------------------------------------------------------------

SidebarUserCard::SidebarUserCard(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("sidebarUserCard"));
  setCursor(Qt::PointingHandCursor);
  setFixedHeight(56);
}

QSize SidebarUserCard::sizeHint() const { return QSize(60, 56); }

void SidebarUserCard::setUser(QString name, bool expanded) {
  name_ = std::move(name);
  expanded_ = expanded;
  update();
}

QString SidebarUserCard::letter() const { return ::avatarLetter(name_); }

void SidebarUserCard::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit tapped();
}

// Paints the avatar disc in both states, and the name, caption and switch icon only when expanded.
void SidebarUserCard::paintEvent(QPaintEvent*) {
  const AppTheme& t = AppTheme::current();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath card;
  card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  p.fillPath(card, t.semantic.subtleFill);
  const qreal radius = 18;
  // Expanded, the disc centre is at 10 + 18 = 28; collapsed, it is in the middle of the card.
  const QPointF centre(expanded_ ? 10 + radius : width() / 2.0, height() / 2.0);
  p.setPen(Qt::NoPen);
  p.setBrush(t.scheme.primary);
  p.drawEllipse(centre, radius, radius);
  QFont f = font();
  f.setPixelSize(16);
  f.setBold(true);
  p.setFont(f);
  p.setPen(t.scheme.onPrimary);
  p.drawText(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), Qt::AlignCenter, letter());
  if (!expanded_) return;
  const qreal x = centre.x() + radius + 10;
  // The text starts at 56 when expanded, so a card 240 wide leaves 148 for the name. The 36 pixels
  // kept at the right hold the switch icon, which starts 30 from the edge, and a gap of 6.
  const int w = std::max(0, int(width() - x - 36));
  QFont nameFont = font();
  nameFont.setPixelSize(14);
  nameFont.setWeight(QFont::DemiBold);
  p.setFont(nameFont);
  p.setPen(t.scheme.onSurface);
  p.drawText(QRectF(x, 8, w, 22), Qt::AlignLeft | Qt::AlignVCenter,
             QFontMetrics(nameFont).elidedText(name_, Qt::ElideRight, w));
  QFont small = font();
  small.setPixelSize(11);
  p.setFont(small);
  p.setPen(t.semantic.muted);
  p.drawText(QRectF(x, 29, w, 18), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Cambiar usuario"));
  p.drawPixmap(QPointF(width() - 30, (height() - 20) / 2.0),
               appIconPixmap(AppIcon::switchAccount, t.semantic.muted, 20, devicePixelRatioF()));
}

// ---- SidebarExitButton ------------------------------------------------------------

SidebarExitButton::SidebarExitButton(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("sidebarExit"));
  setCursor(Qt::PointingHandCursor);
  setFixedHeight(44);
  setToolTip(QStringLiteral("Salir del programa"));
}

QSize SidebarExitButton::sizeHint() const { return QSize(60, 44); }

void SidebarExitButton::setExpanded(bool expanded) {
  expanded_ = expanded;
  update();
}

void SidebarExitButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit tapped();
}

void SidebarExitButton::paintEvent(QPaintEvent*) {
  const AppTheme& t = AppTheme::current();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath box;
  box.addRoundedRect(QRectF(rect()), 12, 12);
  p.fillPath(box, t.scheme.error);
  const QColor fg = t.scheme.onError;
  QFont f = font();
  f.setPixelSize(14);
  f.setWeight(QFont::DemiBold);
  const QString label = QStringLiteral("Salir del programa");
  const int icon = 20;
  // Includes the 10-pixel gap, so icon, gap and label are centred as one group. A 120-pixel label
  // in a 250-pixel button gives x = (250 - 20 - 130) / 2 = 50, with the text starting at 80.
  // Collapsed, the width is zero and the icon alone is centred.
  const int textWidth = expanded_ ? QFontMetrics(f).horizontalAdvance(label) + 10 : 0;
  const qreal x = (width() - icon - textWidth) / 2.0;
  p.drawPixmap(QPointF(x, (height() - icon) / 2.0), appIconPixmap(AppIcon::logout, fg, icon, devicePixelRatioF()));
  if (!expanded_) return;
  p.setFont(f);
  p.setPen(fg);
  p.drawText(QRectF(x + icon + 10, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, label);
}

#include "moc_sidebar.cpp"

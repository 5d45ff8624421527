/*
 * Presents the visible notifications in three places: a bell with a count, a row of banners, and a
 * side panel of cards. The bell, the row and the panel each listen to visibleNotificationsProvider
 * and redraw or rebuild from it. Closing a banner records its id in bannerDismissedIdsProvider,
 * which only the row consults, while deleting a card goes through
 * notificationCenterDismissedProvider. Banner and card buttons share runNotificationAction(), and
 * the bell opens the panel through showNotificationCenter().
 */
#include "ui/notifications/notification_widgets.h"

#include "ui/shell/app_router.h"
#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "ui/shell/dialogs.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/app_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString notificationRgba(const QColor& c) {
  return QStringLiteral("notificationRgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// The colour is drawn into the icon when the button is built, so another colour needs a new button
// or icon.
QToolButton* iconButton(AppIcon icon, const QColor& color, const QString& tooltip, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setIcon(appIcon(icon, color, 18));
  b->setIconSize(QSize(18, 18));
  b->setToolTip(tooltip);
  b->setAutoRaise(true);
  b->setCursor(Qt::PointingHandCursor);
  b->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 4px; }"));
  return b;
}

// `parent` must not be null: its pixel ratio decides the resolution of the pixmap. `size` is in
// logical pixels, so a size of 20 at ratio 2 still occupies 20 × 20 in the layout.
QLabel* iconLabel(AppIcon icon, const QColor& color, int size, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setPixmap(appIconPixmap(icon, color, size, parent->devicePixelRatioF()));
  l->setFixedSize(size, size);
  return l;
}

// One banner of the dashboard row.
class NotificationBannerCard : public QFrame {
public:
  NotificationBannerCard(Ref ref, const AppNotificationModel& n, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("notificationBanner"));
    // Read back by DashboardNotificationsRow::bannerIds(), so the property name must match there.
    setProperty("notificationId", n.id);
    setStyleSheet(QStringLiteral("#notificationBanner { background: %1; border: 1px solid %2; border-radius: 12px; }")
                      .arg(notificationRgba(withAlpha(n.color, 0.08)), notificationRgba(withAlpha(n.color, 0.30))));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 8, 8);
    row->setSpacing(10);
    row->addWidget(iconLabel(n.icon, n.color, 20, this));
    auto* message = new QLabel(this);
    // Keeps Qt from reading markup in the message; the text is shown literally.
    message->setTextFormat(Qt::PlainText);
    message->setStyleSheet(QStringLiteral("color: %1; font-weight: 600; background: transparent;").arg(n.color.name()));
    // The text is shortened once, to at most 600 pixels, and does not adapt when the row is
    // resized. The tooltip below carries the whole message.
    message->setText(message->fontMetrics().elidedText(n.message, Qt::ElideRight, 600));
    message->setToolTip(n.message);
    row->addWidget(message, 1);
    // The label falls back to "Ver" when the notification has an action but names no text for it.
    if (n.hasAction()) {
      auto* action = new QPushButton(n.actionLabel.value_or(QStringLiteral("Ver")), this);
      action->setObjectName(QStringLiteral("bannerAction"));
      action->setCursor(Qt::PointingHandCursor);
      action->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                                           "border-radius: 8px; padding: 6px 12px; font-weight: 600; }")
                                .arg(n.color.name()));
      // The notification is captured by value, because the list it came from can change while the
      // banner is on screen. The banner itself is passed as the context from which the router is
      // looked up.
      connect(action, &QPushButton::clicked, this, [this, n] { runNotificationAction(n, this); });
      row->addWidget(action);
    }
    auto* close = iconButton(AppIcon::close, n.color, QStringLiteral("Cerrar (sigue en notificaciones)"), this);
    close->setObjectName(QStringLiteral("bannerClose"));
    const QString id = n.id;
    // The handler captures the id and the ref rather than the card's fields. Adding the id changes
    // the state the row listens to, so the row may rebuild and discard this very card while the
    // click is still being handled.
    connect(close, &QToolButton::clicked, this, [ref, id] {
      // The update takes the current set and returns a new one with the id added; adding an id
      // already present changes nothing.
      ref.read(bannerDismissedIdsProvider).update([id](QSet<QString> ids) {
        ids.insert(id);
        return ids;
      });
    });
    row->addWidget(close);
  }
};

// One card of the centre panel.
class NotificationCard : public QFrame {
public:
  NotificationCard(Ref ref, const AppNotificationModel& n, QWidget* parent) : QFrame(parent) {
    // Theme colours are read once while the card is built; a card picks up another theme only when
    // it is built again.
    const AppTheme& t = AppTheme::current();
    setObjectName(QStringLiteral("notificationCard"));
    // Lets NotificationCenterPanel::cardIds() list the cards without knowing their class.
    setProperty("notificationId", n.id);
    setStyleSheet(QStringLiteral("#notificationCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
                      .arg(notificationRgba(withAlpha(n.color, 0.06)), notificationRgba(withAlpha(n.color, 0.25))));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 6, 12);
    row->setSpacing(10);
    // Aligned to the top, so the icon stays beside the title when the message wraps over several
    // lines.
    row->addWidget(iconLabel(n.icon, n.color, 22, this), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* title = new QLabel(n.title, this);
    title->setTextFormat(Qt::PlainText);
    title->setStyleSheet(QStringLiteral("font-weight: 700; background: transparent;"));
    column->addWidget(title);
    auto* message = new QLabel(n.message, this);
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                               .arg(notificationRgba(withAlpha(t.scheme.onSurface, 0.70))));
    column->addWidget(message);
    if (n.hasAction()) {
      auto* link = new QPushButton(n.actionLabel.value_or(QStringLiteral("Ver")), this);
      link->setObjectName(QStringLiteral("cardAction"));
      link->setFlat(true);
      link->setCursor(Qt::PointingHandCursor);
      link->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 700; text-decoration: underline; "
                                         "border: none; background: transparent; padding: 0; text-align: left; }")
                              .arg(n.color.name()));
      connect(link, &QPushButton::clicked, this, [this, n] {
        // The centre closes first; the action then runs over the page beneath.
        QPointer<QWidget> page = Navigator::rootOf(this);
        // The navigator has to be looked up before this line, while the card is still inside the
        // dialog. If it is gone by the time the action runs, the pointer is null and
        // runNotificationAction() turns to appRouter().
        closeDialog(this);
        runNotificationAction(n, page.data());
      });
      column->addWidget(link, 0, Qt::AlignLeft);
    }
    row->addLayout(column, 1);
    auto* remove = iconButton(AppIcon::close, t.semantic.muted, QStringLiteral("Eliminar"), this);
    remove->setObjectName(QStringLiteral("cardDelete"));
    const QString id = n.id;
    // Dismisses the notification in the centre, unlike closing a banner, which only hides it from
    // the dashboard row.
    connect(remove, &QToolButton::clicked, this,
            [ref, id] { ref.read(notificationCenterDismissedProvider).dismiss(id); });
    row->addWidget(remove, 0, Qt::AlignTop);
  }
};

}  // namespace

void runNotificationAction(const AppNotificationModel& notification, QWidget* context) {
  // A callback takes precedence: when one is set, the route is not followed even if there is one.
  // With neither, the call does nothing.
  if (notification.onAction) {
    notification.onAction(context);
    return;
  }
  if (!notification.route) return;
  // The router around the context is preferred, so the page opens where the user pressed. Without
  // a context, or with no router around it, the application's router is used, and without that one
  // the request is dropped.
  Router* router = context ? Router::of(context) : nullptr;
  if (!router) router = appRouter();
  if (router) router->push(*notification.route);
}

// ---- bell -------------------------------------------------------------------

NotificationBell::NotificationBell(Ref ref, QWidget* parent) : QWidget(parent), ref_(std::move(ref)) {
  setObjectName(QStringLiteral("NotificationBell"));
  setToolTip(QStringLiteral("Notificaciones"));
  setCursor(Qt::PointingHandCursor);
  setFixedSize(sizeHint());
  // Keeps just the number; the badge is drawn from count_ at the next paint. Banners closed in the
  // row still count, because the row filters them out on its own.
  subscription_ = ref_.listen<QList<AppNotificationModel>>(
      visibleNotificationsProvider,
      [this](QList<AppNotificationModel>& visible) {
        count_ = int(visible.size());
        update();
      },
      true);
}

// 0 or less gives an empty text, 9 gives "9", and 10 or more gives "9+", which keeps the badge
// narrow.
QString NotificationBell::badgeText(int count) {
  if (count <= 0) return {};
  return count >= 10 ? QStringLiteral("9+") : QString::number(count);
}

void NotificationBell::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF circle(4, 6, 44, 44);
  p.setPen(Qt::NoPen);
  // A faint disc two pixels lower, painted before the white one, leaves a soft shadow at the
  // bottom edge.
  p.setBrush(QColor(0, 0, 0, 22));
  p.drawEllipse(circle.translated(0, 2));
  p.setBrush(Qt::white);
  p.drawEllipse(circle);
  const bool any = count_ > 0;
  const QColor bellColor = any ? QColor(0x51, 0x2D, 0xA8) : QColor(0x60, 0x7D, 0x8B);  // deep purple / blue grey
  const QPixmap bell =
      appIconPixmap(any ? AppIcon::notifications : AppIcon::notificationsNone, bellColor, 24, devicePixelRatioF());
  // The icon is 24 pixels wide, so subtracting 12 from the centre (26, 28) puts its corner at (14,
  // 16), the middle of the disc.
  p.drawPixmap(QPointF(circle.center().x() - 12, circle.center().y() - 12), bell);
  if (!any) return;
  const QString text = badgeText(count_);
  QFont f = font();
  f.setPixelSize(10);
  f.setBold(true);
  p.setFont(f);
  // The pill is at least as wide as it is high: a text 6 pixels wide gives 16, raised to 18, which
  // with radius 9 is a circle. A text of 12 gives 22, a longer pill. Its right edge stays at the
  // widget's edge, so it grows to the left.
  const qreal w = std::max<qreal>(18, QFontMetricsF(f).horizontalAdvance(text) + 10);
  const QRectF pill(width() - w, 0, w, 18);
  p.setPen(QPen(Qt::white, 1.5));
  p.setBrush(QColor(0xE5, 0x39, 0x35));
  p.drawRoundedRect(pill, 9, 9);
  p.setPen(Qt::white);
  p.drawText(pill, Qt::AlignCenter, text);
}

void NotificationBell::mouseReleaseEvent(QMouseEvent* event) {
  // A release outside the bell does not open the centre, so a press can be cancelled by dragging
  // away.
  if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
  // An event handler cannot wait for the popup to close, so the task is detached.
  detach(showNotificationCenter(ref_), QStringLiteral("showNotificationCenter"));
}

// ---- banner row ---------------------------------------------------------------

DashboardNotificationsRow::DashboardNotificationsRow(Ref ref, QWidget* parent) : QWidget(parent), ref_(std::move(ref)) {
  setObjectName(QStringLiteral("DashboardNotificationsRow"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 16);
  row->setSpacing(12);
  banners_ = new QVBoxLayout;
  banners_->setSpacing(10);
  row->addLayout(banners_, 1);
  bell_ = new NotificationBell(ref_, this);
  row->addWidget(bell_, 0, Qt::AlignTop | Qt::AlignRight);
  // Two sources decide what the row shows: the visible notifications and the ids closed by the
  // user. A change in either rebuilds all the banners.
  visibleSubscription_ = ref_.listen<QList<AppNotificationModel>>(visibleNotificationsProvider,
                                                                  [this](QList<AppNotificationModel>&) { rebuild(); });
  closedSubscription_ =
      ref_.listen<StateController<QSet<QString>>>(bannerDismissedIdsProvider, [this](auto&) { rebuild(); });
  // First fill; later ones come from the two listeners above.
  rebuild();
}

QStringList DashboardNotificationsRow::bannerIds() const {
  QStringList ids;
  for (QWidget* w : bannerWidgets_) ids << w->property("notificationId").toString();
  return ids;
}

void DashboardNotificationsRow::rebuild() {
  // Deleted later, not at once, because a rebuild can be started by a click on a button inside one
  // of these cards. The list is cleared straight away, so bannerIds() reports just the new banners
  // even while the old ones await deletion.
  for (QWidget* w : bannerWidgets_) w->deleteLater();
  bannerWidgets_.clear();
  const QList<AppNotificationModel>& visible = ref_.read(visibleNotificationsProvider);
  const QSet<QString>& closed = ref_.read(bannerDismissedIdsProvider).state();
  for (const AppNotificationModel& n : visible) {
    // With three visible notifications and one of them closed, the row shows two banners and the
    // bell still says 3. The banners keep the order of the visible list.
    if (closed.contains(n.id)) continue;
    auto* card = new NotificationBannerCard(ref_, n, this);
    banners_->addWidget(card);
    bannerWidgets_.append(card);
  }
}

// ---- centre panel ---------------------------------------------------------------

NotificationCenterPanel::NotificationCenterPanel(Ref ref, QWidget* parent) : QFrame(parent), ref_(std::move(ref)) {
  const AppTheme& t = AppTheme::current();
  setObjectName(QStringLiteral("NotificationCenterPanel"));
  setFixedWidth(kWidth);
  setStyleSheet(QStringLiteral("#NotificationCenterPanel { background: %1; border-left: 1px solid %2; }")
                    .arg(t.semantic.surfaceRaised.name(), notificationRgba(t.semantic.hairline)));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(10);

  auto* header = new QHBoxLayout;
  header->setSpacing(10);
  header->addWidget(iconLabel(AppIcon::notifications, t.scheme.primary, 24, this));
  auto* title = new QLabel(QStringLiteral("Notificaciones"), this);
  title->setProperty("textRole", "titleLarge");
  header->addWidget(title, 1);
  auto* close = iconButton(AppIcon::close, t.scheme.onSurface, QStringLiteral("Cerrar"), this);
  connect(close, &QToolButton::clicked, this, [this] { closeDialog(this); });
  header->addWidget(close);
  column->addLayout(header);

  auto* clearAll =
      new QPushButton(appIcon(AppIcon::doneAll, t.scheme.primary, 18), QStringLiteral("Borrar todas"), this);
  clearAll->setObjectName(QStringLiteral("clearAll"));
  clearAll->setFlat(true);
  clearAll->setCursor(Qt::PointingHandCursor);
  clearAll->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; "
                                         "font-weight: 600; padding: 4px 0; }")
                              .arg(t.scheme.primary.name()));
  connect(clearAll, &QPushButton::clicked, this, [this] {
    // The ids are collected first and dismissed in one call, so the list being walked is not
    // changed during the loop.
    QStringList ids;
    for (const AppNotificationModel& n : ref_.read(visibleNotificationsProvider)) ids << n.id;
    ref_.read(notificationCenterDismissedProvider).dismissAll(ids);
  });
  column->addWidget(clearAll, 0, Qt::AlignRight);
  clearAll_ = clearAll;

  auto* divider = new QWidget(this);
  divider->setFixedHeight(1);
  // A plain widget filled from its palette's Window colour serves as the one-pixel line.
  divider->setAutoFillBackground(true);
  QPalette dividerPalette = divider->palette();
  dividerPalette.setColor(QPalette::Window, t.semantic.hairline);
  divider->setPalette(dividerPalette);
  column->addWidget(divider);

  // Many notifications scroll; the header and "Cerrar" stay in place.
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("notificationCards"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The selectors cover the scroll area and the list widget inside its viewport, so the panel's
  // background shows through behind the cards.
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  auto* list = new QWidget(scroll);
  auto* listColumn = new QVBoxLayout(list);
  listColumn->setContentsMargins(0, 0, 0, 0);
  listColumn->setSpacing(0);
  // The cards get a nested layout of their own, so a card appended later still lands above the
  // stretch. The stretch takes the spare height and holds a short list at the top.
  cards_ = new QVBoxLayout;
  cards_->setSpacing(10);
  listColumn->addLayout(cards_);
  listColumn->addStretch(1);
  scroll->setWidget(list);
  column->addWidget(scroll, 1);
  cardsHost_ = list;

  auto* done = new AppButton(QStringLiteral("Cerrar"), AppButtonVariant::secondary, this);
  done->setMinimumHeight(52);
  done->setOnPressed([this] { closeDialog(this); });
  column->addWidget(done);

  // Must stay after the widgets are made: rebuild() uses clearAll_, cards_ and cardsHost_.
  subscription_ = ref_.listen<QList<AppNotificationModel>>(
      visibleNotificationsProvider, [this](QList<AppNotificationModel>& visible) { rebuild(visible); }, true);
}

QStringList NotificationCenterPanel::cardIds() const {
  QStringList ids;
  for (QWidget* w : cardWidgets_) {
    const QString id = w->property("notificationId").toString();
    // The placeholder for an empty list sits in cardWidgets_ too but has no id, so it is left out
    // here.
    if (!id.isEmpty()) ids << id;
  }
  return ids;
}

void NotificationCenterPanel::rebuild(const QList<AppNotificationModel>& visible) {
  // Deferred for the same reason as in the banner row: the click that dismissed a card may still
  // be running inside it.
  for (QWidget* w : cardWidgets_) w->deleteLater();
  cardWidgets_.clear();
  // With nothing to clear, the button is hidden.
  clearAll_->setVisible(!visible.isEmpty());
  if (visible.isEmpty()) {
    const QColor muted = AppTheme::current().semantic.muted;
    auto* empty = new QWidget(cardsHost_);
    empty->setObjectName(QStringLiteral("notificationsEmpty"));
    auto* v = new QVBoxLayout(empty);
    v->setContentsMargins(0, 40, 0, 40);
    v->setSpacing(10);
    v->addWidget(iconLabel(AppIcon::notificationsOff, muted, 40, empty), 0, Qt::AlignHCenter);
    auto* text = new QLabel(QStringLiteral("No tienes notificaciones"), empty);
    text->setStyleSheet(QStringLiteral("color: %1;").arg(muted.name()));
    v->addWidget(text, 0, Qt::AlignHCenter);
    cards_->addWidget(empty);
    // Registered like a card, so the next rebuild removes the placeholder when notifications
    // arrive.
    cardWidgets_.append(empty);
    return;
  }
  for (const AppNotificationModel& n : visible) {
    auto* card = new NotificationCard(ref_, n, cardsHost_);
    cards_->addWidget(card);
    cardWidgets_.append(card);
  }
}

// `ref` is taken by value, so the coroutine keeps its own copy while it waits; the bell that
// started it does not wait for it. The task completes when the popup is closed.
QCoro::Task<void> showNotificationCenter(Ref ref) {
  PopupOptions options = sideSheetOptions();
  options.barrierColor = QColor(0, 0, 0, 64);  // black at 25 %
  options.name = QStringLiteral("Notificaciones");
  options.entranceMs = 250;
  options.slideFromEnd = true;
  options.slideFades = true;
  co_await showPopup(nullptr, new NotificationCenterPanel(ref), options);
}

#include "moc_notification_widgets.cpp"

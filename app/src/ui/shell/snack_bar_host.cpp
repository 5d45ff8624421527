/*
 * Shows queued messages one at a time in a bar laid over the parent widget. A new bar enters the
 * queue, showNext moves it into showing_ and starts its timer, and hideCurrent ends it and calls
 * showNext again until the queue is empty. Painting, placing and the action button all work from
 * showing_, so they do nothing while it is empty. The free functions at the end find the host from
 * any widget and pass their message to it.
 */
#include "ui/shell/snack_bar_host.h"

#include "ui/design/app_theme.h"
#include "ui/design/design_scale.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

SnackBarHost::SnackBarHost(QWidget* parent)
    : QWidget(parent), label_(new QLabel(this)), actionButton_(new QPushButton(this)) {
  setObjectName(QStringLiteral("snackBarHost"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(20, 14, 20, 14);
  layout->setSpacing(16);
  layout->addWidget(label_, 1);
  layout->addWidget(actionButton_, 0, Qt::AlignVCenter);
  label_->setWordWrap(true);
  label_->setObjectName(QStringLiteral("snackBarMessage"));
  actionButton_->setObjectName(QStringLiteral("snackBarAction"));
  actionButton_->setCursor(Qt::PointingHandCursor);
  actionButton_->hide();
  connect(actionButton_, &QPushButton::clicked, this, [this] {
    if (!showing_) return;
    // Copied first, because hideCurrent empties showing_ and may already put the next waiting bar
    // there. The action therefore runs with its own bar gone, and a message it shows waits if
    // another bar has taken the place.
    const std::function<void()> action = showing_->action;
    hideCurrent();
    if (action) action();
  });
  // An explicit hide keeps the empty bar from appearing together with its parent.
  QWidget::hide();
  if (parent) parent->installEventFilter(this);
}

SnackBarHost::~SnackBarHost() { timer_.cancel(); }

// Climbs from the widget, testing at each level the widget itself and then its direct children
// only, so a host nested deeper in another branch is not picked up. A window without a parent
// continues at its transient owner.
SnackBarHost* SnackBarHost::of(const QWidget* from) {
  const QWidget* w = from;
  while (w) {
    if (auto* host = qobject_cast<SnackBarHost*>(const_cast<QWidget*>(w))) return host;
    if (auto* host = w->findChild<SnackBarHost*>(QString(), Qt::FindDirectChildrenOnly)) return host;
    const QWidget* up = w->parentWidget();
    w = up ? up : (w->isWindow() ? transientOwner(w) : nullptr);
  }
  return nullptr;
}

void SnackBarHost::show(SnackBar bar) {
  queue_.enqueue(std::move(bar));
  if (!showing_) showNext();
}

void SnackBarHost::showNext() {
  // Stops the previous bar's timer, which would otherwise cut the next bar short.
  timer_.cancel();
  if (queue_.isEmpty()) {
    showing_.reset();
    QWidget::hide();
    return;
  }
  // Must be set before place and the repaint, since both return early without a current bar.
  showing_ = queue_.dequeue();
  const QColor fg = foregroundFor(showing_->role);
  QFont font = AppTheme::current().text.bodyMedium.font(DesignScale::of(this));
  font.setWeight(QFont::Medium);
  label_->setFont(font);
  label_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(fg.name(QColor::HexArgb)));
  label_->setText(showing_->message);
  actionButton_->setVisible(!showing_->actionLabel.isEmpty());
  actionButton_->setText(showing_->actionLabel);
  actionButton_->setFont(font);
  actionButton_->setStyleSheet(
      QStringLiteral("QPushButton{color:%1;background:transparent;border:1px solid %1;border-radius:6px;"
                     "padding:6px 12px;font-weight:bold;}")
          .arg(fg.name(QColor::HexArgb)));
  // Comes after the text and fonts are set, because the height depends on them.
  place();
  QWidget::show();
  raise();
  emit barShown(showing_->message);
  // A negative duration counts as 0, which hides the bar as soon as the timer fires.
  timer_ = TimeSource::current().singleShot(std::max(0, showing_->durationMs), this, [this] { hideCurrent(); });
}

void SnackBarHost::hideCurrent() {
  if (!showing_) return;
  // Kept for barHidden, as the bar itself is gone by the time the signal is sent.
  const QString message = showing_->message;
  showing_.reset();
  timer_.cancel();
  QWidget::hide();
  emit barHidden(message);
  showNext();
}

void SnackBarHost::clear() {
  // Emptied first; otherwise hideCurrent would bring up the next waiting bar.
  queue_.clear();
  hideCurrent();
}

QColor SnackBarHost::backgroundFor(SnackBarRole role) const {
  const AppTheme& t = AppTheme::current();
  switch (role) {
    case SnackBarRole::info:
      return t.scheme.primary;
    case SnackBarRole::success:
      return t.semantic.success;
    case SnackBarRole::warning:
      return t.semantic.warning;
    case SnackBarRole::error:
      return t.scheme.error;
    case SnackBarRole::red:
      return QColor(0xF4, 0x43, 0x36);
    case SnackBarRole::neutral:
      break;
  }
  return t.scheme.inverseSurface;
}

// Each role's text colour is chosen to go with backgroundFor, so change the two together.
QColor SnackBarHost::foregroundFor(SnackBarRole role) const {
  const AppTheme& t = AppTheme::current();
  switch (role) {
    case SnackBarRole::info:
      return t.scheme.onPrimary;
    case SnackBarRole::success:
    case SnackBarRole::red:
      return Qt::white;
    case SnackBarRole::warning:
      return QColor(0x1F, 0x1F, 0x1F);
    case SnackBarRole::error:
      return t.scheme.onError;
    case SnackBarRole::neutral:
      break;
  }
  return t.scheme.onInverseSurface;
}

// With a scale of 1 and a parent 1000 wide and 700 high, the margin is 24 and a bar without its
// own width gets min(952, 720) = 720, placed at x = 140. At a height of 48 its bottom placement
// gives y = 628.
void SnackBarHost::place() {
  QWidget* host = parentWidget();
  if (!host || !showing_) return;
  const DesignScale& scale = DesignScale::of(this);
  const int margin = scale.wi(24);
  const int maxWidth = host->width() - 2 * margin;
  int width = showing_->width > 0 ? scale.wi(showing_->width) : std::min(maxWidth, scale.wi(720));
  // The floor of 120 wins over the margins when the parent is very narrow.
  width = std::max(120, std::min(width, maxWidth));
  layout()->activate();
  // heightForWidth gives a negative value when the layout has no width-dependent height; the size
  // hint then stands in.
  const int height = std::max(48, heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height());
  const int top = showing_->placement == SnackBarPlacement::top ? margin : host->height() - height - margin;
  setGeometry((host->width() - width) / 2, top, width, height);
}

bool SnackBarHost::eventFilter(QObject* watched, QEvent* event) {
  // Only follows the parent's resize; the event still reaches the parent.
  if (watched == parentWidget() && event->type() == QEvent::Resize) place();
  return QWidget::eventFilter(watched, event);
}

void SnackBarHost::paintEvent(QPaintEvent*) {
  if (!showing_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 8, 8);
  painter.fillPath(path, backgroundFor(showing_->role));
}

void SnackBarHost::mousePressEvent(QMouseEvent*) { hideCurrent(); }

void showSnackBar(const QWidget* from, const QString& message, SnackBarRole role, int durationMs, int width) {
  if (SnackBarHost* host = SnackBarHost::of(from)) host->show(SnackBar{message, role, durationMs, width});
}

std::function<void(const QString&)> snackBarSink(const QWidget* from, SnackBarRole role, int durationMs) {
  // The weak pointer lets the returned function outlive the widget, and the host is looked up at
  // each call, not when the function is made.
  return [from = QPointer<const QWidget>(from), role, durationMs](const QString& message) {
    if (from) showSnackBar(from, message, role, durationMs);
  };
}

#include "moc_snack_bar_host.cpp"

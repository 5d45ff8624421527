/*
 * Shows pages and popups as widgets stacked in a navigator, and hands the result of a closed one
 * to whoever waits for it. Results pass through a shared outcome that accepts one value, and the
 * waiting coroutine is resumed later from the event loop. A popup places its content, paints a
 * barrier or a blurred picture of the routes beneath, and runs its entrance with a temporary
 * graphics effect on the content. Mouse, Escape and Tab handling keep input inside the popup, and
 * dismissing goes through the navigator with an empty result.
 */
#include "presentation/ui/route.h"

#include "core/time/time_source.h"
#include "presentation/ui/image_blur.h"
#include "presentation/ui/navigator.h"

#include <QCoreApplication>
#include <QEasingCurve>
#include <QGraphicsEffect>
#include <QTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

Route::Route(QString name, QWidget* parent) : QWidget(parent), name_(std::move(name)) {}

Route::~Route() {
  // A route destroyed with its navigator ends as dismissed.
  if (!outcome_->finished) finish({});
}

// Null when the parent is not a Navigator, so callers test it before use.
Navigator* Route::navigator() const { return qobject_cast<Navigator*>(parentWidget()); }

void Route::finish(std::any result) {
  // The first result wins: the destructor or a second close cannot replace it or emit finished()
  // again.
  if (outcome_->finished) return;
  outcome_->finished = true;
  outcome_->result = std::move(result);
  emit finished();
  if (!outcome_->waiter) return;
  // Resumed from the event loop, never inside the click that closed the route.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [outcome = outcome_] {
        // The lambda holds its own copy of outcome_, since the route may be destroyed before the
        // queued call runs. The handle is swapped out before resuming, so it cannot be resumed
        // twice from here.
        if (auto handle = std::exchange(outcome->waiter, {})) handle.resume();
      },
      Qt::QueuedConnection);
}

PageRoute::PageRoute(QString location, QWidget* page, QWidget* parent) : Route(std::move(location), parent), page_(page) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (page) layout->addWidget(page);
}

void PageRoute::paintEvent(QPaintEvent*) {
  // Pages are opaque: nothing of the page beneath shows through.
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Window));
}

namespace {

// Paints the popup's content faded and scaled about its centre while it enters.
class EntranceEffect : public QGraphicsEffect {
public:
  static constexpr qreal kStartScale = 0.9;
  static constexpr qreal kMaxScale = 1.15;  // the ease-out-back overshoot stays below this

  explicit EntranceEffect(QObject* parent) : QGraphicsEffect(parent) {}
  void setProgress(qreal t) {
    opacity_ = std::clamp(t, 0.0, 1.0);
    // Scale runs from 0.9 at progress 0 to 1.0 at progress 1, slightly passing 1.0 on the way
    // because of the easing curve.
    scale_ = kStartScale + (1 - kStartScale) * QEasingCurve(QEasingCurve::OutBack).valueForProgress(opacity_);
    updateBoundingRect();
    update();
  }
  // The effect may paint beyond the content while it overshoots, so the area is enlarged about the
  // same centre: 200x100 becomes 230x115.
  QRectF boundingRectFor(const QRectF& rect) const override {
    const QPointF c = rect.center();
    return QRectF(c - QPointF(rect.width(), rect.height()) * kMaxScale / 2, rect.size() * kMaxScale);
  }

protected:
  void draw(QPainter* painter) override {
    QPoint offset;
    const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    const QPointF centre = QRectF(offset, picture.deviceIndependentSize()).center();
    painter->save();
    painter->setOpacity(opacity_);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Moving the centre to the origin before scaling, and back after, keeps the popup centred
    // instead of growing from its top left corner.
    painter->translate(centre);
    painter->scale(scale_, scale_);
    painter->translate(-centre);
    painter->drawPixmap(offset, picture);
    painter->restore();
  }

private:
  qreal opacity_ = 0;
  qreal scale_ = kStartScale;
};

// Paints a side sheet's content shifted towards the right edge while it enters.
class SlideEffect : public QGraphicsEffect {
public:
  SlideEffect(QObject* parent, bool fades) : QGraphicsEffect(parent), fades_(fades) {}
  void setProgress(qreal t) {
    progress_ = std::clamp(t, 0.0, 1.0);
    update();
  }

protected:
  void draw(QPainter* painter) override {
    QPoint offset;
    const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    const qreal eased = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(progress_);
    painter->save();
    // The fade follows linear progress while the shift is eased. At progress 0.5 a 400 pixel wide
    // sheet is half opaque but only 50 pixels from its place, as the eased value is 0.875.
    if (fades_) painter->setOpacity(progress_);
    painter->translate((1 - eased) * picture.deviceIndependentSize().width(), 0);
    painter->drawPixmap(offset, picture);
    painter->restore();
  }

private:
  bool fades_;
  qreal progress_ = 0;
};

}  // namespace

// The base is built before the members, so options.name is copied before options_ takes over the
// rest.
PopupRoute::PopupRoute(QWidget* content, PopupOptions options, QWidget* parent)
    : Route(options.name, parent), content_(content), options_(std::move(options)) {
  setFocusPolicy(Qt::StrongFocus);
  if (content_) {
    content_->setParent(this);
    content_->installEventFilter(this);
    content_->show();
  }
}

QRect PopupRoute::contentGeometry(const QSize& size) const {
  if (!content_) return {};
  const QSize hint = content_->sizeHint()
                         .expandedTo(content_->minimumSizeHint())
                         .expandedTo(content_->minimumSize())
                         .boundedTo(content_->maximumSize());
  // A side sheet sits flush with the right edge at full height, and is never wider than the
  // window.
  if (options_.placement == PopupOptions::Placement::end) {
    const int w = std::min(std::max(hint.width(), content_->minimumWidth()), size.width());
    return QRect(size.width() - w, 0, w, size.height());
  }
  const int margin = 24;
  const int maxW = std::max(0, size.width() - 2 * margin);
  const int maxH = std::max(0, size.height() - 2 * margin);
  int w = std::min(hint.width(), maxW);
  int h = content_->hasHeightForWidth() ? content_->heightForWidth(w) : hint.height();
  // Text that wraps in a narrowed popup needs more height than the hint, so the larger of the two
  // counts, up to the margins. In an 800x600 window the limit is 752x552, and a 400x300 hint lands
  // at (200, 150).
  h = std::min(std::max(h, hint.height()), maxH);
  return QRect((size.width() - w) / 2, (size.height() - h) / 2, w, h);
}

void PopupRoute::layoutContent() {
  if (content_) content_->setGeometry(contentGeometry(size()));
}

void PopupRoute::resizeEvent(QResizeEvent*) {
  layoutContent();
  // The pages beneath take their new size with their next layout pass.
  if (options_.backdropBlurSigma > 0 && !backdrop_.isNull()) QTimer::singleShot(0, this, &PopupRoute::captureBackdrop);
}

void PopupRoute::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (options_.backdropBlurSigma > 0 && backdrop_.isNull()) captureBackdrop();
  if (options_.entranceMs > 0 && !entranceStarted_) startEntrance();
}

void PopupRoute::captureBackdrop() {
  Navigator* nav = navigator();
  if (!nav || size().isEmpty()) return;
  // Blurred at half size: a sigma of 4 leaves nothing finer than that to lose,
  // and it costs a quarter of the work.
  constexpr qreal kScale = 0.5;
  const QSize small = (QSizeF(size()) * kScale).toSize().expandedTo(QSize(1, 1));
  QImage shot(small, QImage::Format_ARGB32_Premultiplied);
  shot.fill(palette().color(QPalette::Window));
  QPainter painter(&shot);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.scale(kScale, kScale);
  for (Route* route : nav->routes()) {
    // Stops at this route, so only what lies beneath is captured and the popup never appears in
    // its own backdrop.
    if (route == this) break;
    if (!route->isVisible()) continue;
    route->render(&painter, route->geometry().topLeft() - geometry().topLeft());
  }
  painter.end();
  // Sigma shrinks with the picture: 4 at full size is 2 at half size, which looks the same once
  // stretched back.
  backdrop_ = gaussianBlur(shot, options_.backdropBlurSigma * kScale);
  update();
}

void PopupRoute::startEntrance() {
  entranceStarted_ = true;
  entrance_ = 0;
  // The content owns its effect and deletes it when it is replaced or the content dies. Guarded
  // pointers turn null then, so a later frame skips it.
  QPointer<EntranceEffect> effect;
  QPointer<SlideEffect> slide;
  if (content_ && options_.slideFromEnd) {
    slide = new SlideEffect(content_, options_.slideFades);
    slide->setProgress(0);
    content_->setGraphicsEffect(slide);
  } else if (content_) {
    effect = new EntranceEffect(content_);
    effect->setProgress(0);
    content_->setGraphicsEffect(effect);
  }
  // Frames from the time source, so a test's virtual clock drives it too.
  TimeSource* time = &TimeSource::current();
  const qint64 start = time->monotonicMs();
  const qint64 duration = options_.entranceMs;
  // The callback must cancel its own timer, but the handle exists only after repeating() has
  // received the callback, hence the shared holder.
  auto frames = std::make_shared<TimerHandle>();
  *frames = time->repeating(kEntranceFrameMs, this, [this, time, start, duration, effect, slide, frames] {
    // Progress comes from elapsed time, not from a frame count, so late frames do not lengthen the
    // entrance: 120 of 240 ms gives 0.5.
    entrance_ = std::min<qreal>(1.0, qreal(time->monotonicMs() - start) / qreal(duration));
    if (effect) effect->setProgress(entrance_);
    if (slide) slide->setProgress(entrance_);
    if (entrance_ >= 1) {
      frames->cancel();
      // Painted directly again once in place.
      if (content_) content_->setGraphicsEffect(nullptr);
    }
    update();
  });
}

bool PopupRoute::eventFilter(QObject* watched, QEvent* event) {
  // Content that changes its size needs is placed again without waiting for a window resize.
  if (watched == content_ && event->type() == QEvent::LayoutRequest) layoutContent();
  return QWidget::eventFilter(watched, event);
}

void PopupRoute::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setOpacity(entrance_);
  painter.fillRect(rect(), options_.barrierColor);
  if (!backdrop_.isNull()) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), backdrop_);
    painter.fillRect(rect(), options_.backdropVeil);
  }
}

void PopupRoute::mousePressEvent(QMouseEvent* event) {
  pressOnVeil_ = content_ && !content_->geometry().contains(event->position().toPoint());
  event->accept();
}

void PopupRoute::mouseReleaseEvent(QMouseEvent* event) {
  const bool onVeil = content_ && !content_->geometry().contains(event->position().toPoint());
  event->accept();
  // Both press and release must fall outside the content, so a text selection dragged out of a
  // field does not close the popup.
  if (pressOnVeil_ && onVeil && options_.barrierDismissible) dismiss();
  pressOnVeil_ = false;
}

void PopupRoute::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    if (options_.escapeDismissible) dismiss();
    return;
  }
  // Keys stop here: the page beneath a popup does not act on them.
  event->accept();
}

void PopupRoute::dismiss() {
  if (Navigator* nav = navigator()) nav->removeRoute(this, {});
}

void PopupRoute::focusContent() {
  // With focus on the route itself, the next step finds no current entry in the chain and picks
  // the first field.
  setFocus(Qt::PopupFocusReason);
  focusNextPrevChild(true);
}

bool PopupRoute::focusNextPrevChild(bool next) {
  // Tab cycles inside the popup only.
  QList<QWidget*> chain;
  for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
    if (isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) chain.append(w);
  }
  if (chain.isEmpty()) return true;
  QWidget* current = focusWidget();
  int index = chain.indexOf(current);
  // Focus outside the chain starts at an end. With three entries, forward gives (-1 + 1 + 3) % 3 =
  // 0 and backward (0 - 1 + 3) % 3 = 2.
  if (index < 0) index = next ? -1 : 0;
  index = (index + (next ? 1 : -1) + chain.size()) % chain.size();
  chain[index]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}

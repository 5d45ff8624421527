#include "ui/shell/route.h"

#include "base/time/time_source.h"
#include "ui/shell/image_blur.h"
#include "ui/shell/navigator.h"

#include <QCoreApplication>
#include <QEasingCurve>
#include <QFutureWatcher>
#include <QGraphicsEffect>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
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

Navigator* Route::navigator() const { return qobject_cast<Navigator*>(parentWidget()); }

void Route::finish(std::any result) {
  if (outcome_->finished) return;
  outcome_->finished = true;
  outcome_->result = std::move(result);
  emit finished();
  if (!outcome_->waiter && !outcome_->answerWaiter) return;
  // Resumed from the event loop, never inside the click that closed the route.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [outcome = outcome_] {
        if (auto handle = std::exchange(outcome->answerWaiter, {})) handle.resume();
        if (auto handle = std::exchange(outcome->waiter, {})) handle.resume();
      },
      Qt::QueuedConnection);
}

PageRoute::PageRoute(QString location, QWidget* page, QWidget* parent)
    : Route(std::move(location), parent), page_(page) {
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
    scale_ = kStartScale + (1 - kStartScale) * QEasingCurve(QEasingCurve::OutBack).valueForProgress(opacity_);
    updateBoundingRect();
    update();
  }
  QRectF boundingRectFor(const QRectF& rect) const override {
    const QPointF c = rect.center();
    return QRectF(c - QPointF(rect.width(), rect.height()) * kMaxScale / 2, rect.size() * kMaxScale);
  }

protected:
  void draw(QPainter* painter) override {
    // The entrance's first frame shows nothing of the content: it is not
    // rendered into a picture for it (the start-up's first frame waits on it).
    if (opacity_ <= 0) return;
    QPoint offset;
    const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    const QPointF centre = QRectF(offset, picture.deviceIndependentSize()).center();
    painter->save();
    painter->setOpacity(opacity_);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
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

namespace {

// The blurred backdrop is made after the popup's first frame (taking and
// blurring the pages beneath costs more than a frame), blurred on a pool
// thread, and faded in. Its state lives in this child of the route.
class BackdropJob : public QObject {
public:
  static constexpr int kFadeMs = 150;
  explicit BackdropJob(QObject* parent) : QObject(parent) { setObjectName(QStringLiteral("popupBackdropJob")); }
  static BackdropJob* of(QObject* route) {
    if (auto* job = route->findChild<QObject*>(QStringLiteral("popupBackdropJob"), Qt::FindDirectChildrenOnly))
      return static_cast<BackdropJob*>(job);
    return new BackdropJob(route);
  }
  bool pending = false;    // wanted, waiting for the first frame
  bool scheduled = false;  // the capture is queued
  int generation = 0;      // a newer capture wins over one still blurring
  qreal opacity = 1;       // of the blurred picture while it fades in
  TimerHandle fade;
};

}  // namespace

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
  if (options_.placement == PopupOptions::Placement::end) {
    const int w = std::min(std::max(hint.width(), content_->minimumWidth()), size.width());
    return QRect(size.width() - w, 0, w, size.height());
  }
  const int margin = 24;
  const int maxW = std::max(0, size.width() - 2 * margin);
  const int maxH = std::max(0, size.height() - 2 * margin);
  int w = std::min(hint.width(), maxW);
  int h = content_->hasHeightForWidth() ? content_->heightForWidth(w) : hint.height();
  h = std::min(std::max(h, hint.height()), maxH);
  return QRect((size.width() - w) / 2, (size.height() - h) / 2, w, h);
}

void PopupRoute::layoutContent() {
  if (content_) content_->setGeometry(contentGeometry(size()));
}

void PopupRoute::resizeEvent(QResizeEvent*) {
  layoutContent();
  // The pages beneath take their new size with their next layout pass.
  if (options_.backdropBlurSigma > 0 && (!backdrop_.isNull() || BackdropJob::of(this)->generation > 0))
    QTimer::singleShot(0, this, &PopupRoute::captureBackdrop);
}

void PopupRoute::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Taken after the first frame: the popup shows at once over the veil.
  if (options_.backdropBlurSigma > 0 && backdrop_.isNull()) {
    BackdropJob::of(this)->pending = true;
    update();
  }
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
    if (route == this) break;
    if (!route->isVisible()) continue;
    route->render(&painter, route->geometry().topLeft() - geometry().topLeft());
  }
  painter.end();
  // Rendering must stay on this thread; the blur need not.
  BackdropJob* job = BackdropJob::of(this);
  const int generation = ++job->generation;
  const qreal sigma = options_.backdropBlurSigma * kScale;
  auto* watcher = new QFutureWatcher<QImage>(job);
  connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, job, watcher, generation] {
    watcher->deleteLater();
    if (generation != job->generation) return;
    const bool first = backdrop_.isNull();
    backdrop_ = watcher->result();
    if (first) {
      job->opacity = 0;
      TimeSource* time = &TimeSource::current();
      const qint64 start = time->monotonicMs();
      job->fade = time->repeating(kEntranceFrameMs, this, [this, job, time, start] {
        job->opacity = std::min<qreal>(1.0, qreal(time->monotonicMs() - start) / BackdropJob::kFadeMs);
        if (job->opacity >= 1) job->fade.cancel();
        update();
      });
    }
    update();
  });
  // Brought back to the route's size there too, so each frame of the fade and
  // the entrance draws it without scaling.
  const QSize full = (QSizeF(size()) * devicePixelRatioF()).toSize();
  watcher->setFuture(QtConcurrent::run([shot, sigma, full] {
    return gaussianBlur(shot, sigma).scaled(full, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }));
}

void PopupRoute::startEntrance() {
  entranceStarted_ = true;
  entrance_ = 0;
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
  auto frames = std::make_shared<TimerHandle>();
  *frames = time->repeating(kEntranceFrameMs, this, [this, time, start, duration, effect, slide, frames] {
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
  if (watched == content_ && event->type() == QEvent::LayoutRequest) layoutContent();
  return QWidget::eventFilter(watched, event);
}

void PopupRoute::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setOpacity(entrance_);
  painter.fillRect(rect(), options_.barrierColor);
  if (options_.backdropBlurSigma <= 0) return;
  BackdropJob* job = BackdropJob::of(this);
  if (!backdrop_.isNull()) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(entrance_ * job->opacity);
    painter.drawImage(rect(), backdrop_);
    painter.setOpacity(entrance_);
  }
  painter.fillRect(rect(), options_.backdropVeil);
  if (job->pending && !job->scheduled) {
    // The next turn of the loop, once this frame is out.
    job->scheduled = true;
    QTimer::singleShot(0, this, [this, job] {
      job->pending = false;
      job->scheduled = false;
      if (backdrop_.isNull()) captureBackdrop();
    });
  }
}

void PopupRoute::mousePressEvent(QMouseEvent* event) {
  pressOnVeil_ = content_ && !content_->geometry().contains(event->position().toPoint());
  event->accept();
}

void PopupRoute::mouseReleaseEvent(QMouseEvent* event) {
  const bool onVeil = content_ && !content_->geometry().contains(event->position().toPoint());
  event->accept();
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
  if (index < 0) index = next ? -1 : 0;
  index = (index + (next ? 1 : -1) + chain.size()) % chain.size();
  chain[index]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}

#include "moc_route.cpp"

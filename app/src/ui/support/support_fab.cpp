#include "ui/support/support_fab.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPixmap>
#include <QVariantAnimation>

#include "base/async/detach.h"
#include "base/time/time_source.h"
#include "ui/design/app_theme.h"
#include "state/support/support_chat_provider.h"
#include "ui/support/chat/chat_elements.h"

SupportFab::SupportFab(Ref ref, QWidget* parent) : QPushButton(parent), ref_(std::move(ref)) {
  setObjectName(QStringLiteral("supportFab"));
  setToolTip(QStringLiteral("Soporte Tallora"));
  setAccessibleName(QStringLiteral("Soporte Tallora"));
  setCursor(Qt::PointingHandCursor);
  setFixedSize(sizeHint());
  setFlat(true);
  float_ = new QVariantAnimation(this);
  float_->setStartValue(0.0);
  float_->setEndValue(1.0);
  float_->setDuration(kBobMs);
  connect(float_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    lift_ = QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(v.toReal());
    update();
  });
  connect(float_, &QVariantAnimation::finished, this, [this] {
    if (float_->direction() == QAbstractAnimation::Forward) {
      float_->setDirection(QAbstractAnimation::Backward);
      float_->start();
    } else if (--bobsLeft_ > 0) {
      float_->setDirection(QAbstractAnimation::Forward);
      float_->start();
    }
  });
  fadeAnim_ = new QVariantAnimation(this);
  connect(fadeAnim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    const qreal t = v.toReal();
    if (aside_) {
      opacity_ = 1 - t;
      scale_ = 1 - 0.4 * t;
    } else {
      // The first part of the way back nothing happens, then it pops in.
      const qreal o = std::clamp((t - 0.35) / 0.65, 0.0, 1.0);
      const qreal s = std::clamp((t - 0.3) / 0.7, 0.0, 1.0);
      opacity_ = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(o);
      scale_ = 0.6 + 0.4 * QEasingCurve(QEasingCurve::OutBack).valueForProgress(s);
    }
    update();
  });
  connect(this, &QPushButton::clicked, this,
          [this] { detach(ref_.read(supportChatProvider).open(), QStringLiteral("SupportChatController::open")); });
  sub_ = ref_.listen<SupportChatController>(supportChatProvider, [this](SupportChatController&) { follow(); });
  follow();
}

void SupportFab::follow() {
  const bool shown = ref_.read(supportChatProvider).state().mode != ChatWindowMode::hidden;
  if (shown == aside_) return;
  aside_ = shown;
  setAttribute(Qt::WA_TransparentForMouseEvents, shown);
  fadeAnim_->stop();
  fadeAnim_->setStartValue(0.0);
  fadeAnim_->setEndValue(1.0);
  fadeAnim_->setDuration(shown ? 120 : 320);
  fadeAnim_->start();
}

void SupportFab::bob(int times) {
  if (float_->state() == QAbstractAnimation::Running) return;  // one bob at a time
  bobsLeft_ = times;
  float_->setDirection(QAbstractAnimation::Forward);
  float_->start();
}

void SupportFab::enterEvent(QEnterEvent* event) {
  QPushButton::enterEvent(event);
  bob(1);
}

namespace {

// The button's shadow, disc and icon, lifted by `lift` and scaled by `scale`.
void paintFab(QPainter& p, qreal width, qreal lift, qreal scale, const QColor& fill) {
  p.setRenderHint(QPainter::Antialiasing);
  const qreal d = 66 * scale;
  const QPointF centre(width / 2.0, 33 + 4 - 4 * lift);
  // Shadow: lighter and further as the button rises.
  QColor shadow(0, 0, 0);
  for (int i = 4; i >= 1; --i) {
    shadow.setAlphaF((0.22 - 0.07 * lift) / (i * 1.6));
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    const qreal r = d / 2 - 8 + i * (3 + lift);
    p.drawEllipse(QPointF(centre.x(), centre.y() + (16 + 4 * lift) / 4), r, r);
  }
  p.setBrush(fill);
  p.drawEllipse(centre, d / 2, d / 2);
  const qreal icon = 32 * scale;
  support_chat::paintAgentIcon(p, QRectF(centre.x() - icon / 2, centre.y() - icon / 2, icon, icon), Qt::white);
}

}  // namespace

void SupportFab::paintEvent(QPaintEvent*) {
  if (!greeted_) {
    // The greeting bob waits until the window's first frame is out and the
    // page or dialog holding the button has entered: each of its frames
    // repaints what lies beneath.
    greeted_ = true;
    TimeSource::current().singleShot(kGreetingDelayMs, this, [this] { bob(2); });
  }
  QPainter p(this);
  const QColor fill = AppTheme::current().scheme.primary;
  if (lift_ == 0 && scale_ == 1 && opacity_ == 1) {
    // At rest the ellipses never change, and they are the costliest fills of
    // the window's first frame: they are painted once and copied.
    const qreal ratio = devicePixelRatioF();
    if (resting_.isNull() || resting_.deviceIndependentSize() != QSizeF(size()) ||
        resting_.devicePixelRatio() != ratio || restingFill_ != fill.rgba()) {
      resting_ = QPixmap((QSizeF(size()) * ratio).toSize());
      resting_.setDevicePixelRatio(ratio);
      resting_.fill(Qt::transparent);
      QPainter art(&resting_);
      paintFab(art, width(), 0, 1, fill);
      restingFill_ = fill.rgba();
    }
    p.drawPixmap(0, 0, resting_);
    return;
  }
  // Moving or fading: drawn afresh each frame.
  p.setOpacity(opacity_);
  paintFab(p, width(), lift_, scale_, fill);
}

#include "moc_support_fab.cpp"

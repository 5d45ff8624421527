/*
 * Shows the onboarding tour on top of the app's root view, either as a modal card or as a guided
 * step with a hole cut around a control. install connects a TourEngine to the overlay: viewChanged
 * leads to showView, which drops the widgets of the other kind, builds or updates those it needs,
 * and ends in relayout and updateMask. Clicks travel back through the TourViewActions held by the
 * overlay, and the engine answers with a new view. Ring, arrow and hint live in a sibling layer,
 * because the overlay's mask leaves the hole out.
 */
#include "ui/tour/onboarding_tour_overlay.h"

#include "ui/shell/app_router.h"
#include "ui/design/app_theme.h"
#include "ui/design/design_scale.h"
#include "state/tour/tour_engine_binding.h"
#include "ui/tour/tour_geometry.h"
#include "ui/shell/app_root_view.h"
#include "ui/shell/navigator.h"
#include "ui/shell/route.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/app_icons.h"
#include "ui/tour/tour_target.h"

#include <QAbstractButton>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTransform>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <array>

namespace {

// The leading FF fills the alpha byte of a QRgb, which this QColor constructor ignores: the colour
// is opaque, and the ring gets its transparency from withAlpha.
const QColor kGuideViolet(0xFF7C4DFF);
const QColor kGuideIndigo(0xFF536DFE);

// The side panel's gradient per step; the celebration takes the done one.
std::array<QColor, 2> stepGradient(TourStep step, bool celebrating) {
  // A celebration on whatever step is folded onto done. That case breaks out to the last return,
  // so a value outside the enum ends there as well.
  if (celebrating) step = TourStep::done;
  switch (step) {
    case TourStep::welcome:
      return {QColor(0xFF7C4DFF), QColor(0xFF536DFE)};
    case TourStep::product:
      return {QColor(0xFF7C4DFF), QColor(0xFFE040FB)};
    case TourStep::openCash:
      return {QColor(0xFF2979FF), QColor(0xFF7C4DFF)};
    case TourStep::shifts:
      return {QColor(0xFFFF6D00), QColor(0xFFFF4081)};
    case TourStep::sale:
      return {QColor(0xFF00C853), QColor(0xFF00B0FF)};
    case TourStep::closure:
      return {QColor(0xFF651FFF), QColor(0xFF00B0FF)};
    case TourStep::done:
      break;
  }
  return {QColor(0xFF00C853), QColor(0xFF00BFA5)};
}

// Mixes channel by channel, alpha included: red 0.2 to 0.6 at t = 0.25 gives 0.3. t is not
// clamped, so it must stay in 0..1; the InOutCubic curve behind gradientT_ does, while a curve
// that overshoots, such as elasticOut, would not.
QColor lerp(const QColor& a, const QColor& b, qreal t) {
  return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                          float(a.greenF() + (b.greenF() - a.greenF()) * t),
                          float(a.blueF() + (b.blueF() - a.blueF()) * t),
                          float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// The curve passes beyond 1 before it settles there, which gives the icons their bounce. It suits
// scales, where a value slightly over the end is harmless.
QEasingCurve elasticOut() {
  QEasingCurve curve(QEasingCurve::OutElastic);
  curve.setAmplitude(1.0);
  curve.setPeriod(0.4);
  return curve;
}

// A one-shot 0 → 1 animation owned by `owner`, calling `onValue` on every frame.
QVariantAnimation* animate(QObject* owner, int ms, const QEasingCurve& curve, std::function<void(qreal)> onValue) {
  // The animation is a child of `owner`, and `owner` is also the context of the connection, so
  // `onValue` may use the owner's members without outliving them. It is returned unstarted: the
  // caller decides when to start it and whether it deletes itself afterwards.
  auto* a = new QVariantAnimation(owner);
  a->setStartValue(0.0);
  a->setEndValue(1.0);
  a->setDuration(ms);
  a->setEasingCurve(curve);
  QObject::connect(a, &QVariantAnimation::valueChanged, owner,
                   [onValue = std::move(onValue)](const QVariant& v) { onValue(v.toReal()); });
  return a;
}

// PlainText keeps a "<" in a text from being read as markup. The weight sits in the label's own
// style sheet, so a later setStyleSheet on a bold label would replace it; bold labels get their
// tone as a property instead.
QLabel* textLabel(const QString& text, const char* role, QWidget* parent, bool bold = false) {
  auto* label = new QLabel(text, parent);
  label->setProperty("textRole", role);
  label->setWordWrap(true);
  label->setTextFormat(Qt::PlainText);
  if (bold) label->setStyleSheet(QStringLiteral("font-weight: 700;"));
  return label;
}

// Meaningful for steps whose tourStepNumber is above 0; buildContent checks that before it asks
// for the line. With number 2 and a total of 5 the text is "PASO 2 DE 5".
QString stepOfFive(TourStep step) {
  return QStringLiteral("PASO %1 DE %2").arg(tourStepNumber(step)).arg(kTourNumberedSteps);
}

// Paints a soft shadow under a rounded rectangle.
void paintShadow(QPainter& p, const QRectF& r, qreal radius, int spread) {
  // Stacks translucent rectangles from the largest to the smallest, so the darkness adds up
  // towards the edge. With spread 6 the alphas run from 0.012 to 0.072, and the shift of 3 makes
  // the shadow reach 6 at the sides, 3 above and 9 below.
  p.setPen(Qt::NoPen);
  for (int i = spread; i > 0; --i) {
    p.setBrush(withAlpha(Qt::black, 0.012 * (spread - i + 1)));
    p.drawRoundedRect(r.adjusted(-i, -i + 3, i, i + 3), radius + i, radius + i);
  }
}

// An icon that pops in (from a smaller scale to full, elastic) when asked.
class TourPopIcon : public QWidget {
public:
  TourPopIcon(AppIcon icon, QColor color, int size, qreal from, int ms, QWidget* parent)
      : QWidget(parent), icon_(icon), color_(std::move(color)), size_(size), from_(from), ms_(ms) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  // Each call starts over from from_. With from_ = 0.3, t = 0.5 gives a scale of 0.65, and the
  // elastic part above 1 makes the icon briefly larger than its final size.
  void pop() {
    if (anim_) anim_->deleteLater();
    scale_ = from_;
    anim_ = animate(this, ms_, elasticOut(), [this](qreal t) {
      scale_ = from_ + (1 - from_) * t;
      update();
    });
    anim_->start();
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // With the origin at the centre the icon grows from its middle; scaling from the corner would
    // make it drift. The pixmap is made at full size and shrunk by the painter, hence the smooth
    // transform.
    p.translate(width() / 2.0, height() / 2.0);
    p.scale(scale_, scale_);
    p.drawPixmap(QPointF(-size_ / 2.0, -size_ / 2.0), appIconPixmap(icon_, color_, size_, devicePixelRatioF()));
  }

private:
  AppIcon icon_;
  QColor color_;
  int size_;
  qreal from_;
  int ms_;
  qreal scale_ = 1;
  QPointer<QVariantAnimation> anim_;
};

// The round badge in front of a bullet: a check for the welcome list, else its number.
class TourBulletBadge : public QWidget {
public:
  // `side` in pixels: the card's scale, as the badge is built before its list joins the card.
  TourBulletBadge(std::optional<int> number, int side, QWidget* parent) : QWidget(parent), number_(number) {
    setFixedSize(side, side);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    const AppTheme& t = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(t.scheme.primary, 0.12));
    p.drawEllipse(rect());
    if (!number_) {
      // Two thirds in whole pixels: a badge of 28 gets a check of 18, placed 5 from the left and
      // top.
      const int s = width() * 2 / 3;
      p.drawPixmap((width() - s) / 2, (height() - s) / 2,
                   appIconPixmap(AppIcon::check, t.scheme.primary, s, devicePixelRatioF()));
      return;
    }
    // By the time of painting the badge is inside the card, so the scale can be looked up here,
    // unlike in the constructor.
    QFont f = t.text.labelLarge.font(DesignScale::of(this));
    f.setWeight(QFont::Bold);
    p.setFont(f);
    p.setPen(t.scheme.primary);
    p.drawText(rect(), Qt::AlignCenter, QString::number(*number_));
  }

private:
  std::optional<int> number_;
};

}  // namespace

// ---- the side panel ---------------------------------------------------------

class TourSidePanel : public QWidget {
public:
  explicit TourSidePanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tourSidePanel"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

  // Icon and title are taken over on each call, but the animations restart only when the step or
  // the celebration changed, so a repeated view does not disturb them. The first call shows its
  // colours and dots at once; the icon pops even then.
  void setState(TourStep step, bool celebrating, const TourStepContent& content) {
    const bool first = !known_;
    const bool changed = first || step != step_ || celebrating != celebrating_;
    icon_ = celebrating ? AppIcon::checkCircle : content.icon;
    title_ = celebrating ? QStringLiteral("¡Listo!") : content.sideTitle;
    if (changed) {
      const auto target = stepGradient(step, celebrating);
      // shown() must be read before to_ and gradientT_ change: it gives the colours on screen
      // right now, so a step change in mid-blend goes on from there without a jump.
      from_ = first ? target : shown();
      to_ = target;
      // Takes the old dot before dot_ is moved on further down; in the other order the dots would
      // have nothing to animate from.
      fromDot_ = first ? tourStepIndex(step) : dot_;
      step_ = step;
      celebrating_ = celebrating;
      known_ = true;
      // Reset here and not left to the animation, so a repaint before its first frame still shows
      // the old colours and dot widths.
      gradientT_ = first ? 1 : 0;
      dotT_ = first ? 1 : 0;
      if (!first) {
        restart(gradientAnim_, 400, QEasingCurve(QEasingCurve::InOutCubic), &gradientT_);
        restart(dotAnim_, 250, QEasingCurve(QEasingCurve::InOutCubic), &dotT_);
      }
      dot_ = tourStepIndex(step);
      iconScale_ = 0.6;
      restartPop();
    }
    update();
  }

protected:
  void paintEvent(QPaintEvent*) override {
    const DesignScale& scale = DesignScale::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal radius = scale.r(AppRadius::brSheet);
    QPainterPath shape;
    // The shape is two radii wider than the panel, so its right-hand corners fall outside the
    // clip. Only the left corners look round, and the right edge meets the card's main part in a
    // straight line.
    shape.addRoundedRect(QRectF(0, 0, width() + 2 * radius, height()), radius, radius);
    p.setClipRect(rect());
    const auto colours = shown();
    QLinearGradient g(QPointF(0, 0), QPointF(width(), height()));
    g.setColorAt(0, colours[0]);
    g.setColorAt(1, colours[1]);
    p.fillPath(shape, g);

    const int iconSize = scale.ri(76);
    QFont titleFont = AppTheme::current().text.headlineSmall.font(scale);
    titleFont.setWeight(QFont::Bold);
    const int side = scale.wi(24);
    // The box of 1000 is just room to wrap in; what counts is the height that comes back. Font,
    // width and flags must match those of the drawText below, or the title would wrap differently
    // from what was measured.
    const QRect titleBox = QFontMetrics(titleFont).boundingRect(QRect(0, 0, width() - 2 * side, 1000),
                                                                Qt::AlignHCenter | Qt::TextWordWrap, title_);
    const int dotH = scale.ri(10);
    const int gap1 = scale.hi(22), gap2 = scale.hi(26);
    // Icon, title and dots are centred as one block. For example 76 + 22 + 32 + 26 + 10 = 166 in a
    // panel 466 high starts at y = 150. The steps of y below must use the same parts as this sum.
    const int total = iconSize + gap1 + titleBox.height() + gap2 + dotH;
    int y = (height() - total) / 2;

    p.save();
    p.translate(width() / 2.0, y + iconSize / 2.0);
    p.scale(iconScale_, iconScale_);
    p.drawPixmap(QPointF(-iconSize / 2.0, -iconSize / 2.0),
                 appIconPixmap(icon_, Qt::white, iconSize, devicePixelRatioF()));
    p.restore();
    y += iconSize + gap1;

    p.setFont(titleFont);
    p.setPen(Qt::white);
    p.drawText(QRect(side, y, width() - 2 * side, titleBox.height()), Qt::AlignHCenter | Qt::TextWordWrap, title_);
    y += titleBox.height() + gap2;

    // Seven dots; the current one wider, those up to it white.
    const qreal small = scale.r(10), wide = scale.r(16), spacing = scale.r(6);
    // The dot being left shrinks while the new one grows, so the row keeps its total width and
    // does not shift. At scale 1 and dotT_ = 0.5 both are 13 wide, together 26, the same as 16 +
    // 10 at either end.
    std::array<qreal, kTourStepCount> widths{};
    qreal total_w = 0;
    for (int i = 0; i < kTourStepCount; ++i) {
      const qreal was = i == fromDot_ ? wide : small;
      const qreal now = i == dot_ ? wide : small;
      widths[size_t(i)] = was + (now - was) * dotT_;
      total_w += widths[size_t(i)] + (i ? spacing : 0);
    }
    qreal x = (width() - total_w) / 2;
    p.setPen(Qt::NoPen);
    for (int i = 0; i < kTourStepCount; ++i) {
      // The colour follows dot_ at once; only the widths are animated.
      const bool lit = i <= dot_;
      p.setBrush(lit ? QColor(Qt::white) : withAlpha(Qt::white, 0.38));
      p.drawRoundedRect(QRectF(x, y, widths[size_t(i)], dotH), dotH / 2.0, dotH / 2.0);
      x += widths[size_t(i)] + spacing;
    }
  }

private:
  std::array<QColor, 2> shown() const {
    return {lerp(from_[0], to_[0], gradientT_), lerp(from_[1], to_[1], gradientT_)};
  }
  // `value` is written on each frame, so it must point to a member of this panel: the animation is
  // the panel's child and cannot outlive it. A previous run on the same pointer is discarded
  // first.
  void restart(QPointer<QVariantAnimation>& anim, int ms, const QEasingCurve& curve, qreal* value) {
    if (anim) anim->deleteLater();
    anim = animate(this, ms, curve, [this, value](qreal t) {
      *value = t;
      update();
    });
    anim->start();
  }
  void restartPop() {
    if (popAnim_) popAnim_->deleteLater();
    // Kept apart from restart because the curve's value is mapped to 0.6..1 instead of being
    // stored as it is: t = 0.5 gives 0.8.
    popAnim_ = animate(this, 600, elasticOut(), [this](qreal t) {
      iconScale_ = 0.6 + 0.4 * t;
      update();
    });
    popAnim_->start();
  }

  // False until the first setState. Without it a first view for the welcome step would look
  // unchanged against the defaults below and its colours would never be set.
  bool known_ = false;
  TourStep step_ = TourStep::welcome;
  bool celebrating_ = false;
  AppIcon icon_ = AppIcon::info;
  QString title_;
  std::array<QColor, 2> from_{}, to_{};
  qreal gradientT_ = 1;
  int fromDot_ = 0, dot_ = 0;
  qreal dotT_ = 1;
  qreal iconScale_ = 1;
  QPointer<QVariantAnimation> gradientAnim_, dotAnim_, popAnim_;
};

// ---- the exit button ----------------------------------------------------------

class TourExitButton : public QAbstractButton {
public:
  // `raised` is for the button that floats over the page in a guided step and needs a shadow; the
  // one in the card is flat. WA_Hover makes Qt repaint on enter and leave, which paintEvent relies
  // on when it reads underMouse().
  TourExitButton(bool raised, QWidget* parent) : QAbstractButton(parent), raised_(raised) {
    setText(QStringLiteral("Salir del tutorial"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
  }
  // The shadow's room around the pill.
  int margin() const { return raised_ ? 8 : 0; }

  QSize sizeHint() const override {
    const QFontMetrics fm(font());
    // Left padding, icon, gap, text and right padding. paintEvent places its parts with the same
    // numbers, so change both together. A text 110 wide gives 166 by 38, or 182 by 54 when raised.
    const int w = 14 + 18 + 8 + fm.horizontalAdvance(text()) + 16;
    return {w + 2 * margin(), 38 + 2 * margin()};
  }

protected:
  void paintEvent(QPaintEvent*) override {
    const AppTheme& t = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF pill = QRectF(rect()).adjusted(margin(), margin(), -margin(), -margin());
    const qreal radius = pill.height() / 2;
    if (raised_) paintShadow(p, pill, radius, 6);
    p.setPen(QPen(t.semantic.hairline, 1));
    p.setBrush(underMouse() ? t.scheme.surfaceContainerLow : t.semantic.surfaceRaised);
    p.drawRoundedRect(pill, radius, radius);
    const int icon = 18;
    p.drawPixmap(QPointF(pill.left() + 14, pill.center().y() - icon / 2.0),
                 appIconPixmap(AppIcon::close, t.scheme.error, icon, devicePixelRatioF()));
    p.setPen(t.scheme.onSurface);
    p.setFont(font());
    p.drawText(pill.adjusted(14 + icon + 8, 0, -16, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
  }

private:
  bool raised_;
};

// ---- the modal card -----------------------------------------------------------

class TourModalCard : public QWidget {
public:
  // `actions` is not owned and must outlive the card. It points at the overlay's own member, so
  // actions set after the card was built are still found at the click.
  TourModalCard(const TourViewActions* actions, QWidget* parent) : QWidget(parent), actions_(actions) {
    setObjectName(QStringLiteral("tourCard"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    side_ = new TourSidePanel(this);
    side_->setFixedWidth(DesignScale::of(this).wi(tour_geometry::kSidePanelWidthDu));
    row->addWidget(side_);
    main_ = new QWidget(this);
    mainLayout_ = new QVBoxLayout(main_);
    row->addWidget(main_, 1);
    exit_ = new TourExitButton(false, this);
    exit_->setObjectName(QStringLiteral("tourExit"));
    QObject::connect(exit_, &QAbstractButton::clicked, this, [this] { call(&TourViewActions::requestSkip); });
    applyMargins(0);
  }

  // The body is built again only when step, mode or payment tip differ from the last view.
  // Otherwise it stays, with its scroll position and any running animation, so these three values
  // must be enough to tell one body from another.
  void setView(const TourView& view) {
    const bool celebrating = view.mode == TourModalMode::celebrating;
    side_->setState(view.step, celebrating, view.content);
    const bool sameBody = hasBody_ && view.step == step_ && view.mode == mode_ && view.paymentTip == tip_;
    if (!sameBody) {
      const bool swap = hasBody_;
      if (body_) {
        // The new view may be the result of a click on a button in this very body. Deleting it at
        // once would destroy the button inside its own handler, so it is hidden now and deleted
        // when control is back in the event loop.
        body_->hide();
        body_->deleteLater();
      }
      step_ = view.step;
      mode_ = view.mode;
      tip_ = view.paymentTip;
      hasBody_ = true;
      switch (view.mode) {
        case TourModalMode::normal:
          body_ = buildContent(view);
          break;
        case TourModalMode::celebrating:
          body_ = buildCelebration(view);
          break;
        case TourModalMode::confirmSkip:
          body_ = buildSkipQuestion();
          break;
      }
      mainLayout_->addWidget(body_);
      // The first body of a card does not slide; it arrives together with the card.
      if (swap) slideIn();
    }
    // Hidden while celebrating, while the skip question is open and on the last step, where there
    // is nothing left to skip.
    exit_->setVisible(view.mode == TourModalMode::normal && view.step != TourStep::done);
    placeExit();
  }

  void setCardSize(const QSize& size) {
    // Fixes the card's size, then lets the geometry rule decide from the width whether the side
    // panel fits; without it the main part takes the whole row.
    setFixedSize(size);
    side_->setVisible(tour_geometry::cardHasSidePanel(size.width()));
    placeExit();
  }

protected:
  void paintEvent(QPaintEvent*) override {
    const AppTheme& t = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal radius = DesignScale::of(this).r(AppRadius::brSheet);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), radius, radius);
    p.fillPath(path, t.semantic.surfaceRaised);
  }
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    placeExit();
  }

private:
  // Takes a pointer to member, so the action is looked up when the click happens and not when the
  // button is built. A null `actions_` or an unset action makes the click do nothing.
  void call(std::function<void()> TourViewActions::*member) {
    if (!actions_) return;
    if (std::function<void()> action = actions_->*member) action();  // a copy: the call may replace the view
  }

  // What is added on the left is taken off on the right, so the body moves without changing width
  // and its text does not wrap anew during the slide. At scale 1 a slide of 24 gives 64 and 16; 0
  // is the resting place.
  void applyMargins(int slide) {
    const DesignScale& scale = DesignScale::of(this);
    mainLayout_->setContentsMargins(scale.wi(40) + slide, scale.hi(40), scale.wi(40) - slide, scale.hi(32));
  }

  // The button is not in the row layout but floats in the top right corner, so it has to be placed
  // by hand whenever the card's size or view changes.
  void placeExit() {
    const DesignScale& scale = DesignScale::of(this);
    exit_->adjustSize();
    exit_->move(width() - exit_->width() - scale.wi(16), scale.hi(16));
    exit_->raise();
  }

  // The new body fades in while sliding from 4 % of its width to the right.
  void slideIn() {
    // The effect belongs to body_, and so does the animation below. A body replaced in mid-slide
    // takes both with it, and the slide of its successor brings the margins back to rest.
    auto* effect = new QGraphicsOpacityEffect(body_);
    effect->setOpacity(0);
    body_->setGraphicsEffect(effect);
    // A main part 600 wide starts 24 to the right; halfway through the curve 12 are left.
    const int distance = qRound(main_->width() * 0.04);
    QPointer<QWidget> body = body_;
    QVariantAnimation* a =
        animate(body_, 250, QEasingCurve(QEasingCurve::OutCubic), [this, body, effect, distance](qreal t) {
          if (!body) return;
          effect->setOpacity(t);
          applyMargins(qRound(distance * (1 - t)));
        });
    // The last value arrives before finished, so the margins are at rest and the effect is no
    // longer needed. Removing it deletes it and lets the body paint directly again instead of
    // through an offscreen pixmap.
    QObject::connect(a, &QVariantAnimation::finished, body_, [body] {
      if (body) body->setGraphicsEffect(nullptr);
    });
    a->start(QAbstractAnimation::DeleteWhenStopped);
  }

  // Text and bullets go into a scroll area with the primary button below it, so on a low card the
  // text scrolls while the button stays in view.
  QWidget* buildContent(const TourView& view) {
    const DesignScale& scale = DesignScale::of(this);
    const TourStepContent& c = view.content;
    const AppTheme& t = AppTheme::current();
    auto* body = new QWidget(main_);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(scale.hi(16));

    auto* scroll = new QScrollArea(body);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The area and the widget inside are made transparent so the raised surface painted by the
    // card shows through.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    // Has no parent until setWidget below hands it to the scroll area, which owns it from then on.
    auto* inner = new QWidget;
    auto* text = new QVBoxLayout(inner);
    text->setContentsMargins(0, 0, scale.wi(12), 0);
    text->setSpacing(0);
    // Room for the exit button in the card's corner.
    text->addSpacing(scale.hi(20));
    if (tourStepNumber(view.step) > 0) {
      auto* number = textLabel(stepOfFive(view.step), "labelLarge", inner, true);
      number->setProperty("tone", "primary");
      number->setObjectName(QStringLiteral("tourStepNumber"));
      text->addWidget(number);
      text->addSpacing(scale.hi(8));
    }
    auto* title = textLabel(c.title, "headlineSmall", inner, true);
    title->setObjectName(QStringLiteral("tourTitle"));
    text->addWidget(title);
    text->addSpacing(scale.hi(12));
    auto* bodyText = textLabel(c.body, "bodyLarge", inner);
    bodyText->setObjectName(QStringLiteral("tourBody"));
    // The label is not bold, so its style sheet is free for the colour.
    bodyText->setStyleSheet(QStringLiteral("color: %1;").arg(t.scheme.onSurfaceVariant.name()));
    text->addWidget(bodyText);
    if (!c.bullets.isEmpty()) {
      text->addSpacing(scale.hi(22));
      // The welcome list has ticks and no heading; the lists of the other steps have a heading and
      // numbers counted from 1.
      if (view.step != TourStep::welcome) {
        auto* heading = textLabel(c.bulletsHeading, "titleSmall", inner, true);
        heading->setObjectName(QStringLiteral("tourBulletsHeading"));
        text->addWidget(heading);
        text->addSpacing(scale.hi(12));
      }
      for (int i = 0; i < c.bullets.size(); ++i) {
        auto* row = new QHBoxLayout;
        row->setSpacing(scale.wi(12));
        const bool check = view.step == TourStep::welcome;
        row->addWidget(new TourBulletBadge(check ? std::nullopt : std::optional<int>(i + 1), scale.ri(28), inner), 0,
                       Qt::AlignTop);
        auto* bullet = textLabel(c.bullets[i], "bodyLarge", inner);
        bullet->setObjectName(QStringLiteral("tourBullet"));
        row->addWidget(bullet, 1);
        text->addLayout(row);
        text->addSpacing(scale.hi(10));
      }
    }
    // Takes up the spare height, so a short text stays at the top instead of being spread out.
    text->addStretch(1);
    scroll->setWidget(inner);
    column->addWidget(scroll, 1);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* primary = new AppButton(c.primaryLabel, AppButtonVariant::primary, body);
    primary->setObjectName(QStringLiteral("tourPrimary"));
    primary->setMinimumWidth(scale.wi(180));
    // The last step's button turns green, except when that step shows the payment tip, where it
    // keeps the normal primary look.
    if (view.step == TourStep::done && !view.paymentTip) {
      const QColor s = t.semantic.success;
      primary->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; }"
                                            "QPushButton:hover { background: %2; }")
                                 .arg(s.name(), s.lighter(108).name()));
      primary->setProperty("success", true);
    }
    primary->setOnPressed([this] { call(&TourViewActions::primary); });
    actions->addWidget(primary);
    column->addLayout(actions);
    return body;
  }

  // Offers nothing to click: there is no button here and setView hides the exit. The card leaves
  // this state when the next view comes in.
  QWidget* buildCelebration(const TourView& view) {
    const AppTheme& t = AppTheme::current();
    auto* body = new QWidget(main_);
    auto* column = new QVBoxLayout(body);
    column->setSpacing(DesignScale::of(this).hi(14));
    column->addStretch(1);
    auto* check =
        new TourPopIcon(AppIcon::checkCircle, t.semantic.success, DesignScale::of(this).ri(96), 0.3, 700, body);
    check->pop();
    column->addWidget(check, 0, Qt::AlignHCenter);
    auto* title = textLabel(QStringLiteral("¡Muy bien!"), "headlineMedium", body, true);
    title->setObjectName(QStringLiteral("tourTitle"));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* line = textLabel(view.step == TourStep::closure ? QStringLiteral("Completaste el último paso.")
                                                          : QStringLiteral("Paso completado. Vamos con el siguiente…"),
                           "bodyLarge", body);
    line->setObjectName(QStringLiteral("tourBody"));
    line->setProperty("tone", "muted");
    line->setAlignment(Qt::AlignCenter);
    column->addWidget(line);
    column->addStretch(1);
    return body;
  }

  // Both answers only report to the actions. The card keeps showing the question until another
  // view arrives through setView, so it never decides by itself that the tour is over.
  QWidget* buildSkipQuestion() {
    const DesignScale& scale = DesignScale::of(this);
    const AppTheme& t = AppTheme::current();
    auto* body = new QWidget(main_);
    auto* column = new QVBoxLayout(body);
    column->setSpacing(scale.hi(14));
    column->addStretch(1);
    auto* icon = new QLabel(body);
    icon->setPixmap(appIconPixmap(AppIcon::help, t.semantic.warning, scale.ri(64), devicePixelRatioF()));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto* title = textLabel(QStringLiteral("¿Saltar el tutorial?"), "headlineSmall", body, true);
    title->setObjectName(QStringLiteral("tourTitle"));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* line = textLabel(QStringLiteral("No se volverá a mostrar. Puedes seguir usando el sistema con normalidad."),
                           "bodyLarge", body);
    line->setObjectName(QStringLiteral("tourBody"));
    line->setProperty("tone", "muted");
    line->setAlignment(Qt::AlignCenter);
    column->addWidget(line);
    column->addSpacing(scale.hi(12));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(scale.wi(12));
    buttons->addStretch(1);
    auto* keep = new AppButton(QStringLiteral("Seguir con el tutorial"), AppButtonVariant::secondary, body);
    keep->setObjectName(QStringLiteral("tourSkipCancel"));
    keep->setOnPressed([this] { call(&TourViewActions::cancelSkip); });
    buttons->addWidget(keep);
    auto* skip = new AppButton(QStringLiteral("Sí, saltar"), AppButtonVariant::primary, body);
    skip->setObjectName(QStringLiteral("tourSkipConfirm"));
    skip->setProperty("variant", "danger");
    skip->setOnPressed([this] { call(&TourViewActions::confirmSkip); });
    buttons->addWidget(skip);
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);
    return body;
  }

  const TourViewActions* actions_;
  TourSidePanel* side_;
  QWidget* main_;
  QVBoxLayout* mainLayout_;
  TourExitButton* exit_;
  // Guarded, because bodies are deleted from the event loop and the pointer must not be left
  // dangling.
  QPointer<QWidget> body_;
  // Tells the first view from the defaults below. A first view of the welcome step in normal mode
  // equals them, and without this flag it would get no body.
  bool hasBody_ = false;
  TourStep step_ = TourStep::welcome;
  TourModalMode mode_ = TourModalMode::normal;
  bool tip_ = false;
};

// ---- the step bar -------------------------------------------------------------

class TourStepBar : public QWidget {
public:
  static constexpr int kShadow = 10;
  static constexpr int kRise = 16;

  // Texts and icon are fixed at construction, so another step needs another bar, which showGuided
  // builds. `moved` is called on each frame of the entrance, since the overlay and not the bar
  // sets the position.
  TourStepBar(const TourView& view, const TourViewActions* actions, std::function<void()> moved, QWidget* parent)
      : QWidget(parent), actions_(actions), moved_(std::move(moved)) {
    setObjectName(QStringLiteral("tourStepBar"));
    const AppTheme& t = AppTheme::current();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kShadow + 18, kShadow + 10, kShadow + 10, kShadow + 10);
    row->setSpacing(14);
    auto* icon = new QLabel(this);
    icon->setPixmap(appIconPixmap(view.content.icon, t.scheme.primary, 28, devicePixelRatioF()));
    row->addWidget(icon);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* step = textLabel(QStringLiteral("TUTORIAL · ") + stepOfFive(view.step), "labelMedium", this, true);
    step->setObjectName(QStringLiteral("tourStepBarStep"));
    step->setProperty("tone", "primary");
    step->setWordWrap(false);
    column->addWidget(step);
    label_ = textLabel(QString(), "titleMedium", this, true);
    label_->setObjectName(QStringLiteral("tourStepBarLabel"));
    label_->setWordWrap(false);
    label_->setMinimumWidth(40);
    // Ignored keeps a long title from widening the bar: the label takes what is left between icon
    // and button, and resizeEvent shortens the text to fit.
    label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    fullLabel_ = view.content.barLabel.value_or(view.content.title);
    column->addWidget(label_);
    row->addLayout(column, 1);
    auto* action = new AppButton(view.step == TourStep::shifts ? QStringLiteral("Volver al tutorial")
                                                               : QStringLiteral("Ver instrucciones"),
                                 AppButtonVariant::tertiary, this);
    action->setObjectName(QStringLiteral("tourStepBarAction"));
    action->setOnPressed([this] {
      if (!actions_) return;
      // Called through a copy, as the action may lead to a new view while it is still running.
      if (std::function<void()> show = actions_->showInstructions) show();
    });
    row->addWidget(action);

    // Enters by fading in while rising 16.
    effect_ = new QGraphicsOpacityEffect(this);
    effect_->setOpacity(0);
    setGraphicsEffect(effect_);
    QVariantAnimation* a = animate(this, 300, QEasingCurve(QEasingCurve::OutCubic), [this](qreal t) {
      effect_->setOpacity(t);
      rise_ = qRound(kRise * (1 - t));
      if (moved_) moved_();
    });
    // This deletes the effect that effect_ points to; only the entrance animation uses that
    // pointer, and it has ended.
    connect(a, &QVariantAnimation::finished, this, [this] { setGraphicsEffect(nullptr); });
    // Set by hand so that a relayout before the first frame already puts the bar at its lower
    // starting position.
    rise_ = kRise;
    a->start(QAbstractAnimation::DeleteWhenStopped);
  }

  // The overlay adds this to the bar's y: 16 at the start, 0 once the entrance is over.
  int rise() const { return rise_; }
  QString labelText() const { return fullLabel_; }

protected:
  void paintEvent(QPaintEvent*) override {
    const AppTheme& t = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(kShadow, kShadow, -kShadow, -kShadow);
    const qreal radius = DesignScale::of(this).r(AppRadius::brCard);
    paintShadow(p, card, radius, 8);
    p.setPen(QPen(t.semantic.hairline, 1));
    p.setBrush(t.semantic.surfaceRaised);
    p.drawRoundedRect(card, radius, radius);
  }
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    // Shortened from the full text each time and not from what the label shows, so a bar that
    // grows wider gets its words back.
    label_->setText(label_->fontMetrics().elidedText(fullLabel_, Qt::ElideRight, label_->width()));
  }

private:
  const TourViewActions* actions_;
  std::function<void()> moved_;
  QLabel* label_;
  QString fullLabel_;
  QGraphicsOpacityEffect* effect_;
  int rise_ = 0;
};

// ---- the decoration: ring, pointer, hole corners ---------------------------------

class TourDecorationLayer : public QWidget {
public:
  // Lets the mouse through entirely, so clicks inside the hole reach the control that is pointed
  // at even though this layer is drawn over it.
  explicit TourDecorationLayer(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tourDecoration"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // The pulse runs 0 → 1 over 900 ms and back, without end.
    pulse_ = new QVariantAnimation(this);
    pulse_->setStartValue(0.0);
    pulse_->setEndValue(2.0);
    pulse_->setDuration(1800);
    pulse_->setLoopCount(-1);
    connect(pulse_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      const qreal x = v.toReal();
      // Folds 0..2 into up and down: 0.5 and 1.5 both give 0.5. Both ends of the loop fold to 0,
      // so there is no jump when it starts again.
      pulse_value_ = x <= 1 ? x : 2 - x;
      update(pulseArea());
    });
  }

  // `dialog`: the dialog the target lies in, if any (overlay coordinates).
  void setSpot(const QRect& hole, bool dims, const QString& hint, std::optional<QRect> dialog) {
    hole_ = hole;
    dims_ = dims;
    hint_ = hint;
    dialog_ = dialog;
    // Measured once per spot and reused by pointerAt on each frame. It depends on hint_, so it has
    // to come after that assignment.
    bubbleTextHeight_ = QFontMetrics(hintFont(DesignScale::of(this)))
                            .boundingRect(QRect(0, 0, int(tour_geometry::kPointerWidth) - 2 * kPadX, 2000),
                                          Qt::AlignHCenter | Qt::TextWordWrap, hint_)
                            .height();
    // A running pulse is left alone, so an update of the spot does not throw the animation back to
    // its start.
    if (pulse_->state() != QAbstractAnimation::Running) pulse_->start();
    update();
  }
  void clear() {
    // Without a hole paintEvent draws nothing, and the endless pulse has to be stopped or it would
    // keep ticking for an empty layer.
    hole_.reset();
    pulse_->stop();
    update();
  }

protected:
  void paintEvent(QPaintEvent*) override {
    if (!hole_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF hole(*hole_);
    const QPainterPath rounded = tour_geometry::roundedHole(hole);
    if (dims_) {
      // The barrier lets the whole hole rectangle through; its rounded-off
      // corners are darkened here, where no click is taken.
      QPainterPath corners;
      // The hole's rectangle minus its rounded shape leaves the four corner pieces. Their alpha
      // must equal the one the overlay uses for the barrier, or the corners would stand out.
      corners.addRect(hole);
      p.fillPath(corners.subtracted(rounded), withAlpha(Qt::black, 0.55));
    }
    // The ring swells from 2 to 6 beyond the hole while it fades out, and back.
    const qreal grow = 4 * pulse_value_ + 2;
    p.setBrush(Qt::NoBrush);
    // Halfway through the pulse the ring is 4 beyond the hole with an alpha of 0.175; at the far
    // end it has faded out completely.
    p.setPen(QPen(withAlpha(kGuideViolet, 0.35 * (1 - pulse_value_)), 6));
    const qreal r = tour_geometry::kHoleRadius;
    p.drawRoundedRect(hole.adjusted(-grow, -grow, grow, grow), r + grow, r + grow);
    p.setPen(QPen(Qt::white, 3));
    p.drawPath(rounded);
    paintPointer(p, hole);
  }

private:
  struct PointerParts {
    bool below = true;
    std::optional<bool> arrowLeft;  // beside a dialog: the arrow points left (true) or right
    QRectF arrow;
    QRectF bubble;
  };
  static constexpr int kPadX = 16, kPadY = 12, kArrow = 36, kGap = 4;

  static QFont hintFont(const DesignScale& scale) {
    QFont font = AppTheme::current().text.labelLarge.font(scale);
    font.setWeight(QFont::Bold);
    return font;
  }
  // Where the arrow and the bubble go for the hole at bob `t` (0..1).
  PointerParts pointerAt(const QRectF& hole, qreal t) const {
    const qreal bubbleH = bubbleTextHeight_ + 2 * kPadY;
    // A target in a dialog gets its pointer beside that dialog if there is room. If
    // placeBesideDialog finds no place, the usual spot above or below the hole is used.
    if (dialog_) {
      if (const auto side =
              tour_geometry::placeBesideDialog(hole, QRectF(*dialog_), QSizeF(size()), bubbleH, kArrow, kGap, t)) {
        PointerParts parts;
        parts.arrowLeft = side->arrowLeft;
        parts.arrow = side->arrow;
        parts.bubble = side->bubble;
        return parts;
      }
    }
    const tour_geometry::PointerPlacement place = tour_geometry::placePointer(hole, QSizeF(size()), t);
    const qreal total = kArrow + kGap + bubbleH;
    // `edge` is the side of the block nearest the hole. With a text height of 20 the bubble is 44
    // and the block 84: below, an edge of 300 puts the arrow at 300 and the bubble at 340; above,
    // the bubble starts at 216 and the arrow at 264, ending at 300.
    const qreal top = place.below ? place.edge : place.edge - total;
    PointerParts parts;
    parts.below = place.below;
    parts.arrow =
        QRectF(place.left + place.width / 2 - kArrow / 2.0, place.below ? top : top + bubbleH + kGap, kArrow, kArrow);
    parts.bubble = QRectF(place.left, place.below ? top + kArrow + kGap : top, place.width, bubbleH);
    return parts;
  }
  // What the pulse repaints: the ring around the hole and the pointer's whole
  // bobbing range, not the window.
  QRect pulseArea() const {
    if (!hole_) return {};
    const QRectF hole(*hole_);
    // The ring reaches 6 beyond the hole plus half of its pen of 6, so 9 in all; 12 covers that
    // with some room for antialiasing.
    QRectF area = hole.adjusted(-12, -12, 12, 12);
    // The two ends of the bob are joined into one area. The extra margins take in the arrow's
    // offset shade and the bubble's shadow, which hangs lower than it rises; too small an area
    // would leave traces behind.
    for (qreal t : {0.0, 1.0}) {
      const PointerParts parts = pointerAt(hole, t);
      area |= parts.arrow.adjusted(-4, -4, 4, 4) | parts.bubble.adjusted(-8, -8, 8, 12);
    }
    return area.toAlignedRect();
  }

  void paintPointer(QPainter& p, const QRectF& hole) {
    // The bob is eased at both ends, while the ring uses the same pulse without easing.
    const qreal t = QEasingCurve(QEasingCurve::InOutSine).valueForProgress(pulse_value_);
    const PointerParts parts = pointerAt(hole, t);

    // The arrow: white with a dark shadow, so it shows on any background.
    // Beside a dialog the upward arrow turns to point at it.
    const AppIcon arrowIcon = parts.arrowLeft || parts.below ? AppIcon::arrowUpward : AppIcon::arrowDownward;
    // Positive angles turn clockwise on screen, so the upward arrow points left at -90 and right
    // at 90.
    const QTransform turn = parts.arrowLeft ? QTransform().rotate(*parts.arrowLeft ? -90 : 90) : QTransform();
    const QPixmap shade =
        appIconPixmap(arrowIcon, withAlpha(Qt::black, 0.35), kArrow, devicePixelRatioF()).transformed(turn);
    for (const QPointF d : {QPointF(0, 2), QPointF(1, 1), QPointF(-1, 1)})
      p.drawPixmap(parts.arrow.topLeft() + d, shade);
    p.drawPixmap(parts.arrow.topLeft(),
                 appIconPixmap(arrowIcon, Qt::white, kArrow, devicePixelRatioF()).transformed(turn));

    QLinearGradient g(parts.bubble.topLeft(), parts.bubble.topRight());
    g.setColorAt(0, kGuideViolet);
    g.setColorAt(1, kGuideIndigo);
    paintShadow(p, parts.bubble, 14, 5);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(parts.bubble, 14, 14);
    p.setFont(hintFont(DesignScale::of(this)));
    p.setPen(Qt::white);
    p.drawText(parts.bubble.adjusted(kPadX, kPadY, -kPadX, -kPadY), Qt::AlignCenter | Qt::TextWordWrap, hint_);
  }

  // Empty means there is nothing to point at, and then paintEvent and pulseArea do nothing.
  std::optional<QRect> hole_;
  std::optional<QRect> dialog_;
  bool dims_ = false;
  QString hint_;
  QVariantAnimation* pulse_;
  qreal pulse_value_ = 0;
  int bubbleTextHeight_ = 0;
};

// ---- the overlay --------------------------------------------------------------

OnboardingTourOverlay::OnboardingTourOverlay(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("onboardingTourOverlay"));
  setAttribute(Qt::WA_NoSystemBackground);
  // A sibling and not a child: as a child it would be cut by the overlay's mask, which leaves out
  // the hole where ring and corners are drawn. With a null parent it stays parentless until addTo.
  decoration_ = new TourDecorationLayer(parent);
  decoration_->hide();
  fade_ = new QVariantAnimation(this);
  fade_->setStartValue(0.0);
  fade_->setEndValue(1.0);
  fade_->setDuration(300);
  fade_->setEasingCurve(QEasingCurve::OutCubic);
  // One value drives both the card's effect and the backdrop painted in paintEvent, so the two
  // fade in together.
  connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    modalOpacity_ = v.toReal();
    if (card_) {
      if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(card_->graphicsEffect()))
        effect->setOpacity(modalOpacity_);
    }
    update();
  });
  connect(fade_, &QVariantAnimation::finished, this, [this] {
    if (card_) card_->setGraphicsEffect(nullptr);
  });
  hide();
}

OnboardingTourOverlay::~OnboardingTourOverlay() {
  // The decoration is a sibling; it goes with the overlay.
  delete decoration_.data();
}

QWidget* OnboardingTourOverlay::decoration() const { return decoration_; }

void OnboardingTourOverlay::addTo(AppRootView* root) {
  if (!root) return;
  root->addLayer(this);
  root->addLayer(decoration_);
  // Applies the current view again, now that the overlay has a place in the window to be laid out
  // in.
  showView(view_);
}

// The order matters: path reader, navigation, actions and signals are all in place before start,
// so the engine can use them from its first step. The engine is a child of the overlay, which
// keeps the raw pointer in the actions valid as long as the overlay holds them.
OnboardingTourOverlay* OnboardingTourOverlay::install(Ref ref, AppRootView* root) {
  auto* overlay = new OnboardingTourOverlay;
  overlay->addTo(root);
  // Held weakly, because the router may go before the engine does; then the path reads as unknown
  // and navigation does nothing.
  QPointer<Router> router = root ? root->router() : nullptr;
  auto* engine = new TourEngine(TimeSource::current(), TourTargets::lookup(), overlay);
  overlay->engine_ = engine;
  engine->setPathReader([router]() -> std::optional<QString> {
    if (!router) return std::nullopt;
    return router->currentPath();
  });
  // Going where the router already is would only build the page again.
  engine->setNavigate([router](const QString& route) {
    if (router && router->currentPath() != route) router->go(route);
  });
  new TourEngineBinding(std::move(ref), engine);
  // The list is positional and must follow the member order of TourViewActions; two entries
  // swapped would still compile, since they have the same type.
  overlay->setActions({[engine] { engine->primary(); }, [engine] { engine->requestSkip(); },
                       [engine] { engine->cancelSkip(); }, [engine] { engine->confirmSkip(); },
                       [engine] { engine->showInstructions(); }, [engine] { engine->exitGuided(); }});
  connect(engine, &TourEngine::viewChanged, overlay, [overlay, engine] { overlay->showView(engine->view()); });
  if (router) connect(router, &Router::locationChanged, engine, [engine] { engine->routeChanged(); });
  connect(&popupRouteTracker, &PopupRouteTracker::changed, engine,
          [engine](int count) { engine->popupsChanged(count); });
  // Popups opened earlier have sent their signal already, so the current count is handed over
  // here.
  engine->start(popupRouteTracker.count());
  // Shows the state after start even if no viewChanged was emitted for it.
  overlay->showView(engine->view());
  return overlay;
}

void OnboardingTourOverlay::showView(const TourView& view) {
  // Copied before view_ is replaced: showModal and showGuided compare old and new to decide
  // whether something enters anew or stays.
  const TourView previous = view_;
  view_ = view;
  switch (view.kind) {
    case TourView::Kind::hidden:
      dropModal();
      dropGuided();
      hide();
      if (decoration_) decoration_->hide();
      return;
    case TourView::Kind::modal:
      dropGuided();
      showModal(previous);
      break;
    case TourView::Kind::guided:
      dropModal();
      showGuided(previous);
      break;
  }
  show();
  // Comes after the widgets are built and shown, since the mask it computes depends on which of
  // them are visible and where they lie.
  relayout();
  update();
}

void OnboardingTourOverlay::showModal(const TourView& previous) {
  // The card is kept from one modal view to the next, so setView can slide the bodies and the side
  // panel can blend its colours. It is built anew only after dropModal.
  if (!card_) {
    card_ = new TourModalCard(&actions_, this);
    // The whole modal fades in when it appears.
    if (previous.kind != TourView::Kind::modal) {
      auto* effect = new QGraphicsOpacityEffect(card_);
      effect->setOpacity(0);
      card_->setGraphicsEffect(effect);
      // Makes the backdrop start invisible too, in case a repaint comes before the first frame of
      // the fade.
      modalOpacity_ = 0;
      fade_->stop();
      fade_->start();
    }
  }
  card_->setView(view_);
  card_->show();
  card_->raise();
  decoration_->clear();
  decoration_->hide();
}

void OnboardingTourOverlay::showGuided(const TourView& previous) {
  if (!exit_) {
    exit_ = new TourExitButton(true, this);
    exit_->setObjectName(QStringLiteral("tourGuidedExit"));
    connect(exit_, &QAbstractButton::clicked, this, [this] {
      if (std::function<void()> exit = actions_.exitGuided) exit();
    });
  }
  exit_->show();
  if (view_.showStepBar) {
    // A new bar, and with it a new entrance, comes with another step or when the bar was not shown
    // before. For a repeated view of the same step the bar stays as it is.
    const bool enter =
        !stepBar_ || previous.kind != TourView::Kind::guided || !previous.showStepBar || previous.step != view_.step;
    if (enter) {
      if (stepBar_) {
        stepBar_->hide();
        stepBar_->deleteLater();
      }
      stepBar_ = new TourStepBar(
          view_, &actions_, [this] { relayout(); }, this);
    }
    stepBar_->show();
  } else if (stepBar_) {
    stepBar_->hide();
    stepBar_->deleteLater();
    stepBar_ = nullptr;
  }
  // Needs both a spot and the rectangle of a target found on screen. If one is missing there is no
  // hole and no barrier, so the page stays usable instead of being blocked with no way through.
  const bool known = view_.spot && view_.targetRect;
  barrier_ = known && view_.spot->dimsPage;
  // Rounded outwards to whole pixels, because the mask region works with integer rectangles.
  hole_ = known ? tour_geometry::holeFor(QRectF(toLocal(*view_.targetRect))).toAlignedRect() : QRect();
  if (known) {
    decoration_->setSpot(hole_, barrier_, view_.spot->hint, dialogOfTarget(view_.spot->targetId));
  } else {
    decoration_->clear();
  }
  // Showing a widget without a parent would open it as a window of its own, so before addTo the
  // decoration stays hidden.
  if (decoration_->parentWidget()) decoration_->setVisible(known);
}

void OnboardingTourOverlay::dropModal() {
  // The fade is stopped before the card goes, and the opacity is put back to 1 so that a card
  // built again without entrance has its full backdrop at once.
  fade_->stop();
  modalOpacity_ = 1;
  if (card_) {
    card_->hide();
    card_->deleteLater();
    card_ = nullptr;
  }
}

void OnboardingTourOverlay::dropGuided() {
  // Hidden now, deleted later: the call may come from a click on this exit button or on the bar's
  // action. The pointers are cleared below, so the next guided view builds fresh widgets.
  for (QWidget* w : {static_cast<QWidget*>(exit_.data()), static_cast<QWidget*>(stepBar_.data())}) {
    if (!w) continue;
    w->hide();
    w->deleteLater();
  }
  exit_ = nullptr;
  stepBar_ = nullptr;
  barrier_ = false;
  hole_ = QRect();
}

std::optional<QRect> OnboardingTourOverlay::dialogOfTarget(const QString& targetId) const {
  const TourTarget* target = TourTargets::find(targetId);
  QWidget* control = target ? target->control() : nullptr;
  // Climbs from the control's parent, so the innermost popup route wins. If its content is missing
  // or hidden the search ends with no dialog rather than going on to an outer one.
  for (QWidget* w = control ? control->parentWidget() : nullptr; w; w = w->parentWidget()) {
    if (auto* route = qobject_cast<PopupRoute*>(w)) {
      QWidget* content = route->content();
      if (!content || !content->isVisible()) return std::nullopt;
      return toLocal(QRect(content->mapTo(content->window(), QPoint(0, 0)), content->size()));
    }
  }
  return std::nullopt;
}

QRect OnboardingTourOverlay::toLocal(const QRect& windowRect) const {
  // Target rectangles come in window coordinates. With the overlay at (0, 40) in its window, a
  // rectangle at (100, 140) becomes one at (100, 100). An overlay that is itself the window needs
  // no shift.
  const QPoint origin = isWindow() ? QPoint(0, 0) : mapTo(window(), QPoint(0, 0));
  return windowRect.translated(-origin);
}

void OnboardingTourOverlay::relayout() {
  // Safe to repeat: the step bar calls it on each frame of its entrance, and resizing calls it
  // too. The mask comes last because it reads the geometry set here.
  if (card_) {
    const DesignScale& scale = DesignScale::of(this);
    const QSizeF size = tour_geometry::cardSize(QSizeF(this->size()), scale.widthFactor(), scale.heightFactor());
    const QSize card(qMax(0, qRound(size.width())), qMax(0, qRound(size.height())));
    card_->setCardSize(card);
    card_->move((width() - card.width()) / 2, (height() - card.height()) / 2);
  }
  if (exit_) {
    exit_->adjustSize();
    // Subtracting the shadow margin puts the visible pill at (20, 16); with a margin of 8 the
    // widget itself sits at (12, 8).
    exit_->move(20 - exit_->margin(), 16 - exit_->margin());
    exit_->raise();
  }
  if (stepBar_) {
    const int m = TourStepBar::kShadow;
    const int w = std::min(760, width() - 32);
    const int h = stepBar_->sizeHint().height();
    // The visible bar ends 48 above the bottom, and its shadow room hangs outside. In 1000 by 700
    // with h = 90 and m = 10 the widget is at x = 110, y = 572, 780 wide; it ends at 662 and the
    // bar proper at 652.
    stepBar_->setGeometry((width() - w) / 2 - m, height() - 48 - (h - m) + stepBar_->rise(), w + 2 * m, h);
    stepBar_->raise();
  }
  if (view_.kind == TourView::Kind::guided && view_.targetRect && view_.spot) {
    hole_ = tour_geometry::holeFor(QRectF(toLocal(*view_.targetRect))).toAlignedRect();
  }
  updateMask();
}

void OnboardingTourOverlay::updateMask() {
  // A mask cuts painting as well as clicks. The modal needs the whole area for its backdrop, so a
  // mask left from a guided step has to go.
  if (view_.kind != TourView::Kind::guided) {
    clearMask();
    return;
  }
  // Only the barrier, the exit button and the step bar take clicks.
  QRegion region;
  if (barrier_) region += tour_geometry::barrierRegion(rect(), hole_);
  // isVisibleTo asks whether the button would show along with the overlay, so the answer is right
  // even while the overlay itself is hidden.
  if (exit_ && exit_->isVisibleTo(this)) region += exit_->geometry();
  if (stepBar_ && stepBar_->isVisibleTo(this)) region += stepBar_->geometry();
  setMask(region);
}

void OnboardingTourOverlay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (view_.kind == TourView::Kind::modal) {
    p.fillRect(rect(), withAlpha(Qt::black, 0.40 * modalOpacity_));
  } else if (view_.kind == TourView::Kind::guided && barrier_) {
    // Same darkness as the corner pieces TourDecorationLayer fills in; change both together.
    p.fillPath(tour_geometry::barrierShape(QRectF(rect()), QRectF(hole_)), withAlpha(Qt::black, 0.55));
  }
}

void OnboardingTourOverlay::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

void OnboardingTourOverlay::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The root re-applies the theme when the design scale follows a new window
  // size: the card is built again at the new scale, without its entrance.
  if (event->type() == QEvent::StyleChange && card_ && view_.kind == TourView::Kind::modal) {
    // Passing view_ as the previous view makes showModal see a modal before it and skip the fade.
    // The fresh card has no earlier body either, so nothing slides.
    dropModal();
    showModal(view_);
    relayout();
  }
}

// The backdrop and the barrier take the clicks that reach them and do nothing.
void OnboardingTourOverlay::mousePressEvent(QMouseEvent* event) { event->accept(); }
// An event left unaccepted would travel on to the parent widget.
void OnboardingTourOverlay::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void OnboardingTourOverlay::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }
// Keeps the page from scrolling under the backdrop or the barrier.
void OnboardingTourOverlay::wheelEvent(QWheelEvent* event) { event->accept(); }

#include "moc_onboarding_tour_overlay.cpp"

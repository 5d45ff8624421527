/*
 * Shows an offered update and follows it through download, installation or failure, with a
 * gradient panel beside or above a scrolled stage. showIfAvailable gathers the answers the
 * controller needs, builds the dialog and waits until it is closed. Button clicks go to the
 * controller as actions, and its changed signal comes back: a new stage replaces the scrolled
 * content, while the same stage only gets its texts and bar refreshed in place. shownStage_ tells
 * the two cases apart. The layout's direction follows the host's width, and the height follows the
 * content up to a share of the host's height.
 */
#include "ui/update/update_dialog.h"

#include "ui/design/app_theme.h"
#include "ui/shell/exit_sequence.h"
#include "ui/shell/dialogs.h"
#include "ui/widgets/app_icons.h"

#include <QFrame>
#include <QGuiApplication>
#include <QScreen>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kRadius = 22;
constexpr int kPadLeft = 32;
constexpr int kPadTop = 30;
constexpr int kPadBottom = 26;
constexpr int kFadeMs = 250;
constexpr int kMinWideHeight = 320;  // room for the side panel's drawing and version

// Replaces the colour's own opacity instead of multiplying it; the parameter is a copy, so the
// caller's colour stays as it was.
QColor alpha(QColor c, qreal a) {
  c.setAlphaF(float(a));
  return c;
}

// Needed wherever a style sheet takes a translucent colour, since QColor::name() gives only red,
// green and blue. An opacity of 0.05 is written as 0.050.
QString rgba(const QColor& c) {
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 3);
}


// A style-sheet font size in logical pixels; pixel sizes there are whole, so
// a fractional one is given in points.
QString fontSize(qreal px) {
  // 14.0 gives "14px". 14.5 goes on to the point branch, where at 96 dpi it becomes 14.5 × 72 / 96
  // = 10.875pt.
  if (px == std::floor(px)) return QStringLiteral("font-size: %1px;").arg(int(px));
  const QScreen* screen = QGuiApplication::primaryScreen();
  const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
  return QStringLiteral("font-size: %1pt;").arg(px * 72.0 / dpi, 0, 'f', 3);
}

QColor panelColor() { return AppTheme::current().isDark() ? AppTheme::current().scheme.surface : QColor(Qt::white); }

// The drawings of the dialog, on a 24 × 24 grid.
enum class Glyph { rocket, downloading, installDesktop, folderUpload, cloudOff, download, shop, refresh, power };

// A shaft with two barbs at 45 degrees: d is the unit vector along the shaft and n the same turned
// by 90 degrees, so each barb goes back and sideways by `head`. From (12, 7) to (12, 16) with head
// 3.4 the barbs end at (8.6, 12.6) and (15.4, 12.6). The two points must differ, as their distance
// is the divisor.
QPainterPath arrow(QPointF from, QPointF to, qreal head) {
  QPainterPath p;
  p.moveTo(from);
  p.lineTo(to);
  const QPointF d = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
  const QPointF n(-d.y(), d.x());
  p.moveTo(to - d * head + n * head);
  p.lineTo(to);
  p.lineTo(to - d * head - n * head);
  return p;
}

// Maps the 24 × 24 grid onto `box`, so the shapes below use grid units whatever the size. The pen
// scales too: its width of 2 becomes 6 in a box of 72. save and restore keep the transform, pen
// and brush from reaching the caller's later drawing.
void paintGlyph(QPainter& p, Glyph glyph, const QRectF& box, const QColor& color) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(box.topLeft());
  p.scale(box.width() / 24.0, box.height() / 24.0);
  QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  switch (glyph) {
    case Glyph::rocket: {
      QPainterPath body;
      body.moveTo(12, 1.8);
      body.cubicTo(15.8, 4.6, 16.4, 9.5, 15.4, 14.6);
      body.lineTo(8.6, 14.6);
      body.cubicTo(7.6, 9.5, 8.2, 4.6, 12, 1.8);
      body.closeSubpath();
      body.addEllipse(QPointF(12, 8.6), 1.7, 1.7);
      // Odd-even filling leaves the circle inside the body empty, so the background shows through
      // it as a window.
      body.setFillRule(Qt::OddEvenFill);
      QPainterPath fins;
      fins.moveTo(8.7, 10.2);
      fins.lineTo(5.2, 14.2);
      fins.lineTo(5.2, 17.4);
      fins.lineTo(8.9, 14.6);
      fins.closeSubpath();
      fins.moveTo(15.3, 10.2);
      fins.lineTo(18.8, 14.2);
      fins.lineTo(18.8, 17.4);
      fins.lineTo(15.1, 14.6);
      fins.closeSubpath();
      QPainterPath flame;
      flame.moveTo(10, 16);
      flame.lineTo(14, 16);
      flame.cubicTo(14, 18.5, 12.8, 20.5, 12, 22.3);
      flame.cubicTo(11.2, 20.5, 10, 18.5, 10, 16);
      // The rocket is made of filled shapes; the pen set above would add an outline and thicken
      // them.
      p.setPen(Qt::NoPen);
      p.setBrush(color);
      p.drawPath(body);
      p.drawPath(fins);
      p.setBrush(alpha(color, 0.75));
      p.drawPath(flame);
      break;
    }
    case Glyph::downloading:
      // drawArc counts in sixteenths of a degree, counterclockwise from three o'clock. This arc
      // covers the 270 degrees from the top round to the right; the fainter one below fills the
      // remaining quarter.
      p.drawArc(QRectF(3, 3, 18, 18), 90 * 16, 270 * 16);
      p.setPen(QPen(alpha(color, 0.45), 2.0, Qt::SolidLine, Qt::RoundCap));
      p.drawArc(QRectF(3, 3, 18, 18), 0, 90 * 16);
      p.setPen(pen);
      p.drawPath(arrow(QPointF(12, 7), QPointF(12, 16), 3.4));
      break;
    case Glyph::installDesktop:
      p.drawRoundedRect(QRectF(2.5, 3.5, 19, 13), 1.5, 1.5);
      p.drawLine(QPointF(12, 16.5), QPointF(12, 20.5));
      p.drawLine(QPointF(8, 20.5), QPointF(16, 20.5));
      p.drawPath(arrow(QPointF(12, 6.2), QPointF(12, 13), 2.8));
      break;
    case Glyph::folderUpload: {
      QPainterPath folder;
      folder.moveTo(2.5, 5.5);
      folder.lineTo(9, 5.5);
      folder.lineTo(11, 7.5);
      folder.lineTo(21.5, 7.5);
      folder.lineTo(21.5, 19.5);
      folder.lineTo(2.5, 19.5);
      folder.closeSubpath();
      p.drawPath(folder);
      p.drawPath(arrow(QPointF(12, 17), QPointF(12, 10.5), 2.8));
      break;
    }
    case Glyph::cloudOff: {
      QPainterPath cloud;
      cloud.addEllipse(QPointF(8.5, 14), 4.5, 4.5);
      QPainterPath top;
      top.addEllipse(QPointF(13.5, 10.5), 5.5, 5.5);
      QPainterPath right;
      right.addEllipse(QPointF(18, 14.5), 4, 4);
      QPainterPath base;
      base.addRect(QRectF(8.5, 13, 9.5, 5.5));
      // The circles and the base are merged before stroking, so only the outer contour is drawn
      // and no edges show inside the cloud.
      p.drawPath(cloud.united(top).united(right).united(base).simplified());
      p.drawLine(QPointF(3, 3), QPointF(21, 21));
      break;
    }
    case Glyph::download:
      p.drawPath(arrow(QPointF(12, 3.5), QPointF(12, 15.5), 5));
      p.drawLine(QPointF(5, 20.5), QPointF(19, 20.5));
      break;
    case Glyph::shop: {
      p.drawRoundedRect(QRectF(4, 8, 16, 13), 2, 2);
      QPainterPath handle;
      handle.moveTo(8.5, 10.5);
      handle.lineTo(8.5, 6.5);
      // Starts at the left end of the circle and sweeps clockwise over the top to (15.5, 6.5),
      // joining the handle's two uprights.
      handle.arcTo(QRectF(8.5, 3, 7, 7), 180, -180);
      handle.lineTo(15.5, 10.5);
      p.drawPath(handle);
      break;
    }
    case Glyph::refresh: {
      // Runs from 60 to 350 degrees, which leaves a gap of 70 degrees at the right for the arrow
      // head.
      p.drawArc(QRectF(4.5, 4.5, 15, 15), 60 * 16, 290 * 16);
      QPainterPath head;
      head.moveTo(19.5, 3.5);
      head.lineTo(19.5, 8.5);
      head.lineTo(14.5, 8.5);
      p.drawPath(head);
      break;
    }
    case Glyph::power:
      p.drawArc(QRectF(4, 4.5, 16, 16), 120 * 16, -300 * 16);
      p.drawLine(QPointF(12, 2.5), QPointF(12, 11.5));
      break;
  }
  p.restore();
}

// `size` is in logical pixels: 20 at a ratio of 2 gives a pixmap of 40 × 40 that is shown as 20 ×
// 20. At least one pixel is kept, so the pixmap is never null through rounding.
QPixmap glyphPixmap(Glyph glyph, const QColor& color, int size, qreal dpr) {
  const int px = qMax(1, qRound(size * dpr));
  QPixmap pixmap(px, px);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  paintGlyph(p, glyph, QRectF(0, 0, px, px), color);
  p.end();
  // Set only after painting. Set earlier, it would make the painter scale its coordinates as well,
  // and a box of px × px would overrun the pixmap.
  pixmap.setDevicePixelRatio(dpr);
  return pixmap;
}

Glyph stageGlyph(UpdateStage stage) {
  switch (stage) {
    case UpdateStage::offer:
      return Glyph::rocket;
    case UpdateStage::downloading:
      return Glyph::downloading;
    case UpdateStage::installing:
      return Glyph::installDesktop;
    case UpdateStage::macOpened:
      return Glyph::folderUpload;
    case UpdateStage::error:
      return Glyph::cloudOff;
  }
  // Reached only by a value outside the listed stages.
  return Glyph::rocket;
}

// The gradient panel with the stage's drawing and the offered version.
class SidePanel : public QWidget {
public:
  SidePanel(UpdateDialogController* controller, QWidget* parent) : QWidget(parent), controller_(controller) {
    setObjectName(QStringLiteral("updateSidePanel"));
  }
  // The side that joins the content changes with the orientation, and with it the corners to
  // round, hence the repaint.
  void setWide(bool wide) {
    wide_ = wide;
    update();
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    // Rounded where the panel meets the dialog's own corners.
    QPainterPath shape;
    // The rounded rectangle reaches one radius beyond the edge shared with the content: to the
    // right when wide, downwards when narrow. Cutting it back to the panel's own area removes the
    // two corners there, so that edge stays straight while the outer corners are round.
    shape.addRoundedRect(r.adjusted(0, 0, wide_ ? kRadius : 0, wide_ ? 0 : kRadius), kRadius, kRadius);
    QPainterPath clip;
    clip.addRect(r);
    p.setClipPath(shape.intersected(clip));
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, QColor(0xFF7C4DFF));
    g.setColorAt(1, QColor(0xFF536DFE));
    p.fillRect(r, g);
    p.setPen(Qt::NoPen);
    p.setBrush(alpha(Qt::white, 0.12));
    // Sticks out 50 past the right edge and 40 above the top; the second circle sticks out 40 to
    // the left and 60 below. The clip path set above cuts both to the panel's shape.
    p.drawEllipse(QRectF(r.width() + 50 - 170, -40, 170, 170));
    p.setBrush(alpha(Qt::white, 0.10));
    p.drawEllipse(QRectF(-40, r.height() + 60 - 190, 190, 190));

    QFont big = font();
    big.setPixelSize(26);
    big.setWeight(QFont::ExtraBold);
    QFont small = font();
    small.setPixelSize(14);
    small.setWeight(QFont::Normal);
    const QString version = QStringLiteral("v") + controller_->update().version;
    const QFontMetricsF bm(big);
    const QFontMetricsF sm(small);
    // The height of drawing, gap, version, gap and name together, used to centre the block
    // vertically. It must match the steps added to y below, or the block drifts off centre.
    const qreal total = 72 + 14 + bm.height() + 4 + sm.height();
    qreal y = (r.height() - total) / 2;
    paintGlyph(p, stageGlyph(controller_->stage()), QRectF((r.width() - 72) / 2, y, 72, 72), Qt::white);
    y += 72 + 14;
    p.setPen(Qt::white);
    p.setFont(big);
    // A long version is shortened with an ellipsis, leaving 8 free at each side.
    p.drawText(QRectF(0, y, r.width(), bm.height()), Qt::AlignCenter,
               bm.elidedText(version, Qt::ElideRight, r.width() - 16));
    y += bm.height() + 4;
    p.setPen(alpha(Qt::white, 0.70));
    p.setFont(small);
    p.drawText(QRectF(0, y, r.width(), sm.height()), Qt::AlignCenter, QStringLiteral("Tallora POS"));
  }

private:
  // Not owned. Stage and version are read from it at each paint, so update() is enough to show a
  // new stage.
  UpdateDialogController* controller_;
  bool wide_ = true;
};

// 14 high, rounded; a fraction, or a running segment while it is unknown.
class UpdateProgressBar : public QWidget {
public:
  explicit UpdateProgressBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("updateProgress"));
    setFixedHeight(14);
    timer_.setInterval(30);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
      // 50 steps of 0.02 every 30 ms carry the segment across in about 1.5 seconds; fmod brings
      // the phase back to the start.
      phase_ = std::fmod(phase_ + 0.02, 1.0);
      update();
    });
  }
  // A known fraction needs no animation, so the timer stops. Without one the timer starts only
  // while the bar is visible; a bar set up before it is shown gets its start from showEvent, and
  // hideEvent stops it, so a hidden bar causes no wake-ups.
  void setFraction(std::optional<double> fraction) {
    fraction_ = fraction;
    if (fraction_) {
      timer_.stop();
    } else if (isVisible()) {
      timer_.start();
    }
    update();
  }
  std::optional<double> fraction() const { return fraction_; }
  bool isRunning() const { return timer_.isActive(); }

protected:
  void showEvent(QShowEvent*) override {
    if (!fraction_) timer_.start();
  }
  void hideEvent(QHideEvent*) override { timer_.stop(); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QColor primary = AppTheme::current().scheme.primary;
    const QRectF r(rect());
    QPainterPath track;
    track.addRoundedRect(r, 10, 10);
    p.fillPath(track, alpha(primary, 0.12));
    // Gives the square-ended fill below the track's rounded ends, and also cuts off a fraction
    // above 1.
    p.setClipPath(track);
    if (fraction_) {
      p.fillRect(QRectF(0, 0, r.width() * *fraction_, r.height()), primary);
    } else {
      const qreal w = r.width() * 0.3;
      // The segment travels from just outside the left edge to just outside the right one, so its
      // jump back is not seen. At a width of 400 it is 120 wide, and phase 0.35 puts it at -120 +
      // 520 × 0.35 = 62.
      const qreal x = -w + (r.width() + w) * phase_;
      QPainterPath seg;
      seg.addRoundedRect(QRectF(x, 0, w, r.height()), 10, 10);
      p.fillPath(seg, primary);
    }
  }

private:
  std::optional<double> fraction_;
  // Starts part of the way along, so the first frame already shows the segment; at 0 it would
  // still be outside the track.
  qreal phase_ = 0.35;
  QTimer timer_;
};

// A row of buttons aligned to the right that wraps onto more rows when narrow.
class ButtonRow : public QWidget {
public:
  static constexpr int kGap = 12;
  static constexpr int kRowGap = 10;

  explicit ButtonRow(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Tells layouts that the height depends on the width, so that they ask heightForWidth and
    // leave room for wrapped rows.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  // Buttons stand from left to right in the order they are added. updateGeometry makes the
  // surrounding layout ask for the size again.
  void add(QWidget* button) {
    button->setParent(this);
    buttons_ << button;
    updateGeometry();
  }
  bool hasHeightForWidth() const override { return true; }
  // A dry run of the same placement that resizeEvent applies, so the height asked for and the rows
  // laid out agree.
  int heightForWidth(int width) const override { return place(width, false); }
  QSize sizeHint() const override {
    int w = 0;
    // Prefers one single row; the gap is left out before the first button, while w is still 0.
    for (QWidget* b : buttons_) w += b->sizeHint().width() + (w ? kGap : 0);
    return QSize(w, heightForWidth(w));
  }
  // The minimum width is 0 so that the row may shrink and wrap. Before the first layout there is
  // no width to measure with, and 480 is assumed.
  QSize minimumSizeHint() const override { return QSize(0, heightForWidth(width() > 0 ? width() : 480)); }

protected:
  void resizeEvent(QResizeEvent*) override { place(width(), true); }

private:
  // Lays the buttons out from the right, row by row; answers the height.
  int place(int width, bool apply) const {
    // Starts with one empty row, so last() is valid from the first button on. Without buttons that
    // row is skipped below and the height is 0.
    QList<QList<QWidget*>> rows{{}};
    int used = 0;
    for (QWidget* b : buttons_) {
      // A button wider than the whole row is squeezed to its width. The same limit is applied in
      // the two loops below, which keeps the sums and the geometry in step.
      const int bw = std::min(b->sizeHint().width(), width);
      // The check for an empty row keeps a button that fills the width from leaving a blank row
      // before it.
      if (!rows.last().isEmpty() && used + kGap + bw > width) {
        rows.append(QList<QWidget*>());
        used = 0;
      }
      used += (rows.last().isEmpty() ? 0 : kGap) + bw;
      rows.last() << b;
    }
    int y = 0;
    for (const QList<QWidget*>& row : rows) {
      if (row.isEmpty()) continue;
      int rowWidth = 0;
      int rowHeight = 0;
      for (QWidget* b : row) {
        rowWidth += std::min(b->sizeHint().width(), width) + (rowWidth ? kGap : 0);
        rowHeight = std::max(rowHeight, b->sizeHint().height());
      }
      if (apply) {
        int x = width - rowWidth;
        for (QWidget* b : row) {
          const int bw = std::min(b->sizeHint().width(), width);
          b->setGeometry(x, y, bw, b->sizeHint().height());
          x += bw + kGap;
        }
      }
      y += rowHeight + kRowGap;
    }
    // Takes off the gap added after the last row.
    return y > 0 ? y - kRowGap : 0;
  }

  QList<QWidget*> buttons_;
};

// The checked highlights, in two columns from 520 wide, else one.
class HighlightList : public QWidget {
public:
  static constexpr int kTwoColumnsFrom = 520;
  static constexpr int kColumnGap = 18;

  HighlightList(const QStringList& highlights, const QString& bodyStyle, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("updateHighlights"));
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(kColumnGap);
    grid_->setVerticalSpacing(8);
    // Drawn once and shared by all the items' icons.
    const QPixmap check =
        appIconPixmap(AppIcon::checkCircle, AppTheme::current().semantic.success, 16, devicePixelRatioF());
    for (const QString& text : highlights) {
      auto* item = new QWidget(this);
      auto* row = new QHBoxLayout(item);
      row->setContentsMargins(0, 0, 0, 0);
      row->setSpacing(8);
      auto* icon = new QLabel(item);
      icon->setPixmap(check);
      icon->setFixedSize(16, 20);
      icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      auto* label = new QLabel(text, item);
      // Text from the update server: never markup (no headings, no images).
      label->setTextFormat(Qt::PlainText);
      label->setObjectName(QStringLiteral("updateHighlight"));
      label->setWordWrap(true);
      label->setStyleSheet(bodyStyle);
      row->addWidget(icon, 0, Qt::AlignTop);
      row->addWidget(label, 1);
      items_ << item;
    }
    arrange(1);
  }

protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    const int columns = width() >= kTwoColumnsFrom ? 2 : 1;
    // Rearranging waits for the event loop, because it changes the grid that is being laid out by
    // this very resize. With the list as the timer's context, the call is dropped if the list is
    // destroyed first.
    if (columns != columns_) QTimer::singleShot(0, this, [this, columns] { arrange(columns); });
  }

private:
  // Fills the grid row by row: in two columns the fifth item, index 4, lands in row 2, column 0.
  // removeWidget only takes an item out of the layout; the widget itself stays alive as a child of
  // the list.
  void arrange(int columns) {
    columns_ = columns;
    for (QWidget* item : items_) grid_->removeWidget(item);
    for (int i = 0; i < items_.size(); ++i) grid_->addWidget(items_[i], i / columns, i % columns, Qt::AlignTop);
    // The second column's stretch goes back to 0 for a single column, otherwise the empty column
    // would keep half the width.
    for (int c = 0; c < 2; ++c) grid_->setColumnStretch(c, c < columns ? 1 : 0);
  }

  QGridLayout* grid_;
  QList<QWidget*> items_;
  int columns_ = 0;
};

// A button styled from its spec: filled and bold when primary, outlined otherwise. Only primary
// buttons get an icon, and only for the actions listed in the switch. The height is held at
// kHeight both as a constraint and in the size hint.
class DialogButton : public QPushButton {
public:
  DialogButton(const UpdateButton& spec, QWidget* parent) : QPushButton(spec.label, parent) {
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kHeight);
    const AppTheme& t = AppTheme::current();
    if (spec.primary) {
      setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 14px;"
                                   " padding: 0 26px; font-size: 15px; font-weight: 800; }"
                                   "QPushButton:hover { background: %3; }")
                        .arg(t.scheme.primary.name(), t.scheme.onPrimary.name(), t.scheme.primary.lighter(110).name()));
      std::optional<Glyph> glyph;
      switch (spec.action) {
        case UpdateAction::update:
          glyph = Glyph::download;
          break;
        case UpdateAction::openStore:
          glyph = Glyph::shop;
          break;
        case UpdateAction::retry:
          glyph = Glyph::refresh;
          break;
        case UpdateAction::closeTallora:
          glyph = Glyph::power;
          break;
        default:
          break;
      }
      if (glyph) {
        QIcon icon;
        // One drawing for normal and one for double pixel density; the icon picks the one that
        // suits the screen.
        icon.addPixmap(glyphPixmap(*glyph, t.scheme.onPrimary, 20, 1.0));
        icon.addPixmap(glyphPixmap(*glyph, t.scheme.onPrimary, 20, 2.0));
        setIcon(icon);
        setIconSize(QSize(20, 20));
      }
    } else {
      setStyleSheet(
          QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2;"
                         " border-radius: 14px; padding: 0 22px; font-size: 15px; font-weight: 600; }"
                         "QPushButton:hover { background: %3; }")
              .arg(t.scheme.onSurface.name(), t.semantic.hairline.name(), rgba(alpha(t.scheme.onSurface, 0.05))));
    }
  }
  // ButtonRow places buttons by their size hint and not by their fixed height, so the hint has to
  // carry kHeight as well.
  QSize sizeHint() const override {
    QSize hint = QPushButton::sizeHint();
    hint.setHeight(kHeight);
    return hint;
  }

protected:
  bool event(QEvent* e) override {
    // The base class goes first, as it applies the style sheet; the height set after it is the one
    // that stays.
    const bool done = QPushButton::event(e);
    // The application's style sheet sets its own button heights when it polishes.
    if (e->type() == QEvent::Polish || e->type() == QEvent::StyleChange) setFixedHeight(kHeight);
    return done;
  }

private:
  static constexpr int kHeight = 50;
};

QString titleStyle() {
  return QStringLiteral("color: %1; font-size: 22px; font-weight: 800; background: transparent;")
      .arg(AppTheme::current().scheme.onSurface.name());
}

QString bodyStyle() {
  return QStringLiteral("color: %1; %2 background: transparent;")
      .arg(rgba(alpha(AppTheme::current().scheme.onSurface, 0.78)), fontSize(14.5));
}

// Body text with its 1.45 line height.
QLabel* bodyLabel(const QString& text, QWidget* parent) {
  // Rich text is used only for the line height. The text is escaped, so any markup in it appears
  // as plain characters.
  auto* label = new QLabel(parent);
  label->setObjectName(QStringLiteral("updateBody"));
  label->setTextFormat(Qt::RichText);
  label->setText(QStringLiteral("<p style='line-height:145%'>") + text.toHtmlEscaped() + QStringLiteral("</p>"));
  label->setWordWrap(true);
  label->setStyleSheet(bodyStyle());
  return label;
}

QColor toneColor(UpdateTone tone) {
  switch (tone) {
    case UpdateTone::primary:
      return AppTheme::current().scheme.primary;
    case UpdateTone::warning:
      return AppTheme::current().semantic.warning;
    case UpdateTone::error:
      return AppTheme::current().scheme.error;
  }
  return AppTheme::current().scheme.primary;
}

QWidget* noticeBox(const UpdatePolicyNotice& notice, QWidget* parent) {
  const QColor color = toneColor(notice.tone);
  auto* box = new QFrame(parent);
  box->setObjectName(QStringLiteral("updateNotice"));
  // The selector by object name keeps the border and background on the box itself. A rule for
  // QFrame would also reach the labels inside, since QLabel is a QFrame.
  box->setStyleSheet(QStringLiteral("#updateNotice { background: %1; border: 1px solid %2; border-radius: 12px; }")
                         .arg(rgba(alpha(color, 0.09)), rgba(alpha(color, 0.30))));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(14, 11, 14, 11);
  row->setSpacing(10);
  auto* icon = new QLabel(box);
  icon->setPixmap(appIconPixmap(AppIcon::info, color, 18, box->devicePixelRatioF()));
  icon->setFixedSize(18, 18);
  auto* text = new QLabel(box);
  text->setObjectName(QStringLiteral("updateNoticeText"));
  text->setTextFormat(Qt::RichText);
  text->setText(QStringLiteral("<p style='line-height:135%'>") + notice.text.toHtmlEscaped() + QStringLiteral("</p>"));
  text->setWordWrap(true);
  text->setStyleSheet(QStringLiteral("color: %1; %2 font-weight: 600; background: transparent; border: none;")
                          .arg(AppTheme::current().scheme.onSurface.name(), fontSize(13.5)));
  row->addWidget(icon, 0, Qt::AlignTop);
  row->addWidget(text, 1);
  return box;
}

}  // namespace

// The initial value of shownStage_ is read through controller_, so controller_ must stay declared
// before it in the class: members are initialised in the order of declaration.
UpdateDialog::UpdateDialog(AvailableUpdate update, bool canSkip, int skipsLeft, bool installFailedBefore,
                           QWidget* parent)
    : QWidget(parent),
      controller_(new UpdateDialogController(std::move(update), canSkip, skipsLeft, installFailedBefore, this)),
      shownStage_(controller_->stage()) {
  setObjectName(QStringLiteral("updateDialog"));
  // Lets whatever lies behind the dialog show at its corners, outside the rounded shape that
  // paintEvent fills.
  setAttribute(Qt::WA_TranslucentBackground);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);

  frame_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
  frame_->setContentsMargins(0, 0, 0, 0);
  frame_->setSpacing(0);
  side_ = new SidePanel(controller_, this);
  frame_->addWidget(side_);
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("updateScroll"));
  // The content takes the width of the viewport, so its labels wrap instead of running off to the
  // side, where no scroll bar is offered.
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Without this the scroll area would cover the dialog's own background with its palette colour.
  scroll_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  frame_->addWidget(scroll_, 1);
  applyOrientation();
  rebuildStage();

  connect(controller_, &UpdateDialogController::changed, this, [this] {
    // Rebuilding on every progress report would restart the fade and the scroll position each
    // time, so it happens only when the stage differs.
    if (controller_->stage() != shownStage_) {
      rebuildStage();
    } else {
      refreshProgress();
    }
  });
  connect(controller_, &UpdateDialogController::closeRequested, this, [this] { closeDialog(this, true); });
}

// Measures the host and not the dialog, whose own width results from the choice made with it.
// Without a parent, window() is the dialog itself, and the widest layout is assumed.
int UpdateDialog::hostWidth() const {
  const QWidget* host = parentWidget() ? parentWidget() : window();
  return host && host != this ? host->width() : kMaxWideWidth;
}

int UpdateDialog::hostHeight() const {
  const QWidget* host = parentWidget() ? parentWidget() : window();
  return host && host != this ? host->height() : 900;
}

// Each branch sets both the minimum and the maximum size, because the other orientation's limits
// would otherwise remain. The side panel is a fixed-width column when wide and a fixed-height band
// when narrow.
void UpdateDialog::applyOrientation() {
  wide_ = hostWidth() >= kWideFrom;
  // The cast holds because the constructor puts a SidePanel in side_ and must do so before this is
  // called.
  static_cast<SidePanel*>(side_)->setWide(wide_);
  if (wide_) {
    frame_->setDirection(QBoxLayout::LeftToRight);
    side_->setMinimumSize(kSideWidth, 0);
    side_->setMaximumSize(kSideWidth, QWIDGETSIZE_MAX);
  } else {
    frame_->setDirection(QBoxLayout::TopToBottom);
    side_->setMinimumSize(0, kBandHeight);
    side_->setMaximumSize(QWIDGETSIZE_MAX, kBandHeight);
  }
}

QSize UpdateDialog::sizeHint() const {
  const int width = hostWidth() >= kWideFrom ? kMaxWideWidth : kMaxNarrowWidth;
  return QSize(width, heightForWidth(width));
}

// `width` is the whole dialog's: when wide, the panel's column is taken off before the content is
// measured; when narrow, the band's height is added instead. Until a stage exists, 300 stands for
// the content's height.
int UpdateDialog::heightForWidth(int width) const {
  const bool wide = hostWidth() >= kWideFrom;
  const int contentWidth = std::max(1, wide ? width - kSideWidth : width);
  // What the scroll area will give the content: its height for the width, at least its minimum.
  int needed = 300;
  if (content_ && content_->layout())
    needed = std::max(content_->layout()->totalHeightForWidth(contentWidth), content_->minimumSizeHint().height());
  needed = wide ? std::max(needed, kMinWideHeight) : needed + kBandHeight;
  // In a host 1000 high the dialog is at most 920; content that needs more is scrolled.
  return std::min(needed, int(std::floor(hostHeight() * 0.92)));
}

void UpdateDialog::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Acts only when the host has crossed kWideFrom since the last layout. The preferred size
  // changes along with the direction, so a new one is requested.
  if ((hostWidth() >= kWideFrom) != wide_) {
    applyOrientation();
    updateGeometry();
  }
}

bool UpdateDialog::eventFilter(QObject* watched, QEvent* event) {
  // The scroll area stands between the content and frame_, so a change inside does not clear the
  // heights frame_ has stored. Invalidating it makes the dialog ask heightForWidth again. Content
  // that is fading out still has this filter but is no longer content_, so it is ignored.
  if (watched == content_ && event->type() == QEvent::LayoutRequest) frame_->invalidate();
  return QWidget::eventFilter(watched, event);
}

void UpdateDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), kRadius, kRadius);
  p.fillPath(path, panelColor());
}

// Builds the new stage completely as a separate widget, swaps it into the scroll area and fades
// out the old one. Texts are read from the controller, so its stage must already have changed when
// this runs.
void UpdateDialog::rebuildStage() {
  shownStage_ = controller_->stage();
  // The panel draws the stage's glyph and has no signal of its own to follow.
  side_->update();
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("updateStage"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(kPadLeft, kPadTop, kPadLeft, kPadBottom);
  column->setSpacing(0);

  auto* title = new QLabel(controller_->title(), content);
  title->setTextFormat(Qt::PlainText);  // it names the published version
  title->setObjectName(QStringLiteral("updateTitle"));
  title->setWordWrap(true);
  title->setStyleSheet(titleStyle());
  title_ = title;
  if (controller_->stage() == UpdateStage::error) {
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    auto* icon = new QLabel(content);
    icon->setPixmap(appIconPixmap(AppIcon::error, AppTheme::current().scheme.error, 26, content->devicePixelRatioF()));
    icon->setFixedSize(26, 26);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    row->addWidget(title, 1);
    column->addLayout(row);
  } else {
    column->addWidget(title);
  }
  column->addSpacing(10);

  // Cleared before the switch fills in what this stage has. Otherwise refreshProgress could go on
  // writing to the old content's widgets while they fade out.
  bar_ = nullptr;
  size_ = nullptr;
  percent_ = nullptr;
  body_ = nullptr;
  switch (controller_->stage()) {
    case UpdateStage::offer: {
      auto* line = new QLabel(controller_->body(), content);
      line->setTextFormat(Qt::PlainText);
      line->setObjectName(QStringLiteral("updateOfferLine"));
      line->setWordWrap(true);
      line->setStyleSheet(QStringLiteral("color: %1; %2 font-weight: 600; background: transparent;")
                              .arg(AppTheme::current().scheme.primary.name(), fontSize(13.5)));
      column->addWidget(line);
      const QStringList& highlights = controller_->update().highlights;
      // Without highlights the heading is left out too.
      if (!highlights.isEmpty()) {
        column->addSpacing(20);
        auto* news = new QLabel(QStringLiteral("Novedades"), content);
        news->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; font-weight: 800; background: transparent;")
                                .arg(AppTheme::current().scheme.onSurface.name()));
        column->addWidget(news);
        column->addSpacing(10);
        column->addWidget(new HighlightList(highlights, bodyStyle(), content));
      }
      column->addSpacing(20);
      column->addWidget(noticeBox(controller_->notice(), content));
      break;
    }
    case UpdateStage::downloading:
    case UpdateStage::installing: {
      body_ = bodyLabel(controller_->body(), content);
      column->addWidget(body_);
      column->addSpacing(20);
      auto* bar = new UpdateProgressBar(content);
      bar_ = bar;
      column->addWidget(bar);
      // Installing shares the text and the bar, but has no size or percentage line.
      if (controller_->stage() == UpdateStage::downloading) {
        column->addSpacing(10);
        auto* row = new QHBoxLayout;
        auto* size = new QLabel(content);
        size->setObjectName(QStringLiteral("updateSize"));
        size->setStyleSheet(QStringLiteral("color: %1; %2 background: transparent;")
                                .arg(rgba(alpha(AppTheme::current().scheme.onSurface, 0.70)), fontSize(13.5)));
        auto* percent = new QLabel(content);
        percent->setObjectName(QStringLiteral("updatePercent"));
        percent->setStyleSheet(QStringLiteral("color: %1; font-size: 15px; font-weight: 800; background: transparent;")
                                   .arg(AppTheme::current().scheme.primary.name()));
        size_ = size;
        percent_ = percent;
        row->addWidget(size, 1);
        row->addWidget(percent, 0, Qt::AlignRight);
        column->addLayout(row);
      }
      // Fills the bar and the labels just made; the size and percentage labels have no text until
      // then.
      refreshProgress();
      break;
    }
    case UpdateStage::macOpened:
    case UpdateStage::error:
      body_ = bodyLabel(controller_->body(), content);
      column->addWidget(body_);
      break;
  }

  const QList<UpdateButton> buttons = controller_->buttons();
  if (!buttons.isEmpty()) {
    column->addSpacing(24);
    auto* row = new ButtonRow(content);
    row->setObjectName(QStringLiteral("updateButtons"));
    for (const UpdateButton& spec : buttons) {
      auto* button = new DialogButton(spec, row);
      button->setObjectName(QStringLiteral("updateButton"));
      // Copied because `spec` refers to the local list, which is gone by the time of a click.
      const UpdateAction action = spec.action;
      connect(button, &QPushButton::clicked, this, [this, action] { controller_->trigger(action); });
      row->add(button);
    }
    column->addWidget(row);
  }
  // Keeps the content at the top when the scroll area is taller than it needs, as with a short
  // stage beside the side panel.
  column->addStretch(1);

  // The old content fades out under the new one, which fades in.
  QWidget* old = scroll_->takeWidget();
  // The old content had to be taken out first: setWidget deletes the widget it replaces, and
  // nothing would be left to fade.
  scroll_->setWidget(content);
  // Style-sheet fonts count in the height asked for; later changes of the
  // content (wrapping, columns) ask the route for a new size.
  content->ensurePolished();
  content->installEventFilter(this);
  if (old && !isVisible()) {
    // Not on screen yet (a stage set before showing): nothing to fade.
    old->deleteLater();
  } else if (old) {
    // Now a child of the dialog but outside its layout, the old content is placed by hand over the
    // scroll area. Changing the parent hides a widget, so it has to be shown again.
    old->setParent(this);
    old->setGeometry(scroll_->geometry());
    old->show();
    // On top of the new content, which comes into view as the opacity above it falls.
    old->raise();
    // Effect and animation are both children of the old content and go with it when the fade has
    // finished.
    auto* fadeOut = new QGraphicsOpacityEffect(old);
    old->setGraphicsEffect(fadeOut);
    auto* outAnimation = new QPropertyAnimation(fadeOut, "opacity", old);
    outAnimation->setDuration(kFadeMs);
    outAnimation->setStartValue(1.0);
    outAnimation->setEndValue(0.0);
    connect(outAnimation, &QPropertyAnimation::finished, old, &QObject::deleteLater);
    outAnimation->start();
  }
  // Switched before updateGeometry, so that the size is worked out from the new stage.
  content_ = content;
  updateGeometry();
}

// Updates the current stage in place. Each widget is checked first, since a stage creates only
// some of them; the pointers left null are skipped.
void UpdateDialog::refreshProgress() {
  if (title_) title_->setText(controller_->title());
  if (body_ && controller_->stage() == UpdateStage::downloading)
    body_->setText(QStringLiteral("<p style='line-height:145%'>") + controller_->body().toHtmlEscaped() +
                   QStringLiteral("</p>"));
  // The cast holds because rebuildStage stores nothing but an UpdateProgressBar here. Without a
  // fraction the bar switches to its running segment.
  if (auto* bar = static_cast<UpdateProgressBar*>(bar_.data())) bar->setFraction(controller_->fraction());
  if (size_) size_->setText(controller_->sizeText());
  if (percent_) percent_->setText(controller_->percentText());
}

// The controller takes the skip permission, the skips left and the earlier failure at
// construction, so all three are awaited before the dialog is made. Without an update it ends at
// once.
QCoro::Task<void> UpdateDialog::showIfAvailable(Ref ref, std::optional<AvailableUpdate> update) {
  if (!update) co_return;
  const AvailableUpdate offered = *update;
  QCoro::Task<bool> asking = AppUpdateService::canSkip(offered);
  const bool canSkip = co_await std::move(asking);
  QCoro::Task<int> counting = AppUpdateService::skipsUsed(offered.version);
  const int used = co_await std::move(counting);
  QCoro::Task<bool> checking = AppUpdateService::installFailedBefore(offered.version);
  const bool failedBefore = co_await std::move(checking);
  // Checked after the last of the three waits, because the navigator may have gone away during
  // them; no dialog has been created yet at this point.
  if (!appNavigatorKey.currentState()) co_return;

  auto* dialog = new UpdateDialog(offered, canSkip, updateSkipsLeft(used), failedBefore);
  // Connected before the dialog is shown, so an exit requested from it already has its receiver.
  // The connection ends with the dialog.
  QObject::connect(dialog->controller(), &UpdateDialogController::exitRequested, dialog,
                   ref.read(exitPortProvider).exit);
  QCoro::Task<std::optional<bool>> shown = showDialog<bool>(ref, dialog, popupOptions());
  // Suspends until the dialog is closed. Its result is dropped, so the caller learns only that it
  // is over.
  co_await std::move(shown);
}

// Neither a click on the barrier nor Escape dismisses the dialog; closing is left to the
// controller's closeRequested.
PopupOptions UpdateDialog::popupOptions() {
  PopupOptions options = dialogOptions();
  options.name = QStringLiteral("update-dialog");
  options.barrierDismissible = false;
  options.escapeDismissible = false;
  options.barrierColor = QColor(0, 0, 0, 140);  // 55 %
  return options;
}

#include "moc_update_dialog.cpp"

/*
 * Builds ready-made widgets and style-sheet strings from the current AppTheme. The free functions
 * parent their widgets to the one passed in and, apart from the back arrow of pageTitleBar(),
 * leave the signals to the caller. Colours are read when a piece is built, so it keeps them until
 * it is rebuilt or styled again. PageStateStack colours the message label before AsyncPage shows
 * it, and its showAsync() picks between spinner, error and data.
 */
#include "ui/production/calibration/production_controls.h"

#include "ui/design/app_theme.h"
#include "ui/shell/navigator.h"
#include "ui/widgets/app_icons.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

// Adding 0.5 before the cut to int rounds to the nearest step: 100 over 201 at 0.25 gives 175.75,
// so 176 and not 175. Alpha is not blended; the result is opaque.
QColor blendColor(const QColor& over, const QColor& base, qreal amount) {
  const auto mix = [amount](int a, int b) { return int(b + (a - b) * amount + 0.5); };
  return QColor(mix(over.red(), base.red()), mix(over.green(), base.green()), mix(over.blue(), base.blue()));
}

// `alpha` multiplies the colour's own alpha, so a half-transparent colour at 0.12 comes out as
// about 0.06. QString::number() writes a decimal point in any locale, which the style sheet needs.
QString rgbaCss(const QColor& color, qreal alpha) {
  return QStringLiteral("rgba(%1, %2, %3, %4)")
      .arg(color.red())
      .arg(color.green())
      .arg(color.blue())
      .arg(QString::number(color.alphaF() * alpha, 'f', 3));
}

QLabel* textLabel(const QString& text, const LabelStyle& style, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // Without this, QLabel guesses the format, and a name holding tags would be drawn as rich text.
  label->setTextFormat(Qt::PlainText);
  applyLabelStyle(label, style);
  return label;
}

QLabel* sectionCaption(const QString& text, QWidget* parent) {
  QLabel* label = textLabel(text, {AppTheme::current().semantic.muted, 12, 700}, parent);
  // setStyleSheet() replaces the whole sheet, so the spacing is appended to what textLabel() has
  // set. The text is not upper-cased here; callers pass it that way.
  label->setStyleSheet(label->styleSheet() + QStringLiteral(" letter-spacing: 0.5px;"));
  return label;
}

QLabel* iconTile(AppIcon icon, const QColor& color, int side, int iconSize, bool filled, QWidget* parent) {
  auto* tile = new QLabel(parent);
  tile->setFixedSize(side, side);
  tile->setAlignment(Qt::AlignCenter);
  tile->setPixmap(appIconPixmap(icon, filled ? QColor(Qt::white) : color, iconSize, tile->devicePixelRatioF()));
  // The corner radius is a whole quarter of the side: 40 gives 10, and 30 gives 7.
  tile->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                          .arg(filled ? color.name(QColor::HexArgb) : rgbaCss(color, 0.12))
                          .arg(side / 4));
  return tile;
}

// `box` and `subtitleLabel` are optional outputs and may be null. The state is set before the
// caller can connect to the checkbox, so the initial value triggers none of its handlers.
QWidget* switchRow(const QString& title, const QString& subtitle, bool on, QCheckBox** box, QLabel** subtitleLabel,
                   QWidget* parent) {
  const AppTheme& t = AppTheme::current();
  auto* row = new QWidget(parent);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 4, 0, 4);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(1);
  texts->addWidget(styledLabel(title, {t.scheme.onSurface, 14, 600}, row));
  QLabel* sub = styledLabel(subtitle, {t.semantic.muted, 12}, row);
  texts->addWidget(sub);
  line->addLayout(texts, 1);
  auto* check = new QCheckBox(row);
  check->setChecked(on);
  check->setCursor(Qt::PointingHandCursor);
  line->addWidget(check, 0, Qt::AlignVCenter);
  if (box) *box = check;
  if (subtitleLabel) *subtitleLabel = sub;
  return row;
}

// The rule matches by id, so it leaves the tile's children alone, and it has no effect unless the
// widget's objectName is the same `objectName`.
QString choiceTileSheet(const QString& objectName, bool selected) {
  const AppTheme& t = AppTheme::current();
  const QColor primary = t.scheme.primary;
  return QStringLiteral("#%1 { background: %2; border: %3px solid %4; border-radius: 10px; }")
      .arg(objectName, selected ? rgbaCss(primary, 0.10) : t.scheme.surface.name(QColor::HexArgb))
      .arg(selected ? 2 : 1)
      .arg(selected ? primary.name(QColor::HexArgb) : t.semantic.hairline.name(QColor::HexArgb));
}

QScrollArea* transparentScroll(QWidget* body, QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // QScrollArea::setWidget() turns on the body's background fill; the last selector reaches the
  // body and clears it. The scroll area also takes ownership of `body`.
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  scroll->setWidget(body);
  return scroll;
}

QPushButton* flatIconButton(AppIcon icon, const QColor& color, int size, QWidget* parent) {
  auto* b = new QPushButton(parent);
  b->setFlat(true);
  b->setCursor(Qt::PointingHandCursor);
  b->setIcon(appIcon(icon, color, size));
  // The zero minimums override those of a QPushButton rule set higher up, which would otherwise
  // stretch the button.
  b->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; padding: 4px; min-height: 0; "
                                  "min-width: 0; }"));
  return b;
}

QHBoxLayout* pageTitleBar(QWidget* page, const QString& title, QPushButton** back) {
  const AppTheme& t = AppTheme::current();
  auto* bar = new QHBoxLayout;
  QPushButton* arrow = flatIconButton(AppIcon::arrowBack, t.scheme.onSurface, 22, page);
  // The navigator is looked up at the click, so the page may be built before it is pushed. The
  // layout returned has no parent yet; the caller must add it to one.
  QObject::connect(arrow, &QPushButton::clicked, page, [page] {
    if (Navigator* nav = Navigator::of(page)) nav->pop();
  });
  bar->addWidget(arrow);
  bar->addWidget(textLabel(title, {t.scheme.onSurface, 24, 800}, page), 1);
  if (back) *back = arrow;
  return bar;
}

TapFrame::TapFrame(std::function<void()> onTap, QWidget* parent) : QFrame(parent), onTap_(std::move(onTap)) {
  setCursor(Qt::PointingHandCursor);
}

void TapFrame::mouseReleaseEvent(QMouseEvent* event) {
  // Qt sends the release to the widget that took the press, even when the pointer has left it, so
  // the rect check lets the user cancel by dragging away.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
}

PageStateStack::PageStateStack(QWidget* parent) : AsyncPage(32, 3, parent) {}

QString PageStateStack::message() const { return messageLabel()->text(); }

void PageStateStack::showMessage(const QString& text, const QColor& color) {
  messageLabel()->setStyleSheet(QStringLiteral("color: %1; font-size: 15px;").arg(color.name(QColor::HexArgb)));
  // The two-argument showMessage() hides the base one, hence the qualified call.
  AsyncPage::showMessage(text);
}

QColor PageStateStack::errorColor() { return AppTheme::current().scheme.error; }

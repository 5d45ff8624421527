/*
 * Lays content out in one vertical box and paints the raised card and its shadow behind it. The
 * shadow is drawn inside the widget's own rectangle, so the layout margins and the painted card
 * must use the same insets.
 */
#include "ui/widgets/app_card.h"

#include "ui/design/app_theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

AppCard::AppCard(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("appCard"));
  setAttribute(Qt::WA_TranslucentBackground);
  auto* outer = new QVBoxLayout(this);
  const int m = shadowMargin();
  // With m = 8 the margins are 28 at the sides, 26 above and 32 below: 24 of padding plus the 4, 2
  // and 8 that paintEvent() insets the card by. Keep m a multiple of 4, or these integer divisions
  // differ from the fractional ones there.
  outer->setContentsMargins(padding + m / 2, padding + m / 4, padding + m / 2, padding + m);
  outer->setSpacing(0);
}

AppCard::AppCard(QWidget* child, QWidget* parent) : AppCard(parent) { setChild(child); }

int AppCard::shadowMargin() const {
  // Room for the soft shadow below and around the card.
  return 8;
}

void AppCard::setContentLayout(QLayout* layout) {
  auto* outer = static_cast<QVBoxLayout*>(this->layout());
  outer->addLayout(layout);
}

void AppCard::setChild(QWidget* child) {
  if (!child) return;
  child->setParent(this);
  static_cast<QVBoxLayout*>(layout())->addWidget(child);
}

void AppCard::paintEvent(QPaintEvent*) {
  const AppTheme& theme = AppTheme::current();
  const AppShadow shadow = AppShadows::card(theme.isDark());
  const int m = shadowMargin();
  const QRectF card = QRectF(rect()).adjusted(m / 2.0, m / 4.0, -m / 2.0, -m);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);

  // The shadow: rings of falling opacity around the offset card, a cheap blur.
  const int steps = 6;
  const QRectF shadowRect = card.translated(shadow.offset * 0.5);
  // Widest ring first: its alpha is 1/12 of the shadow colour's, the innermost one's 1/2, and the
  // overlaps add up towards the card.
  for (int i = steps; i >= 1; --i) {
    const qreal spread = shadow.blur * 0.5 * i / steps;
    QColor c = shadow.color;
    c.setAlphaF(float(shadow.color.alphaF() * (1.0 - qreal(i - 1) / steps) / 2.0));
    QPainterPath ring;
    ring.addRoundedRect(shadowRect.adjusted(-spread * 0.4, -spread * 0.2, spread * 0.4, spread * 0.6),
                        radius + spread * 0.4, radius + spread * 0.4);
    painter.fillPath(ring, c);
  }

  QPainterPath body;
  body.addRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  painter.fillPath(body, theme.semantic.surfaceRaised);
  painter.setPen(QPen(theme.semantic.hairline, 1));
  painter.drawPath(body);
}

#include "moc_app_card.cpp"

/*
 * Builds styled labels and puts them together into lines, tables and a shadowed card. The texts go
 * through label(), which sets most of the look twice, in the font and in a style sheet. Callers
 * make a card with sheet(), fill the layout it hands out, and only then pass the card on, for
 * example to showScrolled().
 */
#include "ui/printing/preview_parts.h"

#include <QFontDatabase>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace preview_parts {

QFont monospaceFont() {
  QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  f.setStyleHint(QFont::TypeWriter);
  return f;
}

QLabel* label(const QString& text, const Style& s, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  QFont f = s.mono ? monospaceFont() : l->font();
  // At 96 pixels and 72 points to the inch, 14 pixels are 10.5 points.
  f.setPointSizeF(s.size * 0.75);  // logical pixels to points
  f.setWeight(QFont::Weight(s.weight));
  f.setItalic(s.italic);
  if (s.letterSpacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, s.letterSpacing);
  l->setFont(f);
  // The app's style sheet sets every widget's colour and size; the label's
  // own sheet wins over it, so the preview keeps the document's look.
  // Letter spacing has no style sheet property and stays with the font.
  l->setStyleSheet(QStringLiteral("color: %1; font-size: %2pt; font-weight: %3; font-style: %4;%5")
                       .arg(s.color.name(QColor::HexArgb))
                       .arg(s.size * 0.75)
                       .arg(s.weight)
                       .arg(s.italic ? QStringLiteral("italic") : QStringLiteral("normal"))
                       .arg(s.mono ? QStringLiteral(" font-family: \"%1\";").arg(f.family()) : QString()));
  l->setAlignment(s.align | Qt::AlignVCenter);
  l->setWordWrap(true);
  return l;
}

// The widget's sheet must be bare declarations ending in a semicolon, as label() writes them; a
// later value for the same property wins.
void addStyle(QWidget* widget, const QString& declarations) {
  widget->setStyleSheet(widget->styleSheet() + QLatin1Char(' ') + declarations);
}

QWidget* line(const QString& left, const QString& right, const Style& style, const Style& valueStyle, QWidget* parent) {
  auto* w = new QWidget(parent);
  auto* row = new QHBoxLayout(w);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(label(left, style, w), 1);
  // The value goes to the right whatever alignment valueStyle carries.
  Style v = valueStyle;
  v.align = Qt::AlignRight;
  row->addWidget(label(right, v, w), 0);
  return w;
}

QWidget* table(const std::vector<TableColumn>& columns, const std::vector<QStringList>& rows, bool headings,
               const Style& cell, const Style& heading, QWidget* parent) {
  auto* w = new QWidget(parent);
  w->setObjectName(QStringLiteral("previewTable"));
  auto* grid = new QGridLayout(w);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(6);
  int r = 0;
  // Stretches are whole numbers, so doubling keeps halves: 2.5 becomes 5 and 1 becomes 2.
  for (int c = 0; c < int(columns.size()); ++c) grid->setColumnStretch(c, int(columns[c].proportion * 2));
  if (headings) {
    for (int c = 0; c < int(columns.size()); ++c) {
      Style h = heading;
      h.align = columns[c].align;
      grid->addWidget(label(columns[c].heading, h, w), r, c);
    }
    ++r;
  }
  for (const QStringList& row : rows) {
    // A row shorter than the columns leaves its last places empty, and surplus cells are dropped.
    for (int c = 0; c < int(columns.size()) && c < row.size(); ++c) {
      Style s = cell;
      s.align = columns[c].align;
      if (columns[c].bold) s.weight = QFont::Bold;
      grid->addWidget(label(row[c], s, w), r, c);
    }
    ++r;
  }
  return w;
}

// The card comes back without a parent, so the caller has to give it an owner; `content` must not
// be null. The selector by object name keeps the background and radius off the labels inside.
QFrame* sheet(int width, QVBoxLayout** content, int radius) {
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("previewSheet"));
  card->setFixedWidth(width);
  card->setStyleSheet(QStringLiteral("QFrame#previewSheet { background: white; border-radius: %1px; }").arg(radius));
  auto* shadow = new QGraphicsDropShadowEffect(card);
  shadow->setBlurRadius(18);
  shadow->setOffset(0, 4);
  shadow->setColor(QColor(0, 0, 0, 40));
  card->setGraphicsEffect(shadow);
  *content = new QVBoxLayout(card);
  (*content)->setSpacing(4);
  return card;
}

void showScrolled(QWidget* host, QFrame* card) {
  // The scroll area does not resize its widget by default, so the card must be complete and take
  // its final size here.
  card->adjustSize();
  auto* scroll = new QScrollArea(host);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(card);
  scroll->setAlignment(Qt::AlignHCenter);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* outer = new QVBoxLayout(host);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);
}

}  // namespace preview_parts

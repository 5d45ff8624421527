/*
 * Paints long report lists as cards without making a widget per row. The model holds no rows, just
 * a count and a callback that makes one line on request; the delegate asks for it while painting.
 * The view sizes itself once to the height of its rows, since the count is fixed at construction,
 * and leaves scrolling to the panel around it.
 */
#include "ui/reports/report_card_list.h"

#include "ui/design/app_theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <algorithm>

namespace {

constexpr int kGap = 8;
constexpr int kPad = 12;

class ReportCardDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    // The full 64 pixels of a line; paint leaves the lowest 8 empty as the gap, so cards are 56
    // high.
    return {option.rect.width(), ReportCardList::kLineHeight};
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const AppTheme& t = AppTheme::current();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the 1px outline on pixels, so it is drawn sharp and inside the
    // row.
    const QRectF card = QRectF(option.rect.adjusted(0, 0, 0, -kGap)).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(card, 12, 12);
    p->fillPath(path, t.semantic.surfaceRaised);
    p->setPen(QPen(t.semantic.hairline, 1));
    p->drawPath(path);

    // Back to whole pixels for the text boxes; this rectangle shrinks from the right as texts are
    // placed.
    QRect inner = card.toAlignedRect().adjusted(kPad, 0, -kPad, 0);
    QFont bold = option.font;
    bold.setBold(true);
    const QFontMetrics boldMetrics(bold), plainMetrics(option.font);
    // Right to left: the trailing text, the amount, the note; the names take the rest.
    auto takeRight = [&](const QString& text, const QFont& font, const QColor& color) {
      // An empty text takes no room, not even the padding. With inner.right() at 400, a text 50
      // wide fills 350 to 399 and inner then ends at 350 - 12 = 338.
      if (text.isEmpty()) return;
      const int w = QFontMetrics(font).horizontalAdvance(text);
      const QRect box(inner.right() - w, inner.top(), w, inner.height());
      p->setFont(font);
      p->setPen(color);
      p->drawText(box, Qt::AlignVCenter | Qt::AlignRight, text);
      inner.setRight(box.left() - kPad);
    };
    // The line is made once for the whole card, not once per text.
    const ReportCardLine line = static_cast<const ReportCardListModel*>(index.model())->line(index.row());
    takeRight(line.trailing, option.font, t.semantic.muted);
    takeRight(line.amount, bold, line.amountColor);
    takeRight(line.note, option.font, t.semantic.muted);

    const QString& title = line.title;
    const QString& subtitle = line.subtitle;
    // With heights of 16 and 15 the pair takes 16 + 15 + 2 = 33; in a 56 high card it starts at
    // (56 - 33) / 2 = 11 and the second line at 11 + 18 = 29. Without a subtitle the title is
    // centred alone.
    const int lines = subtitle.isEmpty() ? boldMetrics.height() : boldMetrics.height() + plainMetrics.height() + 2;
    int y = inner.top() + (inner.height() - lines) / 2;
    p->setFont(bold);
    p->setPen(option.palette.color(QPalette::WindowText));
    p->drawText(QRect(inner.left(), y, inner.width(), boldMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                boldMetrics.elidedText(title, Qt::ElideRight, inner.width()));
    if (!subtitle.isEmpty()) {
      y += boldMetrics.height() + 2;
      p->setFont(option.font);
      p->setPen(t.semantic.muted);
      p->drawText(QRect(inner.left(), y, inner.width(), plainMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                  plainMetrics.elidedText(subtitle, Qt::ElideRight, inner.width()));
    }
    p->restore();
  }
};

}  // namespace

ReportCardListModel::ReportCardListModel(int count, ReportCardLineAt lineAt, QObject* parent)
    : QAbstractListModel(parent), count_(count), lineAt_(std::move(lineAt)) {}

int ReportCardListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count_; }

QVariant ReportCardListModel::data(const QModelIndex& index, int role) const {
  // The report panels' callbacks index their rows unchecked, so a row past the end must stop here.
  if (!index.isValid() || index.row() >= count_) return {};
  const ReportCardLine l = line(index.row());
  switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
      return l.title;
    case SubtitleRole:
      return l.subtitle;
    case NoteRole:
      return l.note;
    case AmountRole:
      return l.amount;
    case AmountColorRole:
      return l.amountColor;
    case TrailingRole:
      return l.trailing;
    default:
      return {};
  }
}

ReportCardList::ReportCardList(int count, ReportCardLineAt lineAt, QWidget* parent)
    : QListView(parent), model_(new ReportCardListModel(count, std::move(lineAt), this)) {
  setUp();
}

void ReportCardList::setUp() {
  // The delegate casts index.model() to ReportCardListModel unchecked, so a proxy model can't be
  // set in its place.
  setModel(model_);
  // setItemDelegate doesn't take ownership; the parent passed here does.
  setItemDelegate(new ReportCardDelegate(this));
  // Lets the view measure one row for all, which keeps a long list cheap.
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::NoSelection);
  setFocusPolicy(Qt::NoFocus);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->setAutoFillBackground(false);
  setAttribute(Qt::WA_TranslucentBackground);
  // The panel scrolls; the view shows every line and paints the visible ones.
  setFixedHeight(sizeHint().height());
}

// 3 rows give 3 * 64 = 192. The product is made in 64 bits, as an int would overflow from
// 33,554,432 rows on, before min could cap it.
QSize ReportCardList::sizeHint() const {
  // Past Qt's widget height limit (262,000 lines) the last ones stay out of reach.
  return {QListView::sizeHint().width(),
          int(std::min<qint64>(qint64(model_->rowCount()) * kLineHeight, QWIDGETSIZE_MAX))};
}

#include "moc_report_card_list.cpp"

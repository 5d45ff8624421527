#include "ui/widgets/card_grid_view.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

CardGridView::CardGridView(ColumnRule columns, HeightRule height, int spacing, QWidget* parent)
    : QListView(parent), columnRule_(std::move(columns)), heightRule_(std::move(height)), spacing_(spacing) {
  setViewMode(QListView::ListMode);
  setFlow(QListView::LeftToRight);
  setWrapping(true);
  setResizeMode(QListView::Adjust);
  setMovement(QListView::Static);
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::NoSelection);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameShape(QFrame::NoFrame);
  setMouseTracking(true);
  viewport()->setAttribute(Qt::WA_Hover);
  viewport()->setAutoFillBackground(false);
  setStyleSheet(QStringLiteral("QListView{background:transparent;border:none;}"));
  verticalScrollBar()->setSingleStep(24);
  relayout();
}

QRect CardGridView::cardRect(const QRect& cell) const {
  return QRect(cell.topLeft(), card_).translated(spacing_ / 2, spacing_ / 2);
}

QRect CardGridView::cardRectIn(const QStyleOptionViewItem& option) {
  if (auto* grid = qobject_cast<const CardGridView*>(option.widget)) return grid->cardRect(option.rect);
  return option.rect;
}

void CardGridView::resizeEvent(QResizeEvent* event) {
  relayout();
  QListView::resizeEvent(event);
}

void CardGridView::relayout() {
  // The width the cells may take. While its scroll bar is hidden the list
  // keeps room for it when it wraps, so the cells must fit in what is left.
  // The room is the bar's own width (a style sheet may make it narrower than
  // the style's extent): a different figure flips the columns each time the
  // bar shows or hides, and the grid relays itself out without end.
  const int bar = verticalScrollBar()->isVisible() ? 0 : verticalScrollBar()->sizeHint().width();
  const int width = std::max(1, viewport()->width() - bar - 1);
  columns_ = std::max(1, columnRule_(width));
  const int cell = std::max(1, width / columns_);
  const int cardWidth = std::max(1, cell - spacing_);
  card_ = QSize(cardWidth, std::max(1, heightRule_(cardWidth)));
  const QSize grid(cell, card_.height() + spacing_);
  if (gridSize() != grid) setGridSize(grid);
}

#include "moc_card_grid_view.cpp"

#pragma once
// A scrolling grid of equal cards over a list model, painted by a delegate:
// the columns follow the width by a rule, the card height follows the card
// width, and only the cards on screen cost anything.
//
//   auto* grid = new CardGridView([](int w) { return std::clamp(w / 220, 2, 6); },
//                                 [](int cardWidth) { return 190; }, 16, parent);
//   grid->setModel(model);
//   grid->setItemDelegate(delegate);  // sizeHint may ask grid->cardSize()
//
// Each cell is the card plus the spacing; the delegate draws the card in
// cardRect(option.rect), so neighbours stand `spacing` apart.

#include <QListView>
#include <functional>

class CardGridView : public QListView {
  Q_OBJECT
public:
  using ColumnRule = std::function<int(int width)>;
  using HeightRule = std::function<int(int cardWidth)>;

  CardGridView(ColumnRule columns, HeightRule height, int spacing, QWidget* parent = nullptr);

  int columns() const { return columns_; }
  QSize cardSize() const { return card_; }
  // The card inside a cell given to the delegate.
  QRect cardRect(const QRect& cell) const;
  static QRect cardRectIn(const QStyleOptionViewItem& option);

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void relayout();

  ColumnRule columnRule_;
  HeightRule heightRule_;
  int spacing_;
  int columns_ = 1;
  QSize card_;
};

#pragma once
// A layout that places its items left to right at their preferred width and
// wraps onto a new line when the next one does not fit, so a row of chips
// never squeezes a label. An item wider than the whole line gets the line.
// setFlushRight(true) keeps each line against the right edge instead.
//
//   auto* chips = new FlowLayout(8, 8);   // horizontal and vertical gaps
//   chips->addWidget(new QPushButton(QStringLiteral("Transferencia")));

#include <QLayout>
#include <QList>

class FlowLayout : public QLayout {
public:
  explicit FlowLayout(int horizontalGap = 8, int verticalGap = 8, QWidget* parent = nullptr);
  ~FlowLayout() override;

  void setFlushRight(bool on) {
    flushRight_ = on;
    invalidate();
  }

  void addItem(QLayoutItem* item) override;
  int count() const override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;

  Qt::Orientations expandingDirections() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect& rect) override;

private:
  // Lays the items out in `rect` (only measures when `apply` is false); the height used.
  int arrange(const QRect& rect, bool apply) const;

  QList<QLayoutItem*> items_;
  int hGap_;
  int vGap_;
  bool flushRight_ = false;
};

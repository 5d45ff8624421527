#pragma once
// A raised container: the raised surface colour, a hairline border, corner
// radius 16, the card shadow, and its content 24 in from every side.

#include <QFrame>

class QLayout;

class AppCard : public QFrame {
  Q_OBJECT
public:
  explicit AppCard(QWidget* parent = nullptr);
  // A card around `child` (taken over).
  explicit AppCard(QWidget* child, QWidget* parent);

  // Puts `layout` inside the card's padding.
  void setContentLayout(QLayout* layout);
  void setChild(QWidget* child);

  static constexpr int padding = 24;
  static constexpr int radius = 16;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  int shadowMargin() const;
};

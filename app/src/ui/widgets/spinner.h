#pragma once
// An indeterminate circular progress indicator: an arc that turns while the
// widget is shown.
//
//   auto* busy = new Spinner(40, 4, AppTheme::current().scheme.primary, this);

#include <QColor>
#include <QTimer>
#include <QWidget>

class Spinner : public QWidget {
public:
  Spinner(int size, qreal stroke, QColor color, QWidget* parent = nullptr);

  void setColor(QColor color);
  bool isSpinning() const { return timer_.isActive(); }

protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  QTimer timer_;
  int angle_ = 0;
  qreal stroke_;
  QColor color_;
};

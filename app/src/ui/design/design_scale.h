#pragma once
// Design units: screens are laid out against 1440 × 900 logical pixels. A width
// scales by window width ÷ 1440, a height by window height ÷ 900, a font size
// like a width, a radius by the smaller factor. The application root feeds the
// window size; before that every factor is 1.

#include <QSize>

class DesignScale {
public:
  static constexpr int designWidth = 1440;
  static constexpr int designHeight = 900;

  static qreal widthFactor();
  static qreal heightFactor();
  static qreal radiusFactor();

  static qreal w(qreal designWidthValue) { return designWidthValue * widthFactor(); }
  static qreal h(qreal designHeightValue) { return designHeightValue * heightFactor(); }
  static qreal sp(qreal designFontSize) { return designFontSize * widthFactor(); }
  static qreal r(qreal designRadius) { return designRadius * radiusFactor(); }
  // Rounded to whole pixels, for widget sizes and style sheets.
  static int wi(qreal v);
  static int hi(qreal v);
  static int spi(qreal v);
  static int ri(qreal v);

  // Answers whether the factors changed.
  static bool setWindowSize(QSize size);
  static QSize windowSize();
};

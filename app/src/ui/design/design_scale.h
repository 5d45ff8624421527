#pragma once
// Design units: screens are laid out against 1440 × 900 logical pixels. A width
// scales by window width ÷ 1440, a height by window height ÷ 900, a font size
// like a width, a radius by the smaller factor.
//
// A scale is a value: a default one is the design size (every factor 1). Each
// provider container holds one (designScaleProvider), which the application
// root it builds feeds with its window size, so two roots of different sizes
// each lay out against their own. Code with a `Ref` reads it there; a widget
// reads the one of the root it lives under:
//
//   const DesignScale& s = DesignScale::of(this);
//   setFixedHeight(s.hi(52));

#include "base/state/provider.h"

#include <QSize>
#include <functional>

class QWidget;

class DesignScale {
public:
  static constexpr int designWidth = 1440;
  static constexpr int designHeight = 900;

  DesignScale() = default;
  explicit DesignScale(QSize windowSize) { setWindowSize(windowSize); }

  qreal widthFactor() const { return qreal(window_.width()) / designWidth; }
  qreal heightFactor() const { return qreal(window_.height()) / designHeight; }
  qreal radiusFactor() const;

  qreal w(qreal designWidthValue) const { return designWidthValue * widthFactor(); }
  qreal h(qreal designHeightValue) const { return designHeightValue * heightFactor(); }
  qreal sp(qreal designFontSize) const { return designFontSize * widthFactor(); }
  qreal r(qreal designRadius) const { return designRadius * radiusFactor(); }
  // Rounded to whole pixels, for widget sizes and style sheets.
  int wi(qreal v) const;
  int hi(qreal v) const;
  int spi(qreal v) const;
  int ri(qreal v) const;

  // Answers whether the factors changed; an empty size changes nothing.
  bool setWindowSize(QSize size);
  QSize windowSize() const { return window_; }

  // The scale of the root `from` lives under: the first owner among `from` and
  // its ancestors, through the windows that own a parentless window too. A
  // widget under no root yet (built before it is shown) takes the root of the
  // active window, else of the first shown window that holds one; the design
  // size when there is none.
  static const DesignScale& of(const QWidget* from);

private:
  QSize window_{designWidth, designHeight};
};

// The widget whose window a parentless window (a native dialog) was opened
// over; none for a window opened over nothing.
const QWidget* transientOwner(const QWidget* window);

// A widget that answers the scale its subtree lays out against derives from
// this too; DesignScale::of finds it. The application root does, and so does a
// page or dialog built before it joins the root, answering its container's
// scale, so that what it builds takes the root's figures from the start.
class DesignScaleOwner {
public:
  virtual ~DesignScaleOwner() = default;
  virtual const DesignScale& designScale() const = 0;
};

// Runs `apply` with the scale `widget` lays out against now, and again when it
// is shown or moves under another parent while that scale's size differs from
// the last one applied: for figures set on a widget built before it joins its
// root (a dialog's content, a page), which then takes its root's figures. One
// per widget: a later call replaces the earlier one.
void applyAtDesignScale(QWidget* widget, std::function<void(const DesignScale&)> apply);

// The container's scale: the design size until its root is laid out.
extern const Provider<DesignScale> designScaleProvider;

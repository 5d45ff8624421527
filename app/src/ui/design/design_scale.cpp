/*
 * Converts design units to pixels for one window size and finds the size that applies to a given
 * widget. The search climbs from the widget to an owner, then tries the windows in use, and ends
 * at a constant scale. ScaledFigures relies on that search: it filters its widget's events and
 * runs the callback again when the size found differs.
 */
#include "ui/design/design_scale.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>

// For a 1920 × 1080 window the factors are 1.333 and 1.2, so radii use 1.2 and ri(12) gives 14.
qreal DesignScale::radiusFactor() const { return std::min(widthFactor(), heightFactor()); }

int DesignScale::wi(qreal v) const { return int(std::lround(w(v))); }
int DesignScale::hi(qreal v) const { return int(std::lround(h(v))); }
// Never below 1, because Qt rejects a pixel font size of 0.
int DesignScale::spi(qreal v) const { return std::max(1, int(std::lround(sp(v)))); }
int DesignScale::ri(qreal v) const { return int(std::lround(r(v))); }

bool DesignScale::setWindowSize(QSize size) {
  if (size.width() <= 0 || size.height() <= 0 || size == window_) return false;
  window_ = size;
  return true;
}

// `window` must not be null. The native handle exists only once the window has been created, so
// before that the answer is null.
const QWidget* transientOwner(const QWidget* window) {
  const QWindow* handle = window->windowHandle();
  const QWindow* owner = handle ? handle->transientParent() : nullptr;
  if (!owner) return nullptr;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top != window && top->windowHandle() == owner) return top;
  }
  return nullptr;
}

namespace {

// The first owner in `window`'s tree, nearest levels first (a root sits a few
// levels below its window).
const DesignScaleOwner* ownerWithin(const QWidget* window) {
  // Breadth first over six levels, the window itself being level 0; the limit keeps the search
  // short in deep widget trees.
  QList<const QWidget*> level{window};
  for (int depth = 0; depth < 6 && !level.isEmpty(); ++depth) {
    QList<const QWidget*> next;
    for (const QWidget* w : level) {
      if (const auto* owner = dynamic_cast<const DesignScaleOwner*>(w)) return owner;
      for (const QWidget* child : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) next.append(child);
    }
    level = std::move(next);
  }
  return nullptr;
}

// For a widget built before it joins any root (a dialog's content measured in
// its constructor): the root of the window the user works in, else of the
// first window that holds one.
const DesignScaleOwner* rootInUse() {
  if (const QWidget* active = QApplication::activeWindow()) {
    if (const DesignScaleOwner* owner = ownerWithin(active)) return owner;
  }
  for (const QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible()) continue;
    if (const DesignScaleOwner* owner = ownerWithin(top)) return owner;
  }
  return nullptr;
}

}  // namespace

// The reference belongs to the owner found, so it should not be kept beyond that owner's life.
const DesignScale& DesignScale::of(const QWidget* from) {
  static const DesignScale design;  // a constant: the design size
  const QWidget* w = from;
  while (w) {
    if (const auto* owner = dynamic_cast<const DesignScaleOwner*>(w)) return owner->designScale();
    // parentWidget() also leads out of a dialog that has a parent; transientOwner() is needed just
    // for windows without one.
    const QWidget* up = w->parentWidget();
    w = up ? up : (w->isWindow() ? transientOwner(w) : nullptr);
  }
  if (const DesignScaleOwner* root = rootInUse()) return root->designScale();
  return design;
}

namespace {

class ScaledFigures : public QObject {
public:
  ScaledFigures(QWidget* widget, std::function<void(const DesignScale&)> apply)
      : QObject(widget), widget_(widget), apply_(std::move(apply)) {
    widget->installEventFilter(this);
    run();
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget_ && (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)) {
      // Comparing sizes avoids running the callback on each show when nothing changed.
      if (DesignScale::of(widget_).windowSize() != applied_) run();
    }
    // The event is only observed; returning true would keep it from the widget.
    return false;
  }

private:
  void run() {
    const DesignScale& scale = DesignScale::of(widget_);
    applied_ = scale.windowSize();
    apply_(scale);
  }

  QWidget* widget_;
  std::function<void(const DesignScale&)> apply_;
  QSize applied_;
};

}  // namespace

void applyAtDesignScale(QWidget* widget, std::function<void(const DesignScale&)> apply) {
  if (!widget) return;
  // The earlier filter is removed and deleted first, so two callbacks never compete over the same
  // figures.
  for (QObject* child : widget->children()) {
    if (auto* earlier = dynamic_cast<ScaledFigures*>(child)) {
      widget->removeEventFilter(earlier);
      delete earlier;
      break;
    }
  }
  // Not leaked: the widget becomes its parent and deletes it.
  new ScaledFigures(widget, std::move(apply));
}

const Provider<DesignScale> designScaleProvider("designScaleProvider",
                                                [](Ref&) { return std::make_unique<DesignScale>(); });

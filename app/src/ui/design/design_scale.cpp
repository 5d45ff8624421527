#include "ui/design/design_scale.h"

#include <algorithm>
#include <cmath>

namespace {
QSize g_window(DesignScale::designWidth, DesignScale::designHeight);
}

qreal DesignScale::widthFactor() { return qreal(g_window.width()) / designWidth; }
qreal DesignScale::heightFactor() { return qreal(g_window.height()) / designHeight; }
qreal DesignScale::radiusFactor() { return std::min(widthFactor(), heightFactor()); }

int DesignScale::wi(qreal v) { return int(std::lround(w(v))); }
int DesignScale::hi(qreal v) { return int(std::lround(h(v))); }
int DesignScale::spi(qreal v) { return std::max(1, int(std::lround(sp(v)))); }
int DesignScale::ri(qreal v) { return int(std::lround(r(v))); }

bool DesignScale::setWindowSize(QSize size) {
  if (size.width() <= 0 || size.height() <= 0 || size == g_window) return false;
  g_window = size;
  return true;
}

QSize DesignScale::windowSize() { return g_window; }

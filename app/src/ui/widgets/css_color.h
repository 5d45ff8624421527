#pragma once
// Colours in style sheets keep their alpha (name() would drop it and turn a
// faint hairline black).

#include <QColor>
#include <QString>

inline QString cssColor(const QColor& c) {
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

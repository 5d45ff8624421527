#include "ui/widgets/key_focus.h"

#include <QWidget>

QWidget* keyReceiverIn(const QWidget* w) {
  if (!w) return nullptr;
  QWidget* focus = w->window()->focusWidget();
  return focus && focus->isVisible() ? focus : nullptr;
}

bool holdsKeyFocus(const QWidget* w) {
  if (!w) return false;
  while (w->focusProxy()) w = w->focusProxy();
  return keyReceiverIn(w) == w;
}

bool keyFocusWithin(const QWidget* w) {
  const QWidget* focus = keyReceiverIn(w);
  return focus && (focus == w || w->isAncestorOf(focus));
}

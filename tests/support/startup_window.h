#pragma once
// A window in the state the start-up leaves it in, and keys sent to it as the
// platform sends them.
//
// The start-up changes the shown window's title-bar style, which a QWidget
// does by hiding and showing the window, then raises and activates it. Done
// like that, QApplication's active window and focus widget stay null while
// the window keeps the focus and sends every key to its own focus widget: what
// the app decides about keys and focus has to hold in that state too.

#include <QString>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "support/event_loop.h"

namespace testing_support {

inline void replayStartupWindowCalls(QWidget* window) {
  window->show();
  (void)QTest::qWaitForWindowExposed(window);
  // Changing a flag of a shown window hides it; the caller shows it again.
  window->setWindowFlag(Qt::FramelessWindowHint, !window->windowFlags().testFlag(Qt::FramelessWindowHint));
  window->show();
  window->raise();
  window->activateWindow();
  drainEvents();
}

inline void typeInto(QWidget* window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(window->windowHandle(), Qt::Key(key), modifiers);
}

inline void typeInto(QWidget* window, const QString& text) {
  for (const QChar c : text) QTest::keyClick(window->windowHandle(), c.toLatin1());
}

}  // namespace testing_support

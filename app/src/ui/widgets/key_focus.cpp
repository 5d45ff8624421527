/*
 * Answers focus questions from the window's own focus widget and gives a form's field its first
 * focus. keyReceiverIn serves both predicates and StartTyping, which waits for the form's first
 * show, acts once on a later event loop turn and then deletes itself.
 */
#include "ui/widgets/key_focus.h"

#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

QWidget* keyReceiverIn(const QWidget* w) {
  if (!w) return nullptr;
  QWidget* focus = w->window()->focusWidget();
  return focus && focus->isVisible() ? focus : nullptr;
}

bool holdsKeyFocus(const QWidget* w) {
  if (!w) return false;
  while (w->focusProxy()) w = w->focusProxy();
  // By now w is the end of its proxy chain, the widget that really takes the focus.
  return keyReceiverIn(w) == w;
}

bool keyFocusWithin(const QWidget* w) {
  const QWidget* focus = keyReceiverIn(w);
  return focus && (focus == w || w->isAncestorOf(focus));
}

namespace {

class StartTyping : public QObject {
public:
  // Parented to the form, so it cannot outlive it; the guarded pointers turn null if the field
  // goes first.
  StartTyping(QWidget* form, QWidget* field) : QObject(form), form_(form), field_(field) {
    form->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == form_ && event->type() == QEvent::Show) {
      // One show is enough: later shows leave the focus alone.
      form_->removeEventFilter(this);
      // After the popup's own focus step, which runs as it is shown.
      QTimer::singleShot(0, this, [this] { take(); });
    }
    return false;
  }

private:
  void take() {
    if (form_ && field_ && field_->isEnabled() && field_->isVisible()) {
      QWidget* typing = keyReceiverIn(form_);
      // Typing already started elsewhere in the form: leave it there.
      const bool elsewhere = typing && form_->isAncestorOf(typing) && typing != field_ &&
                             (qobject_cast<QLineEdit*>(typing) || qobject_cast<QTextEdit*>(typing));
      if (!elsewhere) field_->setFocus(Qt::PopupFocusReason);
    }
    deleteLater();
  }

  QPointer<QWidget> form_;
  QPointer<QWidget> field_;
};

}  // namespace

void startTypingIn(QWidget* form, QWidget* field) {
  if (form && field) new StartTyping(form, field);
}

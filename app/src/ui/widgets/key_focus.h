#pragma once
// Who gets the keys, asked of the window itself. QApplication's focus widget
// and active window can stay null after the window was hidden and shown again
// (a title-bar change does that) while the window still sends every key to its
// own focus widget; so nothing here reads them, nor QWidget::hasFocus().
//
//   if (holdsKeyFocus(root_)) ...              // instead of root_->hasFocus()
//   QWidget* typing = keyReceiverIn(this);     // instead of QApplication::focusWidget()

class QWidget;

// The widget the keys of `w`'s window go to (null when none has the focus).
QWidget* keyReceiverIn(const QWidget* w);
// True when `w` (or the widget it passes its focus to) is that widget.
bool holdsKeyFocus(const QWidget* w);
// True when that widget is `w` or inside it.
bool keyFocusWithin(const QWidget* w);

// A form whose first job is typing starts with `field` focused: when `form`
// is first shown (a popup gives the first button of its chain the focus as it
// opens, the close button of a form's header), `field` takes it on the next
// turn, unless the user already moved it inside the form.
//
//   startTypingIn(this, amount_);   // in the form's constructor
void startTypingIn(QWidget* form, QWidget* field);

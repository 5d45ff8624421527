#pragma once
// Wraps one input control of a form. On a touch terminal, while the on-screen
// keyboard covers more than 120 logical pixels of the window and the control
// has focus, a floating copy of the control is shown in a panel at the top of
// the window, so the user sees what is typed. "Listo" ends the editing.
//
//   auto* field = new KeyboardFloatingField(ref, [model](QWidget* parent) {
//     auto* edit = new QLineEdit(parent);
//     bindToModel(edit, model);                 // both copies edit the same text
//     return edit;
//   }, QStringLiteral("Monto"));
//
// The feature is on only where the general settings switch it on; the switch
// is read at every synchronisation through the reader installed with
// setFeatureSwitch (off while there is none).

#include "base/state/provider_container.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class GeneralSettingsModel;
class QFrame;

// The part of the window covered by the on-screen keyboard (0 on a desktop).
// The platform layer, or a test, sets it; a keyboard that reported a part is
// present from then on, also while it is hidden.
class KeyboardInsets : public QObject {
  Q_OBJECT
public:
  static KeyboardInsets& instance();
  int bottom() const { return bottom_; }
  void setBottom(int pixels);
  bool hasOnScreenKeyboard() const { return present_; }
  void setOnScreenKeyboard(bool present) { present_ = present; }

signals:
  void changed();

private:
  int bottom_ = 0;
  bool present_ = false;
};

// The setting "Evitar que el teclado tape los campos" in effect: on, on a
// terminal with an on-screen keyboard. There a field is not focused on its
// own (no keyboard pops up) and Enter in a count only leaves the field; on a
// desktop without one the setting changes nothing.
bool keepsFieldsClearOfKeyboard(const GeneralSettingsModel* settings);

class KeyboardFloatingField : public QWidget {
  Q_OBJECT
public:
  using Builder = std::function<QWidget*(QWidget* parent)>;

  KeyboardFloatingField(Ref ref, Builder builder, QString label = {}, bool multiline = false,
                        QWidget* parent = nullptr);
  ~KeyboardFloatingField() override;

  // Run once the floating copy is shown and focused (to select its text, say).
  void setOnShown(std::function<void(QWidget* floatingControl)> onShown) { onShown_ = std::move(onShown); }

  QWidget* control() const { return control_; }
  QWidget* floatingControl() const { return floating_; }
  bool isPanelShown() const { return panel_ != nullptr; }

  static constexpr int keyboardThreshold = 120;

  static void setFeatureSwitch(std::function<bool(const Ref&)> reader);

  // Runs a pending synchronisation now (tests).
  void synchronise();

private:
  void scheduleSync();
  void showPanel();
  void hidePanel();

  Ref ref_;
  Builder builder_;
  QString label_;
  bool multiline_;
  std::function<void(QWidget*)> onShown_;
  QPointer<QWidget> control_;
  QPointer<QFrame> panel_;
  QPointer<QWidget> floating_;
  bool syncQueued_ = false;
};

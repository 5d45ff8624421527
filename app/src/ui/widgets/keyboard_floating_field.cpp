/*
 * Puts a second copy of a form control in a panel at the top of the window while the keyboard
 * covers enough of it. Inset changes and application focus changes both lead to scheduleSync,
 * which queues one synchronise; that call works out from the switch, the insets and the focus
 * whether a panel is due, and shows or hides it. The copy comes from the same builder as the
 * control, so the two share a text only through what the builder binds them to.
 */
#include "ui/widgets/keyboard_floating_field.h"

#include "domain/settings/general_settings_model.h"
#include "ui/design/app_theme.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/key_focus.h"

#include <QApplication>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdio>
#include <exception>

namespace {
// A local static is built at its first use, so a reader can be installed before there is a field.
std::function<bool(const Ref&)>& featureSwitch() {
  static std::function<bool(const Ref&)> reader;
  return reader;
}

bool hasFocusWithin(const QWidget* w) { return w && keyFocusWithin(w); }
}  // namespace

KeyboardInsets& KeyboardInsets::instance() {
  static KeyboardInsets insets;
  return insets;
}

bool keepsFieldsClearOfKeyboard(const GeneralSettingsModel* settings) {
  return settings && settings->keyboardFloatingFieldsEnabled && KeyboardInsets::instance().hasOnScreenKeyboard();
}

// A height above 0 marks the keyboard present even when the height is unchanged, because that test
// comes before the early return. After 300 and then 0, present_ stays true.
void KeyboardInsets::setBottom(int pixels) {
  if (pixels > 0) present_ = true;
  if (pixels == bottom_) return;
  bottom_ = pixels;
  emit changed();
}

void KeyboardFloatingField::setFeatureSwitch(std::function<bool(const Ref&)> reader) {
  featureSwitch() = std::move(reader);
}

KeyboardFloatingField::KeyboardFloatingField(Ref ref, Builder builder, QString label, bool multiline, QWidget* parent)
    : QWidget(parent),
      ref_(std::move(ref)),
      builder_(std::move(builder)),
      label_(std::move(label)),
      multiline_(multiline) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  control_ = builder_ ? builder_(this) : nullptr;
  if (control_) layout->addWidget(control_);
  connect(&KeyboardInsets::instance(), &KeyboardInsets::changed, this, &KeyboardFloatingField::scheduleSync);
  connect(qApp, &QApplication::focusChanged, this, [this] { scheduleSync(); });
}

KeyboardFloatingField::~KeyboardFloatingField() {
  // The focused control is deleted after this body, and the focus change it
  // causes must not reach this half-destroyed field.
  disconnect(qApp, nullptr, this, nullptr);
  disconnect(&KeyboardInsets::instance(), nullptr, this, nullptr);
  // The panel is a child of the window, so deleting the field alone would leave it on screen.
  hidePanel();
}

// Several signals before the queued call runs end in one synchronise, and the delay lets a focus
// move finish before it is judged.
void KeyboardFloatingField::scheduleSync() {
  if (syncQueued_) return;
  syncQueued_ = true;
  QMetaObject::invokeMethod(this, &KeyboardFloatingField::synchronise, Qt::QueuedConnection);
}

void KeyboardFloatingField::synchronise() {
  syncQueued_ = false;
  const auto& reader = featureSwitch();
  bool enabled = false;
  try {
    enabled = reader && ref_.isValid() && reader(ref_);
  } catch (...) {
    enabled = false;  // settings not readable: treated as off
  }
  const bool keyboardShown = KeyboardInsets::instance().bottom() > keyboardThreshold;
  // Showing the panel moves the focus from the control to the copy, so both count; with the
  // control alone the panel would close as soon as the copy took over.
  const bool active = hasFocusWithin(control_) || hasFocusWithin(floating_);
  if (enabled && keyboardShown && active) {
    if (!panel_) showPanel();
  } else if (panel_) {
    hidePanel();
  }
}

void KeyboardFloatingField::showPanel() {
  try {
    QWidget* host = window();
    if (!host || host == this || !builder_) return;
    const AppTheme& theme = AppTheme::current();
    auto* panel = new QFrame(host);
    panel->setObjectName(QStringLiteral("keyboardFloatingPanel"));
    panel->setStyleSheet(QStringLiteral("#keyboardFloatingPanel { background: %1; border-radius: 16px; }")
                             .arg(theme.semantic.surfaceRaised.name(QColor::HexArgb)));
    auto* shadow = new QGraphicsDropShadowEffect(panel);
    shadow->setColor(QColor(0, 0, 0, 89));
    shadow->setBlurRadius(20);
    shadow->setOffset(0, 4);
    panel->setGraphicsEffect(shadow);

    QLabel* caption = nullptr;
    if (!label_.isEmpty()) {
      caption = new QLabel(label_, panel);
      caption->setStyleSheet(QStringLiteral("color: %1; font-size: 13px; font-weight: 600;")
                                 .arg(theme.semantic.muted.name(QColor::HexArgb)));
    }
    QWidget* copy = builder_(panel);
    auto* done = new QToolButton(panel);
    done->setToolTip(QStringLiteral("Listo"));
    done->setIcon(appIcon(AppIcon::checkCircle, theme.scheme.primary, 28));
    done->setIconSize(QSize(28, 28));
    done->setAutoRaise(true);
    // The button takes no focus, so the copy keeps it until the handler clears it; the synchronise
    // that follows then finds no active control and hides the panel.
    done->setFocusPolicy(Qt::NoFocus);
    connect(done, &QToolButton::clicked, this, [this] {
      if (floating_) floating_->clearFocus();
      if (control_) control_->clearFocus();
      scheduleSync();
    });

    if (multiline_) {
      auto* column = new QVBoxLayout(panel);
      column->setContentsMargins(16, 12, 8, 12);
      auto* top = new QHBoxLayout;
      if (caption) top->addWidget(caption);
      top->addStretch(1);
      top->addWidget(done);
      column->addLayout(top);
      column->addWidget(copy);
    } else {
      auto* row = new QHBoxLayout(panel);
      row->setContentsMargins(16, 12, 8, 12);
      if (caption) {
        row->addWidget(caption);
        row->addSpacing(10);
      }
      row->addWidget(copy, 1);
      row->addWidget(done);
    }
    const int margin = 16;
    const int width = host->width() - 2 * margin;
    // heightForWidth is -1 when the panel's height does not depend on its width, and the size hint
    // serves instead. In a window 800 wide the panel is 768 wide.
    panel->setGeometry(margin, margin, width,
                       panel->heightForWidth(width) > 0 ? panel->heightForWidth(width) : panel->sizeHint().height());
    panel->show();
    panel->raise();
    panel_ = panel;
    floating_ = copy;
    // Focus moves to the copy once it is on screen.
    QMetaObject::invokeMethod(
        this,
        [this] {
          // hidePanel may have run since this call was queued, which leaves floating_ null.
          if (!floating_) return;
          floating_->setFocus(Qt::OtherFocusReason);
          if (onShown_) onShown_(floating_);
        },
        Qt::QueuedConnection);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "🔥 KeyboardFloatingField::showPanel ERROR: %s\n\n", e.what());
    hidePanel();
  } catch (...) {
    std::fprintf(stderr, "🔥 KeyboardFloatingField::showPanel ERROR: unknown error\n\n");
    hidePanel();
  }
}

// The pointers are cleared at once while deleteLater waits for the event loop, so events under way
// in the panel can finish. Without a panel this does nothing.
void KeyboardFloatingField::hidePanel() {
  if (panel_) {
    panel_->hide();
    panel_->deleteLater();
  }
  panel_ = nullptr;
  floating_ = nullptr;
}

#include "moc_keyboard_floating_field.cpp"

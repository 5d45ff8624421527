/*
 * Styles a push button by variant, sizes it to the design scale and runs one stored action on a
 * click. The variant is exposed as a dynamic property that a style sheet can select on. The scale
 * is looked up from the widget's place in the tree, so the metrics are set in the constructor and
 * taken again on a parent or style change and on every show.
 */
#include "ui/widgets/app_button.h"

#include "ui/design/design_scale.h"

#include <QEvent>

namespace {
const char* variantName(AppButtonVariant v) {
  switch (v) {
    case AppButtonVariant::secondary:
      return "secondary";
    case AppButtonVariant::tertiary:
      return "tertiary";
    case AppButtonVariant::primary:
      break;
  }
  return "primary";
}
}  // namespace

AppButton::AppButton(const QString& label, AppButtonVariant variant, QWidget* parent)
    : AppButton(label, variant, QIcon(), parent) {}

AppButton::AppButton(const QString& label, AppButtonVariant variant, const QIcon& icon, QWidget* parent)
    : QPushButton(label, parent), variant_(variant) {
  setProperty("variant", QLatin1String(variantName(variant)));
  setCursor(Qt::PointingHandCursor);
  if (!icon.isNull()) setIcon(icon);
  connect(this, &QPushButton::clicked, this, [this] {
    if (auto action = action_) action();  // a copy: the action may replace itself
  });
  applyMetrics();
}

void AppButton::setOnPressed(std::function<void()> action) {
  action_ = std::move(action);
  // Until this is first called the button is enabled, although a click then runs nothing.
  setEnabled(bool(action_));
}

void AppButton::applyMetrics() {
  const DesignScale& scale = DesignScale::of(this);
  setIconSize(QSize(20, 20));
  if (variant_ != AppButtonVariant::tertiary) {
    setFixedHeight(scale.hi(52));
  } else {
    setMinimumHeight(scale.hi(48));
  }
}

QSize AppButton::sizeHint() const {
  QSize hint = QPushButton::sizeHint();
  // Keeps the hint given to layouts equal to the fixed height from applyMetrics().
  if (variant_ != AppButtonVariant::tertiary) hint.setHeight(DesignScale::of(this).hi(52));
  return hint;
}

void AppButton::changeEvent(QEvent* event) {
  QPushButton::changeEvent(event);
  if (event->type() == QEvent::StyleChange || event->type() == QEvent::ParentChange) applyMetrics();
}

void AppButton::showEvent(QShowEvent* event) {
  // Built before its page joined the root, it took the design size then.
  applyMetrics();
  QPushButton::showEvent(event);
}

#include "moc_app_button.cpp"

#pragma once
// The common button: primary (raised, primary colour), secondary (outlined on
// the surface) or tertiary (text only). Primary and secondary are 52 high, at
// the design scale of the root the button lives under (taken again when it
// moves under one, is shown or restyled).
//
//   auto* pay = new AppButton(QStringLiteral("Cobrar"), AppButtonVariant::primary, this);
//   pay->setOnPressed([this] { openPayment(); });   // no action: disabled

#include <QPushButton>
#include <functional>

enum class AppButtonVariant { primary, secondary, tertiary };

class AppButton : public QPushButton {
  Q_OBJECT
public:
  explicit AppButton(const QString& label, AppButtonVariant variant = AppButtonVariant::primary,
                     QWidget* parent = nullptr);
  AppButton(const QString& label, AppButtonVariant variant, const QIcon& icon, QWidget* parent = nullptr);

  AppButtonVariant variant() const { return variant_; }
  // The action run on a click; an empty one disables the button.
  void setOnPressed(std::function<void()> action);

  QSize sizeHint() const override;

protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void applyMetrics();

  AppButtonVariant variant_;
  std::function<void()> action_;
};

#pragma once
// The floating round button that opens the support chat. It bobs gently soon
// after it first shows and when the pointer enters, and fades out of the way (staying in
// place, ignoring input) while the chat window is shown.
//
//   auto* fab = new SupportFab(ref, page);   // the page places it

#include <QPixmap>
#include <QPushButton>

#include "base/state/provider_container.h"

class QVariantAnimation;

class SupportFab : public QPushButton {
  Q_OBJECT
public:
  static constexpr int kBobMs = 900;
  // From the button's first frame to its greeting bob.
  static constexpr int kGreetingDelayMs = 400;
  explicit SupportFab(Ref ref, QWidget* parent = nullptr);

  // Whether the chat window is shown, so the button steps aside.
  bool isStandingAside() const { return aside_; }
  qreal lift() const { return lift_; }
  QSize sizeHint() const override { return {66, 74}; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;

private:
  void bob(int times);
  void follow();

  Ref ref_;
  QVariantAnimation* float_;
  QVariantAnimation* fadeAnim_;
  int bobsLeft_ = 0;
  qreal lift_ = 0;
  qreal scale_ = 1;
  qreal opacity_ = 1;
  QPixmap resting_;  // the button at rest, painted once per size, colour and pixel ratio
  QRgb restingFill_ = 0;
  bool aside_ = false;
  bool greeted_ = false;
  ProviderSubscription sub_;
};

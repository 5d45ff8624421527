#pragma once
// Page 3 of the setup wizard: "¡Listo para comenzar!". Its button marks the
// first setup completed and closes the wizard.

#include "base/state/provider_container.h"
#include "ui/design/design_scale.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>

class SetupButton;

class SetupStepFinish : public QWidget, public DesignScaleOwner {
  Q_OBJECT
public:
  // Built before it joins the root: its container's scale, for what it builds.
  const DesignScale& designScale() const override { return ref_.read(designScaleProvider); }
  // `close` removes the wizard.
  SetupStepFinish(Ref ref, std::function<void()> close, QWidget* parent = nullptr);

  SetupButton* finishButton() const { return finish_; }

  QCoro::Task<void> handleFinish();

private:
  Ref ref_;
  std::function<void()> close_;
  SetupButton* finish_;
  bool finishing_ = false;
};

#pragma once
// Page 0 of the setup wizard: the business name, phone, address and e-mail
// printed on invoices and reports. "Continuar" checks them, stores them in the
// invoice and closing print designs and the general settings, then advances.

#include "base/state/provider_container.h"
#include "ui/design/design_scale.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>

class QLineEdit;
class SetupButton;
class SetupNote;

class SetupStepBusiness : public QWidget, public DesignScaleOwner {
  Q_OBJECT
public:
  // Built before it joins the root: its container's scale, for what it builds.
  const DesignScale& designScale() const override { return ref_.read(designScaleProvider); }
  SetupStepBusiness(Ref ref, std::function<void()> next, QWidget* parent = nullptr);

  QLineEdit* nameField() const { return name_; }
  QLineEdit* phoneField() const { return phone_; }
  QLineEdit* addressField() const { return address_; }
  QLineEdit* emailField() const { return email_; }
  SetupButton* continueButton() const { return continue_; }
  QString errorText() const;

  QCoro::Task<void> handleNext();

protected:
  void showEvent(QShowEvent* event) override;

private:
  void fill();
  void refreshBusy();

  Ref ref_;
  std::function<void()> next_;
  QLineEdit* name_;
  QLineEdit* phone_;
  QLineEdit* address_;
  QLineEdit* email_;
  SetupNote* error_;
  SetupButton* continue_;
  bool shown_ = false;
  bool designFilled_ = false;
  bool emailFilled_ = false;
  bool saving_ = false;
  ProviderSubscription invoice_;
  ProviderSubscription general_;
  ProviderSubscription closing_;
};

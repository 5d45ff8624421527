#pragma once
// Page 1 of the setup wizard: a new password for the user "admin". It shows
// the installation's initial administrator password, takes the new one twice
// (each field with its own eye button), and stores it, or lets the user skip.

#include "base/state/provider_container.h"
#include "ui/design/design_scale.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class SetupButton;
class SetupNote;

class SetupStepAdminPassword : public QWidget, public DesignScaleOwner {
  Q_OBJECT
public:
  // Built before it joins the root: its container's scale, for what it builds.
  const DesignScale& designScale() const override { return ref_.read(designScaleProvider); }
  SetupStepAdminPassword(Ref ref, std::function<void()> next, QWidget* parent = nullptr);

  QLineEdit* newPasswordField() const { return password_; }
  QLineEdit* confirmationField() const { return confirmation_; }
  SetupButton* saveButton() const { return save_; }
  QPushButton* skipButton() const { return skip_; }
  // The chip's text: the initial administrator password once read.
  QString initialPassword() const;
  QString errorText() const;
  bool isSaving() const { return saving_; }

  QCoro::Task<void> handleSave();

private:
  QCoro::Task<void> loadInitialPassword();
  void setSaving(bool saving);

  Ref ref_;
  std::function<void()> next_;
  QLabel* chip_;
  SetupNote* error_;
  QLineEdit* password_;
  QLineEdit* confirmation_;
  QPushButton* skip_;
  SetupButton* save_;
  bool saving_ = false;
};

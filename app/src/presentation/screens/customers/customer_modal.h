#pragma once
// The customer form: a panel along the right edge that builds a
// CustomerModel from its fields and hands it to the caller's save action.
// It closes itself after a successful save; a failed save leaves it open.
//
//   showCustomerModal(this, [ref](CustomerModel c) -> QCoro::Task<void> { ... });          // new
//   showCustomerModal(this, save, customer);                                               // edit

#include "domain/models/customer_model.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

using CustomerSaveAction = std::function<QCoro::Task<void>(CustomerModel)>;

class CustomerModalForm : public QFrame {
  Q_OBJECT
public:
  static const QStringList& identificationTypes();  // "Cédula Fisica", "Cédula Juridica", "Pasaporte"

  CustomerModalForm(CustomerSaveAction onSave, std::optional<CustomerModel> customer, QWidget* parent = nullptr);

  // Validates, builds the model and awaits the save action; a second call
  // while one runs does nothing. The failure of the action passes on.
  QCoro::Task<void> saveCustomer();

  QLineEdit* nameField() const { return name_; }
  QLineEdit* identificationField() const { return identification_; }
  QLineEdit* phoneField() const { return phone_; }
  QLineEdit* emailField() const { return email_; }
  QLineEdit* addressField() const { return address_; }
  QComboBox* typeBox() const { return type_; }
  QLabel* nameError() const { return nameError_; }
  QPushButton* saveButton() const { return save_; }

protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void saveDetached();
  CustomerModel buildModel() const;

  CustomerSaveAction onSave_;
  std::optional<CustomerModel> customer_;
  QLineEdit* name_;
  QLineEdit* identification_;
  QComboBox* type_;
  QLineEdit* phone_;
  QLineEdit* email_;
  QLineEdit* address_;
  QLabel* nameError_;
  QPushButton* save_;
  bool saving_ = false;
};

// Puts the form up above everything (the root navigator) and returns at once.
CustomerModalForm* showCustomerModal(QWidget* context, CustomerSaveAction onSave,
                                     std::optional<CustomerModel> customer = std::nullopt);

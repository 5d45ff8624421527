#pragma once
// The customer form: a side panel of the catalogue (see catalogue_widgets.h)
// that builds a CustomerModel from its fields and hands it to the caller's
// save action. It closes itself after a successful save; a failed save leaves
// it open with its input. F2 saves from anywhere in the panel, Enter while the
// panel itself holds the focus (as when it opens).
//
//   showCustomerModal(this, [ref](CustomerModel c) -> QCoro::Task<void> { ... });          // new
//   showCustomerModal(this, save, customer, ref);                                          // edit

#include "base/state/provider_container.h"
#include "domain/customers/customer_model.h"
#include "ui/catalog/catalogue_widgets.h"

#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

using CustomerSaveAction = std::function<QCoro::Task<void>(CustomerModel)>;

class CustomerModalForm : public catalogue::SidePanel {
  Q_OBJECT
public:
  static const QStringList& identificationTypes();  // "Cédula Fisica", "Cédula Juridica", "Pasaporte"

  // `ref` feeds the fields' floating copies; without one they stay off.
  CustomerModalForm(CustomerSaveAction onSave, std::optional<CustomerModel> customer, QWidget* parent = nullptr,
                    Ref ref = {});

  // Validates, builds the model and awaits the save action; a second call
  // while one runs does nothing. The failure of the action passes on.
  QCoro::Task<void> saveCustomer();

  QLineEdit* nameField() const;
  QLineEdit* identificationField() const;
  QLineEdit* phoneField() const;
  QLineEdit* emailField() const;
  QLineEdit* addressField() const;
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
  catalogue::ProductTextField* name_;
  catalogue::ProductTextField* identification_;
  QComboBox* type_;
  catalogue::ProductTextField* phone_;
  catalogue::ProductTextField* email_;
  catalogue::ProductTextField* address_;
  QLabel* nameError_;
  QPushButton* save_;
  bool saving_ = false;
};

// Puts the form up above everything (the root navigator) and returns at once.
CustomerModalForm* showCustomerModal(QWidget* context, CustomerSaveAction onSave,
                                     std::optional<CustomerModel> customer = std::nullopt, Ref ref = {});

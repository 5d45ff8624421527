#pragma once
// The dialog in which one movement of a given type is entered for one
// employee: amount (digits grouped with "." while typing, at most 12) or, for
// overtime, the hours; the reason and who authorised it. Saving stores it in
// the active period and prints its voucher behind a waiting dialog.

#include "base/state/provider_container.h"
#include "store/payroll/employees_table.h"
#include "store/payroll/payroll_enums.h"

#include <QCoro/QCoroTask>
#include <QFrame>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class AddMovementForm : public QFrame {
  Q_OBJECT
public:
  AddMovementForm(Ref ref, Employee employee, MovementType type, QWidget* parent = nullptr);

  QLineEdit* amountField() const { return amount_; }
  QComboBox* hoursBox() const { return hours_; }
  QLineEdit* reasonField() const { return reason_; }
  QLineEdit* authorizedField() const { return authorized_; }
  QPushButton* saveButton() const { return save_; }
  // The messages under the fields after the last save ("" when none).
  QString amountError() const;
  QString reasonError() const;
  QString authorizedError() const;
  bool isWaiting() const { return waiting_; }

  QCoro::Task<void> save();

  // The title of each type ("Nuevo Vale", "Registrar Abono", "Movimiento", "Tiempo Extra", "Deducción").
  static QString titleFor(MovementType type);

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  bool validate();
  Ref ref_;
  Employee employee_;
  MovementType type_;
  QLineEdit* amount_ = nullptr;
  QComboBox* hours_ = nullptr;
  QLineEdit* reason_;
  QLineEdit* authorized_;
  QLabel* amountError_;
  QLabel* reasonError_;
  QLabel* authorizedError_;
  QPushButton* save_;
  QPushButton* cancel_;
  bool waiting_ = false;
  bool saving_ = false;
};

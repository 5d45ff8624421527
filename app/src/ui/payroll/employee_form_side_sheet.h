#pragma once
// The side sheet that creates, edits, deactivates or deletes one employee.
// The salary is typed as whole colones, digits grouped with "." (at most 12);
// an empty salary is refused with "Requerido".

#include "base/state/provider_container.h"
#include "store/payroll/employees_table.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QFrame>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

class EmployeeFormSideSheet : public QFrame {
  Q_OBJECT
public:
  EmployeeFormSideSheet(Ref ref, std::optional<Employee> employee, std::function<void()> onClose,
                        QWidget* parent = nullptr);

  QLineEdit* nameField() const { return name_; }
  QLineEdit* idField() const { return id_; }
  QLineEdit* phoneField() const { return phone_; }
  QLineEdit* emailField() const { return email_; }
  QLineEdit* positionField() const { return position_; }
  QLineEdit* salaryField() const { return salary_; }
  QString entryDateText() const;
  QString exitDateText() const;
  // The date fields: a tap opens the date picker.
  QPushButton* entryDateField() const { return entry_; }
  QPushButton* exitDateField() const { return exit_; }
  QString nameError() const;
  QString salaryError() const;
  QPushButton* deactivateButton() const { return deactivate_; }
  QPushButton* deleteButton() const { return delete_; }

  void setEntryDate(const QDateTime& at);
  void setExitDate(const QDateTime& at);

  QCoro::Task<void> saveEmployee();
  // After the confirmation dialog said yes.
  QCoro::Task<void> deactivateConfirmed();
  // After the confirmation dialog said yes; a refusal shows "Acción Bloqueada" with `blockedMessage`.
  QCoro::Task<void> deleteConfirmed();
  QString blockedMessage() const { return blocked_; }

  // "350,000" for a salary of whole colones.
  static QString salaryShown(double salary);
  // "05/03/2024"
  static QString formatDate(const QDateTime& at);
  // The message of a refused deletion.
  static QString deleteRefusalText(const QString& error);

private:
  // The picker on the held date (now for an exit date not set), 2000 to 2100;
  // a dismissed picker changes nothing.
  QCoro::Task<void> chooseDate(bool entry);
  QCoro::Task<void> confirmDeactivate();
  QCoro::Task<void> confirmDelete();
  bool validate();

  Ref ref_;
  std::optional<Employee> employee_;
  std::function<void()> onClose_;
  QLineEdit* name_;
  QLineEdit* id_;
  QLineEdit* phone_;
  QLineEdit* email_;
  QLineEdit* position_;
  QLineEdit* salary_;
  QPushButton* entry_;
  QPushButton* exit_;
  QLabel* nameError_;
  QLabel* salaryError_;
  QPushButton* deactivate_ = nullptr;
  QPushButton* delete_ = nullptr;
  QDateTime entryDate_;
  std::optional<QDateTime> exitDate_;
  QString blocked_;
  bool saving_ = false;
};

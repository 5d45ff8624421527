#pragma once
// "/planilla/vales": the active employees, found by name (case-insensitive,
// the search text untrimmed), each opening its financial modal.

#include "core/state/provider_container.h"
#include "infrastructure/database/tables/employees/employees_table.h"

#include <QFrame>
#include <QWidget>

class QGridLayout;
class QLabel;
class QLineEdit;

class EmployeeDebtCard : public QFrame {
  Q_OBJECT
public:
  EmployeeDebtCard(Ref ref, Employee employee, QWidget* parent = nullptr);
  const Employee& employee() const { return employee_; }
  QString positionText() const;
  void open();

protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  Ref ref_;
  Employee employee_;
  QLabel* position_;
};

class EmployeesDebtScreen : public QWidget {
  Q_OBJECT
public:
  explicit EmployeesDebtScreen(Ref ref, QWidget* parent = nullptr);
  QLineEdit* searchField() const { return search_; }
  QString countText() const;
  QString emptyText() const;
  std::vector<EmployeeDebtCard*> cards() const;

  // The active employees whose name contains `search`, ignoring case.
  static std::vector<Employee> matching(const std::vector<Employee>& all, const QString& search);

protected:
  void showEvent(QShowEvent* event) override;

private:
  void rebuild();
  Ref ref_;
  QLineEdit* search_;
  QLabel* count_;
  QLabel* empty_;
  QGridLayout* grid_;
  ProviderSubscription employees_;
  bool reloaded_ = false;
};

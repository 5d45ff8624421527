#pragma once
// The money side of one employee: who it is and whether a period is open, a
// summary (the salary card for the administrator view, else the movement
// totals), the four quick actions that open the movement form, and the list
// of the employee's movements of the open period.

#include "core/icons/app_icon.h"
#include "core/state/provider_container.h"
#include "infrastructure/database/tables/employees/employee_movements_table.h"
#include "infrastructure/database/tables/employees/employees_table.h"

#include <QFrame>

class QLabel;
class QVBoxLayout;

namespace payroll {

// A quick action: always tappable; muted with "Requiere periodo activo"
// without a period, muted with "Sin permiso de acceso" without the key.
class ActionButton : public QFrame {
  Q_OBJECT
public:
  enum class State { noPeriod, noPermission, ready };
  ActionButton(QString title, QString subtitle, AppIcon icon, QColor color, QWidget* parent = nullptr);
  void setState(State state, bool permissionMissing);
  State state() const { return state_; }
  QString subtitleText() const;
  void setOnTap(std::function<void()> tap) { tap_ = std::move(tap); }
  void tap() {
    if (tap_) tap_();
  }

protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  QString title_, subtitle_;
  AppIcon icon_;
  QColor color_;
  QLabel* iconLabel_;
  QLabel* titleLabel_;
  QLabel* subtitleLabel_;
  State state_ = State::ready;
  std::function<void()> tap_;
};

// One movement of the open period; a tap shows its detail.
class MovementItem : public QFrame {
  Q_OBJECT
public:
  MovementItem(Ref ref, EmployeeMovement movement, QWidget* parent = nullptr);
  QString labelText() const;
  QString amountText() const;
  // "- ₡5,000.00", "+ ₡1,000.00", or "2.5 Hrs" for an overtime note naming its hours.
  static QString listAmount(Ref ref, const EmployeeMovement& movement);

protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  Ref ref_;
  EmployeeMovement movement_;
  QLabel* label_;
  QLabel* amount_;
};

}  // namespace payroll

class EmployeeFinancialModal : public QFrame {
  Q_OBJECT
public:
  EmployeeFinancialModal(Ref ref, Employee employee, QWidget* parent = nullptr);

  bool showsPeriodWarning() const;
  std::vector<payroll::ActionButton*> actions() const { return actions_; }
  QString summaryTitle() const;  // "Salario Actual" or "Monto en Movimientos"
  QString salaryChipText() const;
  QString historyChipText() const;
  std::vector<payroll::MovementItem*> items() const;
  // True for "admin" in any letter case or a holder of "usuarios.eliminar".
  bool isAdminView() const;

  void refresh();

private:
  void onAction(MovementType type, const QString& key, const QString& denied);
  Ref ref_;
  Employee employee_;
  QLabel* warning_;
  QLabel* summaryTitle_;
  QLabel* summaryValue_;
  QLabel* summaryChip_;
  QLabel* summaryBase_;
  QLabel* historyChip_;
  QVBoxLayout* list_;
  std::vector<payroll::ActionButton*> actions_;
  ProviderSubscription period_;
  ProviderSubscription auth_;
  ProviderSubscription salary_;
  ProviderSubscription history_;
};

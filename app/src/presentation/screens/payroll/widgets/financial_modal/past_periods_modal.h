#pragma once
// One employee's closed payroll periods: the list on the left, the selected
// period's movements and what was paid on the right. The footer's figures
// come from the period's stored report; without a readable report they are
// an estimate, marked " (estimado)"; a report that left the employee out
// shows no figure.

#include "core/state/provider_container.h"
#include "infrastructure/database/tables/employees/employees_table.h"

#include <QFrame>

class QLabel;
class QVBoxLayout;

class PastPeriodsModal : public QFrame {
  Q_OBJECT
public:
  PastPeriodsModal(Ref ref, Employee employee, QWidget* parent = nullptr);

  int periodCount() const;
  void select(int index);
  QString headerText() const;
  QString footerLine() const;
  QString footerAmount() const;
  bool showsPaidTitle() const;
  QString countText() const;
  QString stateText() const;

  // "07 ene" / "21 ene 2026" with our own Spanish month table.
  static QString dayMonth(const QDateTime& at);
  static QString dayMonthYear(const QDateTime& at);

private:
  void refresh();
  Ref ref_;
  Employee employee_;
  int selected_ = 0;
  QVBoxLayout* sidebar_;
  QVBoxLayout* movements_;
  QLabel* header_;
  QLabel* count_;
  QLabel* paidTitle_;
  QLabel* footerLine_;
  QLabel* footerAmount_;
  QLabel* state_;
  ProviderSubscription past_;
};

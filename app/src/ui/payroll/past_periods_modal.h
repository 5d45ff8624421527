#pragma once
// One employee's closed payroll periods: the list on the left, the selected
// period's movements and what was paid on the right. The footer's figures
// come from the period's stored report; without a readable report they are
// an estimate, marked " (estimado)"; a report that left the employee out
// shows no figure. Both lists are painted over models: a weekly payroll adds
// 52 periods a year.

#include "base/state/provider_container.h"
#include "store/payroll/employees_table.h"

#include "store/payroll/employee_movements_table.h"
#include "store/payroll/payroll_periods_table.h"
#include "ui/widgets/painted_item.h"

#include <QAbstractListModel>
#include <QFrame>

class QLabel;
class QListView;
struct EmployeePeriodHistory;

// The movements of the selected closed period, as the holder gives them.
class PastMovementsModel : public QAbstractListModel {
  Q_OBJECT
public:
  enum Role { LabelRole = Qt::UserRole + 1, WhenRole, DetailRole, AmountRole, AmountColorRole, IconRole };
  PastMovementsModel(Ref ref, QObject* parent = nullptr) : QAbstractListModel(parent), ref_(ref) {}

  void setMovements(std::vector<EmployeeMovement> rows);

  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
  QVariant data(const QModelIndex& index, int role) const override;

private:
  Ref ref_;
  std::vector<EmployeeMovement> rows_;
};

// A row: the label and its date, the note and who authorised it in
// italics, the signed amount in the type's colour.
class PastMovementDelegate : public ClickableItemDelegate {
  Q_OBJECT
public:
  using ClickableItemDelegate::ClickableItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The periods of the sidebar, newest first, with the selected one marked.
class PastPeriodListModel : public QAbstractListModel {
  Q_OBJECT
public:
  enum Role { DatesRole = Qt::UserRole + 1, NameRole, SelectedRole };
  using QAbstractListModel::QAbstractListModel;

  void setPeriods(std::vector<PayrollPeriod> rows, int selected);
  void setSelected(int row);

  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
  QVariant data(const QModelIndex& index, int role) const override;

private:
  std::vector<PayrollPeriod> rows_;
  int selected_ = 0;
};

// A sidebar item: a calendar icon, the dates (bold when selected) and the
// name below; the selected one raised with a primary border. A tap selects it.
class PastPeriodItemDelegate : public ClickableItemDelegate {
  Q_OBJECT
public:
  using ClickableItemDelegate::ClickableItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class PastPeriodsModal : public QFrame {
  Q_OBJECT
public:
  PastPeriodsModal(Ref ref, Employee employee, QWidget* parent = nullptr);
  // 1050 wide on a window wider than 1100, else 95 % of it; 70 % of its height.
  QSize sizeHint() const override;

  int periodCount() const;
  void select(int index);
  QString headerText() const;
  QString footerLine() const;
  QString footerAmount() const;
  bool showsPaidTitle() const;
  QString countText() const;
  QString stateText() const;
  int selectedIndex() const { return selected_; }
  PastMovementsModel* movements() const { return movementRows_; }
  QListView* movementList() const { return movementList_; }
  PastPeriodListModel* periods() const { return periodRows_; }
  QListView* periodList() const { return periodList_; }
  PastPeriodItemDelegate* periodDelegate() const { return periodDelegate_; }

  // "07 ene" / "21 ene 2026" with our own Spanish month table.
  static QString dayMonth(const QDateTime& at);
  static QString dayMonthYear(const QDateTime& at);

private:
  void refresh();
  void showSelected(const std::vector<EmployeePeriodHistory>& rows);
  Ref ref_;
  Employee employee_;
  int selected_ = 0;
  QListView* periodList_;
  PastPeriodListModel* periodRows_;
  PastPeriodItemDelegate* periodDelegate_;
  QLabel* noMovements_;
  QListView* movementList_;
  PastMovementsModel* movementRows_;
  QLabel* header_;
  QLabel* count_;
  QLabel* paidTitle_;
  QLabel* footerLine_;
  QLabel* footerAmount_;
  QLabel* state_;
  ProviderSubscription past_;
};

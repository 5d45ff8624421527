#pragma once
// "/planilla/empleados": every employee as a card (1 to 4 columns by width),
// an active-only filter, and the side sheet to create or edit one. The cards
// are painted over a model; the view creates nothing per employee.

#include "base/state/provider_container.h"
#include "store/payroll/employees_table.h"
#include "ui/widgets/painted_item.h"

#include <QAbstractListModel>
#include <QWidget>

#include <optional>
#include <vector>

class CardGridView;
class QLabel;
class QPushButton;

// The employees shown, in the order of the employees holder.
class EmployeeListModel : public QAbstractListModel {
  Q_OBJECT
public:
  enum Role { AvatarRole = Qt::UserRole + 1, PositionRole, StatusRole, ActiveRole, LockedRole };
  using QAbstractListModel::QAbstractListModel;

  // `locked`: the user may not edit, so every card shows the lock.
  void setRows(std::vector<Employee> rows, bool locked);
  const Employee& employeeAt(int row) const { return rows_[size_t(row)]; }
  bool locked() const { return locked_; }

  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
  QVariant data(const QModelIndex& index, int role) const override;

private:
  std::vector<Employee> rows_;
  bool locked_ = false;
};

// The card: the initial (or the lock) in a round badge, the status pill,
// the name (struck through when inactive) and the position.
class EmployeeCardDelegate : public ClickableItemDelegate {
  Q_OBJECT
public:
  using ClickableItemDelegate::ClickableItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class EmployeesListScreen : public QWidget {
  Q_OBJECT
public:
  explicit EmployeesListScreen(Ref ref, QWidget* parent = nullptr);

  QPushButton* filterChip() const { return filter_; }
  QPushButton* newButton() const { return new_; }
  EmployeeListModel* model() const { return model_; }
  EmployeeCardDelegate* delegate() const { return delegate_; }
  CardGridView* grid() const { return grid_; }
  QString emptyText() const;
  int columns() const;

  // More than 1000 → 4, more than 700 → 3, more than 500 → 2, else 1.
  static int columnsFor(int width);

  // What a tap on the card of `row` does.
  void tapCard(int row);
  void openDrawer(std::optional<Employee> employee);

private:
  void rebuild();
  void showAccessDenied();
  Ref ref_;
  QPushButton* filter_;
  QPushButton* new_;
  QLabel* empty_;
  EmployeeListModel* model_;
  EmployeeCardDelegate* delegate_;
  CardGridView* grid_;
  bool onlyActive_ = false;
  ProviderSubscription employees_;
  ProviderSubscription auth_;
};

#pragma once
// "/planilla/vales": the active employees, found by name (case-insensitive,
// the search text untrimmed), each opening its financial modal. The cards are
// painted over a model; the search changes the model.

#include "base/state/provider_container.h"
#include "store/payroll/employees_table.h"
#include "ui/widgets/painted_item.h"

#include <QAbstractListModel>
#include <QWidget>

#include <vector>

class CardGridView;
class QLabel;
class QLineEdit;

class DebtEmployeeModel : public QAbstractListModel {
  Q_OBJECT
public:
  enum Role { AvatarRole = Qt::UserRole + 1, PositionRole };
  using QAbstractListModel::QAbstractListModel;

  void setRows(std::vector<Employee> rows);
  const Employee& employeeAt(int row) const { return rows_[size_t(row)]; }

  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
  QVariant data(const QModelIndex& index, int role) const override;

private:
  std::vector<Employee> rows_;
};

// The card: the initial in a round badge, the name on up to two lines, the
// position in a pill and the wallet icon in the corner.
class DebtCardDelegate : public ClickableItemDelegate {
  Q_OBJECT
public:
  using ClickableItemDelegate::ClickableItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class EmployeesDebtScreen : public QWidget {
  Q_OBJECT
public:
  explicit EmployeesDebtScreen(Ref ref, QWidget* parent = nullptr);
  QLineEdit* searchField() const { return search_; }
  QString countText() const;
  QString emptyText() const;
  DebtEmployeeModel* model() const { return model_; }
  DebtCardDelegate* delegate() const { return delegate_; }
  CardGridView* grid() const { return grid_; }

  // The active employees whose name contains `search`, ignoring case.
  static std::vector<Employee> matching(const std::vector<Employee>& all, const QString& search);
  // Enough columns that no tile is wider than 240 with 20 between them.
  static int columnsFor(int width);

  // What a tap on the card of `row` does: the employee's financial modal.
  void open(int row);

protected:
  void showEvent(QShowEvent* event) override;

private:
  void rebuild();
  Ref ref_;
  QLineEdit* search_;
  QLabel* count_;
  QLabel* empty_;
  DebtEmployeeModel* model_;
  DebtCardDelegate* delegate_;
  CardGridView* grid_;
  ProviderSubscription employees_;
  bool reloaded_ = false;
};

#pragma once
// The money side of one employee: who it is and whether a period is open, a
// summary (the salary card for the administrator view, else the movement
// totals), the four quick actions that open the movement form, and the list
// of the employee's movements of the open period.

#include "base/icons/app_icon.h"
#include "base/state/provider_container.h"
#include "store/payroll/employee_movements_table.h"
#include "store/payroll/employees_table.h"

#include "ui/widgets/painted_item.h"

#include <QAbstractListModel>
#include <QFrame>

class QLabel;
class QListView;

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

// The employee's movements of the open period, newest first as the holder
// gives them; a tap on a row shows its detail.
class MovementsModel : public QAbstractListModel {
  Q_OBJECT
public:
  enum Role { LabelRole = Qt::UserRole + 1, NoteRole, WhenRole, AmountRole, AmountColorRole };
  MovementsModel(Ref ref, QObject* parent = nullptr) : QAbstractListModel(parent), ref_(ref) {}

  void setMovements(std::vector<EmployeeMovement> rows);
  const EmployeeMovement& movementAt(int row) const { return rows_[size_t(row)]; }

  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
  QVariant data(const QModelIndex& index, int role) const override;

  // "- ₡5,000.00", "+ ₡1,000.00", or "2.5 Hrs" for an overtime note naming its hours.
  static QString listAmount(Ref ref, const EmployeeMovement& movement);
  // "18 dic • 03:05"
  static QString listWhen(const QDateTime& at);
  // "viernes 18 diciembre, 2026 • 3:05 a. m."
  static QString detailWhen(const QDateTime& at);

private:
  Ref ref_;
  std::vector<EmployeeMovement> rows_;
};

// A movement row: the label, the note when there is one, the date, and the
// amount in its type's colour on the right.
class MovementDelegate : public ClickableItemDelegate {
  Q_OBJECT
public:
  using ClickableItemDelegate::ClickableItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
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
  payroll::MovementsModel* movements() const { return movements_; }
  payroll::MovementDelegate* movementDelegate() const { return movementDelegate_; }
  QListView* movementList() const { return list_; }
  // "Sin movimientos en este periodo", "Error: …", or empty while rows show.
  QString listStateText() const;
  // What a tap on the movement of `row` does: its read-only detail.
  void showMovement(int row);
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
  QLabel* listState_;
  QListView* list_;
  payroll::MovementsModel* movements_;
  payroll::MovementDelegate* movementDelegate_;
  std::vector<payroll::ActionButton*> actions_;
  ProviderSubscription period_;
  ProviderSubscription auth_;
  ProviderSubscription salary_;
  ProviderSubscription history_;
};

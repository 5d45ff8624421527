/*
 * Pairs a passive card, which gets its locked look and its tap action from outside, with the
 * screen that owns the filter, the permissions and the layout. The card keeps no employee, so a
 * change in the data means a new card rather than an update.
 */
#pragma once
// "/planilla/empleados": every employee as a card (1 to 4 columns by width),
// an active-only filter, and the side sheet to create or edit one.

#include "core/state/provider_container.h"
#include "infrastructure/database/tables/employees/employees_table.h"

#include <QFrame>
#include <QWidget>

#include <optional>

class QGridLayout;
class QLabel;
class QPushButton;

class ModernEmployeeCard : public QFrame {
  Q_OBJECT
public:
  ModernEmployeeCard(Employee employee, bool locked, std::function<void()> onTap, QWidget* parent = nullptr);
  QString avatarText() const;
  bool showsLock() const { return locked_; }
  QString positionText() const;
  QString statusText() const;
  // The mouse handler ends here too, so calling this acts like a click; a card without a callback
  // ignores it.
  void tap() {
    if (onTap_) onTap_();
  }

protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  QLabel* avatar_;
  QLabel* position_;
  QLabel* status_;
  bool locked_ = false;
  std::function<void()> onTap_;
};

class EmployeesListScreen : public QWidget {
  Q_OBJECT
public:
  explicit EmployeesListScreen(Ref ref, QWidget* parent = nullptr);

  QPushButton* filterChip() const { return filter_; }
  QPushButton* newButton() const { return new_; }
  std::vector<ModernEmployeeCard*> cards() const;
  QString emptyText() const;
  int columns() const { return columns_; }

  // More than 1000 → 4, more than 700 → 3, more than 500 → 2, else 1.
  static int columnsFor(int width);

  void _openDrawer(std::optional<Employee> employee);

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void rebuild();
  static void _showAccessDenied();
  Ref ref_;
  QPushButton* filter_;
  QPushButton* new_;
  QLabel* empty_;
  QWidget* gridBox_;
  QGridLayout* grid_;
  // False at the start, so inactive employees are listed until the filter button is pressed.
  bool onlyActive_ = false;
  // The count rebuild() last laid out, which resizeEvent() compares with the new width's count.
  int columns_ = 1;
  ProviderSubscription employees_;
  ProviderSubscription auth_;
};

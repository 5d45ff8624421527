#pragma once
// "/cuentas-por-cobrar": the customers who bought on credit, those who still
// owe ("Deudas activas") and those whose credit invoices are paid off
// ("Deudas finalizadas"), from the held invoice list; a card opens the
// debtor's details. No permission is tested.

#include "core/state/provider_container.h"
#include "presentation/providers/receivables/receivables_rules.h"

#include <QWidget>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace receivables {

class DebtorCard;

class EmptyDebtorsState : public QWidget {
  Q_OBJECT
public:
  explicit EmptyDebtorsState(QWidget* parent = nullptr);
};

class AccountsReceivableScreen : public QWidget {
  Q_OBJECT
public:
  explicit AccountsReceivableScreen(Ref ref, QWidget* parent = nullptr);

  QLineEdit* searchField() const { return search_; }
  QPushButton* groupTab(DebtGroup group) const { return group == DebtGroup::active ? activeTab_ : finishedTab_; }
  QWidget* creditBanner() const { return banner_; }
  QLabel* countLine() const { return count_; }
  // The shown body: the progress, the empty state, "no match", or the grid.
  QWidget* currentBody() const;
  EmptyDebtorsState* emptyState() const { return empty_; }
  QLabel* noMatchLabel() const { return noMatch_; }
  QList<DebtorCard*> cards() const;
  void selectGroup(DebtGroup group);

  // Grid columns for an available width: above 1000 four, 700 three, 500 two, else one.
  static int columnsFor(int width);

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void refresh();

  Ref ref_;
  DebtGroup group_ = DebtGroup::active;
  QString search_text_;
  QWidget* banner_;
  QLineEdit* search_;
  QPushButton* activeTab_;
  QPushButton* finishedTab_;
  QLabel* count_;
  QStackedWidget* body_;
  QWidget* loading_;
  EmptyDebtorsState* empty_;
  QLabel* noMatch_;
  QWidget* gridPage_;
  QGridLayout* grid_;
  int columns_ = 0;
  ProviderSubscription invoices_, customers_, billing_;
};

}  // namespace receivables

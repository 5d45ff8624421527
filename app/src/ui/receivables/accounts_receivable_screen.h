#pragma once
// "/cuentas-por-cobrar": the customers who bought on credit, those who still
// owe ("Deudas activas") and those whose credit invoices are paid off
// ("Deudas finalizadas"); a card opens the debtor's details. No permission is
// tested. The credit invoices are summed per customer in the database and
// summed again after every write to the invoices, so a shop with a million
// cash sales reads none of them; the debtors are cards painted in a grid view.

#include "base/state/provider_container.h"
#include "state/receivables/receivables_rules.h"
#include "ui/widgets/painted_item.h"

#include <QAbstractListModel>
#include <QWidget>
#include <memory>
#include <vector>

class CardGridView;
template <class T>
class Watch;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace receivables {

// The debtors shown: one group, named and searched.
class DebtorListModel : public QAbstractListModel {
  Q_OBJECT
public:
  enum Role { AvatarRole = Qt::UserRole + 1, BadgeRole, DebtRole, ActiveRole, CustomerIdRole };
  using QAbstractListModel::QAbstractListModel;

  void setDebtors(QList<DebtorSummary> debtors, bool active);
  const DebtorSummary& debtorAt(int row) const { return debtors_[row]; }
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(debtors_.size()); }
  QVariant data(const QModelIndex& index, int role) const override;

private:
  QList<DebtorSummary> debtors_;
  bool active_ = true;
};

// Paints a debtor card: the avatar letter, the invoice-count badge, the name
// on one line cut with "…", and the debt in its colour; stronger border under
// the pointer. A click anywhere on the card is the card's action.
class DebtorCardDelegate : public ClickableItemDelegate {
  Q_OBJECT
public:
  using ClickableItemDelegate::ClickableItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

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
  DebtorListModel* model() const { return model_; }
  CardGridView* grid() const { return grid_; }
  DebtorCardDelegate* delegate() const { return delegate_; }
  void selectGroup(DebtGroup group);

  // Grid columns for an available width: above 1000 four, 700 three, 500 two, else one.
  static int columnsFor(int width);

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
  DebtorListModel* model_;
  DebtorCardDelegate* delegate_;
  CardGridView* grid_;
  std::shared_ptr<Watch<std::vector<DebtorTotals>>> totals_;
  ProviderSubscription customers_, billing_;
};

}  // namespace receivables

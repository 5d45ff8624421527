#pragma once
// "/clientes": every customer as a card painted in a grid view, searched by
// name, added, edited and deleted under "clientes.agregar", "clientes.editar" and "clientes.eliminar".
// Customer 1 (the walk-in customer) has neither edit nor delete. Each write
// is awaited, then the list is read again.

#include "base/state/provider_container.h"
#include "domain/customers/customer_model.h"
#include "ui/customers/customer_list_model.h"
#include "ui/widgets/painted_item.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QWidget>

class AsyncPage;
class CardGridView;
class QLabel;
class QLineEdit;
class QPushButton;

namespace customers {

// Paints one customer card: the edit and delete buttons in a row of their
// own at the top right (none for customer 1), then the person icon, the name
// on at most two lines cut with "…", and the type badge.
class CustomerCardDelegate : public ClickableItemDelegate {
  Q_OBJECT
public:
  enum Zone { kEdit = 1, kDelete = 2 };
  using ClickableItemDelegate::ClickableItemDelegate;

  void setRights(bool canEdit, bool canDelete);
  QList<ItemZone> zones(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // Where the icon is drawn on a card, for checking that nothing covers it.
  static QRect iconRect(const QRect& card);

private:
  bool canEdit_ = false;
  bool canDelete_ = false;
};

class CustomerScreen : public QWidget {
  Q_OBJECT
public:
  explicit CustomerScreen(Ref ref, QWidget* parent = nullptr);

  QPushButton* newCustomerButton() const { return new_; }
  QLineEdit* searchField() const { return search_; }
  QPushButton* clearButton() const { return clear_; }
  QLabel* messageLabel() const;
  CustomerListModel* model() const { return model_; }
  CardGridView* grid() const { return grid_; }
  CustomerCardDelegate* delegate() const { return delegate_; }

  QCoro::Task<void> openNew();
  QCoro::Task<void> openEdit(CustomerModel customer);
  QCoro::Task<void> confirmDelete(CustomerModel customer);

  // Columns for an available width: width ÷ 220, held between 2 and 6.
  static int columnsFor(int width);

private:
  void refresh();
  void refreshRights();

  Ref ref_;
  QString searchText_;
  QPushButton* new_;
  QLineEdit* search_;
  QPushButton* clear_;
  AsyncPage* body_;
  CustomerListModel* model_;
  CustomerCardDelegate* delegate_;
  CardGridView* grid_;
  bool rowsStale_ = true;
  ProviderSubscription customers_, auth_;
};

}  // namespace customers

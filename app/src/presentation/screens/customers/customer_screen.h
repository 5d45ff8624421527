#pragma once
// "/clientes": every customer as a card, searched by name, added, edited and
// deleted under "clientes.agregar", "clientes.editar" and "clientes.eliminar".
// Customer 1 (the walk-in customer) has neither edit nor delete. Each write
// is awaited, then the list is read again.

#include "core/state/provider_container.h"
#include "domain/models/customer_model.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QWidget>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace customers {

class CustomerCard : public QFrame {
  Q_OBJECT
public:
  CustomerCard(CustomerModel customer, bool shaded, bool canEdit, bool canDelete, QWidget* parent = nullptr);

  const CustomerModel& customer() const { return customer_; }
  QPushButton* editButton() const { return edit_; }      // null for customer 1
  QPushButton* deleteButton() const { return delete_; }  // null for customer 1
  QLabel* typeBadge() const { return badge_; }

private:
  CustomerModel customer_;
  QPushButton* edit_ = nullptr;
  QPushButton* delete_ = nullptr;
  QLabel* badge_;
};

class CustomerScreen : public QWidget {
  Q_OBJECT
public:
  explicit CustomerScreen(Ref ref, QWidget* parent = nullptr);

  QPushButton* newCustomerButton() const { return new_; }
  QLineEdit* searchField() const { return search_; }
  QPushButton* clearButton() const { return clear_; }
  QLabel* messageLabel() const { return message_; }
  QList<CustomerCard*> cards() const;

  QCoro::Task<void> openNew();
  QCoro::Task<void> openEdit(CustomerModel customer);
  QCoro::Task<void> confirmDelete(CustomerModel customer);

  // Columns for an available width: width ÷ 220, held between 2 and 6.
  static int columnsFor(int width);

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void refresh();
  void refreshRights();

  Ref ref_;
  QString searchText_;
  QPushButton* new_;
  QLineEdit* search_;
  QPushButton* clear_;
  QStackedWidget* body_;
  QWidget* loading_;
  QLabel* message_;
  QWidget* gridPage_;
  QGridLayout* grid_;
  int columns_ = 0;
  ProviderSubscription customers_, auth_;
};

}  // namespace customers

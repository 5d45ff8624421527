#pragma once
// "Seleccionar Cliente": the customers filtered as the cashier types (name,
// e-mail or phone, in lower case, over the whole table), driven by ↑/↓ and
// Enter, with "Nuevo Cliente" to create one on the spot. Closes with the
// chosen CustomerModel, or none.
//
//   auto picked = co_await showDialog<CustomerModel>(navigator, new SelectCustomerDialog(ref));

#include "base/state/provider_container.h"
#include "domain/customers/customer_model.h"
#include "ui/widgets/painted_item.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <memory>

class AsyncPage;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class Tween;

// The filtered customers as rows, and one more row for the progress
// indicator while more pages wait; the highlighted row is part of the model
// so the delegate paints it.
class CustomerPickerModel : public QAbstractListModel {
  Q_OBJECT
public:
  enum Role {
    NameRole = Qt::UserRole + 1,
    ContactRole,  // e-mail, else phone, else "Sin contacto"
    HighlightedRole,
    ProgressRole,  // the extra row below the customers
  };
  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  void setCustomers(QList<CustomerModel> customers, bool progressRow);
  void setHighlighted(int row);
  int customerCount() const { return int(customers_.size()); }

private:
  QList<CustomerModel> customers_;
  bool progress_ = false;
  int highlighted_ = -1;
};

// A customer row: the round avatar, the name over the contact, and when
// highlighted the primary tint and border with the return-key icon.
class CustomerPickerDelegate : public ClickableItemDelegate {
  Q_OBJECT
public:
  using ClickableItemDelegate::ClickableItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class SelectCustomerDialog : public QFrame {
  Q_OBJECT
public:
  static constexpr int kRowHeight = 76;
  static constexpr int kScrollMargin = 20;
  static constexpr int kScrollMs = 150;

  explicit SelectCustomerDialog(Ref ref, QWidget* parent = nullptr);
  ~SelectCustomerDialog() override;

  // The lower-case filter of the held customers.
  static QList<CustomerModel> filterCustomers(const QList<CustomerModel>& customers, const QString& searchText);

  const QList<CustomerModel>& filtered() const { return filtered_; }
  int highlightedIndex() const { return highlighted_; }
  const QString& searchText() const { return searchText_; }
  QLineEdit* searchField() const { return field_; }
  QListView* list() const { return list_; }
  CustomerPickerModel* model() const { return model_; }
  // The spinner of the row below the customers; null when no page waits.
  QWidget* progressRow() const { return progress_; }
  QLabel* emptyLabel() const { return empty_; }
  QLabel* errorLabel() const;
  bool isShowingLoading() const;
  QPushButton* newCustomerButton() const { return create_; }

  void openCreateCustomerModal();
  void scrollToIndex(int index);
  void navigate(int step);
  void selectCurrent();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  QSize sizeHint() const override;
  void showEvent(QShowEvent* event) override;

private:
  void rebuild();
  void rebuildRows();
  void setHighlighted(int row);
  void maybeLoadMore();
  void onSearchChanged(const QString& text);
  // Whether the held list is the current search's (its first page came).
  bool listSettled() const;
  void replayQueuedKeys();
  QCoro::Task<void> saveNewCustomer(CustomerModel customer);

  Ref ref_;
  QString searchText_;
  int highlighted_ = 0;
  QList<CustomerModel> filtered_;
  // Arrows and Enter typed before the search's first page came, replayed on it.
  QList<int> queuedSteps_;
  bool queuedEnter_ = false;
  AsyncPage* stack_;
  QLineEdit* field_;
  QPushButton* create_;
  QListView* list_;
  CustomerPickerModel* model_;
  QPointer<QWidget> progress_;
  QLabel* empty_;
  std::unique_ptr<Tween> scrollAnimation_;
  bool opened_ = false;
  ProviderSubscription customers_;
};

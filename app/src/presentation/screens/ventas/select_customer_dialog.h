#pragma once
// "Seleccionar Cliente": the customers filtered as the cashier types (name,
// e-mail or phone, in lower case, over the whole table), driven by ↑/↓ and
// Enter, with "Nuevo Cliente" to create one on the spot. Closes with the
// chosen CustomerModel, or none.
//
//   auto picked = co_await showDialog<CustomerModel>(navigator, new SelectCustomerDialog(ref));

#include "core/state/provider_container.h"
#include "domain/models/customer_model.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class Tween;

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
  QScrollArea* list() const { return scroll_; }
  QWidget* rowAt(int i) const { return rows_.value(i); }
  QWidget* progressRow() const { return progress_; }
  QLabel* emptyLabel() const { return empty_; }
  QLabel* errorLabel() const { return error_; }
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
  void applyHighlight();
  void maybeLoadMore();
  void onSearchChanged(const QString& text);
  QCoro::Task<void> saveNewCustomer(CustomerModel customer);

  Ref ref_;
  QString searchText_;
  int highlighted_ = 0;
  QList<CustomerModel> filtered_;
  QStackedWidget* stack_;
  QLabel* error_;
  QLineEdit* field_;
  QPushButton* create_;
  QScrollArea* scroll_;
  QWidget* rowsHost_;
  QVBoxLayout* rowsColumn_;
  QList<QWidget*> rows_;
  QWidget* progress_ = nullptr;
  QLabel* empty_;
  std::unique_ptr<Tween> scrollAnimation_;
  bool opened_ = false;
  ProviderSubscription customers_;
};

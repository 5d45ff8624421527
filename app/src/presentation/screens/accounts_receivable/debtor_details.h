#pragma once
// One debtor: the details dialog with the open credit invoices (read for
// this customer alone, again after each write to the invoices) and the history of payments (with the receipt
// reprint), and one open invoice with its items and its "ABONAR".

#include "core/state/provider_container.h"
#include "domain/models/invoice_model.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QVBoxLayout;
struct CreditPayment;
template <class T>
class Watch;

namespace receivables {

class ExpandableInvoiceCard : public QFrame {
  Q_OBJECT
public:
  ExpandableInvoiceCard(Ref ref, InvoiceModel invoice, QString customerName, QWidget* parent = nullptr);

  const InvoiceModel& invoice() const { return invoice_; }
  QPushButton* toggleButton() const { return toggle_; }
  QPushButton* payButton() const { return pay_; }
  QWidget* details() const { return details_; }
  bool expanded() const { return expanded_; }
  void setExpanded(bool expanded);

private:
  void fillItems();

  Ref ref_;
  InvoiceModel invoice_;
  QString customerName_;
  QPushButton* toggle_;
  QPushButton* pay_;
  QWidget* details_;
  QVBoxLayout* items_;
  bool expanded_ = false;
  ProviderSubscription itemsSub_;
};

class DebtorDetailsDialog : public QFrame {
  Q_OBJECT
public:
  DebtorDetailsDialog(Ref ref, qint64 customerId, QString name, double amount, QWidget* parent = nullptr);

  QTabWidget* tabs() const { return tabs_; }
  // Empty until the customer's invoices are first read.
  QList<ExpandableInvoiceCard*> invoiceCards() const;
  QLabel* pendingEmpty() const { return pendingEmpty_; }
  // The history tab's rows (their "REIMPRIMIR" buttons), once read.
  QList<QPushButton*> reprintButtons() const;
  QLabel* historyMessage() const { return historyMessage_; }

  QCoro::Task<void> loadHistory();
  QCoro::Task<void> reprint(CreditPayment payment);

  QSize sizeHint() const override;

private:
  void rebuildPending(const std::vector<InvoiceModel>& open);

  Ref ref_;
  qint64 customerId_;
  QString name_;
  QTabWidget* tabs_;
  QVBoxLayout* pending_;
  QLabel* pendingEmpty_;
  QVBoxLayout* history_;
  QLabel* historyMessage_;
  quint64 historyRound_ = 0;
  std::shared_ptr<Watch<std::vector<InvoiceModel>>> pendingWatch_;
};

QCoro::Task<void> showDebtorDetails(Ref ref, qint64 customerId, QString name, double amount);

}  // namespace receivables

#pragma once
// One debtor: the details dialog with the open credit invoices (read for
// this customer alone, again after each write to the invoices) and the history
// of payments (with the receipt reprint). A customer with a year of credit has
// hundreds of both, so each list is a model painted by a delegate: an invoice
// card grows to show its items (read when it is first expanded) and its drawn
// "Ver detalle" and "ABONAR" buttons are zones of the card; a payment row's
// "REIMPRIMIR" is a zone of the row.

#include "base/state/provider_container.h"
#include "domain/sale/invoice_item_model.h"
#include "domain/sale/invoice_model.h"
#include "store/receivables/credit_payments_table.h"
#include "ui/widgets/painted_item.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QFrame>
#include <QListView>
#include <map>
#include <memory>
#include <vector>

class QLabel;
class QTabWidget;
template <class T>
class Watch;

namespace receivables {

// The open invoices of one debtor, each collapsed or expanded with its items.
class PendingInvoiceListModel : public QAbstractListModel {
  Q_OBJECT
public:
  enum Role { InvoiceIdRole = Qt::UserRole + 1, DateRole, TotalRole, BalanceRole, ExpandedRole, ToggleRole };
  // What an expanded card shows under "Detalle de productos:".
  struct ItemLines {
    enum class Status { loading, failed, loaded } status = Status::loading;
    QString error;
    std::vector<std::pair<QString, QString>> lines;  // "2x Pan", "₡1000.00"
  };

  using QAbstractListModel::QAbstractListModel;

  // Invoices still listed keep their expanded state and their items.
  void setInvoices(std::vector<InvoiceModel> invoices);
  const InvoiceModel& invoiceAt(int row) const { return rows_[size_t(row)].invoice; }
  bool isExpanded(int row) const { return rows_[size_t(row)].expanded; }
  void setExpanded(int row, bool expanded);
  void setItems(qint64 invoiceId, ItemLines items);
  // Null before the invoice's items were first asked for.
  const ItemLines* itemsOf(qint64 invoiceId) const;
  // The lines an expanded card draws below its heading (one at least).
  int detailLineCount(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
  QVariant data(const QModelIndex& index, int role) const override;

private:
  struct Row {
    InvoiceModel invoice;
    QString date, total, balance;
    bool expanded = false;
  };
  std::vector<Row> rows_;
  std::map<qint64, ItemLines> items_;
};

// Paints an open invoice as a card: "Factura #", the date and "Total original"
// on the left, "Saldo actual" and the balance on the right, the items when
// expanded (primary border), then the toggle and "ABONAR".
class ExpandableInvoiceCardDelegate : public ClickableItemDelegate {
  Q_OBJECT
public:
  enum Zone { kToggle = 1, kPay = 2 };
  using ClickableItemDelegate::ClickableItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QList<ItemZone> zones(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The credit payments of one debtor, newest first.
class PaymentHistoryModel : public QAbstractListModel {
  Q_OBJECT
public:
  enum Role { NoteRole = Qt::UserRole + 1, InvoiceRole, DateRole, AmountRole };
  using QAbstractListModel::QAbstractListModel;

  void setPayments(std::vector<CreditPayment> payments);
  const CreditPayment& paymentAt(int row) const { return payments_[size_t(row)]; }
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(payments_.size()); }
  QVariant data(const QModelIndex& index, int role) const override;

private:
  std::vector<CreditPayment> payments_;
};

// Paints a payment: a check, the note ("Abono" without one), "Abono a Factura #",
// the date, and on the right "+ ₡" with the amount over "REIMPRIMIR".
class PaymentHistoryDelegate : public ClickableItemDelegate {
  Q_OBJECT
public:
  enum Zone { kReprint = 1 };
  using ClickableItemDelegate::ClickableItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QList<ItemZone> zones(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// A list of painted cards 12 apart: rows are measured again when their data
// changes (an invoice expanded, its items in), and the pointer is a hand over
// a drawn button.
class PaintedCardListView : public QListView {
  Q_OBJECT
public:
  PaintedCardListView(ClickableItemDelegate* delegate, QWidget* parent = nullptr);
  // The drawn zone of `row` in viewport coordinates (empty when it has none).
  QRect zoneRect(int row, int zone) const;

protected:
  void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) override;

private:
  ClickableItemDelegate* delegate_;
};

class DebtorDetailsDialog : public QFrame {
  Q_OBJECT
public:
  DebtorDetailsDialog(Ref ref, qint64 customerId, QString name, double amount, QWidget* parent = nullptr);

  QTabWidget* tabs() const { return tabs_; }
  // Empty until the customer's invoices are first read.
  PendingInvoiceListModel* pendingModel() const { return pending_; }
  PaintedCardListView* pendingView() const { return pendingView_; }
  QLabel* pendingEmpty() const { return pendingEmpty_; }
  // The history tab's rows, once read; the message covers loading, failure and none.
  PaymentHistoryModel* historyModel() const { return history_; }
  PaintedCardListView* historyView() const { return historyView_; }
  QLabel* historyMessage() const { return historyMessage_; }

  // The card's own actions, as its drawn buttons run them.
  void toggleInvoice(int row);
  QCoro::Task<void> payInvoice(int row);
  QCoro::Task<void> loadHistory();
  QCoro::Task<void> reprint(CreditPayment payment);

  QSize sizeHint() const override;

private:
  void rebuildPending(const std::vector<InvoiceModel>& open);
  void showItems(qint64 invoiceId);

  Ref ref_;
  qint64 customerId_;
  QString name_;
  QTabWidget* tabs_;
  PendingInvoiceListModel* pending_;
  PaintedCardListView* pendingView_;
  QLabel* pendingEmpty_;
  PaymentHistoryModel* history_;
  PaintedCardListView* historyView_;
  QLabel* historyMessage_;
  quint64 historyRound_ = 0;
  std::shared_ptr<Watch<std::vector<InvoiceModel>>> pendingWatch_;
  // One per invoice whose items were asked for, kept while the dialog is open.
  std::map<qint64, ProviderSubscription> itemSubscriptions_;
};

QCoro::Task<void> showDebtorDetails(Ref ref, qint64 customerId, QString name, double amount);

}  // namespace receivables

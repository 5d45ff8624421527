#pragma once
// The sales of the open register, newest first: a model/view list whose rows
// are painted and loaded (items, payments) only when they scroll into view,
// under a fixed header, at least 800 points wide (sideways scrolling below).

#include "base/state/provider_container.h"
#include "domain/sale/invoice_model.h"
#include "state/dashboard/dashboard_rules.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <memory>
#include <vector>

class AsyncPage;
class QLabel;
class QListView;
class QScrollArea;

// What one row shows, computed from the held holders.
struct VentasRowView {
  QString id;
  bool voided = false;
  // "loading", "error", "none" ("-") or "lines".
  QString detailMode;
  QStringList detailLines;  // "2x Pan"
  QString totalText;        // with the credit suffix
  bool pending = false;     // "Pend."
  QStringList chips;
  QString cashier;
  VoidButtonState voidState;
};

class VentasTableModel : public QAbstractListModel {
  Q_OBJECT
public:
  explicit VentasTableModel(Ref ref, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  void setInvoices(std::vector<InvoiceModel> newestFirst);
  const InvoiceModel& invoiceAt(int row) const { return invoices_.at(size_t(row)); }
  VentasRowView rowView(int row) const;
  // How many text lines the row needs (known items and payments only).
  int lineCount(int row) const;
  // The payment chips the row shows (one per payment), without building the row.
  int chipCount(int row) const;
  // Starts the row's item and payment loads once; the view calls it while painting.
  void ensureLoaded(int row);
  bool isLoadStarted(qint64 invoiceId) const { return itemSubscriptions_.contains(invoiceId); }
  // Redraws every row (payments, methods, permission or currency changed).
  void refreshAll();

private:
  void refreshInvoice(qint64 invoiceId);
  static QCoro::Task<void> loadPayments(Ref ref, qint64 invoiceId, QPointer<VentasTableModel> model);

  Ref ref_;
  std::vector<InvoiceModel> invoices_;
  QHash<qint64, std::shared_ptr<ProviderSubscription>> itemSubscriptions_;
  QSet<qint64> paymentLoadsAsked_;
};

class VentasTable : public QWidget {
  Q_OBJECT
public:
  static constexpr int kMinWidth = 800;
  static constexpr int kDefaultHeight = 600;
  // Relative widths of "#", "Detalle", "Total", "Pago", "Cajero", "Acciones".
  static constexpr int kWeights[6] = {2, 7, 3, 3, 2, 3};
  enum class Action { view, voidSale };

  explicit VentasTable(Ref ref, QWidget* parent = nullptr);

  // "loading", "error", "noRegister", "empty" or "table".
  QString mode() const { return mode_; }
  QString messageText() const;
  VentasTableModel* model() const { return model_; }
  QListView* listView() const { return list_; }
  QScrollArea* sideways() const { return scroll_; }
  // The action button of `row`, in the list's viewport coordinates.
  QRect actionRect(int row, Action action) const;

  QCoro::Task<void> handleVoidTap(InvoiceModel invoice, bool canVoid);

private:
  void refresh();
  void onAction(int row, Action action);

  Ref ref_;
  QString mode_;
  AsyncPage* stack_;
  QWidget* noRegister_;
  QLabel* empty_;
  QScrollArea* scroll_;
  QListView* list_;
  VentasTableModel* model_;
  std::vector<ProviderSubscription> subscriptions_;
};

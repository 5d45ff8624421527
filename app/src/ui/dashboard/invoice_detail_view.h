#pragma once
// The detail view of one sale of the dashboard's table: a panel sliding in
// from the right with the sale's number, date, time and customer, its
// products, total, payments and change, the reprint and the void.
//
//   showEditModal(ref, invoice);   // returns at once

#include "base/state/provider_container.h"
#include "domain/sale/invoice_model.h"
#include "domain/sale/payment_model.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QList>
#include <QPointer>

class AsyncPage;
class QLabel;
class QPushButton;
class QVBoxLayout;
struct PopupOptions;

// The void as both the table and the panel offer it: the administrator unlock
// when the user lacks "ventas.cancelar", the confirmation titled
// `titlePrefix` + id + "?", then the void. A failure shows "Error: " + its
// text in a red snack bar. True when the sale was voided; stops quietly
// when `guard` goes away in between.
QCoro::Task<bool> unlockConfirmAndVoid(Ref ref, QPointer<QWidget> guard, qint64 invoiceId, bool canVoid,
                                       QString titlePrefix);

class InvoiceDetailHeader : public QWidget {
  Q_OBJECT
public:
  InvoiceDetailHeader(Ref ref, const InvoiceModel& invoice, QWidget* parent = nullptr);
  QPushButton* reprintButton() const { return reprint_; }
  QPushButton* closeButton() const { return close_; }
  QString titleText() const;
  QString dateText() const;
  QString timeText() const;
  QString customerText() const;

  QCoro::Task<void> reprint();

private:
  Ref ref_;
  qint64 invoiceId_;
  QLabel* title_;
  QLabel* date_;
  QLabel* time_;
  QLabel* customer_;
  QPushButton* reprint_;
  QPushButton* close_;
};

class InvoiceProductList : public QWidget {
  Q_OBJECT
public:
  InvoiceProductList(Ref ref, qint64 invoiceId, QWidget* parent = nullptr);
  // "loading", "error", "empty" or "list".
  QString mode() const { return mode_; }
  QString messageText() const;
  // "2|Pan|₡1,000.00" per line.
  QStringList lineTexts() const { return lines_; }

private:
  void refresh();

  Ref ref_;
  qint64 invoiceId_;
  QString mode_;
  QStringList lines_;
  AsyncPage* stack_;
  QWidget* empty_;  // the list holds no line
  QVBoxLayout* rows_;
  QList<QWidget*> rowWidgets_;
  ProviderSubscription items_;
};

class InvoicePaymentSummary : public QWidget {
  Q_OBJECT
public:
  InvoicePaymentSummary(Ref ref, const InvoiceModel& invoice, QWidget* parent = nullptr);
  void setPayments(const QList<PaymentModel>& payments);

  QString totalText() const;
  // "Efectivo|₡10,000.00" per payment, or "Sin pagos registrados".
  QStringList paymentTexts() const { return paymentTexts_; }
  QString changeText() const;
  bool changeHighlighted() const { return changeHighlighted_; }

private:
  void refresh();

  Ref ref_;
  InvoiceModel invoice_;
  QList<PaymentModel> payments_;
  QLabel* total_;
  QVBoxLayout* rows_;
  QList<QWidget*> rowWidgets_;
  QWidget* changeDivider_;
  QLabel* changeLabel_;
  QLabel* change_;
  QStringList paymentTexts_;
  bool changeHighlighted_ = false;
  ProviderSubscription methods_;
  ProviderSubscription settings_;
};

class InvoiceActionButtons : public QWidget {
  Q_OBJECT
public:
  InvoiceActionButtons(Ref ref, const InvoiceModel& invoice, QWidget* parent = nullptr);
  // None for a voided sale.
  QPushButton* voidButton() const { return void_; }
  bool showsLock() const { return locked_; }

  QCoro::Task<void> onVoidTap();

private:
  void refresh();

  Ref ref_;
  InvoiceModel invoice_;
  QPushButton* void_ = nullptr;
  bool locked_ = false;
  ProviderSubscription auth_;
};

// The panel (_EditModalContent): as wide as its width factor times the window.
class EditModalContent : public QFrame {
  Q_OBJECT
public:
  EditModalContent(Ref ref, const InvoiceModel& invoice, double widthFactor, QWidget* parent = nullptr);

  double widthFactor() const { return widthFactor_; }
  const QList<PaymentModel>& payments() const { return payments_; }
  bool paymentsLoaded() const { return paymentsLoaded_; }
  InvoiceDetailHeader* detailHeader() const { return header_; }
  InvoiceProductList* productList() const { return products_; }
  InvoicePaymentSummary* paymentSummary() const { return summary_; }
  InvoiceActionButtons* actionButtons() const { return actions_; }

  QSize sizeHint() const override;

protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  QCoro::Task<void> loadPayments();

  Ref ref_;
  InvoiceModel invoice_;
  double widthFactor_;
  QList<PaymentModel> payments_;
  bool paymentsLoaded_ = false;
  bool loadStarted_ = false;
  InvoiceDetailHeader* header_;
  InvoiceProductList* products_;
  InvoicePaymentSummary* summary_;
  InvoiceActionButtons* actions_;
};

PopupOptions editModalOptions();
// Opens the detail view over the whole window and returns at once.
void showEditModal(Ref ref, const InvoiceModel& invoice);

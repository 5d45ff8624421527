#pragma once
// "Registrar Abono": a payment against one credit invoice. Closes with true
// once the payment is recorded (see debt_payment.h), or with nothing through
// its close button; a tap outside does not close it. No permission is tested.

#include "base/state/provider_container.h"
#include "domain/sale/invoice_model.h"
#include "domain/sale/payment_method_model.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QFrame;

namespace receivables {

class InvoicePaymentDialog : public QWidget {
  Q_OBJECT
public:
  InvoicePaymentDialog(Ref ref, InvoiceModel invoice, QString customerName, QWidget* parent = nullptr);

  QLineEdit* amountField() const { return amount_; }
  QComboBox* methodBox() const { return method_; }
  QPushButton* confirmButton() const { return confirm_; }
  QFrame* noRegisterWarning() const { return warning_; }
  QLabel* exceedsLabel() const { return exceeds_; }
  bool processing() const { return processing_; }

  QCoro::Task<void> processPayment();

  // Shows the dialog above every page; true when a payment was recorded.
  static QCoro::Task<std::optional<bool>> open(Ref ref, InvoiceModel invoice, QString customerName);

  QSize sizeHint() const override { return QSize(400, QWidget::sizeHint().height()); }

private:
  void refresh();
  bool registerOpen() const;
  QList<PaymentMethodModel> offered() const;

  Ref ref_;
  InvoiceModel invoice_;
  QString customerName_;
  QFrame* warning_;
  QLineEdit* amount_ = nullptr;
  QLabel* exceeds_;
  QComboBox* method_;
  QLabel* methodsLoading_;
  QPushButton* confirm_;
  bool processing_ = false;
  ProviderSubscription closures_, methods_;
};

}  // namespace receivables

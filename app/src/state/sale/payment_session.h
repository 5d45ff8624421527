#pragma once
// The state and rules of one payment dialog, without widgets: the total, the
// amount typed for the current choice, the partial payments, the remaining
// amount, the change, the credit sale and the confirmation sequence.
// Every amount that decides something is taken in integer cents, so a
// remaining 45.98 is exactly 45.98.
//
//   PaymentSession s(total, creditAllowed, autoPrint);
//   s.setMethods(ref.read(paymentMethodProvider).state().methods);
//   s.chooseFirst();                         // "efectivo", else the first
//   s.setAmountText(u"4000");                // the field changed
//   s.handlePaymentAction();                 // partial add or confirmation
//   connect(&s, &PaymentSession::finished, ...);   // the result, ~2 s later

#include "domain/sale/payment_dialog_result.h"
#include "domain/sale/payment_method_model.h"

#include "base/time/time_source.h"

#include <QList>
#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>

struct PaymentChoice {
  qint64 id = 0;
  QString name;
  bool isCredit = false;
  friend bool operator==(const PaymentChoice&, const PaymentChoice&) = default;
};

class PaymentSession : public QObject {
  Q_OBJECT
public:
  static constexpr int kProcessingMs = 800;
  static constexpr int kSuccessMs = 900;
  static constexpr int kFadeMs = 300;
  static constexpr int kAdjustNoteMs = 4000;
  static const QString kCreditChoiceName;  // "Venta a Crédito"
  static const QString kCreditRestName;    // "Crédito / Cuenta por Cobrar"
  static const QString kAdjustNote;        // "Monto ajustado: Este método no da cambio"

  PaymentSession(double total, bool creditSalesAllowed, bool printReceipt, QObject* parent = nullptr);

  // The full list of the payment methods (acceptsChange is looked up here).
  void setMethods(QList<PaymentMethodModel> methods);
  // Methods whose lower-cased name has neither "credito" nor "crédito".
  QList<PaymentMethodModel> visibleMethods() const;
  // The visible methods, then the credit choice when credit sales are allowed.
  QList<PaymentChoice> choices() const;
  // The down payment's default method: the first visible one with "efectivo"
  // in its lower-cased name, else the first visible one; none without.
  std::optional<PaymentChoice> defaultAdvanceMethod() const;

  // The first choice ("efectivo" exactly, else the first visible method);
  // false when there is nothing to choose or a choice exists already.
  bool chooseFirst();
  // The keys the counter kept while the dialog opened: the arrows move the
  // selection first, then the typed text goes into the field of the method
  // reached. Nothing is stored as a part payment on the way: keys typed before
  // the dialog showed anything never pay with a method the cashier did not see.
  void takeOver(int moves, const QString& typed);

  // The amount field changed: the text read as the program prints amounts
  // ("1,000" is one thousand; "12,5", "1.000", letters read no amount), then
  // updateAmount. A blank field is no amount (0).
  void setAmountText(const QString& text);
  // The field holds a text that reads no amount: nothing can be confirmed
  // with it, not even a credit sale's down payment.
  bool amountUnreadable() const { return unreadable_; }
  void updateAmount(double amount);
  void selectMethod(qint64 id, const QString& name, bool isCredit);
  void handleNavigation(int direction);
  void addOrUpdatePayment(double amount);
  void removePayment(qint64 methodId);
  void setPrintReceipt(bool on);

  enum class Outcome { none, partialAdded, confirmed };
  // The confirm action; with a customer id the sale is on credit.
  Outcome handlePaymentAction(std::optional<qint64> customerId = std::nullopt,
                              std::optional<qint64> advanceMethodId = std::nullopt,
                              std::optional<QString> advanceMethodName = std::nullopt);
  // Closes without a sale (not confirmed) unless the confirmation runs.
  bool cancel();

  double totalOriginal() const { return double(totalCents_) / 100.0; }
  double currentPaidAmount() const { return currentPaid_; }
  double remainingAmount() const { return double(remainingCents()) / 100.0; }
  std::int64_t remainingCents() const;
  std::int64_t currentPaidCents() const;
  // The typed amount is below what the current choice has to cover.
  bool isPartial() const { return currentPaidCents() < remainingCents(); }
  std::optional<qint64> selectedMethodId() const { return selectedId_; }
  QString selectedMethodName() const { return selectedName_; }
  bool isCreditSelected() const { return selectedId_ == kCreditRestMethodId; }
  const QList<PaymentEntry>& payments() const { return payments_; }
  // The sum of the entries' amounts of one method.
  double paidWith(qint64 methodId) const;
  const QString& amountText() const { return amountText_; }
  const std::optional<QString>& adjustNote() const { return adjustNote_; }
  bool creditSalesAllowed() const { return creditAllowed_; }
  bool printReceipt() const { return printReceipt_; }
  bool isProcessing() const { return processing_; }
  bool showSuccess() const { return success_; }
  bool isFadingOut() const { return fading_; }
  // The confirmed result, once confirmed.
  const PaymentDialogResult& result() const { return result_; }

  static QString amountToText(double amount);

signals:
  void changed();
  // The session set the field's text itself (caret to the end).
  void amountTextSet();
  // The dialog's amount field takes the focus and selects its text.
  void focusRequested();
  // The dialog closes with `result`.
  void finished(PaymentDialogResult result);

private:
  void setAmountTextInternal(const QString& text);
  void readAmountText();
  void moveSelection(int direction, bool keepPart);
  void showAdjustNote();
  void clearAdjustNote();
  int indexOfEntry(qint64 methodId) const;
  void confirm(const QList<PaymentEntry>& entries, double totalChange, std::optional<qint64> customerId);
  const PaymentMethodModel* methodById(qint64 id) const;

  std::int64_t totalCents_ = 0;
  bool creditAllowed_ = false;
  bool printReceipt_ = false;
  QList<PaymentMethodModel> methods_;
  double currentPaid_ = 0.0;
  std::optional<qint64> selectedId_;
  QString selectedName_;
  QList<PaymentEntry> payments_;
  QString amountText_;
  bool unreadable_ = false;
  std::optional<QString> adjustNote_;
  TimerHandle noteTimer_;
  bool processing_ = false;
  bool success_ = false;
  bool fading_ = false;
  PaymentDialogResult result_;
};

#pragma once
// The payment dialog of a sale: the methods on the left, the payment detail
// (or, for the credit choice, the credit panel) on the right, the keys of the
// counter, and the success view. Its values and rules live in PaymentSession.
//
//   const PaymentDialogResult result = co_await showPaymentDialog(this, ref);

#include "base/state/provider_container.h"
#include "base/time/time_source.h"
#include "state/sale/payment_session.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <optional>

class QCheckBox;
class QHBoxLayout;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;
class KeyboardFloatingField;
class PaymentDialogContent;
class Spinner;

// The payment dialog result; closed without one, not confirmed with no payments.
QCoro::Task<PaymentDialogResult> showPaymentDialog(QWidget* context, Ref ref);

// A small key label on an action button ("ESC", "F2 / Enter", "F3").
class KeycapBadge : public QLabel {
  Q_OBJECT
public:
  explicit KeycapBadge(const QString& key, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

protected:
  void paintEvent(QPaintEvent* event) override;
};

// One payment choice of the method pane.
class PaymentOptionButton : public QPushButton {
  Q_OBJECT
public:
  PaymentOptionButton(Ref ref, const QString& label, QWidget* parent = nullptr);
  void setState(bool selected, double paidAmount);
  bool isSelectedChoice() const { return selected_; }
  double paidAmount() const { return paid_; }
  // "Abonado: …" when something is paid with it and it is not selected; else empty.
  QString paidText() const;
  QSize sizeHint() const override { return {240, 60}; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  Ref ref_;
  bool selected_ = false;
  double paid_ = 0.0;
};

// The amount field with its status line.
class PaymentInput : public QWidget {
  Q_OBJECT
public:
  PaymentInput(Ref ref, QWidget* parent = nullptr);
  // Shows the session's text (caret at the end when the session set it).
  void sync(const PaymentSession& session, bool moveCaret);
  QLineEdit* field() const { return field_; }
  QLabel* status() const { return status_; }

signals:
  void textEdited(const QString& text);

private:
  Ref ref_;
  KeyboardFloatingField* floating_;
  QLineEdit* field_ = nullptr;
  QFrame* box_;
  QFrame* statusBox_;
  QLabel* statusIcon_;
  QLabel* status_;
  bool syncing_ = false;
};

// "CANCELAR" / "CONFIRMAR" or "AGREGAR PAGO" with their key caps.
class PaymentDialogActions : public QWidget {
  Q_OBJECT
public:
  explicit PaymentDialogActions(QWidget* parent = nullptr);
  void setState(bool processing, bool success, bool confirmEnabled, bool partial);
  QPushButton* cancelButton() const { return cancel_; }
  QPushButton* confirmButton() const { return confirm_; }
  QString confirmKeycap() const { return confirmKey_->text(); }

signals:
  void cancelRequested();
  void confirmRequested();

private:
  QPushButton* cancel_;
  QPushButton* confirm_;
  QLabel* confirmText_;
  KeycapBadge* confirmKey_;
  Spinner* spinner_;
  QLabel* done_;
};

// The credit sale: the customer (required), the down payment and the debt.
class PaymentCreditPanel : public QWidget {
  Q_OBJECT
public:
  PaymentCreditPanel(Ref ref, PaymentDialogContent* body, QWidget* parent = nullptr);
  void sync(const PaymentSession& session, bool moveCaret);
  // Fills in the name of a customer already chosen, among the loaded customers.
  void fetchInitialCustomerName();
  QCoro::Task<void> openCustomerSearch();

  PaymentInput* input() const { return input_; }
  PaymentDialogActions* actions() const { return actions_; }
  QPushButton* customerButton() const { return customerButton_; }
  QLabel* debtLabel() const { return debt_; }
  // The down-payment method chips (empty while hidden).
  QList<QPushButton*> methodChips() const;
  QWidget* methodChipsBox() const { return chipsBox_; }
  const std::optional<QString>& customerName() const { return customerName_; }

private:
  void refreshCustomerBox();
  Ref ref_;
  PaymentDialogContent* body_;
  std::optional<QString> customerName_;
  QCheckBox* print_;
  QLabel* debt_;
  QFrame* customerBox_;
  QLabel* customerIcon_;
  QLabel* customerTitle_;
  QPushButton* customerButton_;
  PaymentInput* input_;
  QWidget* chipsBox_;
  QLayout* chipsRow_;  // wraps the chips over lines
  QList<qint64> chipIds_;
  PaymentDialogActions* actions_;
};

// What the dialog shows while a payment is edited.
class PaymentDialogContent : public QWidget {
  Q_OBJECT
public:
  static constexpr int kReadyMs = 100;
  static const QString kCreditCustomerRefusal;

  PaymentDialogContent(Ref ref, PaymentSession* session, std::optional<qint64> initialCreditCustomer,
                       QWidget* parent = nullptr);

  // The one way to the confirm action.
  void safeConfirm();
  // The keys of the dialog; true when taken.
  bool handleKey(QKeyEvent* event);
  void maybeRequestInputFocus();
  // Ends the hand-over from the counter's key buffer, when the dialog becomes
  // ready: the kept arrows move the choice, the kept text fills its field
  // (caret at the end; nothing kept: the field's text selected). From here on
  // keys are the dialog's own.
  void takeOverKeptKeys();
  bool handingOver() const { return handingOver_; }
  // The amount field of the pane on show.
  QLineEdit* amountField() const;

  bool isReady() const { return ready_; }
  std::optional<qint64> creditCustomerId() const { return creditCustomer_; }
  void setCreditCustomer(qint64 id);
  std::optional<PaymentChoice> advanceMethod() const { return advance_; }
  void setAdvanceMethod(PaymentChoice method);
  PaymentSession* session() const { return session_; }
  Ref ref() const { return ref_; }

  QList<PaymentOptionButton*> optionButtons() const { return options_; }
  PaymentInput* input() const { return input_; }
  PaymentDialogActions* actions() const { return actions_; }
  PaymentCreditPanel* creditPanel() const { return credit_; }
  QLabel* totalCaption() const { return totalCaption_; }
  QLabel* totalAmount() const { return totalAmount_; }
  QLabel* badge() const { return badge_; }
  // The chips of the added payments, with their remove buttons.
  QList<QPushButton*> removeButtons() const { return removeButtons_; }
  QList<QLabel*> chips() const { return chipLabels_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void sync();
  void rebuildOptions();
  void rebuildChips();

  Ref ref_;
  PaymentSession* session_;
  std::optional<qint64> creditCustomer_;
  std::optional<PaymentChoice> advance_;
  bool ready_ = false;
  bool readyStarted_ = false;
  bool moveCaret_ = false;
  bool handingOver_ = true;
  QList<PaymentChoice> shownChoices_;
  QVBoxLayout* optionsColumn_;
  QList<PaymentOptionButton*> options_;
  QStackedWidget* detail_;
  QCheckBox* print_;
  QLabel* badge_;
  QLabel* totalCaption_;
  QLabel* totalAmount_;
  QLabel* totalOf_;
  QWidget* paymentsBox_;
  QHBoxLayout* chipsRow_;
  QList<QPushButton*> removeButtons_;
  QList<QLabel*> chipLabels_;
  QList<PaymentEntry> shownPayments_;
  PaymentInput* input_;
  PaymentDialogActions* actions_;
  PaymentCreditPanel* credit_;
};

// The green "¡Venta Completada!" panel that replaces the body on confirmation.
class SuccessPaymentView : public QWidget {
  Q_OBJECT
public:
  explicit SuccessPaymentView(QWidget* parent = nullptr);
  void setFadingOut(bool fading);
  bool isFadingOut() const { return fading_; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  bool fading_ = false;
  qreal opacity_ = 1.0;
  qint64 fadeStart_ = 0;
  TimerHandle tick_;
};

class PaymentDialogContainer : public QFrame {
  Q_OBJECT
public:
  explicit PaymentDialogContainer(Ref ref, QWidget* parent = nullptr);

  PaymentSession* session() const { return session_; }
  // Null while the payment methods load.
  PaymentDialogContent* content() const { return content_; }
  SuccessPaymentView* successView() const { return success_; }
  // The amount field takes the focus and, after the frame, selects its text.
  void requestFocus();

  QSize sizeHint() const override { return {950, 600}; }

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  void onMethods();
  void scheduleFirstChoice();
  bool floatingFieldsEnabled() const;

  Ref ref_;
  PaymentSession* session_;
  std::optional<qint64> initialCreditCustomer_;
  QStackedWidget* stack_;
  Spinner* loading_;
  PaymentDialogContent* content_ = nullptr;
  SuccessPaymentView* success_;
  bool firstChoiceQueued_ = false;
  ProviderSubscription methods_;
};

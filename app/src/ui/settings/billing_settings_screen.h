#pragma once
// "/ajustes/facturacion": the quantity dialog, the invoice printer, credit
// sales with the payment methods, and the invoice print design. The request
// "section=payment" opens the payment methods and scrolls to them, once.

#include "ui/printing/printer_sections.h"
#include "domain/sale/payment_method_model.h"
#include "ui/settings/settings_widgets.h"

#include <QFrame>
#include <optional>

class QLineEdit;
class QVBoxLayout;
class BillingSettingsNotifier;

// "Diálogo de cantidad".
class BillingGeneralSection : public QWidget {
  Q_OBJECT
public:
  BillingGeneralSection(BillingSettingsModel record, BillingEdit edit, QWidget* parent = nullptr);
  void setRecord(const BillingSettingsModel& record);
  SettingsSwitch* quantitySwitch() const { return switch_; }

private:
  QCoro::Task<void> store(bool on);

  BillingSettingsModel record_;
  BillingEdit edit_;
  SettingsSwitch* switch_;
};

// Credit sales and the payment methods of the counter.
class BillingPaymentMethodsSection : public QWidget {
  Q_OBJECT
public:
  BillingPaymentMethodsSection(Ref ref, BillingSettingsModel record, BillingEdit edit, QWidget* parent = nullptr);
  void setRecord(const BillingSettingsModel& record);
  SettingsSwitch* creditSwitch() const { return credit_; }
  // The edit dialog for `method`, or for a new one.
  void openEditor(std::optional<PaymentMethodModel> method);

private:
  void refreshList();
  QCoro::Task<void> storeCredit(bool on);
  QCoro::Task<void> edit(std::optional<PaymentMethodModel> method);

  Ref ref_;
  BillingSettingsModel record_;
  BillingEdit edit_;
  QFrame* creditBox_;
  SettingsSwitch* credit_;
  QWidget* list_;
  QVBoxLayout* listLayout_;
  ProviderSubscription methodsSub_;
};

// The dialog "Nuevo Método" / "Editar Método", 400 wide; answers the trimmed
// name and the change flag, or nothing when cancelled. A blank name does
// nothing and leaves it open.
struct PaymentMethodEdit {
  QString name;
  bool acceptsChange = false;
};
class PaymentMethodDialog : public QFrame {
  Q_OBJECT
public:
  explicit PaymentMethodDialog(const std::optional<PaymentMethodModel>& method, QWidget* parent = nullptr);
  QLineEdit* nameField() const { return name_; }
  SettingsSwitch* changeSwitch() const { return change_; }
  void save();

private:
  QLineEdit* name_;
  SettingsSwitch* change_;
  QLabel* changeLine_;
};

class BillingSettingsScreen : public SettingsPage {
  Q_OBJECT
public:
  BillingSettingsScreen(Ref ref, std::optional<QString> section, QWidget* parent = nullptr);
  SettingsAccordion* accordion() const { return accordion_; }
  ExpandableSettingsCard* paymentCard() const { return accordion_->card(2); }
  bool requestHandled() const { return requestHandled_; }

protected:
  void showEvent(QShowEvent* event) override;

private:
  void refresh();
  void scrollToPayment();
  BillingEdit editAction() const;

  std::optional<QString> section_;
  bool requestHandled_ = false;
  bool openPending_ = false;
  bool scrollPending_ = false;
  SettingsAccordion* accordion_;
  QPointer<BillingGeneralSection> general_;
  QPointer<BillingPrinterSection> printer_;
  QPointer<BillingPaymentMethodsSection> payments_;
  ProviderSubscription sub_;
};

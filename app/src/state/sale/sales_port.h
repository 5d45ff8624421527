#pragma once
// What the sales counter reads from the session, the settings, the printer and
// the screen, behind one small port so that the checkout, the receipt and the
// void run headless in tests (they override salesPortProvider with a fake).
//
//   SalesPort& port = ref.read(salesPortProvider);
//   if (const auto user = port.signedInUser()) ...
//
// Every view argument is the calling view; a null pointer means it is gone.

#include "base/state/provider.h"
#include "domain/sale/invoice_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

struct SessionUser {
  qint64 id = 0;
  QString username;
};

// The fields of the general settings the counter reads.
struct SalesSettings {
  bool enableInventory = false;
  bool blockSaleWhenOutOfStock = false;
  bool cloudSyncEnabled = false;
  std::optional<QString> cloudBusinessId;
  std::optional<QString> currencyCode;
};

// What the invoice printer receives besides the print design and the billing
// settings, which the port adds itself. `items` holds {"name", "quantity",
// "price", "total"} records and `payments` {"method", "amount"} records.
struct ReceiptPrintJob {
  QString currencySymbol;
  InvoiceModel invoice;
  QVariantList items;
  QVariantList payments;
  // Where the printer's red message goes when the job was asked for away
  // from the sales screen (a reprint from the dashboard); none: the sales
  // screen's sink.
  std::function<void(QString)> showError;
};

class SalesPort {
public:
  virtual ~SalesPort() = default;

  // Session.
  virtual std::optional<SessionUser> signedInUser() const = 0;
  virtual bool temporaryAdminSessionOpen() const = 0;

  // General settings; none while they are not loaded.
  virtual std::optional<SalesSettings> generalSettings() const = 0;
  // Stores the cloud business identifier in the general settings.
  virtual QCoro::Task<void> storeCloudBusinessId(QString businessId) = 0;
  // The closing settings' business name; none while they are not loaded.
  virtual std::optional<QString> closingBusinessName() const = 0;

  // Billing settings' automatic printing; none while they are not loaded.
  virtual std::optional<bool> billingAutoPrint() const = 0;
  virtual bool printDesignLoaded() const = 0;
  // BillingPrinterHelper::printInvoice with the design and billing settings.
  virtual QCoro::Task<void> printInvoice(QPointer<QObject> view, ReceiptPrintJob job) = 0;

  // Screen messages.
  // The checkout's refusal bar at the top of the window.
  virtual void showErrorBar(QPointer<QObject> view, QString message) = 0;
  // A modal dialog with one "OK" button that a tap outside does not close.
  virtual void showErrorDialog(QPointer<QObject> view, QString title, QString detail) = 0;
  // A floating snack bar in the error colour (earlier ones stay).
  virtual void showErrorSnackBar(QPointer<QObject> view, QString message) = 0;
};

// Where the application's port shows its messages. The sales screen installs
// one in the container's slot while it is up; without one they go to the console.
class SalesMessageSink {
public:
  virtual ~SalesMessageSink() = default;
  virtual void errorBar(const QString& message) = 0;
  virtual void errorDialog(const QString& title, const QString& detail) = 0;
  virtual void errorSnackBar(const QString& message) = 0;
  // A print failure.
  virtual void redSnackBar(const QString& message) = 0;
};

// The container's place for the sink. Copies share the one place, so a copy
// kept by the screen or by a running print stays valid after the container.
class SalesMessageSlot {
public:
  SalesMessageSink* current() const { return *sink_; }
  // Installs `sink`; clear(sink) removes it only while it is still the one installed.
  void install(SalesMessageSink* sink) { *sink_ = sink; }
  void clear(SalesMessageSink* sink) {
    if (*sink_ == sink) *sink_ = nullptr;
  }

private:
  std::shared_ptr<SalesMessageSink*> sink_ = std::make_shared<SalesMessageSink*>(nullptr);
};

extern const Provider<SalesMessageSlot> salesMessageSlotProvider;

// The application's port over the real holders (see sales_port.cpp for the
// parts still waiting for their holders).
extern const Provider<SalesPort> salesPortProvider;

#pragma once
// A provider container over a temp database made by the creation sequence
// (user 1 "admin", customer 1), with the sales port replaced by a recording
// fake, and the local log in a temp folder.

#include "base/state/provider_container.h"
#include "store/engine/database_records.h"
#include "state/sale/sales_port.h"
#include "testsupport/cloud/service_call_log.h"
#include "state/sale/checkout_processor.h"
#include "support/async_test.h"
#include "support/gate.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <vector>

class FakeSalesPort : public SalesPort {
public:
  std::optional<SessionUser> user = SessionUser{1, QStringLiteral("admin")};
  bool tempAdmin = false;
  std::optional<SalesSettings> settings = SalesSettings{};
  std::optional<QString> closingName;
  std::optional<bool> autoPrint = false;
  bool designLoaded = true;
  // When set, a receipt waits here before it counts as printed.
  testing_support::Gate* printGate = nullptr;

  QStringList storedBusinessIds;
  std::vector<ReceiptPrintJob> printed;
  QStringList errorBars;
  QStringList dialogs;  // "title|detail"
  QStringList snackBars;
  // Whether a checkout was running when the settings were read (just before its transaction).
  mutable QList<bool> runningAtSettings;
  Ref ref;  // the container this port belongs to

  std::optional<SessionUser> signedInUser() const override { return user; }
  bool temporaryAdminSessionOpen() const override { return tempAdmin; }
  std::optional<SalesSettings> generalSettings() const override {
    runningAtSettings << CheckoutProcessor::isRunning(ref);
    return settings;
  }
  QCoro::Task<void> storeCloudBusinessId(QString id) override {
    storedBusinessIds << id;
    co_return;
  }
  std::optional<QString> closingBusinessName() const override { return closingName; }
  std::optional<bool> billingAutoPrint() const override { return autoPrint; }
  bool printDesignLoaded() const override { return designLoaded; }
  QCoro::Task<void> printInvoice(QPointer<QObject>, ReceiptPrintJob job) override {
    if (testing_support::Gate* gate = printGate) co_await gate->wait();
    printed.push_back(std::move(job));
  }
  void showErrorBar(QPointer<QObject>, QString message) override { errorBars << message; }
  void showErrorDialog(QPointer<QObject>, QString title, QString detail) override {
    dialogs << title + QLatin1Char('|') + detail;
  }
  void showErrorSnackBar(QPointer<QObject>, QString message) override { snackBars << message; }
};

class SalesTest : public ::testing::Test {
protected:
  // `extra` replaces further providers (a scripted session, notifications).
  explicit SalesTest(std::vector<ProviderOverride> extra = {});
  ~SalesTest() override;

  Ref ref() const { return container_->ref(); }
  ProviderContainer& container() { return *container_; }
  AppDatabase& db();
  FakeSalesPort& port() { return *port_; }

  template <class F>
  auto run(F unit) {
    return testing_support::runTask(db().run(std::move(unit)));
  }
  qint64 count(const QString& table, const QString& where = QString());
  double real(const QString& sql);

  qint64 addProduct(qint64 id, const QString& name, double price, qint64 stock);
  qint64 stockOf(qint64 productId);
  qint64 addMethod(const QString& name);
  // Opens the register in the database and waits until the held state has it.
  qint64 openRegister();
  // Lets queued work (database replies, watch emissions) arrive until `done`.
  bool waitFor(const std::function<bool()>& done, int timeoutMs = 5000);
  QString logText();

  // A cash entry of the payment dialog.
  static PaymentEntry entry(qint64 methodId, const QString& name, double amount, double received = -1,
                            double change = 0.0);
  static PaymentDialogResult confirmed(QList<PaymentEntry> payments, std::optional<qint64> customerId = std::nullopt,
                                       std::optional<bool> printReceipt = std::nullopt);
  // Runs a whole checkout from a view that stays alive.
  void checkout(const PaymentDialogResult& result);

  QObject view_;
  ServiceCallLog calls_;  // what the cloud services of the container noted

private:
  QTemporaryDir dir_;
  QTemporaryDir logDir_;
  std::unique_ptr<ProviderContainer> container_;
  FakeSalesPort* port_ = nullptr;
};

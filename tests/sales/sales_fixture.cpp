/*
 * Builds the provider container that a sales test runs in and wraps its asynchronous calls so that
 * a test body reads as straight sequential code. The helpers hand a lambda to the database through
 * run(), which blocks until the result is back. Setup goes in a fixed order: log, overrides,
 * container, sales port, then one empty database unit. Teardown drains pending work first, while
 * the container that receives it still exists. The port pointer is borrowed from the container and
 * is valid only as long as the container lives.
 */
#include "sales_fixture.h"

#include "data/register/fiscal_closure_dao.h"
#include "data/sale/payment_method_repository.h"
#include "data/schema/creation_sequence.h"
#include "store/catalog/products_table.h"
#include "state/cloud/cloud_sync_providers.h"
#include "services/log/local_log_service.h"
#include "state/shell/app_database_provider.h"
#include "state/register/fiscal_closure_provider.h"
#include "state/sale/checkout_processor.h"

#include <QCoreApplication>
#include <QTest>

using testing_support::runTask;

SalesTest::SalesTest(std::vector<ProviderOverride> extra) {
  // The log service is reached through static calls and so is shared by the whole process; it is
  // stopped before being started again on this test's own folder.
  LocalLogService::stop();
  runTask(LocalLogService::init(logDir_.path(), QStringLiteral("1.0.0"), QStringLiteral("1")));
  const QString path = dir_.path();
  std::vector<ProviderOverride> overrides{appDatabaseProvider.overrideWith([path](Ref&) {
                                            return std::make_unique<AppDatabase>(path, schemaMigrationStrategy(
                                                                                           QStringLiteral("482913")));
                                          }),
                                          salesPortProvider.overrideWith([this](Ref& ref) {
                                            auto fake = std::make_unique<FakeSalesPort>();
                                            fake->ref = ref;
                                            // Taken before the return hands ownership to the
                                            // container; until this factory has run, port_ is
                                            // null.
                                            port_ = fake.get();
                                            return fake;
                                          })};
  for (ProviderOverride& o : extra) overrides.push_back(std::move(o));
  // After the test's own: a test that brings its cloud clients keeps them.
  overrides.push_back(cloudClientsProvider.overrideWith([this](Ref&) {
    CloudClients clients;
    clients.calls = calls_.handle();
    return clients;
  }));
  container_ = std::make_unique<ProviderContainer>(std::move(overrides));
  // Reading the provider runs the factory above, which sets port_; port() dereferences that
  // pointer without a check.
  ref().read(salesPortProvider);
  // The empty unit returns only after the database has answered, so opening it is not left to the
  // first statement of a test.
  run([](AppDatabase&) { return 0; });
}

SalesTest::~SalesTest() {
  // Units run in arrival order: once this one is back, work started in the
  // background (catalogue reloads, list reloads) has had its database reply.
  run([](AppDatabase&) { return 0; });
  // Delivers replies already queued for this thread while their receivers are still alive.
  QCoreApplication::processEvents();
  // Dropped by hand so that the log is still running while the providers are torn down. port()
  // must not be used after this.
  container_.reset();
  LocalLogService::stop();
}

AppDatabase& SalesTest::db() { return container_->read(appDatabaseProvider); }

// The table name is quoted as an identifier, since SQL cannot bind one, and the condition is
// pasted in as SQL text. An empty condition counts the whole table.
qint64 SalesTest::count(const QString& table, const QString& where) {
  const QString sql = QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table) +
                      (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where);
  return run([sql](AppDatabase& d) { return d.customSelect(sql).front().at(0).toInteger(); });
}

// Reads the first column of the first row, so the query must yield at least one row; an aggregate
// without GROUP BY does.
double SalesTest::real(const QString& sql) {
  return run([sql](AppDatabase& d) { return d.customSelect(sql).front().at(0).toReal(); });
}

qint64 SalesTest::addProduct(qint64 id, const QString& name, double price, qint64 stock) {
  return run(
      [=](AppDatabase& d) { return d.insert(ProductsCompanion::insert(name, price, id, {}, {}, {}, {}, stock)); });
}

qint64 SalesTest::stockOf(qint64 productId) {
  return run([productId](AppDatabase& d) {
    return d.customSelect(QStringLiteral("SELECT stock FROM products WHERE id = ?"), {productId})
        .front()
        .at(0)
        .toInteger();
  });
}

qint64 SalesTest::addMethod(const QString& name) {
  return run([name](AppDatabase& d) {
    return d.member<PaymentMethodRepository>().addPaymentMethod(PaymentMethodModel{0, name, true, false});
  });
}

// The closure is written straight through the DAO, behind the provider's back, so the provider is
// then told to load it. Both steps are awaited before the id is returned.
qint64 SalesTest::openRegister() {
  const qint64 id = run([](AppDatabase& d) { return d.member<FiscalClosureDao>().openClosure(0.0); });
  auto& closures = ref().read(fiscalClosureProvider);
  runTask(closures.loadOpenClosure());
  return id;
}

// Keeps the event loop turning between checks, which a plain sleep would not do, and returns false
// on timeout.
bool SalesTest::waitFor(const std::function<bool()>& done, int timeoutMs) { return QTest::qWaitFor(done, timeoutMs); }

QString SalesTest::logText() { return runTask(LocalLogService::readLogs()); }

// A negative received amount means the exact sum was handed over: amount 100 alone gives received
// 100 and change 0. Change is not calculated, so paying 3000 with 5000 needs 2000 passed as well.
PaymentEntry SalesTest::entry(qint64 methodId, const QString& name, double amount, double received, double change) {
  return PaymentEntry{methodId, name, amount, received < 0 ? amount : received, change};
}

PaymentDialogResult SalesTest::confirmed(QList<PaymentEntry> payments, std::optional<qint64> customerId,
                                         std::optional<bool> printReceipt) {
  // The result takes the print choice before the customer, the reverse of this function's
  // parameters.
  return PaymentDialogResult{true, std::move(payments), 0.0, printReceipt, customerId};
}

void SalesTest::checkout(const PaymentDialogResult& result) {
  runTask(CheckoutProcessor::processPaymentResult(QPointer<QObject>(&view_), result, ref()));
}

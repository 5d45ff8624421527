/*
 * Gives a catalogue test its own database, log folder and sign-in, all reached through one
 * provider container. The constructor starts the log, overrides the database and sign-in
 * providers, and runs a first unit of work so that the database has answered before a test begins.
 * The helpers send their work through the same database queue or the state holders and wait for
 * the result, so a test can check right after a call. The destructor waits out the queue before it
 * drops the container.
 */
#include "catalogue_fixture.h"

#include "data/schema/creation_sequence.h"
#include "store/catalog/products_table.h"
#include "services/log/local_log_service.h"
#include "state/shell/app_database_provider.h"
#include "state/access/auth_provider.h"
#include "state/settings/general_settings_provider.h"
#include "state/settings/settings_holder.h"

#include <QCoreApplication>

using testing_support::runTask;

namespace {

// Accepts any name and password as active user 1. The keys are read through a borrowed pointer at
// every request, so the list must outlive the backend, and a change to it counts from the next
// request on.
class GrantingBackend : public AuthBackend {
public:
  explicit GrantingBackend(const QStringList* keys) : keys_(keys) {}
  QCoro::Task<AuthResult> login(QString username, QString) override {
    UserModel user;
    user.id = 1;
    user.username = username;
    user.isActive = true;
    co_return AuthResult::ok(user);
  }
  QCoro::Task<std::vector<UserModel>> getAllUsers() override { co_return std::vector<UserModel>{}; }
  QCoro::Task<QStringList> getEffectivePermissions(qint64) override {
    const QStringList keys = *keys_;
    co_return keys;
  }

private:
  const QStringList* keys_;
};

}  // namespace

CatalogueTest::CatalogueTest() {
  // The log service is static, so whatever an earlier test left running is stopped before it
  // starts again in this test's folder.
  LocalLogService::stop();
  runTask(LocalLogService::init(logDir_.path(), QStringLiteral("1.0.0"), QStringLiteral("1")));
  const QString path = dir_.path();
  container_ = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
      appDatabaseProvider.overrideWith([path](Ref&) {
        return std::make_unique<AppDatabase>(path, schemaMigrationStrategy(QStringLiteral("482913")));
      }),
      authBackendProvider.overrideWith([this](Ref&) { return std::make_unique<GrantingBackend>(&grantedKeys_); })});
  run([](AppDatabase&) { return 0; });
}

CatalogueTest::~CatalogueTest() {
  // Units run in arrival order: once this one is back, background work has had its reply.
  run([](AppDatabase&) { return 0; });
  // Handles replies already posted to this thread while the container and its holders still exist.
  QCoreApplication::processEvents();
  container_.reset();
  LocalLogService::stop();
}

AppDatabase& CatalogueTest::db() { return container_->read(appDatabaseProvider); }

// The condition goes into the SQL as it stands, so callers write any quotes themselves. An empty
// one counts the whole table.
qint64 CatalogueTest::count(const QString& table, const QString& where) {
  const QString sql = QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table) +
                      (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where);
  return run([sql](AppDatabase& d) { return d.customSelect(sql).front().at(0).toInteger(); });
}

void CatalogueTest::withoutForeignKeys(const QString& sql) {
  run([sql](AppDatabase& d) {
    d.customStatement(QStringLiteral("PRAGMA foreign_keys = OFF"));
    d.customStatement(sql);
    d.customStatement(QStringLiteral("PRAGMA foreign_keys = ON"));
  });
}

void CatalogueTest::addProducts(const std::vector<ProductRow>& rows) {
  run([rows](AppDatabase& d) {
    for (const ProductRow& r : rows)
      d.insert(ProductsCompanion::insert(r.name, r.price, r.id, {}, Value<qint64>::presentIf(r.categoryId),
                                         Value<QString>::presentIf(r.barcode), {}, r.stock,
                                         Value<qint64>::presentIf(r.threshold), {}, r.active));
  });
}

void CatalogueTest::setInventory(bool on, std::optional<int> threshold) {
  GeneralSettingsNotifier& settings = ref().read(generalSettingsProvider);
  // The stored settings must be in before the updates, or a load that ends late could cover them.
  runTask(untilLoaded(&settings));
  runTask(settings.updateEnableInventory(on));
  runTask(settings.updateLowStockAlertThreshold(threshold));
}

void CatalogueTest::signIn(QStringList keys) {
  // Set before the login, because the backend hands out whatever the list holds when it is asked.
  grantedKeys_ = std::move(keys);
  runTask(ref().read(authProvider).login(QStringLiteral("cajero"), QStringLiteral("x")));
}

QString CatalogueTest::logText() { return runTask(LocalLogService::readLogs()); }

#include "presentation/providers/app_database_provider.h"

#include "core/config/install_config.h"
#include "core/platform/path_provider.h"
#include "core/platform/platform.h"
#include "infrastructure/database/migrations/app_database_migrations.h"
#include "infrastructure/services/log/local_log_service.h"

namespace {

// Filled on the UI thread before the opening reaches the worker, read there
// only by the creation sequence.
struct PendingPassword {
  QString value;
};

}  // namespace

std::unique_ptr<AppDatabase> createAppDatabase() {
  auto password = std::make_shared<PendingPassword>();
  AppDatabase::DocumentsDirFn documentsDir = [password]() -> QCoro::Task<QString> {
    const QString dir = co_await PathProvider().getApplicationDocumentsDirectory();
    // A new file seeds the "admin" user; its password is never built in.
    InstallConfig config = co_await InstallConfig::load(Platform::messenger());
    password->value = config.ensureInitialAdminPassword();
    co_return dir;
  };
  MigrationStrategy migration;
  migration.onCreate = [password](Migrator& migrator) {
    AppDatabaseMigrations::migrationStrategy(password->value).onCreate(migrator);
  };
  migration.onUpgrade = [password](Migrator& migrator, int from, int to) {
    AppDatabaseMigrations::migrationStrategy(password->value).onUpgrade(migrator, from, to);
  };
  auto db = AppDatabase::create(std::move(documentsDir), std::move(migration));
  db->setLogSink([](const QString& message, const QString& error) { LocalLogService::log(message, error); });
  return db;
}

const Provider<AppDatabase> appDatabaseProvider("appDatabaseProvider", [](Ref&) { return createAppDatabase(); });

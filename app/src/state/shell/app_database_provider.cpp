#include "state/shell/app_database_provider.h"

#include "base/config/install_config.h"
#include "base/platform/path_provider.h"
#include "base/platform/platform.h"
#include "data/schema/app_database_migrations.h"
#include "services/log/local_log_service.h"
#include "store/engine/app_database.h"

#include <optional>

namespace {

// The installation's config, read on the UI thread before the opening reaches
// the worker; the worker reads it only when the file is created or upgraded.
struct PendingConfig {
  std::optional<InstallConfig> config;
};

// A plain function, not a lambda coroutine: its argument lives in the frame.
QCoro::Task<QString> prepareOpening(std::shared_ptr<PendingConfig> pending) {
  const QString dir = co_await PathProvider().getApplicationDocumentsDirectory();
  InstallConfig config = co_await InstallConfig::load(Platform::messenger());
  pending->config = std::move(config);
  co_return dir;
}

// A new file seeds the "admin" user, whose password is never built in: the
// configured one, or one generated and kept in the config now. An existing
// file needs none, so a read-only config does not stop it from opening.
QString initialAdminPassword(PendingConfig& pending) {
  if (!pending.config) return QString();
  return pending.config->ensureInitialAdminPassword();
}

}  // namespace

std::unique_ptr<AppDatabase> createAppDatabase() {
  auto pending = std::make_shared<PendingConfig>();
  MigrationStrategy migration;
  migration.onCreate = [pending](Migrator& migrator) {
    AppDatabaseMigrations::migrationStrategy(initialAdminPassword(*pending)).onCreate(migrator);
  };
  migration.onUpgrade = [pending](Migrator& migrator, int from, int to) {
    AppDatabaseMigrations::migrationStrategy(initialAdminPassword(*pending)).onUpgrade(migrator, from, to);
  };
  migration.onEveryOpen = &AppDatabaseMigrations::reconcileSchema;
  auto db = AppDatabase::create([pending] { return prepareOpening(pending); }, std::move(migration));
  db->setLogSink([](const QString& message, const QString& error) { LocalLogService::log(message, error); });
  return db;
}

const Provider<AppDatabase> appDatabaseProvider("appDatabaseProvider", [](Ref&) { return createAppDatabase(); });

QCoro::Task<void> checkAppDatabaseOpens(AppDatabase* db) {
  QCoro::Task<int> probe = db->run([](AppDatabase&) { return 0; });
  co_await std::move(probe);
}

#include "state/shell/app_database_provider.h"

#include "base/async/detach.h"
#include "base/config/install_config.h"
#include "base/platform/path_provider.h"
#include "base/platform/platform.h"
#include "base/platform/preferences.h"
#include "services/settings/safe_shared_preferences.h"
#include "data/schema/app_database_migrations.h"
#include "services/log/local_log_service.h"
#include "store/engine/app_database.h"

#include <optional>

namespace {

// The installation's config, read on the UI thread before the opening reaches
// the worker; the worker reads it only when the file is created or upgraded.
struct PendingConfig {
  std::optional<InstallConfig> config;
  bool databaseCreated = false;
};

// Whether this installation has opened its database before (kept in the preferences).
QCoro::Task<bool> databaseCreatedBefore() {
  try {
    QCoro::Task<SharedPreferencesInstance> opening = SafeSharedPreferences::getInstance();
    const SharedPreferencesInstance prefs = co_await std::move(opening);
    co_return prefs.values.value(QString::fromLatin1(kDatabaseCreatedKey)).toBool();
  } catch (...) {
    // Without preferences an empty file is taken for a new one, as before.
    co_return false;
  }
}

// A plain function, not a lambda coroutine: its argument lives in the frame.
QCoro::Task<QString> prepareOpening(std::shared_ptr<PendingConfig> pending) {
  const QString dir = co_await PathProvider().getApplicationDocumentsDirectory();
  InstallConfig config = co_await InstallConfig::load(Platform::messenger());
  pending->config = std::move(config);
  QCoro::Task<bool> created = databaseCreatedBefore();
  pending->databaseCreated = co_await std::move(created);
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
  migration.madeBefore = [pending] { return pending->databaseCreated; };
  auto db = AppDatabase::create([pending] { return prepareOpening(pending); }, std::move(migration));
  db->setLogSink([](const QString& message, const QString& error) { LocalLogService::log(message, error); });
  return db;
}

const Provider<AppDatabase> appDatabaseProvider("appDatabaseProvider", [](Ref&) { return createAppDatabase(); });

QCoro::Task<void> checkAppDatabaseOpens(AppDatabase* db) {
  QCoro::Task<int> probe = db->run([](AppDatabase&) { return 0; });
  co_await std::move(probe);
  // From now on an empty file in its place is a damaged database, not a new one.
  QCoro::Task<bool> created = databaseCreatedBefore();
  if (co_await std::move(created)) co_return;
  try {
    QCoro::Task<void> marking = Preferences().setBool(QString::fromLatin1(kDatabaseCreatedKey), true);
    co_await std::move(marking);
  } catch (...) {
    LocalLogService::log(QStringLiteral(
                             "⚠️ [DB] No se pudo anotar en las preferencias que la base de datos existe"),
                         currentExceptionText());
  }
}

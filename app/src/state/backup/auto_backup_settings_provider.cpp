/*
 * Holds the automatic-backup row and replaces it after a successful update with the row as stored,
 * not with the values passed in. A failed update publishes nothing.
 */
#include "state/backup/auto_backup_settings_provider.h"

#include "base/state/provider_container.h"
#include "store/engine/app_database.h"
#include "state/shell/app_database_provider.h"
#include "state/shell/data_access_providers.h"

namespace {
// A free function given the database pointer, so the first load does not depend on the notifier
// while it is suspended.
QCoro::Task<AutoBackupSettingsTableData> readRow(AppDatabase* db) {
  QCoro::Task<AutoBackupSettingsTableData> reading = DataAccess<AutoBackupSettingsRepository>(*db).run(
      [](AutoBackupSettingsRepository& settings) { return settings.getSettings(); });
  AutoBackupSettingsTableData row = co_await std::move(reading);
  co_return row;
}
}  // namespace

AutoBackupSettingsNotifier::AutoBackupSettingsNotifier(AppDatabase& db) : db_(&db) {
  startLoad(readRow(db_), QStringLiteral("AutoBackupSettingsNotifier::load"));
}

QCoro::Task<void> AutoBackupSettingsNotifier::update(AutoBackupSettingsUpdate values) {
  QPointer<AutoBackupSettingsNotifier> self(this);
  AppDatabase* db = db_;
  std::optional<QString> failure;
  AutoBackupSettingsTableData row;
  try {
    // Write and read-back share one run, so the row returned already contains this write together
    // with the fields that were not given.
    QCoro::Task<AutoBackupSettingsTableData> write =
        DataAccess<AutoBackupSettingsRepository>(*db).run([values](AutoBackupSettingsRepository& settings) {
          settings.updateSettings(std::nullopt, values);
          return settings.getSettings();
        });
    row = co_await std::move(write);
  } catch (...) {
    // The text is taken here because the current exception is gone once the handler ends.
    failure = AsyncError::current().message;
  }
  if (failure) {
    // The card keeps its controls and the stored values.
    settings_detail::logSaveFailure(*failure);
    throw SettingsSaveError(failure->toStdString());
  }
  // If the notifier is gone the write still stands and the caller sees success; only the
  // publishing is skipped.
  if (self) self->publish(AsyncValue<AutoBackupSettingsTableData>::data(std::move(row)));
}

const Provider<AutoBackupSettingsNotifier> autoBackupSettingsProvider("autoBackupSettingsProvider", [](Ref& ref) {
  return std::make_unique<AutoBackupSettingsNotifier>(ref.read(appDatabaseProvider));
});

// The hours run from 00 to 23, and an invalid time gives an empty string.
QString autoBackupLastRunText(const QDateTime& at) { return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")); }

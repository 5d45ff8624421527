/*
 * Holds the single schema description of the automatic backup settings, which the header's
 * accessors read by position and AppDatabase turns into SQL.
 */
#include "store/backup/auto_backup_settings_table.h"

#include "store/engine/record_kit_impl.h"

const TableDescriptor& AutoBackupSettingsTable::descriptor() {
  // Built on the first call and shared from then on: insertColumns keys its cached statement texts
  // by this object's address. Column order counts, since a column added before `enabled` would
  // shift columnAt(1) and those after it. The start-up check looks the table up by this name and
  // skips a name the file lacks.
  static const TableDescriptor table(QStringLiteral("auto_backup_settings_table"),
                                     {
                                         // Always written as 1; the key is the row id, so the default never applies.
                                         ColumnDecl::integer(QStringLiteral("id")).defaultValue(qint64(1)),
                                         ColumnDecl::integer(QStringLiteral("enabled")).defaultValue(qint64(0)),
                                         ColumnDecl::text(QStringLiteral("folder_path")).nullable(),
                                         ColumnDecl::integer(QStringLiteral("on_closure")).defaultValue(qint64(0)),
                                         ColumnDecl::integer(QStringLiteral("on_exit")).defaultValue(qint64(0)),
                                         ColumnDecl::text(QStringLiteral("groups")).defaultValue(QStringLiteral("")),
                                         ColumnDecl::dateTime(QStringLiteral("last_run_at")).nullable(),
                                     },
                                     {QStringLiteral("id")});
  return table;
}

TALLORA_ROW_RECORD_IMPL(AutoBackupSettingsTableData)
TALLORA_COMPANION_IMPL(AutoBackupSettingsTableCompanion)

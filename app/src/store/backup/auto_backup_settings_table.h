/*
 * Gives the backup settings three forms that share one column order: positions in the descriptor,
 * a record with a member for each column, and a companion whose values may be left out.
 */
#pragma once
// Table `auto_backup_settings_table`: the automatic backup settings, in the single row with id 1.

#include "store/engine/record_kit.h"

// The accessors use fixed indexes into descriptor(), 0 for `id` up to 6 for `last_run_at`. If a
// column moves there and its index stays here, the code still compiles but names the wrong column.
struct AutoBackupSettingsTable {
  static const TableDescriptor& descriptor();
  static const ColumnDecl& id() { return descriptor().columnAt(0); }
  static const ColumnDecl& enabled() { return descriptor().columnAt(1); }
  static const ColumnDecl& folderPath() { return descriptor().columnAt(2); }
  static const ColumnDecl& onClosure() { return descriptor().columnAt(3); }
  static const ColumnDecl& onExit() { return descriptor().columnAt(4); }
  static const ColumnDecl& groups() { return descriptor().columnAt(5); }
  static const ColumnDecl& lastRunAt() { return descriptor().columnAt(6); }
};

struct AutoBackupSettingsTableData {
  // A default-built record has id 0, so it does not stand for the stored row until id is set to 1.
  qint64 id = 0;
  qint64 enabled = 0;
  // The column is nullable, so no folder (NULL) stays distinct from an empty path.
  std::optional<QString> folderPath;
  qint64 onClosure = 0;
  qint64 onExit = 0;
  QString groups;
  std::optional<QDateTime> lastRunAt;

  static constexpr auto fields() {
    return std::make_tuple(&AutoBackupSettingsTableData::id, &AutoBackupSettingsTableData::enabled,
                           &AutoBackupSettingsTableData::folderPath, &AutoBackupSettingsTableData::onClosure,
                           &AutoBackupSettingsTableData::onExit, &AutoBackupSettingsTableData::groups,
                           &AutoBackupSettingsTableData::lastRunAt);
  }
  TALLORA_ROW_RECORD(AutoBackupSettingsTableData, AutoBackupSettingsTable)
};

struct AutoBackupSettingsTableCompanion {
  // upsertColumns resolves conflicts on the primary key: with id 1 given, a second save updates
  // the row, while without an id nothing conflicts and another row is added.
  Value<qint64> id{};
  Value<qint64> enabled{};
  Value<QString> folderPath{};
  Value<qint64> onClosure{};
  Value<qint64> onExit{};
  Value<QString> groups{};
  Value<QDateTime> lastRunAt{};

  // The insert form: no value is required.
  static AutoBackupSettingsTableCompanion insert(Value<qint64> id = {}, Value<qint64> enabled = {},
                                                 Value<QString> folderPath = {}, Value<qint64> onClosure = {},
                                                 Value<qint64> onExit = {}, Value<QString> groups = {},
                                                 Value<QDateTime> lastRunAt = {}) {
    // Filled by position, so the order must follow the member declarations; `enabled`, `onClosure`
    // and `onExit` share one type, and swapping them would compile.
    return AutoBackupSettingsTableCompanion{std::move(id),        std::move(enabled), std::move(folderPath),
                                            std::move(onClosure), std::move(onExit),  std::move(groups),
                                            std::move(lastRunAt)};
  }

  static constexpr auto fields() {
    return std::make_tuple(&AutoBackupSettingsTableCompanion::id, &AutoBackupSettingsTableCompanion::enabled,
                           &AutoBackupSettingsTableCompanion::folderPath, &AutoBackupSettingsTableCompanion::onClosure,
                           &AutoBackupSettingsTableCompanion::onExit, &AutoBackupSettingsTableCompanion::groups,
                           &AutoBackupSettingsTableCompanion::lastRunAt);
  }
  TALLORA_COMPANION(AutoBackupSettingsTableCompanion, AutoBackupSettingsTable)
};

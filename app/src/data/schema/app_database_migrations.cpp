/*
 * Brings an older database file up to the current schema and fills gaps in its tables. The
 * strategy ties two paths together: numbered steps for an upgrade, and a reconciliation hooked to
 * every opening. The steps are data from migration_steps, which runStep and runOp carry out
 * against the Migrator. Failures inside a block are reported or passed over and the work goes on,
 * while those outside one escape and end the upgrade.
 */
#include "data/schema/app_database_migrations.h"

#include "base/console/console.h"
#include "store/engine/app_database.h"
#include "data/settings/general_settings_dao.h"
#include "data/access/permission_dao.h"
#include "data/access/role_dao.h"
#include "data/access/role_permission_dao.h"
#include "data/schema/migration_steps.h"
#include "data/schema/all_schema_entities.h"
#include "data/schema/creation_sequence.h"
#include "data/seeds/database_seeds.h"
#include "store/access/permissions_table.h"
#include "store/access/roles_table.h"

#include <sqlite3.h>

#include <exception>
#include <stdexcept>

namespace {

void print(const QString& line) { Console::print(line); }

// A failure line is the step's text and the error's, on one line.
QString errorLine(const char* message, const std::exception& e) {
  QString text = QString::fromUtf8(e.what()).trimmed();
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return QString::fromUtf8(message) + text;
}

// The one failure a silent guard is meant for: the column exists already.
bool isDuplicateColumn(const std::exception& e) {
  // SQLite reports a repeated column with the general SQLITE_ERROR, which it also uses for many
  // other mistakes, so the message text has to be checked too. A busy or read-only file has
  // another primary code and fails the test.
  const auto* db = dynamic_cast<const DbError*>(&e);
  return db && db->primaryCode() == SQLITE_ERROR && db->message().startsWith(QLatin1String("duplicate column name"));
}

// An unknown name is a mistake in the step data, not a state of the file, hence logic_error.
// Thrown from an operation inside a block, it is still caught and printed by runStep.
const TableDescriptor& table(const char* name) {
  const TableDescriptor* t = schemaTable(QString::fromLatin1(name));
  if (!t) throw std::logic_error(std::string("unknown table in the upgrade steps: ") + name);
  return *t;
}

void runOp(Migrator& migrator, const migration_steps::Op& op, const QString& password) {
  using migration_steps::OpKind;
  switch (op.kind) {
    case OpKind::CreateTable:
      // The table is created from its current definition, not the one of the step's time. A later
      // step that adds one of its columns can therefore find it present, a case the silent guard
      // covers.
      migrator.createTable(table(op.table));
      return;
    case OpKind::AddColumn: {
      const TableDescriptor& t = table(op.table);
      migrator.addColumn(t, t.column(QString::fromLatin1(op.column)));
      return;
    }
    case OpKind::Backfill:
      migrator.execute(QString::fromUtf8(op.sql), {}, {QString::fromLatin1(op.table)});
      return;
    case OpKind::SeedAccessControl:
      DatabaseSeeds::initializeSeedData(migrator.database(), password);
      return;
    case OpKind::SeedCalibration:
      AppDatabaseMigrations::seedInitialProductionCalibration(migrator.database());
      return;
    case OpKind::ReportPrintPermission:
      AppDatabaseMigrations::addReportPrintPermission(migrator.database());
      return;
    case OpKind::EnsureGeneralSettings:
      migrator.database().member<GeneralSettingsDao>().ensureInitialized();
      return;
  }
}

void runStep(Migrator& migrator, const migration_steps::Step& step, const QString& password) {
  using migration_steps::Completion;
  using migration_steps::Guard;
  if (step.startMessage) print(QString::fromUtf8(step.startMessage));
  bool allSucceeded = true;
  // Each block has its own try, so a failure skips the rest of that block only. If the second of
  // three operations throws, the third does not run, nothing here undoes the first, and the next
  // block follows.
  for (const migration_steps::Block& block : step.blocks) {
    try {
      for (const migration_steps::Op& op : block.ops) runOp(migrator, op, password);
    } catch (const std::exception& e) {
      // Set before the guard is looked at, so even a duplicate column that goes unprinted holds
      // back an IfAllSucceeded message.
      allSucceeded = false;
      // A silent guard only covers a column that is already there; a locked or
      // read-only file must not pass unnoticed.
      if (block.guard == Guard::Silent && isDuplicateColumn(e)) continue;
      print(errorLine(block.failureMessage, e));
    }
  }
  // These run even when a block failed. An exception here leaves runStep before the completion
  // message and stops the later steps.
  for (const migration_steps::Op& op : step.unguarded) runOp(migrator, op, password);
  if (step.completion == Completion::Always || (step.completion == Completion::IfAllSucceeded && allSucceeded))
    print(QString::fromUtf8(step.completionMessage));
}

}  // namespace

void AppDatabaseMigrations::runMigrationSteps(Migrator& migrator, int from, const QString& initialAdminPassword) {
  // The starting version stays fixed through the loop: from 62 skips step 62 and runs 63 and those
  // above it.
  for (const migration_steps::Step& step : migration_steps::all())
    if (from < step.number) runStep(migrator, step, initialAdminPassword);
}

void AppDatabaseMigrations::reconcileSchema(Migrator& migrator) {
  for (const TableDescriptor* t : allSchemaEntities()) {
    const QString& name = t->actualTableName();
    if (!migrator.tableExists(name)) {
      migrator.createTable(*t);
      print(QString::fromUtf8(migration_messages::kTableRestored) + name);
      // The new table already has all the columns of its definition, so there is nothing to
      // compare.
      continue;
    }
    const QStringList present = migrator.columnNames(name);
    for (const ColumnDecl& column : t->columns()) {
      // Only names are compared; a column that exists with another type or default is left as it
      // is.
      if (present.contains(column.name())) continue;
      migrator.addColumn(*t, column);
      print(QString::fromUtf8(migration_messages::kColumnRestored) + name + QLatin1Char('.') + column.name());
    }
  }
}

void AppDatabaseMigrations::seedInitialProductionCalibration(AppDatabase& db) {
  DatabaseSeeds::seedInitialProductionCalibration(db);
}

MigrationStrategy AppDatabaseMigrations::migrationStrategy(QString initialAdminPassword) {
  // Copied before the parameter is moved from below; the lambda then keeps its own copy, as it
  // runs after this function has returned.
  const QString password = initialAdminPassword;
  MigrationStrategy strategy =
      schemaMigrationStrategy(std::move(initialAdminPassword), [password](Migrator& migrator, int from, int) {
        runMigrationSteps(migrator, from, password);
      });
  strategy.onEveryOpen = &reconcileSchema;
  return strategy;
}

void AppDatabaseMigrations::addReportPrintPermission(AppDatabase& db) {
  const QString key = QString::fromUtf8(migration_messages::kReportPermissionKey);
  PermissionDao& permissions = db.member<PermissionDao>();
  // An existing key ends the function before the grants, so a role that has lost this permission
  // does not get it back.
  for (const PermissionData& p : permissions.getAllPermissions())
    if (p.key == key) return;
  const qint64 permissionId = permissions.insertPermission(
      PermissionsCompanion::insert(key, QString::fromUtf8(migration_messages::kReportPermissionName),
                                   QString::fromUtf8(migration_messages::kReportPermissionModule)));
  const std::vector<RoleData> roles = db.member<RoleDao>().getAllRoles();
  for (const char* roleName : {"Administrador", "Supervisor"}) {
    for (const RoleData& role : roles) {
      // A role that is not in the table is passed over without a message, and of several with the
      // same name only the first gets the grant.
      if (role.name != QLatin1String(roleName)) continue;
      db.member<RolePermissionDao>().assignPermission(role.id, permissionId);
      break;
    }
  }
}

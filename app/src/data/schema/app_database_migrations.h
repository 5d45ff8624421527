#pragma once
// The upgrade of files older than the current schema: steps 36..74 (see
// migration_steps.h), and at every opening a reconciliation that adds whatever
// the current table definitions hold and the file still lacks (a step can fail
// inside its guard and leave a column out; a file can also record the current
// version without a column). Worker side: runs inside the opening's
// transaction, so a failure that escapes leaves the stored version as it was
// and the next opening starts over.

#include "store/engine/migrator.h"

#include <QString>
#include <functional>

class AppDatabase;

class AppDatabaseMigrations {
public:
  // Step N runs when `from` < N, in ascending order. Failures inside a step's
  // guard are printed and the next step follows; the general-settings row of
  // step 36 is unguarded and fails the upgrade.
  // `initialAdminPassword` is needed only when the seeds of steps 41, 45 and
  // 57 find no "admin" user.
  static void runMigrationSteps(Migrator& migrator, int from, const QString& initialAdminPassword = QString());

  // Adds each missing table and each missing column of the current schema
  // (one ALTER TABLE per column). Throws on the first failure.
  static void reconcileSchema(Migrator& migrator);

  // The first production calibration (step 65 and the creation sequence).
  static void seedInitialProductionCalibration(AppDatabase& db);

  // The database's migration strategy: the creation sequence for a new file,
  // these steps for an older one, the reconciliation at every opening.
  static MigrationStrategy migrationStrategy(QString initialAdminPassword);

  // The permission "planilla.imprimirreporte" granted to "Administrador" and
  // "Supervisor" when no permission has that key yet (step 63).
  static void addReportPrintPermission(AppDatabase& db);
};

namespace migration_messages {
inline const char* const kReportPermissionKey = "planilla.imprimirreporte";
inline const char* const kReportPermissionName = "Imprimir Reporte de Planilla";
inline const char* const kReportPermissionModule = "Planilla";
// Reconciliation notices (not part of the steps' own texts).
inline const char* const kTableRestored = "🩹 Esquema: tabla creada ";
inline const char* const kColumnRestored = "🩹 Esquema: columna agregada ";
}  // namespace migration_messages

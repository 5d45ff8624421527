/*
 * Builds a new database by creating every listed table and then filling in the starting rows, and
 * packages that as the create step of a migration strategy.
 */
#include "infrastructure/database/schema/creation_sequence.h"

#include "infrastructure/database/app_database.h"
#include "infrastructure/database/daos/general_settings_dao.h"
#include "infrastructure/database/schema/all_schema_entities.h"
#include "infrastructure/database/seeds/database_seeds.h"
#include "infrastructure/database/table_descriptor.h"

void runCreationSequence(Migrator& migrator, const QString& initialAdminPassword) {
  for (const TableDescriptor* table : allSchemaEntities()) migrator.createTable(*table);
  AppDatabase& db = migrator.database();
  // Seeding starts only after the loop, since its inserts need their tables to exist.
  DatabaseSeeds::initializeSeedData(db, initialAdminPassword);
  DatabaseSeeds::seedDefaultCustomers(db);
  db.member<GeneralSettingsDao>().ensureInitialized();
  DatabaseSeeds::seedInitialProductionCalibration(db);
}

MigrationStrategy schemaMigrationStrategy(QString initialAdminPassword,
                                          std::function<void(Migrator&, int, int)> onUpgrade) {
  MigrationStrategy strategy;
  // The password moves into the closure so that it outlives this function, whose parameter is gone
  // when onCreate runs.
  strategy.onCreate = [password = std::move(initialAdminPassword)](Migrator& migrator) {
    runCreationSequence(migrator, password);
  };
  strategy.onUpgrade = std::move(onUpgrade);
  return strategy;
}

/*
 * Fills a new database file by creating the tables and then running the seeds on the same
 * database, and packs that sequence as the onCreate half of a migration strategy.
 */
#include "data/schema/creation_sequence.h"

#include "store/engine/app_database.h"
#include "data/settings/general_settings_dao.h"
#include "data/schema/all_schema_entities.h"
#include "data/seeds/database_seeds.h"
#include "store/engine/table_descriptor.h"

void runCreationSequence(Migrator& migrator, const QString& initialAdminPassword) {
  for (const TableDescriptor* table : allSchemaEntities()) migrator.createTable(*table);
  AppDatabase& db = migrator.database();
  DatabaseSeeds::initializeSeedData(db, initialAdminPassword);
  DatabaseSeeds::seedDefaultCustomers(db);
  db.member<GeneralSettingsDao>().ensureInitialized();
  DatabaseSeeds::seedInitialProductionCalibration(db);
}

MigrationStrategy schemaMigrationStrategy(QString initialAdminPassword,
                                          std::function<void(Migrator&, int, int)> onUpgrade) {
  MigrationStrategy strategy;
  // The password is moved into the lambda because onCreate runs later, when this function's
  // parameter no longer exists.
  strategy.onCreate = [password = std::move(initialAdminPassword)](Migrator& migrator) {
    runCreationSequence(migrator, password);
  };
  strategy.onUpgrade = std::move(onUpgrade);
  return strategy;
}

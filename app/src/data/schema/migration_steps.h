#pragma once

#include <vector>

// The upgrade steps 36..74 as data: what each step does, how it is guarded and
// what it prints. AppDatabaseMigrations walks this list; keeping it as data lets
// the tests read the same table the upgrade runs.
namespace migration_steps {

enum class OpKind {
  CreateTable,            // CREATE TABLE IF NOT EXISTS with the table's current definition
  AddColumn,              // ALTER TABLE .. ADD COLUMN with the column's current definition
  Backfill,               // one UPDATE on a column the same step has just added
  SeedAccessControl,      // AppDatabase::initializeSeedData
  SeedCalibration,        // AppDatabaseMigrations::seedInitialProductionCalibration
  ReportPrintPermission,  // the "planilla.imprimirreporte" permission of step 63
  EnsureGeneralSettings,  // GeneralSettingsDao::ensureInitialized (unguarded)
};

struct Op {
  OpKind kind;
  const char* table = nullptr;   // SQL table name (CreateTable, AddColumn, Backfill)
  const char* column = nullptr;  // SQL column name (AddColumn)
  const char* sql = nullptr;     // statement text (Backfill)
};

enum class Guard {
  Silent,  // a duplicate column is swallowed without a word
  Step,    // a failure prints the message and the error, and skips the rest
};

struct Block {
  Guard guard;
  const char* failureMessage;  // printed before the error's text
  std::vector<Op> ops;
};

enum class Completion {
  None,
  IfAllSucceeded,  // printed inside the guard, after its last operation
  Always,          // printed after every part, whatever their outcome (step 57)
};

struct Step {
  int number;
  const char* startMessage = nullptr;  // printed before the guard
  std::vector<Block> blocks{};
  std::vector<Op> unguarded{};  // run after the blocks; a failure ends the upgrade
  Completion completion = Completion::None;
  const char* completionMessage = nullptr;
};

// Steps 36..74 in ascending order.
const std::vector<Step>& all();

// The step with this number, or nullptr.
const Step* find(int number);

}  // namespace migration_steps

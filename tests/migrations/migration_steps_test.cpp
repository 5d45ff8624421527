// The step table against the current table definitions: every table and
// column a step names exists, and the counts are those of the upgrade.

#include "data/schema/migration_steps.h"
#include "data/schema/all_schema_entities.h"
#include "store/engine/table_descriptor.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

using namespace migration_steps;

// The table has to run without gaps: expected starts at 36, rises by one per step and ends at 75,
// one past the last step.
TEST(MigrationStepTable, CoversSteps36To74InOrderWithTheirOperations) {
  int expected = 36;
  int additions = 0, backfills = 0;
  std::set<std::pair<std::string, std::string>> added;
  for (const Step& step : all()) {
    ASSERT_EQ(step.number, expected++);
    // Guarded and unguarded operations are joined into one list, so both meet the same checks.
    std::vector<Op> ops = step.unguarded;
    for (const Block& b : step.blocks) {
      ASSERT_NE(b.failureMessage, nullptr) << step.number;
      ops.insert(ops.end(), b.ops.begin(), b.ops.end());
    }
    for (const Op& op : ops) {
      // Operations of other kinds are skipped here; neither their table nor their SQL is checked.
      if (op.kind != OpKind::CreateTable && op.kind != OpKind::AddColumn && op.kind != OpKind::Backfill) continue;
      const TableDescriptor* t = schemaTable(QString::fromLatin1(op.table));
      ASSERT_NE(t, nullptr) << step.number << " " << op.table;
      if (op.kind == OpKind::AddColumn) {
        ++additions;
        EXPECT_GE(t->indexOf(QString::fromLatin1(op.column)), 0) << step.number << " " << op.table << "." << op.column;
        // emplace reports false for a table and column pair already in the set, which means a
        // second step adds the same column.
        EXPECT_TRUE(added.emplace(op.table, op.column).second) << "added twice: " << op.column;
      }
      if (op.kind == OpKind::Backfill) {
        ++backfills;
        EXPECT_TRUE(QString::fromUtf8(op.sql).startsWith(QStringLiteral("UPDATE %1 SET ").arg(op.table))) << op.sql;
      }
    }
    // A completion message must be present exactly when the step has a completion, and absent
    // otherwise.
    EXPECT_EQ(step.completion != Completion::None, step.completionMessage != nullptr) << step.number;
  }
  EXPECT_EQ(expected, 75);
  EXPECT_EQ(additions, 54);
  EXPECT_EQ(backfills, 20);
}

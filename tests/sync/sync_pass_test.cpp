// The upload pass over many pending sales: batches, counts, log ranges, the
// sync switch and the busy guard.

#include <gtest/gtest.h>

#include "sync/sync_fixture.h"

using nlohmann::ordered_json;
using sync_test::SyncTest;
using testing_support::runTask;

namespace {

class SyncPassTest : public SyncTest {
 protected:
  // `count` unsynced active sales of 100 in the open register, ids 1…count.
  void pendingSales(int count) {
    run([count, closure = closure_](AppDatabase& d) {
      for (int i = 0; i < count; ++i) {
        d.customUpdate(QStringLiteral("INSERT INTO invoices (customer_id, fiscal_close_id, user_id, date, subtotal, total,"
                                      " is_synced, status) VALUES (1, ?, 1, 1785600000, 100, 100, 0, 'active')"),
                       {closure}, {QStringLiteral("invoices")});
      }
      return 0;
    });
  }
  // The pending counts the passes wrote, in order.
  std::vector<qint64> reportedCounts() const {
    std::vector<qint64> counts;
    for (const auto& request : server.requestsTo(store->basePath() + ":commit")) {
      for (const auto& write : (*request.json)["writes"]) {
        const auto& fields = write["update"]["fields"];
        if (fields.contains("envioPendiente")) {
          counts.push_back(std::stoll(fields["envioPendiente"]["mapValue"]["fields"]["cantidad"]["integerValue"].get<std::string>()));
        }
      }
    }
    return counts;
  }
};

}  // namespace

TEST_F(SyncPassTest, SixtyFiveSalesGoInBatchesOfThirtyWithTheirCounts) {
  pendingSales(65);
  pass();
  EXPECT_EQ(count("invoices", "is_synced = 0"), 0);
  EXPECT_EQ(reportedCounts(), (std::vector<qint64>{65, 0}));
  const QString log = logText();
  for (const char* line : {"🤖✅ SyncManager: 30 ventas subidas (#36–#65). Faltan 35.",
                           "🤖✅ SyncManager: 30 ventas subidas (#6–#35). Faltan 5.",
                           "🤖✅ SyncManager: 5 ventas subidas (#1–#5). Faltan 0."}) {
    EXPECT_TRUE(log.contains(QString::fromUtf8(line))) << line;
  }
  EXPECT_EQ(closingField("cantidadFacturas"), ordered_json::parse(R"({"integerValue":"65"})"));
  // Nothing left: the next pass sends nothing and reports nothing new.
  server.clearLog();
  pass();
  EXPECT_TRUE(reportedCounts().empty());
}

TEST_F(SyncPassTest, TwoHundredSalesReportAtTheStartAfterTheFifthBatchAndAtTheEnd) {
  pendingSales(200);
  pass();
  EXPECT_EQ(reportedCounts(), (std::vector<qint64>{200, 50, 0}));
  EXPECT_EQ(closingField("cantidadFacturas"), ordered_json::parse(R"({"integerValue":"200"})"));
}

TEST_F(SyncPassTest, WithSyncOffTheSalesWaitAndASecondPassReturnsAtOnce) {
  pendingSales(2);
  run([](AppDatabase& d) {
    return d.customUpdate(QStringLiteral("UPDATE general_settings_table SET cloud_sync_enabled = 0"), {},
                          {QStringLiteral("general_settings_table")});
  });
  pass();
  EXPECT_TRUE(logText().contains(QStringLiteral("⏸️ SyncManager: cloudSyncEnabled apagado. Abortando.")));
  EXPECT_EQ(count("invoices", "is_synced = 0"), 2);

  SyncManager manager(db());
  auto first = manager.processPendingSales();
  EXPECT_TRUE(manager.isBusy());
  auto second = manager.processPendingSales();
  runTask(std::move(second));
  EXPECT_TRUE(manager.isBusy()) << "the second call returned while the first runs";
  runTask(std::move(first));
  EXPECT_FALSE(manager.isBusy());
}

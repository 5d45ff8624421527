// The upload pass over many pending sales: batches, counts, log ranges, the
// sync switch and the busy guard.

#include <gtest/gtest.h>

#include <engine/channels.h>

#include "sync/sync_fixture.h"

using nlohmann::ordered_json;
using sync_test::SyncTest;
using testing_support::runTask;

namespace {

// Sales go straight into the invoices table by SQL, not through checkout, so their number and ids
// are known beforehand and a pass is what sends them. Results are read from the is_synced flags,
// the log and the commits the server recorded.
class SyncPassTest : public SyncTest {
protected:
  // `count` unsynced active sales of 100 in the open register, ids 1…count.
  void pendingSales(int count) {
    run([count, closure = closure_](AppDatabase& d) {
      for (int i = 0; i < count; ++i) {
        d.customUpdate(QStringLiteral(
                           "INSERT INTO invoices (customer_id, fiscal_close_id, user_id, date, subtotal, total,"
                           " is_synced, status) VALUES (1, ?, 1, 1785600000, 100, 100, 0, 'active')"),
                       {closure}, {QStringLiteral("invoices")});
      }
      return 0;
    });
  }
  // The pending counts the passes wrote, in order.
  std::vector<qint64> reportedCounts() const {
    std::vector<qint64> counts;
    // Sale batches and pending counts use the same commit address, so each recorded write is
    // looked at and those without an envioPendiente field are passed over.
    for (const auto& request : server.requestsTo(store->basePath() + ":commit")) {
      for (const auto& write : (*request.json)["writes"]) {
        const auto& fields = write["update"]["fields"];
        if (fields.contains("envioPendiente")) {
          // The document store's value format carries integers as JSON strings, as in
          // {"integerValue":"65"}, hence the conversion from text.
          counts.push_back(std::stoll(
              fields["envioPendiente"]["mapValue"]["fields"]["cantidad"]["integerValue"].get<std::string>()));
        }
      }
    }
    return counts;
  }
};

}  // namespace

// Batches take the highest ids first: 65 splits into #36–#65, #6–#35 and #1–#5, leaving 35, 5 and
// 0. Three batches are too few for an interim report, so the pending count is written as 65 at the
// start and 0 at the end.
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
  // The recorded requests had to be cleared first: reportedCounts reads all of them and would
  // return the first pass's 65 and 0 again.
  pass();
  EXPECT_TRUE(reportedCounts().empty());
}

TEST_F(SyncPassTest, TwoHundredSalesReportAtTheStartAfterTheFifthBatchAndAtTheEnd) {
  pendingSales(200);
  pass();
  // 200 sales make seven batches, six of 30 and one of 20. After the fifth, 200 - 150 = 50 still
  // wait; the sixth leaves 20 and reports nothing.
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

  const std::unique_ptr<SyncManager> owned = newManager();
  SyncManager& manager = *owned;
  // A QCoro task runs on call up to its first suspension, so the manager is busy before anything
  // waits on this pass.
  auto first = manager.processPendingSales();
  EXPECT_TRUE(manager.isBusy());
  auto second = manager.processPendingSales();
  // The second task is finished while the first is still open. If its early return cleared the
  // busy flag, a third call could overlap the running pass.
  runTask(std::move(second));
  EXPECT_TRUE(manager.isBusy()) << "the second call returned while the first runs";
  runTask(std::move(first));
  EXPECT_FALSE(manager.isBusy());
}

namespace {

class SyncRepairTest : public SyncPassTest {
protected:
  // One invoice of 100 at a local date-time, with its synced flag and status.
  qint64 invoiceAt(const QDateTime& at, bool isSynced, const char* status) {
    run([&, closure = closure_](AppDatabase& d) {
      return d.customUpdate(QStringLiteral(
                                "INSERT INTO invoices (customer_id, fiscal_close_id, user_id, date, subtotal,"
                                " total, is_synced, status) VALUES (1, ?, 1, ?, 100, 100, ?, ?)"),
                            {closure, at.toSecsSinceEpoch(), isSynced ? 1 : 0, QString::fromLatin1(status)},
                            {QStringLiteral("invoices")});
    });
    // The row count doubles as the new row's id, as long as the table starts empty, ids run from 1
    // and nothing is deleted.
    return count("invoices");
  }
};

}  // namespace

TEST_F(SyncRepairTest, TheRepairsResendActiveSalesSinceAugustOnceWithTheirOwnDates) {
  // One minute separates these two dates, which tests the cutoff from both sides: July 31 at 23:59
  // stays synced, August 1 at 00:00 is cleared. The voided sale lies inside the period and is left
  // out for its status.
  const QDateTime july(QDate(2026, 7, 31), QTime(23, 59));
  const QDateTime august(QDate(2026, 8, 1), QTime(0, 0));
  const qint64 old = invoiceAt(july, true, "active");
  const qint64 recent = invoiceAt(august, true, "active");
  const qint64 voided = invoiceAt(august.addDays(1), true, "voided");

  const std::unique_ptr<SyncManager> owned = newManager();
  SyncManager& manager = *owned;
  runTask(manager.repairFalselySyncedSales());
  EXPECT_TRUE(logText().contains(QStringLiteral("🩹 SyncManager: 1 ventas desde el 01/08 marcadas para reenviar.")));
  EXPECT_EQ(pref(SyncManager::kRepairFalselySyncedKey), QStringLiteral("true"));
  EXPECT_TRUE(synced(old));
  EXPECT_FALSE(synced(recent));
  EXPECT_TRUE(synced(voided));

  runTask(manager.processPendingSales());
  EXPECT_TRUE(synced(recent));
  // Local midnight appears as 06:00 UTC, so this expects a zone six hours behind UTC. The time
  // sent is the sale's own, not the moment of resending.
  EXPECT_EQ(store->field(saleDoc(recent), "hora_timestamp")["timestampValue"], "2026-08-01T06:00:00.000Z");
  EXPECT_EQ(store->field(saleDoc(recent), "hora_simple"), ordered_json::parse(R"({"integerValue":"0"})"));

  // Each runs once: with its preference set nothing is cleared again.
  runTask(manager.repairFalselySyncedSales());
  EXPECT_TRUE(synced(recent));
  runTask(manager.repairCloudSaleDates());
  EXPECT_EQ(pref(SyncManager::kRepairSaleDatesKey), QStringLiteral("true"));
  EXPECT_FALSE(synced(recent)) << "the second repair has its own flag";
  // Run again before the pass, the repair finds its preference set and clears nothing. The pass
  // then sends the sale a second time while the closing count stays at 1.
  runTask(manager.repairCloudSaleDates());
  runTask(manager.processPendingSales());
  EXPECT_TRUE(synced(recent));
  EXPECT_EQ(closingField("cantidadFacturas"), ordered_json::parse(R"({"integerValue":"1"})"))
      << "rewritten, not recounted";
}

TEST_F(SyncRepairTest, AFailedRepairLeavesItsPreferenceUnsetAndSyncOffOnlySetsIt) {
  struct Case {
    const char* name;
    QCoro::Task<void> (SyncManager::*repair)();
    QString key;
    const char* failedLog;
  };
  const std::vector<Case> cases = {
      {"falsely synced", &SyncManager::repairFalselySyncedSales, SyncManager::kRepairFalselySyncedKey,
       "⚠️ SyncManager: no se pudo preparar el reenvío de ventas"},
      {"sale dates", &SyncManager::repairCloudSaleDates, SyncManager::kRepairSaleDatesKey,
       "⚠️ SyncManager: no se pudo preparar el reenvío con fecha real"},
  };
  const qint64 recent = invoiceAt(QDateTime(QDate(2026, 8, 5), QTime(10, 0)), true, "active");
  const std::unique_ptr<SyncManager> owned = newManager();
  SyncManager& manager = *owned;
  // Saving the preference is made to fail. The key must then stay absent, so that a later call
  // tries the repair again.
  platform.answerError(QString::fromLatin1(engine::channels::kPreferences), QStringLiteral("setBool"),
                       QStringLiteral("write-failed"), QStringLiteral("disco lleno"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    runTask((manager.*c.repair)());
    EXPECT_TRUE(logText().contains(QString::fromUtf8(c.failedLog)));
    EXPECT_EQ(pref(c.key), std::nullopt);
  }
  platform.clearAnswers();

  run([](AppDatabase& d) {
    return d.customUpdate(QStringLiteral("UPDATE general_settings_table SET cloud_sync_enabled = 0"), {},
                          {QStringLiteral("general_settings_table")});
  });
  // The failed repairs may have cleared this flag before the preference write was refused. It goes
  // back to 1 so that the last check tests the sync-off runs alone.
  run([recent](AppDatabase& d) {
    return d.customUpdate(QStringLiteral("UPDATE invoices SET is_synced = 1 WHERE id = ?"), {recent},
                          {QStringLiteral("invoices")});
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    runTask((manager.*c.repair)());
    EXPECT_EQ(pref(c.key), QStringLiteral("true"));
    EXPECT_TRUE(synced(recent));
  }
}

TEST_F(SyncPassTest, APassWhoseManagerEndedStopsQuietlyAtItsNextStep) {
  pendingSales(3);
  auto manager = newManager();
  // The pass is left suspended, with a done flag that tells when it ends, so the manager can be
  // destroyed in between. On resuming, the pass must notice that before it touches a member.
  auto pass = cloud_test::start(manager->processPendingSales());
  ASSERT_FALSE(pass->done) << "the pass waits on its first step";
  manager.reset();
  EXPECT_TRUE(waitFor([&] { return pass->done; }));
  EXPECT_EQ(count("invoices", "is_synced = 0"), 3) << "nothing was sent once the manager ended";
  EXPECT_FALSE(logText().contains(QStringLiteral("Error general en SyncManager")));
}

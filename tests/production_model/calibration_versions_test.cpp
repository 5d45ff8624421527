// Stored calibration versions: one active row after every write, the live
// active calibration, the version list, and the failures that must leave the
// previous version active.

#include "production_data_fixture.h"
#include "production_model_samples.h"

#include "data/production/production_calibrations_dao.h"
#include "store/production/production_calibrations_table.h"
#include "state/production/production_calibration_providers.h"

namespace {

using namespace production_samples;
using ActiveState = AsyncValue<std::optional<ActiveProductionCalibration>>;

class CalibrationVersionsTest : public ProductionDataTest {
protected:
  // Reads the provider again on each call, so a condition given to waitUntil sees the latest
  // state.
  const ActiveState& active() { return ref().read(activeProductionCalibrationProvider).state(); }
  // Empty while loading, after an error and when no row is active, so waiting for a value here
  // means waiting for a real active row. Tests that must tell those states apart look at active()
  // itself.
  std::optional<qint64> activeRowId() {
    const auto* v = active().valueOrNull();
    return v && *v ? std::optional<qint64>((*v)->rowId) : std::nullopt;
  }
  std::vector<ProductionCalibrationRow> versions() {
    // Asks the database directly, without the providers, so the answer does not depend on the
    // stream having caught up.
    return run([](AppDatabase& d) { return d.member<ProductionCalibrationsDao>().getAllVersions(); });
  }
  qint64 seedId() { return versions().back().id; }
};

// Walks one database through import, restore and a second save. After each write the table is
// checked at once with count, but the stream has to be waited for, because it follows the write
// through the event loop.
TEST_F(CalibrationVersionsTest, NewVersionsAndRestoresLeaveOneActiveRowAndTheStreamFollows) {
  waitUntil([&] { return activeRowId().has_value(); });
  const qint64 seed = *activeRowId();
  // A copy, because active() gives a reference to state that the writes below replace. It is
  // compared again after the restore.
  const ProductionCalibration seeded = (*active().valueOrNull())->calibration;
  EXPECT_EQ(seeded.calibrationVersion, QStringLiteral("1.0.0"));

  ProviderSubscription keep =
      ref().listen(productionCalibrationVersionsProvider,
                   std::function<void(FutureNotifier<std::vector<ProductionCalibrationRow>>&)>([](auto&) {}));
  // Kept for its address alone: the write should put a new notifier in its place, so the old
  // pointer is compared below but not followed.
  auto* list = &ref().read(productionCalibrationVersionsProvider);
  waitUntil([&] { return ref().read(productionCalibrationVersionsProvider).state().hasValue(); });
  EXPECT_EQ(ref().read(productionCalibrationVersionsProvider).state().value().size(), 1u);

  ProductionCalibration imported = workedCalibration();
  imported.calibrationVersion = QStringLiteral("2.0.0");
  // One second of slack. If the stored time is cut to whole seconds, a write at 10:00:00.8 reads
  // back as 10:00:00.0, which would otherwise be earlier than `before`.
  const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
  const qint64 id = wait(ref()
                             .read(productionCalibrationNotifierProvider)
                             .applyNewVersion(imported, QStringLiteral("imported"), QStringLiteral("del archivo")));
  EXPECT_GT(id, seed);
  EXPECT_EQ(count(QStringLiteral("production_calibrations"), QStringLiteral("is_active = 1")), 1);
  EXPECT_NE(&ref().read(productionCalibrationVersionsProvider), list);  // read again
  waitUntil([&] { return ref().read(productionCalibrationVersionsProvider).state().hasValue(); });
  const std::vector<ProductionCalibrationRow> rows = ref().read(productionCalibrationVersionsProvider).state().value();
  ASSERT_EQ(rows.size(), 2u);
  // The list is newest first, so the import is row 0 and the seeded version, kept but no longer
  // active, is row 1.
  EXPECT_EQ(rows[0].id, id);
  EXPECT_TRUE(rows[0].isActive);
  EXPECT_FALSE(rows[1].isActive);
  EXPECT_EQ(rows[0].version, QStringLiteral("2.0.0"));
  EXPECT_EQ(rows[0].source, QStringLiteral("imported"));
  EXPECT_EQ(rows[0].notes, QStringLiteral("del archivo"));
  // The stored text is the compact form from toJsonText() without an indent; the exported file
  // uses an indent of 2.
  EXPECT_EQ(rows[0].calibrationJson, imported.toJsonText());
  EXPECT_GE(rows[0].createdAt, before);

  waitUntil([&] { return activeRowId() == id; });
  EXPECT_EQ((*active().valueOrNull())->calibration, imported);

  // A restore moves the active flag back to the old row and adds none, so the count stays at 2.
  wait(ref().read(productionCalibrationNotifierProvider).restoreVersion(seed));
  EXPECT_EQ(count(QStringLiteral("production_calibrations")), 2);
  EXPECT_EQ(count(QStringLiteral("production_calibrations"), QStringLiteral("is_active = 1")), 1);
  waitUntil([&] { return activeRowId() == seed; });
  EXPECT_EQ((*active().valueOrNull())->calibration, seeded);

  // Saving after a restore adds a row again; the same version text twice is allowed.
  const qint64 again =
      wait(ref().read(productionCalibrationNotifierProvider).applyNewVersion(imported, QStringLiteral("imported")));
  EXPECT_EQ(count(QStringLiteral("production_calibrations"), QStringLiteral("version = '2.0.0'")), 2);
  // Notes left out of the call are stored as null, not as an empty text.
  EXPECT_EQ(versions().front().notes, std::nullopt);
  waitUntil([&] { return activeRowId() == again; });
}

// A restore has to clear one flag and set another. If the row to set does not exist, the clearing
// must not survive, or no version would be active.
TEST_F(CalibrationVersionsTest, ARestoreOfAMissingRowChangesNothing) {
  waitUntil([&] { return activeRowId().has_value(); });
  const qint64 kept = activate(workedCalibration());
  ProviderSubscription keep =
      ref().listen(productionCalibrationVersionsProvider,
                   std::function<void(FutureNotifier<std::vector<ProductionCalibrationRow>>&)>([](auto&) {}));
  auto* list = &ref().read(productionCalibrationVersionsProvider);
  // 100 past the newest id, so no row can match.
  EXPECT_THROW(wait(ref().read(productionCalibrationNotifierProvider).restoreVersion(kept + 100)), NoRowError);
  EXPECT_EQ(count(QStringLiteral("production_calibrations"), QStringLiteral("is_active = 1")), 1);
  // The count above rules out a second active row; this one shows that the active row is still the
  // same.
  EXPECT_EQ(count(QStringLiteral("production_calibrations"),
                  QStringLiteral("is_active = 1 AND id = ") + QString::number(kept)),
            1);
  EXPECT_EQ(&ref().read(productionCalibrationVersionsProvider), list);  // not invalidated
}

TEST_F(CalibrationVersionsTest, AFailedInsertKeepsTheOldVersionActive) {
  waitUntil([&] { return activeRowId().has_value(); });
  const qint64 seed = *activeRowId();
  // The trigger makes the insert fail inside SQLite. RAISE(ABORT) undoes just the failing
  // statement, so if the old row was already switched off in the same transaction, it is the
  // rollback of the whole transaction that brings it back.
  run([](AppDatabase& d) {
    d.customStatement(QStringLiteral("CREATE TRIGGER no_new_versions BEFORE INSERT ON production_calibrations "
                                     "BEGIN SELECT RAISE(ABORT, 'disco lleno'); END"));
    return 0;
  });
  EXPECT_THROW(wait(ref()
                        .read(productionCalibrationNotifierProvider)
                        .applyNewVersion(workedCalibration(), QStringLiteral("manual_edit"))),
               DbError);
  EXPECT_EQ(count(QStringLiteral("production_calibrations")), 1);
  EXPECT_EQ(count(QStringLiteral("production_calibrations"),
                  QStringLiteral("is_active = 1 AND id = ") + QString::number(seed)),
            1);
}

TEST_F(CalibrationVersionsTest, AnUnreadableActiveRowPutsTheStreamInError) {
  waitUntil([&] { return activeRowId().has_value(); });
  // Still valid JSON, but without the fields a calibration needs, so the failure comes from
  // reading the calibration and not from parsing the text.
  exec(QStringLiteral(
           "UPDATE production_calibrations SET calibration_json = '{\"schemaVersion\":1}' WHERE is_active = 1"),
       QStringLiteral("production_calibrations"));
  waitUntil([&] { return active().hasError(); });
  EXPECT_FALSE(active().errorOrNull()->message.isEmpty());

  // No active row: none, not an error.
  exec(QStringLiteral("UPDATE production_calibrations SET is_active = 0"), QStringLiteral("production_calibrations"));
  // The stream also recovers from its error: the next good read replaces it with a value, here an
  // empty optional.
  waitUntil([&] { return active().hasValue(); });
  EXPECT_FALSE(active().valueOrNull()->has_value());

  // Two active rows (made by hand): the single-row read fails, and the stream says so.
  activate(workedCalibration());
  // Without a WHERE this switches on the seeded row as well as the one just stored, which makes
  // two.
  exec(QStringLiteral("UPDATE production_calibrations SET is_active = 1"), QStringLiteral("production_calibrations"));
  EXPECT_THROW(run([](AppDatabase& d) { return d.member<ProductionCalibrationsDao>().getActiveCalibration(); }),
               TooManyRowsError);
  waitUntil([&] { return active().hasError(); });
}

}  // namespace

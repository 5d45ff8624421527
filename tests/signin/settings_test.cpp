// The settings holders (load once, write then publish, a failed write kept out) and
// the automatic backup's due test and run.

#include "signin_fixture.h"

#include "data/backup/auto_backup_settings_repository.h"
#include "store/backup/auto_backup_settings_table.h"
#include "services/backup/auto_backup_service.h"
#include "services/backup/leftover_temp_files.h"
#include "state/settings/billing_settings_provider.h"
#include "state/register/closing_settings_provider.h"
#include "state/settings/general_settings_provider.h"

#include <QDir>

using namespace signin_test;

namespace {

// Gives the tests a holder past its first load, a one-cell query and a writer for the automatic
// backup's settings, so they can compare what a holder publishes with what its table holds.
class SettingsTest : public ShellTest {
protected:
  // The wait is an EXPECT, so a load that never ends marks the test failed but still returns the
  // holder. Tests that need the loading state itself must read the provider directly.
  GeneralSettingsNotifier& general() {
    GeneralSettingsNotifier& s = ref().read(generalSettingsProvider);
    EXPECT_TRUE(waitUntil([&] { return !s.state().isLoading(); }));
    return s;
  }
  // Takes the first column of the first row, so the query has to return at least one row.
  SqlValue scalar(const QString& sql) {
    return run([sql](AppDatabase& d) { return d.customSelect(sql).front().at(0); });
  }
  // Without a folder the update leaves folderPath unset. A blank string is passed on as a value,
  // which is how the tests below get a configuration with no usable folder.
  void setAutoBackup(bool enabled, bool onExit, bool onClosure, std::optional<QString> folder) {
    run([=](AppDatabase& d) {
      AutoBackupSettingsUpdate u;
      u.enabled = enabled;
      u.onExit = onExit;
      u.onClosure = onClosure;
      if (folder) u.folderPath = *folder;
      AutoBackupSettingsRepository(d).updateSettings(std::nullopt, u);
    });
  }
};

}  // namespace

TEST_F(SettingsTest, GeneralSettingsWriteThenPublishAndOverlappingSettersKeepEachOther) {
  // Read directly and not through general(), which would wait out the very load this part is
  // about.
  GeneralSettingsNotifier& s = ref().read(generalSettingsProvider);
  // A setter while the first load runs writes nothing and keeps loading.
  ASSERT_TRUE(s.state().isLoading());
  testing_support::runTask(s.updateEnableShifts(true));
  ASSERT_TRUE(waitUntil([&] { return s.record() != nullptr; }));
  // The record and the row are both checked: a refused setter must not reach the table, nor be
  // applied late when the load ends.
  EXPECT_FALSE(s.record()->enableShifts);
  EXPECT_EQ(scalar(QStringLiteral("SELECT enable_shifts FROM general_settings_table")).toInteger(), 0);

  // The listener is added after the load, so the count starts at the setters below and leaves the
  // load's own publish out.
  int published = 0;
  auto sub =
      ref().listen<GeneralSettingsNotifier>(generalSettingsProvider, [&](GeneralSettingsNotifier&) { ++published; });
  // Both setters are called before either task is waited for. If the second built its record from
  // the one held at its call, it would put enableShifts back to false when it publishes.
  auto a = s.updateEnableShifts(true);
  auto b = s.updateCurrencyCode(QStringLiteral("USD"));
  testing_support::runTask(std::move(a));
  testing_support::runTask(std::move(b));
  // Overlapping setters are not merged: two writes give two publishes.
  EXPECT_EQ(published, 2);
  EXPECT_TRUE(s.record()->enableShifts);
  EXPECT_EQ(s.record()->currencyCode, QStringLiteral("USD"));

  testing_support::runTask(s.setClosingProcessStatus(true));
  EXPECT_TRUE(s.record()->isClosingInProcess);
  EXPECT_EQ(scalar(QStringLiteral("SELECT is_closing_in_process FROM general_settings_table")).toInteger(), 1);
  testing_support::runTask(s.updateOnboardingTour(3));
  EXPECT_EQ(s.record()->onboardingTourStep, 3);
  EXPECT_TRUE(s.record()->enableShifts);  // the record path writes the held record whole
  // An empty optional here means "no threshold" and must reach the column as NULL, not be taken as
  // "leave unchanged".
  testing_support::runTask(s.updateLowStockAlertThreshold(std::nullopt));
  EXPECT_TRUE(scalar(QStringLiteral("SELECT low_stock_alert_threshold FROM general_settings_table")).isNull());
}

TEST_F(SettingsTest, AFailedWriteKeepsTheRecordAndFailsTheSetter) {
  GeneralSettingsNotifier& s = general();
  // With the row gone an UPDATE matches nothing, which SQLite does not report as an error. The
  // setter still has to notice that nothing was saved.
  run([](AppDatabase& d) { d.customStatement(QStringLiteral("DELETE FROM general_settings_table")); });
  // The write fails: the setter says so and the held record stays (no error state).
  EXPECT_THROW(testing_support::runTask(s.updateEnableShifts(true)), SettingsSaveError);
  // An ASSERT, because the next line dereferences the record.
  ASSERT_TRUE(s.state().hasValue());
  EXPECT_FALSE(s.record()->enableShifts);
  // Later setters still write once the row is back.
  run([](AppDatabase& d) { d.customStatement(QStringLiteral("INSERT INTO general_settings_table (id) VALUES (1)")); });
  // The row came back with only its id given, the other columns falling to their defaults. This
  // write shows that the earlier failure does not block the setters that follow.
  testing_support::runTask(s.updateEnableInventory(true));
  EXPECT_TRUE(s.record()->enableInventory);
  // updateSettings takes a whole model instead of one field, so the path that replaces the record
  // is also tried after a failure.
  GeneralSettingsModel m;
  m.businessName = QStringLiteral("Panadería");
  testing_support::runTask(s.updateSettings(m));
  ASSERT_NE(s.record(), nullptr);
  EXPECT_EQ(s.record()->businessName, QStringLiteral("Panadería"));
}

TEST_F(SettingsTest, BillingAndClosingHoldersLoadTheirDefaultsAndPublishSaves) {
  BillingSettingsNotifier& billing = ref().read(billingSettingsProvider);
  ClosingSettingsNotifier& closing = ref().read(closingSettingsProvider);
  // Both reads come before the wait, so one wait covers the two loads. record() is null until its
  // holder has loaded.
  ASSERT_TRUE(waitUntil([&] { return billing.record() && closing.record(); }));
  EXPECT_EQ(closing.record()->printerName, QStringLiteral("Ninguna"));
  // Works on a copy, so the held record can only change through saveSettings and its publish.
  BillingSettingsModel changed = *billing.record();
  changed.enableCreditSales = true;
  testing_support::runTask(billing.saveSettings(changed));
  EXPECT_TRUE(billing.record()->enableCreditSales);
  EXPECT_EQ(scalar(QStringLiteral("SELECT enable_credit_sales FROM billing_settings")).toInteger(), 1);
}

TEST_F(SettingsTest, AutoBackupIsDueOnlyWithTheSwitchTheMomentAndAFolder) {
  const QString folder = platform.root() + QStringLiteral("/respaldos");
  // The folder is created first, so a missing directory cannot be why a case is not due.
  QDir().mkpath(folder);
  AppDatabase* db = &database();
  // A backup is due when the main switch, the switch of that moment and a folder are all present.
  // In the third row the exit switch is on and the closure switch off, giving true and false. The
  // last row has every switch on, but its folder is three spaces, which counts as none.
  struct Case {
    bool enabled, onExit, onClosure;
    std::optional<QString> folder;
    bool dueOnExit, dueOnClosure;
  } cases[] = {
      {false, true, true, folder, false, false},
      {true, false, false, folder, false, false},
      {true, true, false, folder, true, false},
      {true, true, true, folder, true, true},
      {true, true, true, QStringLiteral("   "), false, false},
  };
  for (const Case& c : cases) {
    setAutoBackup(c.enabled, c.onExit, c.onClosure, c.folder);
    EXPECT_EQ(testing_support::runTask(AutoBackupService::isDue(db, AutoBackupTrigger::onExit)), c.dueOnExit);
    EXPECT_EQ(testing_support::runTask(AutoBackupService::isDue(db, AutoBackupTrigger::onClosure)), c.dueOnClosure);
  }
}

TEST_F(SettingsTest, AutoBackupWritesTheFileStoresTheTimeAndReportsFailures) {
  openLog();
  AppDatabase* db = &database();
  // The switch and the moment are both right, so the blank folder alone stops the run. That
  // outcome is skipped, not failed, and it leaves a line in the log.
  setAutoBackup(true, true, false, QStringLiteral("   "));
  BackupOutcome skipped = testing_support::runTask(AutoBackupService::runIfDue(db, AutoBackupTrigger::onExit));
  EXPECT_TRUE(skipped.isSkipped());
  EXPECT_TRUE(logText().contains(AutoBackupService::kNoFolder));

  const QString folder = platform.root() + QStringLiteral("/respaldos");
  QDir().mkpath(folder);
  setAutoBackup(true, true, false, folder);
  BackupOutcome done = testing_support::runTask(AutoBackupService::runIfDue(db, AutoBackupTrigger::onExit));
  ASSERT_TRUE(done.isDone()) << qPrintable(done.detail);
  // The name carries the date, then the hour and minute, 0900 being nine o'clock. An exact match
  // is possible because the time comes from the fixture's clock.
  EXPECT_EQ(done.detail, folder + QStringLiteral("/auto_backup_20260115_0900.json"));
  EXPECT_TRUE(QFile::exists(done.detail));
  EXPECT_FALSE(scalar(QStringLiteral("SELECT last_run_at FROM auto_backup_settings_table")).isNull());
  EXPECT_TRUE(logText().contains(AutoBackupService::kCreated + done.detail));

  // A folder that went away: logged with the trigger, reported, time unchanged.
  const qint64 before = scalar(QStringLiteral("SELECT last_run_at FROM auto_backup_settings_table")).toInteger();
  // This subfolder was never created, so the write has nowhere to go although the settings make
  // the backup due.
  setAutoBackup(true, true, false, folder + QStringLiteral("/desconectado"));
  // Moves the clock on, so a run time stored by mistake would differ from the earlier one. At the
  // same instant the comparison below would pass either way.
  time.advance(60'000);
  BackupOutcome failed = testing_support::runTask(AutoBackupService::runIfDue(db, AutoBackupTrigger::onExit));
  EXPECT_TRUE(failed.isFailed());
  EXPECT_TRUE(logText().contains(AutoBackupService::kFailedPrefix + QStringLiteral("onExit)")));
  EXPECT_EQ(scalar(QStringLiteral("SELECT last_run_at FROM auto_backup_settings_table")).toInteger(), before);
}

TEST_F(SettingsTest, WhatAKilledAutomaticBackupLeftInItsFolderGoesAtStartAndIsLogged) {
  openLog();
  const QString folder = platform.root() + QStringLiteral("/respaldos");
  QDir().mkpath(folder);
  const QString older = folder + QStringLiteral("/auto_backup_20260114_1800.json");
  const QString left = folder + QStringLiteral("/auto_backup_20260115_0900.json.tmp-q8w2");
  // Both files get the same content, so only the name can tell the finished backup from the
  // leftover.
  for (const QString& path : {older, left}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The size comes back in the log line as 4096 bytes. The QFile closes at the end of each pass,
    // so the bytes are on disk before the removal runs.
    file.write(QByteArray(4096, '{'));
  }
  // Switched off since: the folder still holds what the program wrote there.
  setAutoBackup(false, false, false, folder);
  testing_support::runTask(AutoBackupService::removeLeftovers(&database()));
  EXPECT_FALSE(QFile::exists(left));
  EXPECT_TRUE(QFile::exists(older));
  EXPECT_TRUE(logText().contains(kLeftoverTempFileRemoved + left + QStringLiteral(" (4096 bytes)")))
      << logText().toStdString();
}

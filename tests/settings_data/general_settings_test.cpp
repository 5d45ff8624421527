// The general settings record, its data access and the one-field setters.

#include "settings_data_fixture.h"

#include "domain/settings/general_settings_model.h"
#include "data/settings/general_settings_dao.h"
#include "store/engine/database_records.h"
#include "data/settings/general_settings_repository.h"

using settings_data::DataTest;

namespace {

// Adds two ways to run a unit on the fixture's database: repo waits for the result, while start
// hands back a task still to be awaited. Tests check writes through read, which queries again
// instead of trusting a model they already hold.
class GeneralSettingsTest : public DataTest {
protected:
  template <class F>
  auto repo(F f) {
    // A value or an exception from the unit comes out of this call, which is what the EXPECT_THROW
    // checks rely on.
    return on<GeneralSettingsRepository>(std::move(f));
  }
  // Started now, awaited later.
  template <class F>
  QCoro::Task<void> start(F f) {
    // f is copied into the unit because start may return before the unit has run, when its own
    // parameter is gone. The repository is built inside the unit and lives only as long as it
    // does. The result of f is dropped, so this suits setters only.
    return db->run([f](AppDatabase& d) {
      GeneralSettingsRepository r(d);
      f(r);
    });
  }
  GeneralSettingsModel read() {
    return repo([](GeneralSettingsRepository& r) { return r.getSettings(); });
  }
};

// Initialising twice must still leave one row, so the call can be repeated without adding
// duplicates.
TEST_F(GeneralSettingsTest, NewDatabaseHoldsTheDefaults) {
  repo([](GeneralSettingsRepository& r) { r.ensureInitialized(); });
  repo([](GeneralSettingsRepository& r) { r.ensureInitialized(); });
  EXPECT_EQ(count("general_settings_table"), 1);
  const GeneralSettingsModel s = read();
  EXPECT_EQ(s.id, 1);
  EXPECT_EQ(s.currencyCode, "CRC");
  EXPECT_EQ(s.themeMode, "light");
  EXPECT_EQ(s.themeStyleId, "purpura_clasico");
  EXPECT_EQ(s.inventoryPaperSize, "A4");
  EXPECT_FALSE(s.isFirstSetupCompleted || s.cloudSyncEnabled || s.enableShifts || s.keyboardFloatingFieldsEnabled);
  EXPECT_EQ(s.onboardingTourStatus, 0);
  EXPECT_EQ(s.onboardingTourStep, 0);
  // These are optionals, so the test is for presence and not for content: a stored threshold of 0
  // or an empty name would fail here.
  EXPECT_FALSE(s.businessEmail || s.businessName || s.lowStockAlertThreshold || s.inventoryPrinterName ||
               s.inventoryPrinterMacAddress || s.cloudBusinessId || s.clientId);
}

TEST_F(GeneralSettingsTest, AFlagIsTrueOnlyForOneAndIsWrittenBackAsZero) {
  // Writes past the repository to store a 2, a value a bool setter has no way to pass.
  exec("UPDATE general_settings_table SET enable_shifts = 2, enable_inventory = 1");
  const GeneralSettingsModel s = read();
  EXPECT_FALSE(s.enableShifts);
  EXPECT_TRUE(s.enableInventory);
  // The whole model is saved, so the flag read as false replaces the stored 2 with 0. Loading and
  // saving can therefore change a column nobody edited.
  repo([s](GeneralSettingsRepository& r) { r.updateSettings(s); });
  EXPECT_EQ(scalar("SELECT enable_shifts FROM general_settings_table").toInteger(), 0);
}

// All three tasks must be started before the first await, or the setters would simply run in turn.
// A setter that saved a stale copy of the whole record could undo a neighbour's field, and the
// final read would show it.
TEST_F(GeneralSettingsTest, SettersStartedTogetherOnDifferentFieldsBothPersist) {
  auto first = start([](GeneralSettingsRepository& r) { r.updateBusinessEmail("caja@tienda.cr"); });
  auto second = start([](GeneralSettingsRepository& r) { r.updateEnableShifts(true); });
  auto third = start([](GeneralSettingsRepository& r) { r.setClosingProcessStatus(true); });
  await(std::move(first));
  await(std::move(second));
  await(std::move(third));
  const GeneralSettingsModel s = read();
  EXPECT_EQ(s.businessEmail, QStringLiteral("caja@tienda.cr"));
  EXPECT_TRUE(s.enableShifts);
  EXPECT_TRUE(s.isClosingInProcess);
}

TEST_F(GeneralSettingsTest, NullableSettersSetAndClear) {
  repo([](GeneralSettingsRepository& r) { r.updateLowStockAlertThreshold(5); });
  repo([](GeneralSettingsRepository& r) { r.updateInventoryPrinterName(QStringLiteral("Epson")); });
  repo([](GeneralSettingsRepository& r) { r.updateInventoryPrinterMacAddress(QStringLiteral("AA")); });
  GeneralSettingsModel s = read();
  EXPECT_EQ(s.lowStockAlertThreshold, 5);
  EXPECT_EQ(s.inventoryPrinterName, QStringLiteral("Epson"));
  repo([](GeneralSettingsRepository& r) { r.updateLowStockAlertThreshold(std::nullopt); });
  repo([](GeneralSettingsRepository& r) { r.updateInventoryPrinterName(std::nullopt); });
  repo([](GeneralSettingsRepository& r) { r.updateInventoryPrinterMacAddress(std::nullopt); });
  repo([](GeneralSettingsRepository& r) { r.updateBusinessEmail(QString("")); });
  s = read();
  EXPECT_FALSE(s.lowStockAlertThreshold || s.inventoryPrinterName || s.inventoryPrinterMacAddress);
  EXPECT_EQ(s.businessEmail, QString(""));  // empty text, not none
}

TEST_F(GeneralSettingsTest, CopyWithClearFlagsWinAndNoneKeeps) {
  GeneralSettingsModel s;
  s.businessEmail = QStringLiteral("a@b.c");
  // The clear flag beats the value given beside it, so 7 is discarded and the result is empty.
  const auto c = s.copyWith({.lowStockAlertThreshold = 7, .clearLowStockAlertThreshold = true});
  EXPECT_FALSE(c.lowStockAlertThreshold.has_value());
  // In copyWith an empty optional means keep, so clearing takes the flag. The repository setters
  // differ: there std::nullopt clears the field.
  EXPECT_EQ(s.copyWith({.businessEmail = std::nullopt}).businessEmail, QStringLiteral("a@b.c"));
}

TEST_F(GeneralSettingsTest, SwitchingCloudSyncOnMarksPendingInvoicesOnlyWhenOn) {
  // The invoices below refer to closure 1, so its row is inserted first.
  exec("INSERT INTO fiscal_closures (id, start_date_time, opening_amount, total_cash, total_card, status) "
       "VALUES (1, 0, 0, 0, 0, 'closed')");
  // is_synced is left out of the insert, so each invoice starts with the column default, which the
  // first count shows to be 0.
  for (int i = 1; i <= 3; ++i)
    exec(QStringLiteral("INSERT INTO invoices (id, customer_id, fiscal_close_id, user_id, date, subtotal, total) "
                        "VALUES (%1, 1, 1, 1, 0, 10.0, 10.0)")
             .arg(i));
  // Switching off must leave all 3 invoices at 0; switching on must then bring that count from 3
  // to 0 in the same call that stores the flag.
  repo([](GeneralSettingsRepository& r) { r.updateCloudSyncEnabled(false); });
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM invoices WHERE is_synced = 0").toInteger(), 3);
  repo([](GeneralSettingsRepository& r) { r.updateCloudSyncEnabled(true); });
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM invoices WHERE is_synced = 0").toInteger(), 0);
  EXPECT_TRUE(read().cloudSyncEnabled);
}

// A setter does not recreate a missing row or pass silently over an update that matches nothing;
// it throws, as reading does.
TEST_F(GeneralSettingsTest, SetterFailsWithoutTheRow) {
  exec("DELETE FROM general_settings_table");
  EXPECT_THROW(repo([](GeneralSettingsRepository& r) { r.updateThemeMode("dark"); }), NoRowError);
  EXPECT_THROW(read(), NoRowError);
}

}  // namespace

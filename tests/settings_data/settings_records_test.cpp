// Billing, invoice-design, closing and automatic-backup settings records.

#include "settings_data_fixture.h"

#include "domain/printing/billing_preview_model.h"
#include "domain/settings/billing_settings_model.h"
#include "domain/register/closing_preview_model.h"
#include "data/backup/auto_backup_settings_repository.h"
#include "store/backup/auto_backup_settings_table.h"
#include "data/settings/billing_settings_repository.h"
#include "data/register/closing_settings_repository.h"

#include <nlohmann/json.hpp>

using settings_data::DataTest;

namespace {

// Each helper builds a fresh repository inside its own unit, so a value read after a save does not
// come from a repository object that the test kept.
class SettingsRecordsTest : public DataTest {
protected:
  BillingSettingsModel loadBilling() {
    return on<BillingSettingsRepository>([](BillingSettingsRepository& r) { return r.loadSettings(); });
  }
  void saveBilling(const BillingSettingsModel& m) {
    on<BillingSettingsRepository>([m](BillingSettingsRepository& r) { r.saveSettings(m); });
  }
  BillingPreviewModel loadDesign() {
    return on<BillingSettingsRepository>([](BillingSettingsRepository& r) { return r.loadPreview(); });
  }
  void saveDesign(const BillingPreviewModel& m) {
    on<BillingSettingsRepository>([m](BillingSettingsRepository& r) { r.savePreview(m); });
  }
  ClosingPreviewModel loadClosing() {
    return on<ClosingSettingsRepository>([](ClosingSettingsRepository& r) { return r.loadSettings(); });
  }
  void saveClosing(const ClosingPreviewModel& m) {
    on<ClosingSettingsRepository>([m](ClosingSettingsRepository& r) { r.saveSettings(m); });
  }
};

TEST_F(SettingsRecordsTest, FirstReadCreatesTheRowWithTheReadersOwnPrinterText) {
  // No row exists yet, so whichever read comes first inserts it with its own default text: "None"
  // from loadSettings, "Ninguna" from loadPreview. The other reader then finds that row and
  // returns the text already in it, which makes the order of the two calls decide both results.
  EXPECT_EQ(loadBilling().printerName, "None");
  EXPECT_EQ(loadDesign().printerName, "None");  // the same row afterwards
  EXPECT_EQ(count("billing_settings"), 1);

  // Emptying the table lets the same check run with the readers swapped.
  exec("DELETE FROM billing_settings");
  EXPECT_EQ(loadDesign().printerName, "Ninguna");
  EXPECT_EQ(loadBilling().printerName, "Ninguna");
  EXPECT_EQ(count("billing_settings"), 1);
}

TEST_F(SettingsRecordsTest, DesignSaveKeepsThePrinterPaperAndAutoPrintOfTheBillingSettings) {
  // This read creates the row, so held carries the printer "Ninguna". The billing save below
  // stores "Sunmi" while held stays stale. If saving the design wrote its whole record, "Sunmi"
  // would be overwritten.
  BillingPreviewModel held = loadDesign();  // held by the design screen
  const BillingSettingsModel changed = loadBilling().copyWith(
      {.autoPrint = true, .paperSize = "58mm", .printerName = "Sunmi", .showQuantityDialog = false});
  saveBilling(changed);

  saveDesign(held.copyWith({.businessName = "Panadería Ñandú", .alignment = "left"}));

  const BillingSettingsModel after = loadBilling();
  EXPECT_TRUE(after.autoPrint);
  EXPECT_EQ(after.paperSize, "58mm");
  EXPECT_EQ(after.printerName, "Sunmi");
  EXPECT_FALSE(after.showQuantityDialog);
  const BillingPreviewModel d = loadDesign();
  EXPECT_EQ(d.businessName, "Panadería Ñandú");
  EXPECT_EQ(d.alignment, "left");
  EXPECT_EQ(d.printerName, "Sunmi");
}

TEST_F(SettingsRecordsTest, BillingSaveLeavesTheDesignAndNullContactReadsEmpty) {
  saveDesign(BillingPreviewModel::defaults().copyWith({.businessName = "Tienda", .footerMessage = "Adiós"}));
  // The NULLs are written by SQL because the point is how the design read turns them into empty
  // strings. The template text is planted so that the billing save, which changes one other field,
  // can be seen to carry it through.
  exec("UPDATE billing_settings SET phone = NULL, address = NULL, template_json = '{\"x\":1}'");
  BillingSettingsModel s = loadBilling();
  EXPECT_EQ(s.templateJson, QStringLiteral("{\"x\":1}"));
  saveBilling(s.copyWith({.enableCreditSales = true}));

  const BillingPreviewModel d = loadDesign();
  EXPECT_EQ(d.businessName, "Tienda");
  EXPECT_EQ(d.footerMessage, "Adiós");
  EXPECT_EQ(d.phone, "");
  EXPECT_EQ(d.address, "");
  EXPECT_TRUE(d.showCustomer && d.showUser);
  EXPECT_EQ(scalar("SELECT template_json FROM billing_settings").toText(), "{\"x\":1}");
}

TEST_F(SettingsRecordsTest, TwoBillingRowsFailTheReadAndTheSave) {
  // The settings are one record in one row. With ids 1 and 2 both present, neither the read nor
  // the save picks a row; both raise.
  exec("INSERT INTO billing_settings (id) VALUES (1), (2)");
  EXPECT_THROW(loadBilling(), TooManyRowsError);
  EXPECT_THROW(saveBilling(BillingSettingsModel::defaults()), TooManyRowsError);
}

TEST_F(SettingsRecordsTest, ClosingDefaultRecordHasAnEmptyBusinessName) {
  const ClosingPreviewModel m = loadClosing();
  EXPECT_EQ(m.businessName, "");
  EXPECT_EQ(m.printerName, "Ninguna");
  EXPECT_TRUE(m.showObservations);
  // Reads the table directly, so the empty name is known to be stored and not just filled in by
  // the model.
  EXPECT_EQ(scalar("SELECT business_name FROM closing_settings_table").toText(), "");

  saveClosing(m.copyWith({.printerMacAddress = "AA:BB", .emailClosureReportEnabled = true}));
  const ClosingPreviewModel again = loadClosing();
  EXPECT_EQ(again.printerMacAddress, QStringLiteral("AA:BB"));
  EXPECT_TRUE(again.emailClosureReportEnabled);
  // Still one row after two loads and a save: the save changes the existing record instead of
  // adding another.
  EXPECT_EQ(count("closing_settings_table"), 1);
}

TEST_F(SettingsRecordsTest, RecordJsonForms) {
  const auto b = BillingSettingsModel::defaults().toJson();
  // Comparing the dumped text pins the order of the keys as well as the values. Flags appear here
  // as 0 and 1 and absent texts as null, whereas the design record below writes real booleans.
  EXPECT_EQ(b.dump(), R"({"autoPrint":0,"paperSize":"80mm","printerName":"None","printerMacAddress":null,)"
                      R"("templateJson":null,"showQuantityDialog":1,"enableCreditSales":0})");
  EXPECT_TRUE(BillingPreviewModel::defaults().toJson()["showCustomer"].is_boolean());
  // size() of a JSON object counts its keys, so adding or dropping a field in the closing record
  // changes this number.
  EXPECT_EQ(ClosingPreviewModel::defaults().toJson().size(), 20u);
}

TEST_F(SettingsRecordsTest, AutoBackupWritesOnlyTheGivenValues) {
  const auto first = run([](AppDatabase& d) { return AutoBackupSettingsRepository(d).getSettings(); });
  EXPECT_EQ(first.id, 1);
  EXPECT_EQ(first.enabled, 0);
  EXPECT_FALSE(first.folderPath.has_value());
  EXPECT_EQ(first.groups, "");
  EXPECT_FALSE(first.lastRunAt.has_value());

  // Neither update below mentions groups, so the "g" set here must still be there at the end.
  exec("UPDATE auto_backup_settings_table SET groups = 'g'");
  run([](AppDatabase& d) {
    // onClosure is left out of the given values and therefore keeps its 0, while the three named
    // fields change.
    AutoBackupSettingsRepository(d).updateSettings(std::nullopt,
                                                   {.enabled = true, .folderPath = "/respaldos", .onExit = true});
  });
  const QDateTime ranAt = QDateTime::fromSecsSinceEpoch(1767225600);
  // Only the run time is passed this time. The values from the previous call must survive it:
  // enabled stays 1, onExit stays 1 and the folder stays "/respaldos".
  run([ranAt](AppDatabase& d) { AutoBackupSettingsRepository(d).updateSettings(ranAt); });

  const auto row = run([](AppDatabase& d) { return AutoBackupSettingsRepository(d).getSettings(); });
  EXPECT_EQ(row.enabled, 1);
  EXPECT_EQ(row.folderPath, QStringLiteral("/respaldos"));
  EXPECT_EQ(row.onClosure, 0);
  EXPECT_EQ(row.onExit, 1);
  EXPECT_EQ(row.groups, "g");
  EXPECT_EQ(row.lastRunAt, ranAt);
  EXPECT_EQ(count("auto_backup_settings_table"), 1);
}

}  // namespace

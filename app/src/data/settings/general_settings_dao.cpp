/*
 * Reads and writes the general settings row through companions, records in which only the fields
 * that are set reach the statement. ensureInitialized has to come before getSettings, which
 * expects the row to exist. updateSettings replaces the whole record, while
 * setClosingProcessStatus and updateColumns leave the columns they do not set as stored.
 */
#include "data/settings/general_settings_dao.h"

#include "domain/settings/general_settings_model.h"
#include "store/engine/database_records.h"
#include "store/settings/general_settings_table.h"

namespace {
Value<qint64> flag(bool v) { return Value<qint64>(qint64(v ? 1 : 0)); }
// None becomes a written NULL, which clears the column; 0 stays 0 and so remains distinct from "no
// value".
Value<qint64> optionalInt(const std::optional<int>& v) { return v ? Value<qint64>(qint64(*v)) : Value<qint64>::null(); }
}  // namespace

// An existing row returns early with its stored values untouched, so calling this again never
// resets the settings.
void GeneralSettingsDao::ensureInitialized() {
  const auto row = db_.selectFrom<GeneralSettingsTableData>()
                       .where(Where::eq(GeneralSettingsTable::id(), qint64(1)))
                       .getSingleOrNull();
  if (row) return;
  // Also used for onboardingTourStatus and onboardingTourStep, which updateSettings writes as
  // numbers and not through flag; both start at 0.
  const Value<qint64> off(qint64(0));
  // A NULL that is present in the insert, unlike a field left unset.
  const auto none = Value<QString>::null();
  GeneralSettingsTableCompanion c;
  c.id = qint64(1);
  c.isFirstSetupCompleted = off;
  c.businessEmail = none;
  c.businessName = none;
  c.blockClosingExit = off;
  c.isClosingInProcess = off;
  c.showCurrentSaleData = off;
  c.hideCurrentBoxData = off;
  c.hideCashInMovements = off;
  c.hideCashInClosing = off;
  c.hideClosingIndicator = off;
  c.personalExpenseEnabled = off;
  c.accumulatedInvoiceEnabled = off;
  c.onboardingTourStatus = off;
  c.onboardingTourStep = off;
  c.enableShifts = off;
  c.enableInventory = off;
  c.lowStockAlertThreshold = Value<qint64>::null();
  c.blockSaleWhenOutOfStock = off;
  c.inventoryPrinterName = none;
  c.inventoryPrinterMacAddress = none;
  // Paper size, currency and the two theme columns are the ones that start with a real text; the
  // other text columns start as NULL.
  c.inventoryPaperSize = QStringLiteral("A4");
  c.cloudBusinessId = none;
  c.cloudSyncEnabled = off;
  c.clientId = none;
  c.currencyCode = QStringLiteral("CRC");
  c.themeMode = QStringLiteral("light");
  c.themeStyleId = QStringLiteral("purpura_clasico");
  c.keyboardFloatingFieldsEnabled = off;
  db_.insert(c);
}

GeneralSettingsModel GeneralSettingsDao::getSettings() {
  return GeneralSettingsModel::fromData(
      db_.selectFrom<GeneralSettingsTableData>().where(Where::eq(GeneralSettingsTable::id(), qint64(1))).getSingle());
}

// Overwrites every column from `s`, so a record loaded earlier also puts back its old values over
// changes made since, such as one by setClosingProcessStatus. Use updateColumns to change single
// fields. `s.id` both selects the row and is written as its id, so it must be the id of the stored
// row.
void GeneralSettingsDao::updateSettings(const GeneralSettingsModel& s) {
  GeneralSettingsTableCompanion c;
  c.id = s.id;
  c.isFirstSetupCompleted = flag(s.isFirstSetupCompleted);
  c.businessEmail = Value<QString>::fromOptional(s.businessEmail);
  c.businessName = Value<QString>::fromOptional(s.businessName);
  c.blockClosingExit = flag(s.blockClosingExit);
  c.isClosingInProcess = flag(s.isClosingInProcess);
  c.showCurrentSaleData = flag(s.showCurrentSaleData);
  c.hideCurrentBoxData = flag(s.hideCurrentBoxData);
  c.hideCashInMovements = flag(s.hideCashInMovements);
  c.hideCashInClosing = flag(s.hideCashInClosing);
  c.hideClosingIndicator = flag(s.hideClosingIndicator);
  c.personalExpenseEnabled = flag(s.personalExpenseEnabled);
  c.accumulatedInvoiceEnabled = flag(s.accumulatedInvoiceEnabled);
  c.onboardingTourStatus = qint64(s.onboardingTourStatus);
  c.onboardingTourStep = qint64(s.onboardingTourStep);
  c.enableShifts = flag(s.enableShifts);
  c.enableInventory = flag(s.enableInventory);
  c.lowStockAlertThreshold = optionalInt(s.lowStockAlertThreshold);
  c.blockSaleWhenOutOfStock = flag(s.blockSaleWhenOutOfStock);
  c.inventoryPrinterName = Value<QString>::fromOptional(s.inventoryPrinterName);
  c.inventoryPrinterMacAddress = Value<QString>::fromOptional(s.inventoryPrinterMacAddress);
  c.inventoryPaperSize = s.inventoryPaperSize;
  c.cloudBusinessId = Value<QString>::fromOptional(s.cloudBusinessId);
  c.cloudSyncEnabled = flag(s.cloudSyncEnabled);
  c.clientId = Value<QString>::fromOptional(s.clientId);
  c.currencyCode = s.currencyCode;
  c.themeMode = s.themeMode;
  c.themeStyleId = s.themeStyleId;
  c.keyboardFloatingFieldsEnabled = flag(s.keyboardFloatingFieldsEnabled);
  db_.update(c, Where::eq(GeneralSettingsTable::id(), s.id));
}

void GeneralSettingsDao::setClosingProcessStatus(bool inProcess) {
  GeneralSettingsTableCompanion c;
  c.isClosingInProcess = flag(inProcess);
  db_.update(c, Where::eq(GeneralSettingsTable::id(), qint64(1)));
}

// Answers the number of rows changed: 0 means row 1 is missing, which
// GeneralSettingsRepository::write turns into a NoRowError.
int GeneralSettingsDao::updateColumns(const GeneralSettingsTableCompanion& changes) {
  return db_.update(changes, Where::eq(GeneralSettingsTable::id(), qint64(1)));
}

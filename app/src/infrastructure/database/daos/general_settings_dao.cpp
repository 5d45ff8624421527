/*
 * Creates the settings row with its starting values when a lookup of id 1 finds nothing.
 */
#include "infrastructure/database/daos/general_settings_dao.h"

#include "infrastructure/database/app_database.h"
#include "infrastructure/database/tables/general_settings/general_settings_table_table.h"

void GeneralSettingsDao::ensureInitialized() {
  const auto row = db_.selectFrom<GeneralSettingsTableData>()
                       .where(Where::eq(GeneralSettingsTableTable::id(), qint64(1)))
                       .getSingleOrNull();
  // An existing row is left as it is, so repeated calls never reset saved settings.
  if (row) return;
  // Flags are integer columns, and GeneralSettingsModel::fromData reads 0 as false.
  const Value<qint64> off(qint64(0));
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
  // The two tour fields are numbers, not flags; they share this value because they also start at
  // 0.
  c.onboardingTourStatus = off;
  c.onboardingTourStep = off;
  c.enableShifts = off;
  c.enableInventory = off;
  // Needs a null of its own, as none is typed for text.
  c.lowStockAlertThreshold = Value<qint64>::null();
  c.blockSaleWhenOutOfStock = off;
  c.inventoryPrinterName = none;
  c.inventoryPrinterMacAddress = none;
  // This and the three texts below match the initial values in GeneralSettingsModel.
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

/*
 * Reads and changes the general settings through units of work run on the database and awaited by
 * the caller. Whole-model reads and writes go straight to the DAO, while the one-field setters
 * build a companion with a single column set and pass it to write(), which turns an update of zero
 * rows into an error. Turning cloud sync on adds a second statement on the invoices.
 */
#include "infrastructure/domain/repositories/general_settings_repository.h"

#include "infrastructure/database/database_records.h"
#include "infrastructure/database/daos/general_settings_dao.h"
#include "infrastructure/database/tables/general_settings/general_settings_table_table.h"

namespace {
using Companion = GeneralSettingsTableCompanion;
// Booleans are stored as integers: true becomes 1, false becomes 0.
Value<qint64> flag(bool v) { return Value<qint64>(qint64(v ? 1 : 0)); }
Value<QString> text(const std::optional<QString>& v) { return Value<QString>::fromOptional(v); }
}  // namespace

// The one-field setters only update and fail when no row changes, so the row has to exist before
// the first of them runs.
QCoro::Task<void> GeneralSettingsRepository::ensureInitialized() {
  auto pending1 = db_->run([](AppDatabase& d) { d.member<GeneralSettingsDao>().ensureInitialized(); });
  co_await std::move(pending1);
}

QCoro::Task<GeneralSettingsModel> GeneralSettingsRepository::getSettings() {
  auto pending2 = db_->run([](AppDatabase& d) { return d.member<GeneralSettingsDao>().getSettings(); });
  GeneralSettingsModel m = co_await std::move(pending2);
  co_return m;
}

// Hands the DAO the whole model, including values the caller may have read some time ago; the
// one-field setters carry just their own column.
QCoro::Task<void> GeneralSettingsRepository::updateSettings(GeneralSettingsModel settings) {
  auto pending3 = db_->run([settings](AppDatabase& d) { d.member<GeneralSettingsDao>().updateSettings(settings); });
  co_await std::move(pending3);
}

QCoro::Task<void> GeneralSettingsRepository::setClosingProcessStatus(bool inProcess) {
  auto pending4 = db_->run([inProcess](AppDatabase& d) { d.member<GeneralSettingsDao>().setClosingProcessStatus(inProcess); });
  co_await std::move(pending4);
}

QCoro::Task<void> GeneralSettingsRepository::write(GeneralSettingsTableCompanion changes) {
  auto pending5 = db_->run([changes](AppDatabase& d) {
    // A result of zero means there was no row to change; the exception thrown here reaches the
    // setter's caller through the awaits.
    if (d.member<GeneralSettingsDao>().updateColumns(changes) == 0)
      throw NoRowError(QStringLiteral("No row in general_settings_table"));
  });
  co_await std::move(pending5);
}

// One column per setter: the row is never read and written back whole.
#define TALLORA_GS_SETTER(Name, Type, field, conv) \
  QCoro::Task<void> GeneralSettingsRepository::Name(Type value) { \
    Companion c;                                                   \
    c.field = conv(value);                                         \
    auto pending6 = write(c); \
    co_await std::move(pending6);                                             \
  }

namespace {
// Identity conversion, so the macro can call conv(value) for plain strings just as it does with
// flag and text.
QString same(const QString& v) { return v; }
}  // namespace

// Example: updateEnableShifts(true) sets enableShifts to flag(true), which is 1, and leaves the
// companion's other columns unset, so the statement doesn't touch them.
TALLORA_GS_SETTER(updateBusinessName, QString, businessName, same)
TALLORA_GS_SETTER(updateBusinessEmail, QString, businessEmail, same)
TALLORA_GS_SETTER(updateCurrencyCode, QString, currencyCode, same)
TALLORA_GS_SETTER(updateKeyboardFloatingFieldsEnabled, bool, keyboardFloatingFieldsEnabled, flag)
TALLORA_GS_SETTER(updateThemeStyleId, QString, themeStyleId, same)
TALLORA_GS_SETTER(updateThemeMode, QString, themeMode, same)
TALLORA_GS_SETTER(updateEnableShifts, bool, enableShifts, flag)
TALLORA_GS_SETTER(updateBlockClosingExit, bool, blockClosingExit, flag)
TALLORA_GS_SETTER(updateShowCurrentSaleData, bool, showCurrentSaleData, flag)
TALLORA_GS_SETTER(updateHideCurrentBoxData, bool, hideCurrentBoxData, flag)
TALLORA_GS_SETTER(updateHideCashInMovements, bool, hideCashInMovements, flag)
TALLORA_GS_SETTER(updateHideCashInClosing, bool, hideCashInClosing, flag)
TALLORA_GS_SETTER(updateHideClosingIndicator, bool, hideClosingIndicator, flag)
TALLORA_GS_SETTER(updatePersonalExpenseEnabled, bool, personalExpenseEnabled, flag)
TALLORA_GS_SETTER(updateAccumulatedInvoiceEnabled, bool, accumulatedInvoiceEnabled, flag)
TALLORA_GS_SETTER(updateEnableInventory, bool, enableInventory, flag)
TALLORA_GS_SETTER(updateBlockSaleWhenOutOfStock, bool, blockSaleWhenOutOfStock, flag)
TALLORA_GS_SETTER(updateInventoryPrinterName, std::optional<QString>, inventoryPrinterName, text)
TALLORA_GS_SETTER(updateInventoryPrinterMacAddress, std::optional<QString>, inventoryPrinterMacAddress, text)
TALLORA_GS_SETTER(updateInventoryPaperSize, QString, inventoryPaperSize, same)
TALLORA_GS_SETTER(updateCloudBusinessId, QString, cloudBusinessId, same)
TALLORA_GS_SETTER(updateClientId, QString, clientId, same)

#undef TALLORA_GS_SETTER

QCoro::Task<void> GeneralSettingsRepository::updateLowStockAlertThreshold(std::optional<int> value) {
  Companion c;
  // Null is an explicit value that empties the column, unlike an unset field, which leaves it
  // alone. The test is for presence, not size: a threshold of 0 is stored as 0.
  c.lowStockAlertThreshold = value ? Value<qint64>(qint64(*value)) : Value<qint64>::null();
  auto pending7 = write(c);
  co_await std::move(pending7);
}

QCoro::Task<void> GeneralSettingsRepository::updateCloudSyncEnabled(bool value) {
  Companion c;
  c.cloudSyncEnabled = flag(value);
  // Awaited first: if the settings row is missing, this throws and no invoice is marked.
  auto pending8 = write(c);
  co_await std::move(pending8);
  // Switching off ends here, leaving the invoices' is_synced values as they are.
  if (!value) co_return;
  auto pending9 = db_->run([](AppDatabase& d) {
    d.customUpdate(QStringLiteral("UPDATE invoices SET is_synced = 1 WHERE is_synced = 0"), {},
                   {QStringLiteral("invoices")});
  });
  co_await std::move(pending9);
}

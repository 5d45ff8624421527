/*
 * Passes whole-record calls on to the DAO and turns each single-column change into a companion
 * with one field set. Those changes all go through write, which reports a missing row as an error.
 * Most setters are generated by a macro from a name, an argument type, a column and a conversion.
 * findSettings and updateCloudSyncEnabled also run their own SQL on the database.
 */
#include "data/settings/general_settings_repository.h"

#include "store/engine/app_database.h"
#include "store/engine/database_records.h"
#include "data/settings/general_settings_dao.h"
#include "store/settings/general_settings_table.h"

namespace {
using Companion = GeneralSettingsTableCompanion;
Value<qint64> flagValue(bool v) { return Value<qint64>(qint64(v ? 1 : 0)); }
// None becomes a written NULL, so passing none to an inventory printer setter clears the stored
// value.
Value<QString> text(const std::optional<QString>& v) { return Value<QString>::fromOptional(v); }
// The macro calls a conversion on every value, so plain texts need one that changes nothing. An
// empty text is stored as an empty text, not as NULL.
QString same(const QString& v) { return v; }
}  // namespace

// Holds only references, so the database must outlive the repository.
GeneralSettingsRepository::GeneralSettingsRepository(AppDatabase& db)
    : db_(db), dao_(db.member<GeneralSettingsDao>()) {}

void GeneralSettingsRepository::ensureInitialized() { dao_.ensureInitialized(); }

GeneralSettingsModel GeneralSettingsRepository::getSettings() { return dao_.getSettings(); }

std::optional<GeneralSettingsModel> GeneralSettingsRepository::findSettings() {
  // Checks for the row first because getSettings throws when it is missing; here that case is an
  // ordinary answer.
  if (!db_.customSelectSingleOrNull(QStringLiteral("SELECT id FROM general_settings_table WHERE id = 1")))
    return std::nullopt;
  return getSettings();
}

void GeneralSettingsRepository::updateSettings(const GeneralSettingsModel& settings) { dao_.updateSettings(settings); }

void GeneralSettingsRepository::setClosingProcessStatus(bool inProcess) { dao_.setClosingProcessStatus(inProcess); }

// updateBusinessName takes a plain QString and cannot express NULL, hence a separate method.
void GeneralSettingsRepository::clearBusinessName() {
  Companion c;
  c.businessName = Value<QString>::null();
  write(c);
}

void GeneralSettingsRepository::clearBusinessEmail() {
  Companion c;
  c.businessEmail = Value<QString>::null();
  write(c);
}

// The update itself does not fail when no row matches, so the count is checked here; otherwise a
// setter would lose its value without notice.
void GeneralSettingsRepository::write(const GeneralSettingsTableCompanion& changes) {
  if (dao_.updateColumns(changes) == 0) throw NoRowError(QStringLiteral("No row in general_settings_table"));
}

// One column per setter: the row is never read and written back whole.
#define TALLORA_GS_SETTER(Name, Type, field, conv)   \
  void GeneralSettingsRepository::Name(Type value) { \
    Companion c;                                     \
    c.field = conv(value);                           \
    write(c);                                        \
  }

// The conversion must fit the column: flagValue for 0/1 flags, same for plain texts, text for
// texts that may be NULL. For example, updateEnableShifts(true) sets enableShifts to 1, leaves
// every other field unset and calls write.
TALLORA_GS_SETTER(updateBusinessName, const QString&, businessName, same)
TALLORA_GS_SETTER(updateBusinessEmail, const QString&, businessEmail, same)
TALLORA_GS_SETTER(updateCurrencyCode, const QString&, currencyCode, same)
TALLORA_GS_SETTER(updateKeyboardFloatingFieldsEnabled, bool, keyboardFloatingFieldsEnabled, flagValue)
TALLORA_GS_SETTER(updateThemeStyleId, const QString&, themeStyleId, same)
TALLORA_GS_SETTER(updateThemeMode, const QString&, themeMode, same)
TALLORA_GS_SETTER(updateEnableShifts, bool, enableShifts, flagValue)
TALLORA_GS_SETTER(updateBlockClosingExit, bool, blockClosingExit, flagValue)
TALLORA_GS_SETTER(updateShowCurrentSaleData, bool, showCurrentSaleData, flagValue)
TALLORA_GS_SETTER(updateHideCurrentBoxData, bool, hideCurrentBoxData, flagValue)
TALLORA_GS_SETTER(updateHideCashInMovements, bool, hideCashInMovements, flagValue)
TALLORA_GS_SETTER(updateHideCashInClosing, bool, hideCashInClosing, flagValue)
TALLORA_GS_SETTER(updateHideClosingIndicator, bool, hideClosingIndicator, flagValue)
TALLORA_GS_SETTER(updatePersonalExpenseEnabled, bool, personalExpenseEnabled, flagValue)
TALLORA_GS_SETTER(updateAccumulatedInvoiceEnabled, bool, accumulatedInvoiceEnabled, flagValue)
TALLORA_GS_SETTER(updateEnableInventory, bool, enableInventory, flagValue)
TALLORA_GS_SETTER(updateBlockSaleWhenOutOfStock, bool, blockSaleWhenOutOfStock, flagValue)
TALLORA_GS_SETTER(updateInventoryPrinterName, const std::optional<QString>&, inventoryPrinterName, text)
TALLORA_GS_SETTER(updateInventoryPrinterMacAddress, const std::optional<QString>&, inventoryPrinterMacAddress, text)
TALLORA_GS_SETTER(updateInventoryPaperSize, const QString&, inventoryPaperSize, same)
TALLORA_GS_SETTER(updateCloudBusinessId, const QString&, cloudBusinessId, same)
TALLORA_GS_SETTER(updateClientId, const QString&, clientId, same)

#undef TALLORA_GS_SETTER

void GeneralSettingsRepository::updateLowStockAlertThreshold(std::optional<int> value) {
  // Written by hand because none of the conversions above takes an optional number: 5 is stored as
  // 5, 0 as 0 and none as NULL.
  Companion c;
  c.lowStockAlertThreshold = value ? Value<qint64>(qint64(*value)) : Value<qint64>::null();
  write(c);
}

void GeneralSettingsRepository::updateCloudSyncEnabled(bool value) {
  Companion c;
  c.cloudSyncEnabled = flagValue(value);
  write(c);
  // Switching off leaves the invoices as they are. The setting is written first, so a missing row
  // 1 throws before an invoice is touched.
  if (!value) return;
  // The filter limits the change to invoices still at 0; on a repeated switch-on, those already
  // marked are not written again.
  db_.customUpdate(QStringLiteral("UPDATE invoices SET is_synced = 1 WHERE is_synced = 0"), {},
                   {QStringLiteral("invoices")});
}

#pragma once
// The general settings row. Worker side: call only inside a unit of work.
// Each one-field setter writes its own column in one statement, so setters
// started together never undo each other; each fails (NoRowError) when row 1
// is missing.

#include "domain/settings/general_settings_model.h"

#include <optional>

class AppDatabase;
class GeneralSettingsDao;
struct GeneralSettingsTableCompanion;

class GeneralSettingsRepository {
public:
  explicit GeneralSettingsRepository(AppDatabase& db);

  void ensureInitialized();
  GeneralSettingsModel getSettings();
  // The settings, or none while row 1 is missing.
  std::optional<GeneralSettingsModel> findSettings();
  void updateSettings(const GeneralSettingsModel& settings);
  void setClosingProcessStatus(bool inProcess);

  void updateBusinessName(const QString& value);
  void updateBusinessEmail(const QString& value);
  // Store no value (NULL), unlike an empty text.
  void clearBusinessName();
  void clearBusinessEmail();
  void updateCurrencyCode(const QString& value);
  void updateKeyboardFloatingFieldsEnabled(bool value);
  void updateThemeStyleId(const QString& value);
  void updateThemeMode(const QString& value);
  void updateEnableShifts(bool value);
  void updateBlockClosingExit(bool value);
  void updateShowCurrentSaleData(bool value);
  void updateHideCurrentBoxData(bool value);
  void updateHideCashInMovements(bool value);
  void updateHideCashInClosing(bool value);
  void updateHideClosingIndicator(bool value);
  void updatePersonalExpenseEnabled(bool value);
  void updateAccumulatedInvoiceEnabled(bool value);
  void updateEnableInventory(bool value);
  void updateBlockSaleWhenOutOfStock(bool value);
  // None clears the column.
  void updateLowStockAlertThreshold(std::optional<int> value);
  void updateInventoryPrinterName(const std::optional<QString>& value);
  void updateInventoryPrinterMacAddress(const std::optional<QString>& value);
  void updateInventoryPaperSize(const QString& value);
  // Switching on also marks every invoice not yet mirrored as mirrored (a
  // second statement, no transaction), so sales made before never upload.
  void updateCloudSyncEnabled(bool value);
  void updateCloudBusinessId(const QString& value);
  void updateClientId(const QString& value);

private:
  void write(const GeneralSettingsTableCompanion& changes);

  AppDatabase& db_;
  GeneralSettingsDao& dao_;
};

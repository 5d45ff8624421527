#pragma once
// UI-side access to the general settings row. Each one-field setter writes its
// own column in one statement, so setters started together never undo each
// other; each fails (NoRowError) when row 1 is missing.

#include "domain/models/general_settings_model.h"

#include <QCoro/QCoroTask>
#include <optional>

class AppDatabase;
struct GeneralSettingsTableCompanion;

class GeneralSettingsRepository {
 public:
  explicit GeneralSettingsRepository(AppDatabase& db) : db_(&db) {}

  QCoro::Task<void> ensureInitialized();
  QCoro::Task<GeneralSettingsModel> getSettings();
  QCoro::Task<void> updateSettings(GeneralSettingsModel settings);
  QCoro::Task<void> setClosingProcessStatus(bool inProcess);

  QCoro::Task<void> updateBusinessName(QString value);
  QCoro::Task<void> updateBusinessEmail(QString value);
  QCoro::Task<void> updateCurrencyCode(QString value);
  QCoro::Task<void> updateKeyboardFloatingFieldsEnabled(bool value);
  QCoro::Task<void> updateThemeStyleId(QString value);
  QCoro::Task<void> updateThemeMode(QString value);
  QCoro::Task<void> updateEnableShifts(bool value);
  QCoro::Task<void> updateBlockClosingExit(bool value);
  QCoro::Task<void> updateShowCurrentSaleData(bool value);
  QCoro::Task<void> updateHideCurrentBoxData(bool value);
  QCoro::Task<void> updateHideCashInMovements(bool value);
  QCoro::Task<void> updateHideCashInClosing(bool value);
  QCoro::Task<void> updateHideClosingIndicator(bool value);
  QCoro::Task<void> updatePersonalExpenseEnabled(bool value);
  QCoro::Task<void> updateAccumulatedInvoiceEnabled(bool value);
  QCoro::Task<void> updateEnableInventory(bool value);
  QCoro::Task<void> updateBlockSaleWhenOutOfStock(bool value);
  // None clears the column.
  QCoro::Task<void> updateLowStockAlertThreshold(std::optional<int> value);
  QCoro::Task<void> updateInventoryPrinterName(std::optional<QString> value);
  QCoro::Task<void> updateInventoryPrinterMacAddress(std::optional<QString> value);
  QCoro::Task<void> updateInventoryPaperSize(QString value);
  // Switching on also marks every invoice not yet mirrored as mirrored (a
  // second statement), so sales made before never upload.
  QCoro::Task<void> updateCloudSyncEnabled(bool value);
  QCoro::Task<void> updateCloudBusinessId(QString value);
  QCoro::Task<void> updateClientId(QString value);

 private:
  QCoro::Task<void> write(GeneralSettingsTableCompanion changes);

  AppDatabase* db_;
};

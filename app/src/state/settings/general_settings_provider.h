#pragma once
// The general settings of the installation, held for the whole process.
//
//   GeneralSettingsNotifier& s = ref.read(generalSettingsProvider);
//   if (const GeneralSettingsModel* m = s.record()) use(m->currencyCode);
//   co_await s.updateEnableShifts(true);   // writes, then publishes
//
// A setter called while the first load runs does nothing; while the error
// state of a failed load is held it fails with the stored error and writes
// nothing. Setters run one at a time in call order, each changing the record
// held when its turn comes. A failed write keeps the held record, is logged
// and fails the setter with SettingsSaveError.

#include "base/state/provider.h"
#include "domain/settings/general_settings_model.h"
#include "state/shell/data_access_providers.h"
#include "state/settings/settings_holder.h"

#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class GeneralSettingsRepository;

class GeneralSettingsNotifier : public SettingsHolder<GeneralSettingsModel> {
public:
  // Starts loading at once; the database must outlive the notifier.
  explicit GeneralSettingsNotifier(DataAccess<GeneralSettingsRepository> repository);

  QCoro::Task<void> updateBusinessName(std::optional<QString> value);
  QCoro::Task<void> updateBusinessEmail(std::optional<QString> value);
  QCoro::Task<void> updateCurrencyCode(QString value);
  QCoro::Task<void> updateKeyboardFloatingFieldsEnabled(bool value);
  QCoro::Task<void> updateThemeMode(QString value);
  QCoro::Task<void> updateThemeStyleId(QString value);
  QCoro::Task<void> updateEnableShifts(bool value);
  QCoro::Task<void> updateBlockClosingExit(bool value);
  QCoro::Task<void> updateShowCurrentSaleData(bool value);
  QCoro::Task<void> updateHideCurrentBoxData(bool value);
  QCoro::Task<void> updateHideCashInMovements(bool value);
  QCoro::Task<void> updateHideCashInClosing(bool value);
  QCoro::Task<void> updateHideClosingIndicator(bool value);
  QCoro::Task<void> updatePersonalExpenseEnabled(bool value);
  QCoro::Task<void> updateAccumulatedInvoiceEnabled(bool value);
  QCoro::Task<void> setClosingProcessStatus(bool value);
  QCoro::Task<void> updateInventoryPrinterName(std::optional<QString> value);
  QCoro::Task<void> updateInventoryPrinterMacAddress(std::optional<QString> value);
  QCoro::Task<void> updateInventoryPaperSize(QString value);
  QCoro::Task<void> updateLowStockAlertThreshold(std::optional<int> value);
  QCoro::Task<void> updateBlockSaleWhenOutOfStock(bool value);
  QCoro::Task<void> updateEnableInventory(bool value);
  QCoro::Task<void> updateCloudSyncEnabled(bool value);
  QCoro::Task<void> updateCloudBusinessId(QString value);
  // Stores the installation identifier (assigned once, by the splash).
  QCoro::Task<void> updateClientId(QString value);
  QCoro::Task<void> updateOnboardingTour(int step, std::optional<int> status = std::nullopt);
  QCoro::Task<void> markSetupCompleted();
  // Writes the whole record and publishes it, whatever is held.
  QCoro::Task<void> updateSettings(GeneralSettingsModel settings);

private:
  // The field path: one change, written by `write` in one unit, then published
  // on the record held when the write's turn came.
  using Apply = std::function<void(GeneralSettingsModel&)>;
  QCoro::Task<void> change(Apply apply, std::function<void(GeneralSettingsRepository&)> write);
  // The record path (tour, setup): the held record with `apply`, written whole.
  QCoro::Task<void> changeRecord(Apply apply);
  // Writes a whole record into row 1.
  Store storeWhole() const;

  DataAccess<GeneralSettingsRepository> repository_;
};

extern const Provider<GeneralSettingsNotifier> generalSettingsProvider;

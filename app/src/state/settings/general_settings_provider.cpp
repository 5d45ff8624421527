/*
 * Keeps the in-memory record and its database row in step. Field setters go through change(),
 * which pairs an edit of the record with a write of its own; the tour and setup setters go through
 * changeRecord(), which sends the whole edited record. updateSettings() takes a complete record
 * from the caller. All these paths end in the one queue of SettingsHolder, so they also keep their
 * order among each other.
 */
#include "state/settings/general_settings_provider.h"

#include "store/engine/app_database.h"
#include "base/state/provider_container.h"
#include "data/settings/general_settings_repository.h"
#include "state/settings/settings_access_providers.h"

#include <functional>

GeneralSettingsNotifier::GeneralSettingsNotifier(DataAccess<GeneralSettingsRepository> repository)
    : repository_(repository) {
  // One unit: the row is created when missing, then read.
  auto load = [](GeneralSettingsRepository& r) {
    r.ensureInitialized();
    return r.getSettings();
  };
  startLoad(repository_.run(load), QStringLiteral("GeneralSettingsNotifier::load"));
}

// `apply` and `write` are two halves of one edit and must agree on field and value. The row is not
// read again afterwards, so a mismatch would stay hidden until the next load.
QCoro::Task<void> GeneralSettingsNotifier::change(Apply apply, std::function<void(GeneralSettingsRepository&)> write) {
  // Tested before joining the queue: a call made during loading completes normally without a write
  // and is not replayed when the load ends.
  if (state().isLoading()) co_return;
  (void)state().value();  // fails with the stored error while the error state is held
  // The plan gets its own handle and does not capture the notifier.
  DataAccess<GeneralSettingsRepository> repository = repository_;
  // The change lands on the record held when this write's turn comes, so
  // queued setters keep each other's fields.
  QCoro::Task<void> done =
      writeInTurn([apply, write, repository](const GeneralSettingsModel* held) -> std::optional<WriteStep> {
        // Checked again because the state may have changed while this write waited; no step means
        // no write, and the queue moves on.
        if (!held) return std::nullopt;
        // Edits a copy: the published record has to stay as it was if the write fails.
        GeneralSettingsModel next = *held;
        apply(next);
        // With updateEnableShifts(true) and updateHideCashInClosing(true) queued together, the
        // second plan copies a record that already has enableShifts true, provided the first write
        // succeeded, and so publishes both.
        return WriteStep{next, [repository, write] { return repository.run(write); }};
      });
  co_await std::move(done);
}

// Has the guards of change(), but hands the whole held record to the repository, untouched fields
// included. The held record must therefore be current, or older values go back into the row.
QCoro::Task<void> GeneralSettingsNotifier::changeRecord(Apply apply) {
  if (state().isLoading()) co_return;
  (void)state().value();
  QCoro::Task<void> done = applyInTurn(std::move(apply), storeWhole());
  co_await std::move(done);
}

// Has no loading or error guard, since storeInTurn ignores the held record. After a failed load, a
// successful call replaces the error state with data, and the field setters work again.
QCoro::Task<void> GeneralSettingsNotifier::updateSettings(GeneralSettingsModel settings) {
  QCoro::Task<void> done = storeInTurn(std::move(settings), storeWhole());
  co_await std::move(done);
}

GeneralSettingsNotifier::Store GeneralSettingsNotifier::storeWhole() const {
  DataAccess<GeneralSettingsRepository> repository = repository_;
  // Holds a copy of the handle, not the notifier, so a store already running does not depend on
  // the notifier's lifetime.
  return [repository](GeneralSettingsModel m) -> QCoro::Task<void> {
    return repository.run([m](GeneralSettingsRepository& r) { r.updateSettings(m); });
  };
}

// `Name` is both the setter and the repository method it calls, and `field` is the record's
// member. For (updateEnableShifts, bool, enableShifts) the edit sets m.enableShifts and the write
// calls r.updateEnableShifts(value). Both lambdas copy the value because they run later, when the
// turn comes.
#define TALLORA_FIELD_SETTER(Name, Type, field)                                                \
  QCoro::Task<void> GeneralSettingsNotifier::Name(Type value) {                                \
    QCoro::Task<void> done = change([value](GeneralSettingsModel& m) { m.field = value; },     \
                                    [value](GeneralSettingsRepository& r) { r.Name(value); }); \
    co_await std::move(done);                                                                  \
  }

// Each entry needs a declaration in the header with the same type and a repository method of the
// same name. Optional values are passed on as they are, so none reaches both the record and the
// repository.
TALLORA_FIELD_SETTER(updateCurrencyCode, QString, currencyCode)
TALLORA_FIELD_SETTER(updateKeyboardFloatingFieldsEnabled, bool, keyboardFloatingFieldsEnabled)
TALLORA_FIELD_SETTER(updateThemeMode, QString, themeMode)
TALLORA_FIELD_SETTER(updateThemeStyleId, QString, themeStyleId)
TALLORA_FIELD_SETTER(updateEnableShifts, bool, enableShifts)
TALLORA_FIELD_SETTER(updateBlockClosingExit, bool, blockClosingExit)
TALLORA_FIELD_SETTER(updateShowCurrentSaleData, bool, showCurrentSaleData)
TALLORA_FIELD_SETTER(updateHideCurrentBoxData, bool, hideCurrentBoxData)
TALLORA_FIELD_SETTER(updateHideCashInMovements, bool, hideCashInMovements)
TALLORA_FIELD_SETTER(updateHideCashInClosing, bool, hideCashInClosing)
TALLORA_FIELD_SETTER(updateHideClosingIndicator, bool, hideClosingIndicator)
TALLORA_FIELD_SETTER(updatePersonalExpenseEnabled, bool, personalExpenseEnabled)
TALLORA_FIELD_SETTER(updateAccumulatedInvoiceEnabled, bool, accumulatedInvoiceEnabled)
TALLORA_FIELD_SETTER(updateInventoryPrinterName, std::optional<QString>, inventoryPrinterName)
TALLORA_FIELD_SETTER(updateInventoryPrinterMacAddress, std::optional<QString>, inventoryPrinterMacAddress)
TALLORA_FIELD_SETTER(updateInventoryPaperSize, QString, inventoryPaperSize)
TALLORA_FIELD_SETTER(updateLowStockAlertThreshold, std::optional<int>, lowStockAlertThreshold)
TALLORA_FIELD_SETTER(updateBlockSaleWhenOutOfStock, bool, blockSaleWhenOutOfStock)
TALLORA_FIELD_SETTER(updateEnableInventory, bool, enableInventory)
TALLORA_FIELD_SETTER(updateCloudSyncEnabled, bool, cloudSyncEnabled)
TALLORA_FIELD_SETTER(updateCloudBusinessId, QString, cloudBusinessId)
TALLORA_FIELD_SETTER(updateClientId, QString, clientId)

#undef TALLORA_FIELD_SETTER

// None clears the stored text (NULL), an empty text is stored as it is.
QCoro::Task<void> GeneralSettingsNotifier::updateBusinessName(std::optional<QString> value) {
  QCoro::Task<void> done = change([value](GeneralSettingsModel& m) { m.businessName = value; },
                                  [value](GeneralSettingsRepository& r) {
                                    // The record takes the optional directly, while the repository
                                    // has one method for a text and another for none; exactly one
                                    // of them runs.
                                    if (value)
                                      r.updateBusinessName(*value);
                                    else
                                      r.clearBusinessName();
                                  });
  co_await std::move(done);
}

QCoro::Task<void> GeneralSettingsNotifier::updateBusinessEmail(std::optional<QString> value) {
  QCoro::Task<void> done = change([value](GeneralSettingsModel& m) { m.businessEmail = value; },
                                  [value](GeneralSettingsRepository& r) {
                                    if (value)
                                      r.updateBusinessEmail(*value);
                                    else
                                      r.clearBusinessEmail();
                                  });
  co_await std::move(done);
}

QCoro::Task<void> GeneralSettingsNotifier::setClosingProcessStatus(bool value) {
  // The field is called isClosingInProcess, unlike the setter and the repository method.
  QCoro::Task<void> done = change([value](GeneralSettingsModel& m) { m.isClosingInProcess = value; },
                                  [value](GeneralSettingsRepository& r) { r.setClosingProcessStatus(value); });
  co_await std::move(done);
}

// The step is always replaced, the status only when given: (3, none) on a held status of 1 stores
// step 3 and status 1. Both travel in one record, so they are stored by the same write.
QCoro::Task<void> GeneralSettingsNotifier::updateOnboardingTour(int step, std::optional<int> status) {
  QCoro::Task<void> done = changeRecord([step, status](GeneralSettingsModel& m) {
    m.onboardingTourStep = step;
    if (status) m.onboardingTourStatus = *status;
  });
  co_await std::move(done);
}

// Completing without an error does not prove that the flag was stored: during the first load the
// call does nothing. Wait with untilLoaded first where that matters.
QCoro::Task<void> GeneralSettingsNotifier::markSetupCompleted() {
  QCoro::Task<void> done = changeRecord([](GeneralSettingsModel& m) { m.isFirstSetupCompleted = true; });
  co_await std::move(done);
}

// Creating the notifier also starts its load, so a new one begins in the loading state.
const Provider<GeneralSettingsNotifier> generalSettingsProvider("generalSettingsProvider", [](Ref& ref) {
  return std::make_unique<GeneralSettingsNotifier>(ref.read(generalSettingsRepositoryProvider));
});

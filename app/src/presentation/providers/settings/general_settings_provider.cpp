/*
 * Holds the general settings and offers one setter per field or small group of fields. Most
 * setters go through `change`, which calls a repository method for the one field and then
 * publishes the record with that field edited. The onboarding and setup setters go through
 * `changeRecord`, which hands the whole edited record to `updateSettings`. Both paths publish only
 * after the write succeeded, and both do nothing while the first load is running.
 */
#include "presentation/providers/settings/general_settings_provider.h"

#include "infrastructure/database/app_database.h"
#include "core/state/provider_container.h"
#include "infrastructure/domain/repositories/general_settings_repository.h"
#include "presentation/providers/settings_access_providers.h"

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

// Takes the same edit in two forms: `apply` changes the record in memory and `write` stores it.
// They must agree, or the published record would differ from the row until the next load. `apply`
// can run twice, on the copy and later on the held record, so it should set values and not add to
// them.
QCoro::Task<void> GeneralSettingsNotifier::change(Apply apply, std::function<void(GeneralSettingsRepository&)> write) {
  // Nothing is loaded yet, so the call completes without writing and without telling the caller.
  if (state().isLoading()) co_return;
  GeneralSettingsModel copy = state().value();  // the stored error, while the error state is held
  apply(copy);
  // The notifier can be destroyed while the write runs; the guarded pointer then becomes null
  // instead of dangling.
  QPointer<GeneralSettingsNotifier> self(this);
  // Runs after the write, so it sees what is held by then. Example: one setter starts with theme
  // "light" and shifts off, and turns shifts on. If another publishes "dark" meanwhile, this edit
  // is applied to the "dark" record, and both changes remain.
  std::function<GeneralSettingsModel()> next = [self, copy, apply]() {
    // Another setter may have published while this write ran: keep its field.
    if (self && self->record()) {
      GeneralSettingsModel held = *self->record();
      apply(held);
      return held;
    }
    // Used when no record is held any more, as after another write failed: the copy taken at the
    // call, with this edit in it, is published.
    return copy;
  };
  // Built first: no temporaries in a co_await statement (GCC 12 can destroy them twice).
  QCoro::Task<void> written = repository_.run(std::move(write));
  QCoro::Task<void> done = writeThenPublish(std::move(written), std::move(next));
  co_await std::move(done);
}

// For edits stored with the full record instead of a repository method of their own. The edit is
// made once, on a copy, and `updateSettings` writes and publishes that copy.
QCoro::Task<void> GeneralSettingsNotifier::changeRecord(Apply apply) {
  if (state().isLoading()) co_return;
  GeneralSettingsModel copy = state().value();
  apply(copy);
  QCoro::Task<void> done = updateSettings(copy);
  co_await std::move(done);
}

// Publishes exactly the record given, without merging it with the one held, so the caller must
// fill in every field.
QCoro::Task<void> GeneralSettingsNotifier::updateSettings(GeneralSettingsModel settings) {
  QCoro::Task<void> write =
      repository_.run([settings](GeneralSettingsRepository& r) { r.updateSettings(settings); });
  QCoro::Task<void> done = writeThenPublish(std::move(write), [settings] { return settings; });
  co_await std::move(done);
}

// `Name` serves as both the notifier's method and the repository's method, so the two must be
// spelled alike; `field` is the model's member. For example, (updateThemeMode, QString, themeMode)
// sets m.themeMode and calls r.updateThemeMode(value). A type containing a comma would be split
// into two macro arguments.
#define TALLORA_FIELD_SETTER(Name, Type, field)                                                 \
  QCoro::Task<void> GeneralSettingsNotifier::Name(Type value) {                                \
    QCoro::Task<void> done = change([value](GeneralSettingsModel& m) { m.field = value; },     \
                                    [value](GeneralSettingsRepository& r) { r.Name(value); }); \
    co_await std::move(done);                                                                  \
  }

// A new entry also needs a declaration in the class and a repository method of the same name.
// Optional values are passed on as they are, none included.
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

// The repository takes a text for these two: none is written as an empty one.
QCoro::Task<void> GeneralSettingsNotifier::updateBusinessName(std::optional<QString> value) {
  // The held record keeps none as none; only the repository call turns it into an empty text.
  QCoro::Task<void> done = change([value](GeneralSettingsModel& m) { m.businessName = value; },
                                  [value](GeneralSettingsRepository& r) {
                                    r.updateBusinessName(value.value_or(QString()));
                                  });
  co_await std::move(done);
}

QCoro::Task<void> GeneralSettingsNotifier::updateBusinessEmail(std::optional<QString> value) {
  QCoro::Task<void> done = change([value](GeneralSettingsModel& m) { m.businessEmail = value; },
                                  [value](GeneralSettingsRepository& r) {
                                    r.updateBusinessEmail(value.value_or(QString()));
                                  });
  co_await std::move(done);
}

// The flag in the held record changes only after the repository accepted it, so listeners do not
// see a status that failed to be stored.
QCoro::Task<void> GeneralSettingsNotifier::setClosingProcessStatus(bool value) {
  QCoro::Task<void> done = change([value](GeneralSettingsModel& m) { m.isClosingInProcess = value; },
                                  [value](GeneralSettingsRepository& r) { r.setClosingProcessStatus(value); });
  co_await std::move(done);
}

QCoro::Task<void> GeneralSettingsNotifier::updateOnboardingTour(int step, std::optional<int> status) {
  // The step is always replaced, the status only when one is given: step 3 with no status moves
  // the tour on and keeps the old status.
  QCoro::Task<void> done = changeRecord([step, status](GeneralSettingsModel& m) {
    m.onboardingTourStep = step;
    if (status) m.onboardingTourStatus = *status;
  });
  co_await std::move(done);
}

// Only ever sets the flag to true, so calling it again leaves the same value.
QCoro::Task<void> GeneralSettingsNotifier::markSetupCompleted() {
  QCoro::Task<void> done = changeRecord([](GeneralSettingsModel& m) { m.isFirstSetupCompleted = true; });
  co_await std::move(done);
}

const Provider<GeneralSettingsNotifier> generalSettingsProvider("generalSettingsProvider", [](Ref& ref) {
  return std::make_unique<GeneralSettingsNotifier>(ref.read(generalSettingsRepositoryProvider));
});

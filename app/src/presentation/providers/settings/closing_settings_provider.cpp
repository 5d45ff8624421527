/*
 * Loads the closing settings at creation and replaces them through steps queued with writeInTurn.
 * A step pairs the record to hold with the store that writes the same record, so the two cannot
 * differ. `save` takes a complete record, and `change` edits a copy of the one held.
 */
#include "presentation/providers/settings/closing_settings_provider.h"

#include "infrastructure/database/app_database.h"
#include "core/state/provider_container.h"
#include "infrastructure/domain/repositories/closing_settings_repository.h"
#include "presentation/providers/settings_access_providers.h"

ClosingSettingsNotifier::ClosingSettingsNotifier(DataAccess<ClosingSettingsRepository> repository)
    : repository_(repository) {
  startLoad(repository_.run([](ClosingSettingsRepository& r) { return r.loadSettings(); }),
            QStringLiteral("ClosingSettingsNotifier::load"));
}

QCoro::Task<void> ClosingSettingsNotifier::save(ClosingPreviewModel settings) {
  // One store at a time in call order, so the last change ends in the row.
  DataAccess<ClosingSettingsRepository> repository = repository_;
  QCoro::Task<void> done = writeInTurn([settings, repository](const ClosingPreviewModel*) -> std::optional<WriteStep> {
    // The inner lambda only describes the store; the repository is not touched until that lambda
    // is called.
    return WriteStep{settings, [repository, settings] {
                       return repository.run([settings](ClosingSettingsRepository& r) { r.saveSettings(settings); });
                     }};
  });
  co_await std::move(done);
}

QCoro::Task<void> ClosingSettingsNotifier::change(std::function<void(ClosingPreviewModel&)> apply) {
  DataAccess<ClosingSettingsRepository> repository = repository_;
  // `apply` gets the record handed to the step, not one read when `change` was called. Edits kept
  // in that record therefore survive when this one touches another field.
  QCoro::Task<void> done = writeInTurn([apply, repository](const ClosingPreviewModel* held) -> std::optional<WriteStep> {
    // With no record to start from, the change is dropped instead of being built on default
    // values.
    if (!held) return std::nullopt;
    ClosingPreviewModel next = *held;
    apply(next);
    return WriteStep{next, [repository, next] {
                       return repository.run([next](ClosingSettingsRepository& r) { r.saveSettings(next); });
                     }};
  });
  co_await std::move(done);
}

// The repository access is read once at creation and then kept by the notifier.
const Provider<ClosingSettingsNotifier> closingSettingsProvider("closingSettingsProvider", [](Ref& ref) {
  return std::make_unique<ClosingSettingsNotifier>(ref.read(closingSettingsRepositoryProvider));
});

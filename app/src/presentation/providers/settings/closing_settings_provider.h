#pragma once
// The register's print configuration and closing-report design, loaded once
// per run and replaced only by `save` (write, then publish; a failure becomes
// the error state and is not passed on).

#include "core/state/provider.h"
#include "domain/models/closing_preview_model.h"
#include "presentation/providers/data_access_providers.h"
#include "presentation/providers/settings/settings_holder.h"

class ClosingSettingsRepository;

class ClosingSettingsNotifier : public SettingsHolder<ClosingPreviewModel> {
public:
  explicit ClosingSettingsNotifier(DataAccess<ClosingSettingsRepository> repository);
  QCoro::Task<void> save(ClosingPreviewModel settings);

private:
  DataAccess<ClosingSettingsRepository> repository_;
};

extern const Provider<ClosingSettingsNotifier> closingSettingsProvider;

#pragma once
// The billing settings (automatic printing, paper, printer, quantity dialog,
// credit sales), held for the whole process. `saveSettings` writes the whole
// record and publishes it; a failed save publishes the error state and
// completes normally.

#include "core/state/provider.h"
#include "domain/models/billing_settings_model.h"
#include "presentation/providers/data_access_providers.h"
#include "presentation/providers/settings/settings_holder.h"

class BillingSettingsRepository;

class BillingSettingsNotifier : public SettingsHolder<BillingSettingsModel> {
public:
  explicit BillingSettingsNotifier(DataAccess<BillingSettingsRepository> repository);
  QCoro::Task<void> saveSettings(BillingSettingsModel settings);

private:
  DataAccess<BillingSettingsRepository> repository_;
};

extern const Provider<BillingSettingsNotifier> billingSettingsProvider;

#pragma once
// The billing settings (automatic printing, paper, printer, quantity dialog,
// credit sales), held for the whole process. `saveSettings` writes the whole
// record and publishes it; `change` writes the record held when its turn
// comes with one change (nothing without a record). Saves run one at a time in
// call order; a failed one keeps the held record, is logged and throws
// SettingsSaveError (see SettingsHolder).

#include "base/state/provider.h"

#include <functional>
#include "domain/settings/billing_settings_model.h"
#include "state/shell/data_access_providers.h"
#include "state/settings/settings_holder.h"

class BillingSettingsRepository;

class BillingSettingsNotifier : public SettingsHolder<BillingSettingsModel> {
public:
  explicit BillingSettingsNotifier(DataAccess<BillingSettingsRepository> repository);
  QCoro::Task<void> saveSettings(BillingSettingsModel settings);
  QCoro::Task<void> change(std::function<void(BillingSettingsModel&)> apply);

private:
  Store store() const;
  DataAccess<BillingSettingsRepository> repository_;
};

extern const Provider<BillingSettingsNotifier> billingSettingsProvider;

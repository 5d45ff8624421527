#pragma once
// The register's print configuration and closing-report design, loaded once
// per run and replaced only by its writes (write, then publish), one at a time
// in call order. `change` applies one change to the record held when its turn
// comes (nothing without a record). A failed write keeps the held record, is
// logged and throws SettingsSaveError (see SettingsHolder).

#include "base/state/provider.h"

#include <functional>
#include "domain/register/closing_preview_model.h"
#include "state/shell/data_access_providers.h"
#include "state/settings/settings_holder.h"

class ClosingSettingsRepository;

class ClosingSettingsNotifier : public SettingsHolder<ClosingPreviewModel> {
public:
  explicit ClosingSettingsNotifier(DataAccess<ClosingSettingsRepository> repository);
  QCoro::Task<void> save(ClosingPreviewModel settings);
  QCoro::Task<void> change(std::function<void(ClosingPreviewModel&)> apply);

private:
  Store store() const;
  DataAccess<ClosingSettingsRepository> repository_;
};

extern const Provider<ClosingSettingsNotifier> closingSettingsProvider;

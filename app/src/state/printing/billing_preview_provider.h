#pragma once
// The invoice's print design, loaded once per run and replaced only by `save`
// (which writes it, then publishes it; a failure becomes the error state).

#include "base/state/provider.h"
#include "domain/printing/billing_preview_model.h"
#include "state/shell/data_access_providers.h"
#include "state/settings/settings_holder.h"

class BillingSettingsRepository;

class BillingPreviewNotifier : public SettingsHolder<BillingPreviewModel> {
public:
  explicit BillingPreviewNotifier(DataAccess<BillingSettingsRepository> repository);
  QCoro::Task<void> save(BillingPreviewModel design);
  // The invoice printer's fields after the billing settings stored them (the
  // same row): taken into the held design without writing, so receipts follow.
  void adoptPrinter(bool autoPrint, QString paperSize, QString printerName);

private:
  DataAccess<BillingSettingsRepository> repository_;
};

extern const Provider<BillingPreviewNotifier> billingPreviewProvider;

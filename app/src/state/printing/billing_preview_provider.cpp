/*
 * Holds the invoice design: the constructor starts loading it through the repository, and two
 * paths replace it afterwards. A save goes through storeLatest, which runs the repository write,
 * while adoptPrinter only publishes a changed copy of the held record and writes nothing. The
 * provider builds the notifier over the shared repository access.
 */
#include "state/printing/billing_preview_provider.h"

#include "store/engine/app_database.h"
#include "base/state/provider_container.h"
#include "data/settings/billing_settings_repository.h"
#include "state/settings/settings_access_providers.h"

BillingPreviewNotifier::BillingPreviewNotifier(DataAccess<BillingSettingsRepository> repository)
    : repository_(repository) {
  startLoad(repository_.run([](BillingSettingsRepository& r) { return r.loadPreview(); }),
            QStringLiteral("BillingPreviewNotifier::load"));
}

QCoro::Task<void> BillingPreviewNotifier::save(BillingPreviewModel design) {
  // One store at a time, the latest change winning (see SettingsHolder::storeLatest).
  DataAccess<BillingSettingsRepository> repository = repository_;
  // The lambda takes its own copy of the repository access instead of this, so a queued store does
  // not reach back into the notifier.
  QCoro::Task<void> done = storeLatest(std::move(design), [repository](BillingPreviewModel d) -> QCoro::Task<void> {
    return repository.run([d](BillingSettingsRepository& r) { r.savePreview(d); });
  });
  co_await std::move(done);
}

void BillingPreviewNotifier::adoptPrinter(bool autoPrint, QString paperSize, QString printerName) {
  const BillingPreviewModel* held = record();
  // With no held record there is no design to merge the fields into, so the call changes nothing.
  if (!held) return;
  BillingPreviewModel next = *held;
  next.autoPrint = autoPrint;
  next.paperSize = std::move(paperSize);
  next.printerName = std::move(printerName);
  publish(Value::data(std::move(next)));
}

const Provider<BillingPreviewNotifier> billingPreviewProvider("billingPreviewProvider", [](Ref& ref) {
  return std::make_unique<BillingPreviewNotifier>(ref.read(billingSettingsRepositoryProvider));
});

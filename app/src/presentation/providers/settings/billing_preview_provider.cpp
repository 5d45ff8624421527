/*
 * Holds the billing design: the constructor starts loading it without waiting, and `save` replaces
 * it as a whole, first in the repository and then in the published state.
 */
#include "presentation/providers/settings/billing_preview_provider.h"

#include "infrastructure/database/app_database.h"
#include "core/state/provider_container.h"
#include "infrastructure/domain/repositories/billing_preview_repository.h"
#include "presentation/providers/settings_access_providers.h"

BillingPreviewNotifier::BillingPreviewNotifier(DataAccess<BillingPreviewRepository> repository)
    : repository_(repository) {
  startLoad(repository_.run([](BillingPreviewRepository& r) { return r.load(); }),
            QStringLiteral("BillingPreviewNotifier::load"));
}

QCoro::Task<void> BillingPreviewNotifier::save(BillingPreviewModel design) {
  // Built first: no temporaries in a co_await statement (GCC 12 can destroy them twice).
  QCoro::Task<void> write = repository_.run([design](BillingPreviewRepository& r) { r.save(design); });
  // Both lambdas keep their own copy of the design, so the record published is the one written. It
  // is published only after the write succeeded; a failure gives the error state instead.
  QCoro::Task<void> done = writeThenPublish(std::move(write), [design] { return design; });
  co_await std::move(done);
}

const Provider<BillingPreviewNotifier> billingPreviewProvider("billingPreviewProvider", [](Ref& ref) {
  return std::make_unique<BillingPreviewNotifier>(ref.read(billingPreviewRepositoryProvider));
});

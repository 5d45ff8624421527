#include "infrastructure/domain/repositories/billing_preview_repository.h"

#include "infrastructure/database/app_database.h"
#include "infrastructure/database/daos/billing_preview_dao.h"

QCoro::Task<BillingPreviewModel> BillingPreviewRepository::load() {
  auto pending1 = db_->run([](AppDatabase& d) { return d.member<BillingPreviewDao>().getPreview(); });
  BillingPreviewModel m = co_await std::move(pending1);
  co_return m;
}

QCoro::Task<void> BillingPreviewRepository::save(BillingPreviewModel preview) {
  auto pending2 = db_->run([preview](AppDatabase& d) { d.member<BillingPreviewDao>().savePreview(preview); });
  co_await std::move(pending2);
}

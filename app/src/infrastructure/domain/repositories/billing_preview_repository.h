#pragma once
// UI-side access to the invoice print design; each call is one unit of work.

#include "domain/models/billing_preview_model.h"

#include <QCoro/QCoroTask>

class AppDatabase;

class BillingPreviewRepository {
 public:
  explicit BillingPreviewRepository(AppDatabase& db) : db_(&db) {}

  QCoro::Task<BillingPreviewModel> load();
  QCoro::Task<void> save(BillingPreviewModel preview);

 private:
  AppDatabase* db_;
};

#pragma once
// The invoice print design. Worker side: call only inside a unit of work.

#include "domain/printing/billing_preview_model.h"

class AppDatabase;
class BillingPreviewDao;

class BillingPreviewRepository {
public:
  explicit BillingPreviewRepository(AppDatabase& db);

  BillingPreviewModel load();
  void save(const BillingPreviewModel& preview);

private:
  BillingPreviewDao& dao_;
};

#pragma once
// The invoice design view of the single row of billing_settings.
// Worker side: call only inside a unit of work.

class AppDatabase;
class BillingPreviewModel;

class BillingPreviewDao {
public:
  explicit BillingPreviewDao(AppDatabase& db) : db_(db) {}

  // The design; an empty table gets the default design saved first (printer
  // "Ninguna"). TooManyRowsError with several rows.
  BillingPreviewModel getPreview();
  // Writes the design columns and updated_at. The printer, paper and automatic
  // printing belong to the billing settings: an update leaves them as stored,
  // an insert gives them their defaults.
  void savePreview(const BillingPreviewModel& preview);

private:
  AppDatabase& db_;
};

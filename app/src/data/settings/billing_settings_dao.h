#pragma once
// The billing settings view of the single row of billing_settings.
// Worker side: call only inside a unit of work.

class AppDatabase;
class BillingSettingsModel;

class BillingSettingsDao {
public:
  explicit BillingSettingsDao(AppDatabase& db) : db_(db) {}

  // The row's seven billing columns; an empty table gets the default record
  // saved first (printer "None"). TooManyRowsError with several rows.
  BillingSettingsModel getSettingsModel();
  // Writes the seven columns and updated_at; the design columns keep their values.
  void saveSettingsModel(const BillingSettingsModel& settings);

private:
  AppDatabase& db_;
};

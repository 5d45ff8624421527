#pragma once
// The single row of billing_settings: its billing settings and its invoice
// design. Worker side: call only inside a unit of work.

#include "domain/printing/billing_preview_model.h"
#include "domain/settings/billing_settings_model.h"

class AppDatabase;

class BillingSettingsRepository {
public:
  explicit BillingSettingsRepository(AppDatabase& db) : db_(db) {}

  // The row's seven billing columns; an empty table gets the default record
  // saved first (printer "None"). TooManyRowsError with several rows.
  BillingSettingsModel loadSettings();
  // Writes the seven columns and updated_at; the design columns keep their values.
  void saveSettings(const BillingSettingsModel& settings);

  // The design; an empty table gets the default design saved first (printer
  // "Ninguna"). TooManyRowsError with several rows.
  BillingPreviewModel loadPreview();
  // Writes the design columns and updated_at. The printer, paper and automatic
  // printing belong to the billing settings: an update leaves them as stored,
  // an insert gives them their defaults.
  void savePreview(const BillingPreviewModel& preview);

private:
  AppDatabase& db_;
};

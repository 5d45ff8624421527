/*
 * Splits one billing_settings row into the billing settings and the invoice design, and writes
 * each part back through a companion that sets only its own columns. Both loads hand
 * single_row::read a row mapper, a default record and a save callback, so a load can also write.
 * Both saves stamp updatedAt, which therefore gives the last change to either part.
 */
#include "data/settings/billing_settings_repository.h"

#include "base/time/time_source.h"
#include "data/common/single_row.h"
#include "domain/printing/billing_preview_model.h"
#include "domain/settings/billing_settings_model.h"
#include "store/settings/billing_settings_table.h"

namespace {

BillingSettingsModel billingSettingsOf(const BillingSetting& row) {
  BillingSettingsModel m;
  m.autoPrint = row.autoPrint;
  m.paperSize = row.paperSize;
  m.printerName = row.printerName;
  m.printerMacAddress = row.printerMacAddress;
  m.templateJson = row.templateJson;
  m.showQuantityDialog = row.showQuantityDialog;
  m.enableCreditSales = row.enableCreditSales;
  return m;
}

BillingPreviewModel billingPreviewOf(const BillingSetting& row) {
  BillingPreviewModel m;
  // These three are for reading only: savePreview does not write them back, so a change to them
  // has to go through saveSettings.
  m.autoPrint = row.autoPrint;
  m.paperSize = row.paperSize;
  m.printerName = row.printerName;
  m.businessName = row.businessName;
  // The design takes NULL as an empty text, so after this step a missing phone or address looks
  // the same as a blank one.
  m.phone = row.phone.value_or(QString());
  m.address = row.address.value_or(QString());
  m.alignment = row.alignment;
  m.showColumnHeaders = row.showColumnHeaders;
  m.showQuantity = row.showQuantity;
  m.showUnitPrice = row.showUnitPrice;
  m.showSubtotal = row.showSubtotal;
  m.showIva = row.showIva;
  m.showDiscount = row.showDiscount;
  m.footerMessage = row.footerMessage;
  return m;
}

}  // namespace

// The defaults are stored through saveSettings itself, so a first insert sets the same columns as
// an ordinary save and leaves the design columns to the table.
BillingSettingsModel BillingSettingsRepository::loadSettings() {
  return single_row::read<BillingSetting>(db_, billingSettingsOf, BillingSettingsModel::defaults(),
                                          [this](const BillingSettingsModel& d) { saveSettings(d); });
}

void BillingSettingsRepository::saveSettings(const BillingSettingsModel& s) {
  BillingSettingsCompanion c;
  c.autoPrint = s.autoPrint;
  c.paperSize = s.paperSize;
  c.printerName = s.printerName;
  // A missing value is written as NULL and not skipped, so removing the printer's address also
  // clears the stored one.
  c.printerMacAddress = Value<QString>::fromOptional(s.printerMacAddress);
  c.templateJson = Value<QString>::fromOptional(s.templateJson);
  c.showQuantityDialog = s.showQuantityDialog;
  c.enableCreditSales = s.enableCreditSales;
  c.updatedAt = TimeSource::current().localNow();
  single_row::write<BillingSetting, BillingSettingsTable>(db_, c);
}

BillingPreviewModel BillingSettingsRepository::loadPreview() {
  // Inserted without printer values, so the table defaults ("Ninguna") apply.
  return single_row::read<BillingSetting>(db_, billingPreviewOf, BillingPreviewModel::defaults(),
                                          [this](const BillingPreviewModel& d) { savePreview(d); });
}

void BillingSettingsRepository::savePreview(const BillingPreviewModel& p) {
  BillingSettingsCompanion c;
  c.businessName = p.businessName;
  c.phone = p.phone;
  c.address = p.address;
  c.alignment = p.alignment;
  c.showColumnHeaders = p.showColumnHeaders;
  c.showQuantity = p.showQuantity;
  c.showUnitPrice = p.showUnitPrice;
  c.showSubtotal = p.showSubtotal;
  c.showIva = p.showIva;
  c.showDiscount = p.showDiscount;
  c.footerMessage = p.footerMessage;
  c.updatedAt = TimeSource::current().localNow();
  single_row::write<BillingSetting, BillingSettingsTable>(db_, c);
}

/*
 * Keeps the billing settings in one table row and converts between that row and the model. Reading
 * an empty table saves the defaults and returns them, so a read can write; saving looks up the row
 * first to choose between insert and update.
 */
#include "data/settings/billing_settings_dao.h"

#include "base/time/time_source.h"
#include "domain/settings/billing_settings_model.h"
#include "store/engine/database_records.h"
#include "store/settings/billing_settings_table.h"

BillingSettingsModel BillingSettingsDao::getSettingsModel() {
  const auto row = db_.selectFrom<BillingSetting>().getSingleOrNull();
  if (!row) {
    const BillingSettingsModel defaults = BillingSettingsModel::defaults();
    saveSettingsModel(defaults);
    return defaults;
  }
  BillingSettingsModel m;
  m.autoPrint = row->autoPrint;
  m.paperSize = row->paperSize;
  m.printerName = row->printerName;
  m.printerMacAddress = row->printerMacAddress;
  m.templateJson = row->templateJson;
  m.showQuantityDialog = row->showQuantityDialog;
  m.enableCreditSales = row->enableCreditSales;
  return m;
}

void BillingSettingsDao::saveSettingsModel(const BillingSettingsModel& s) {
  const auto row = db_.selectFrom<BillingSetting>().getSingleOrNull();
  BillingSettingsCompanion c;
  c.autoPrint = s.autoPrint;
  c.paperSize = s.paperSize;
  c.printerName = s.printerName;
  c.printerMacAddress = Value<QString>::fromOptional(s.printerMacAddress);
  c.templateJson = Value<QString>::fromOptional(s.templateJson);
  c.showQuantityDialog = s.showQuantityDialog;
  c.enableCreditSales = s.enableCreditSales;
  c.updatedAt = TimeSource::current().localNow();
  // The row's own id is the update key, so repeated saves change the same row instead of adding a
  // second one.
  if (!row)
    db_.insert(c);
  else
    db_.update(c, Where::eq(BillingSettingsTable::id(), row->id));
}

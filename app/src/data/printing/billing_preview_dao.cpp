/*
 * Copies the design between the single settings row and the model, field by field. Loading from an
 * empty table goes through savePreview, so even a read may write. A new design field has to be
 * added to both methods, or it would be lost on the way in or out.
 */
#include "data/printing/billing_preview_dao.h"

#include "base/time/time_source.h"
#include "domain/printing/billing_preview_model.h"
#include "store/engine/database_records.h"
#include "store/settings/billing_settings_table.h"

BillingPreviewModel BillingPreviewDao::getPreview() {
  const auto row = db_.selectFrom<BillingSetting>().getSingleOrNull();
  if (!row) {
    const BillingPreviewModel defaults = BillingPreviewModel::defaults();
    // Inserted without printer values, so the table defaults ("Ninguna") apply.
    savePreview(defaults);
    return defaults;
  }
  BillingPreviewModel m;
  m.autoPrint = row->autoPrint;
  m.paperSize = row->paperSize;
  m.printerName = row->printerName;
  m.businessName = row->businessName;
  // Phone and address may be NULL in the table; the model has plain strings, so NULL becomes an
  // empty one.
  m.phone = row->phone.value_or(QString());
  m.address = row->address.value_or(QString());
  m.alignment = row->alignment;
  m.showColumnHeaders = row->showColumnHeaders;
  m.showQuantity = row->showQuantity;
  m.showUnitPrice = row->showUnitPrice;
  m.showSubtotal = row->showSubtotal;
  m.showIva = row->showIva;
  m.showDiscount = row->showDiscount;
  m.footerMessage = row->footerMessage;
  return m;
}

void BillingPreviewDao::savePreview(const BillingPreviewModel& p) {
  // Decides between insert and update and supplies the id for the update. With several rows this
  // read fails before anything is written.
  const auto row = db_.selectFrom<BillingSetting>().getSingleOrNull();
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
  if (!row)
    db_.insert(c);
  else
    db_.update(c, Where::eq(BillingSettingsTable::id(), row->id));
}

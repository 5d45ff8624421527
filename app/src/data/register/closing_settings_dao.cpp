/*
 * Keeps the closing report settings in one table row and copies them field by field to and from
 * the preview model. A read on an empty table first stores the defaults through saveSettings, so a
 * plain read can cause a write. Both directions list the fields by hand, so a new setting has to
 * be added to each of them or it gets lost on the way in or out.
 */
#include "data/register/closing_settings_dao.h"

#include "domain/register/closing_preview_model.h"
#include "store/engine/database_records.h"
#include "store/register/closing_settings_table.h"

ClosingPreviewModel ClosingSettingsDao::getSettings() {
  const auto row = db_.selectFrom<ClosingSettingsTableData>().getSingleOrNull();
  if (!row) {
    // The defaults are returned as they were saved, without a second read; the next call finds the
    // row and takes the path below.
    const ClosingPreviewModel defaults = ClosingPreviewModel::defaults();
    saveSettings(defaults);
    return defaults;
  }
  ClosingPreviewModel m;
  m.autoPrint = row->autoPrint;
  m.paperSize = row->paperSize;
  m.printerName = row->printerName;
  m.printerMacAddress = row->printerMacAddress;
  m.businessName = row->businessName;
  m.address = row->address;
  m.phone = row->phone;
  m.showClosingNumber = row->showClosingNumber;
  m.showOpenCloseTime = row->showOpenCloseTime;
  m.showUsers = row->showUsers;
  m.showTotalSales = row->showTotalSales;
  m.showTotalReported = row->showTotalReported;
  m.showOpeningAmount = row->showOpeningAmount;
  m.showWithdrawals = row->showWithdrawals;
  m.showAdditions = row->showAdditions;
  m.showDifference = row->showDifference;
  m.showMovementsDetail = row->showMovementsDetail;
  m.showPaymentMethodsDetail = row->showPaymentMethodsDetail;
  m.showObservations = row->showObservations;
  m.emailClosureReportEnabled = row->emailClosureReportEnabled;
  return m;
}

void ClosingSettingsDao::saveSettings(const ClosingPreviewModel& s) {
  // Looked up first because the row decides between insert and update and supplies the id. With
  // several rows this throws before anything is written.
  const auto row = db_.selectFrom<ClosingSettingsTableData>().getSingleOrNull();
  ClosingSettingsTableCompanion c;
  c.autoPrint = s.autoPrint;
  c.paperSize = s.paperSize;
  c.printerName = s.printerName;
  // Optional in the model. An empty one is written too, so clearing the printer's address replaces
  // the one stored before.
  c.printerMacAddress = Value<QString>::fromOptional(s.printerMacAddress);
  c.businessName = s.businessName;
  c.address = s.address;
  c.phone = s.phone;
  c.showClosingNumber = s.showClosingNumber;
  c.showOpenCloseTime = s.showOpenCloseTime;
  c.showUsers = s.showUsers;
  c.showTotalSales = s.showTotalSales;
  c.showTotalReported = s.showTotalReported;
  c.showOpeningAmount = s.showOpeningAmount;
  c.showWithdrawals = s.showWithdrawals;
  c.showAdditions = s.showAdditions;
  c.showDifference = s.showDifference;
  c.showMovementsDetail = s.showMovementsDetail;
  c.showPaymentMethodsDetail = s.showPaymentMethodsDetail;
  c.showObservations = s.showObservations;
  c.emailClosureReportEnabled = s.emailClosureReportEnabled;
  // Updating the row found above keeps the table at one row. A second insert would make the next
  // getSingleOrNull throw.
  if (!row)
    db_.insert(c);
  else
    db_.update(c, Where::eq(ClosingSettingsTable::id(), row->id));
}

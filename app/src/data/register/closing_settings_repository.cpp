/*
 * Loads and saves the closing report settings, leaving the handling of the single row to the
 * shared single_row helpers. What stays here is the mapping: closingSettingsOf copies a row into
 * the model and saveSettings copies the model into a companion. The two mirror each other, so a
 * column added to one has to be added to the other.
 */
#include "data/register/closing_settings_repository.h"

#include "domain/register/closing_preview_model.h"
#include "data/common/single_row.h"
#include "store/register/closing_settings_table.h"

namespace {

// Starts from a default constructed model and overwrites it column by column. A field left out
// here would keep its constructed value whatever the row holds.
ClosingPreviewModel closingSettingsOf(const ClosingSettingsTableData& row) {
  ClosingPreviewModel m;
  m.autoPrint = row.autoPrint;
  m.paperSize = row.paperSize;
  m.printerName = row.printerName;
  m.printerMacAddress = row.printerMacAddress;
  m.businessName = row.businessName;
  m.address = row.address;
  m.phone = row.phone;
  m.showClosingNumber = row.showClosingNumber;
  m.showOpenCloseTime = row.showOpenCloseTime;
  m.showUsers = row.showUsers;
  m.showTotalSales = row.showTotalSales;
  m.showTotalReported = row.showTotalReported;
  m.showOpeningAmount = row.showOpeningAmount;
  m.showWithdrawals = row.showWithdrawals;
  m.showAdditions = row.showAdditions;
  m.showDifference = row.showDifference;
  m.showMovementsDetail = row.showMovementsDetail;
  m.showPaymentMethodsDetail = row.showPaymentMethodsDetail;
  m.showObservations = row.showObservations;
  m.emailClosureReportEnabled = row.emailClosureReportEnabled;
  return m;
}

}  // namespace

ClosingPreviewModel ClosingSettingsRepository::loadSettings() {
  // On an empty table the helper gets the defaults stored through the lambda. Going through
  // saveSettings means they are written with the same column list as a later save.
  return single_row::read<ClosingSettingsTableData>(db_, closingSettingsOf, ClosingPreviewModel::defaults(),
                                                    [this](const ClosingPreviewModel& d) { saveSettings(d); });
}

void ClosingSettingsRepository::saveSettings(const ClosingPreviewModel& s) {
  // The companion carries the whole record, so a save replaces all settings at once. To change a
  // single switch, load the settings, change it and pass the full model back.
  ClosingSettingsTableCompanion c;
  c.autoPrint = s.autoPrint;
  c.paperSize = s.paperSize;
  c.printerName = s.printerName;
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
  // No id is set on the companion; finding the row to update, or inserting the first one, is left
  // to the helper.
  single_row::write<ClosingSettingsTableData, ClosingSettingsTable>(db_, c);
}

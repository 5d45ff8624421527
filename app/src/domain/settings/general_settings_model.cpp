/*
 * Builds the settings from a stored row and derives changed copies of them. fromData turns the
 * row's integer columns into bools and ints; copyWith lays the given changes over a copy and then
 * applies the clear flags. Both go through the fields by hand, so a new setting has to be added to
 * each: left out of fromData it keeps its initial value, left out of copyWith its change is
 * dropped without any error.
 */
#include "domain/settings/general_settings_model.h"

#include "store/settings/general_settings_table.h"

namespace {
bool flag(qint64 v) { return v == 1; }
// The test is on the optional and not on its content, so a given false or 0 does overwrite the
// field.
template <class T>
void take(T& field, const std::optional<T>& v) {
  if (v) field = *v;
}
// For fields that may themselves be empty. An unset v means "leave it alone", not "make it empty",
// so emptying needs the separate clear flags. take cannot serve here: T would be deduced
// differently from its two arguments.
template <class T>
void takeOptional(std::optional<T>& field, const std::optional<T>& v) {
  if (v) field = *v;
}
}  // namespace

GeneralSettingsModel GeneralSettingsModel::fromData(const GeneralSettingsTableData& r) {
  GeneralSettingsModel m;
  m.id = r.id;
  m.isFirstSetupCompleted = flag(r.isFirstSetupCompleted);
  m.businessEmail = r.businessEmail;
  m.businessName = r.businessName;
  m.blockClosingExit = flag(r.blockClosingExit);
  m.isClosingInProcess = flag(r.isClosingInProcess);
  m.showCurrentSaleData = flag(r.showCurrentSaleData);
  m.hideCurrentBoxData = flag(r.hideCurrentBoxData);
  m.hideCashInMovements = flag(r.hideCashInMovements);
  m.hideCashInClosing = flag(r.hideCashInClosing);
  m.hideClosingIndicator = flag(r.hideClosingIndicator);
  m.personalExpenseEnabled = flag(r.personalExpenseEnabled);
  m.accumulatedInvoiceEnabled = flag(r.accumulatedInvoiceEnabled);
  m.onboardingTourStatus = int(r.onboardingTourStatus);
  m.onboardingTourStep = int(r.onboardingTourStep);
  m.enableShifts = flag(r.enableShifts);
  m.enableInventory = flag(r.enableInventory);
  // A null column stays empty, while a stored 0 becomes a real threshold of 0.
  m.lowStockAlertThreshold =
      r.lowStockAlertThreshold ? std::optional<int>(int(*r.lowStockAlertThreshold)) : std::nullopt;
  m.blockSaleWhenOutOfStock = flag(r.blockSaleWhenOutOfStock);
  m.inventoryPrinterName = r.inventoryPrinterName;
  m.inventoryPrinterMacAddress = r.inventoryPrinterMacAddress;
  m.inventoryPaperSize = r.inventoryPaperSize;
  m.cloudBusinessId = r.cloudBusinessId;
  m.cloudSyncEnabled = flag(r.cloudSyncEnabled);
  m.clientId = r.clientId;
  m.currencyCode = r.currencyCode;
  m.themeMode = r.themeMode;
  m.themeStyleId = r.themeStyleId;
  m.keyboardFloatingFieldsEnabled = flag(r.keyboardFloatingFieldsEnabled);
  return m;
}

GeneralSettingsModel GeneralSettingsModel::copyWith(const Changes& c) const {
  GeneralSettingsModel m = *this;
  take(m.isFirstSetupCompleted, c.isFirstSetupCompleted);
  takeOptional(m.businessEmail, c.businessEmail);
  takeOptional(m.businessName, c.businessName);
  take(m.blockClosingExit, c.blockClosingExit);
  take(m.isClosingInProcess, c.isClosingInProcess);
  take(m.showCurrentSaleData, c.showCurrentSaleData);
  take(m.hideCurrentBoxData, c.hideCurrentBoxData);
  take(m.hideCashInMovements, c.hideCashInMovements);
  take(m.hideCashInClosing, c.hideCashInClosing);
  take(m.hideClosingIndicator, c.hideClosingIndicator);
  take(m.personalExpenseEnabled, c.personalExpenseEnabled);
  take(m.accumulatedInvoiceEnabled, c.accumulatedInvoiceEnabled);
  take(m.onboardingTourStatus, c.onboardingTourStatus);
  take(m.onboardingTourStep, c.onboardingTourStep);
  take(m.enableShifts, c.enableShifts);
  take(m.enableInventory, c.enableInventory);
  takeOptional(m.lowStockAlertThreshold, c.lowStockAlertThreshold);
  take(m.blockSaleWhenOutOfStock, c.blockSaleWhenOutOfStock);
  takeOptional(m.inventoryPrinterName, c.inventoryPrinterName);
  takeOptional(m.inventoryPrinterMacAddress, c.inventoryPrinterMacAddress);
  take(m.inventoryPaperSize, c.inventoryPaperSize);
  // This field has no clear flag, so it can be replaced here but not emptied; an empty string
  // given for it is kept as a present, empty text.
  takeOptional(m.cloudBusinessId, c.cloudBusinessId);
  take(m.cloudSyncEnabled, c.cloudSyncEnabled);
  takeOptional(m.clientId, c.clientId);
  take(m.currencyCode, c.currencyCode);
  take(m.themeMode, c.themeMode);
  take(m.themeStyleId, c.themeStyleId);
  take(m.keyboardFloatingFieldsEnabled, c.keyboardFloatingFieldsEnabled);
  // The clears must stay below the assignments to win over them: a threshold of 5 given together
  // with clearLowStockAlertThreshold ends up empty.
  if (c.clearInventoryPrinterName) m.inventoryPrinterName.reset();
  if (c.clearInventoryPrinterMacAddress) m.inventoryPrinterMacAddress.reset();
  if (c.clearLowStockAlertThreshold) m.lowStockAlertThreshold.reset();
  return m;
}

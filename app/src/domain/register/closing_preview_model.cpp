/*
 * Derives changed copies of the print design and writes the design out as JSON. Both methods leave
 * the object itself untouched: copyWith starts from a full copy and lays the set fields over it,
 * and toJson builds a new object from the current values. A new field needs its own line in each
 * place where it should take part, since nothing here runs over the fields by itself.
 */
#include "domain/register/closing_preview_model.h"

#include <nlohmann/json.hpp>

ClosingPreviewModel ClosingPreviewModel::copyWith(const Changes& c) const {
  // Starting from the full copy is what carries over showObservations, which Changes does not
  // hold.
  ClosingPreviewModel m = *this;
  if (c.autoPrint) m.autoPrint = *c.autoPrint;
  if (c.paperSize) m.paperSize = *c.paperSize;
  // An empty text is still a set value and replaces the old one; only an unset optional keeps it.
  if (c.printerName) m.printerName = *c.printerName;
  if (c.printerMacAddress) m.printerMacAddress = *c.printerMacAddress;
  if (c.businessName) m.businessName = *c.businessName;
  if (c.address) m.address = *c.address;
  if (c.phone) m.phone = *c.phone;
  if (c.showClosingNumber) m.showClosingNumber = *c.showClosingNumber;
  if (c.showOpenCloseTime) m.showOpenCloseTime = *c.showOpenCloseTime;
  if (c.showUsers) m.showUsers = *c.showUsers;
  if (c.showTotalSales) m.showTotalSales = *c.showTotalSales;
  if (c.showTotalReported) m.showTotalReported = *c.showTotalReported;
  if (c.showOpeningAmount) m.showOpeningAmount = *c.showOpeningAmount;
  if (c.showWithdrawals) m.showWithdrawals = *c.showWithdrawals;
  if (c.showAdditions) m.showAdditions = *c.showAdditions;
  if (c.showDifference) m.showDifference = *c.showDifference;
  if (c.showMovementsDetail) m.showMovementsDetail = *c.showMovementsDetail;
  if (c.showPaymentMethodsDetail) m.showPaymentMethodsDetail = *c.showPaymentMethodsDetail;
  if (c.emailClosureReportEnabled) m.emailClosureReportEnabled = *c.emailClosureReportEnabled;
  return m;
}

nlohmann::ordered_json ClosingPreviewModel::toJson() const {
  // The ordered object keeps its keys in the order they are assigned below, so moving a line
  // changes the written text.
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["autoPrint"] = autoPrint;
  j["paperSize"] = paperSize.toStdString();
  j["printerName"] = printerName.toStdString();
  // Without an address the key is still written, as null, so the set of keys is the same for every
  // design.
  j["printerMacAddress"] =
      printerMacAddress ? nlohmann::ordered_json(printerMacAddress->toStdString()) : nlohmann::ordered_json(nullptr);
  j["businessName"] = businessName.toStdString();
  j["address"] = address.toStdString();
  j["phone"] = phone.toStdString();
  j["showClosingNumber"] = showClosingNumber;
  j["showOpenCloseTime"] = showOpenCloseTime;
  j["showUsers"] = showUsers;
  j["showTotalSales"] = showTotalSales;
  j["showTotalReported"] = showTotalReported;
  j["showOpeningAmount"] = showOpeningAmount;
  j["showWithdrawals"] = showWithdrawals;
  j["showAdditions"] = showAdditions;
  j["showDifference"] = showDifference;
  j["showMovementsDetail"] = showMovementsDetail;
  j["showPaymentMethodsDetail"] = showPaymentMethodsDetail;
  j["showObservations"] = showObservations;
  j["emailClosureReportEnabled"] = emailClosureReportEnabled;
  return j;
}

/*
 * Makes changed copies of the billing settings and writes them out as JSON; neither function
 * alters the object it is called on.
 */
#include "domain/settings/billing_settings_model.h"

#include <nlohmann/json.hpp>

namespace {
// An absent text becomes an explicit null, so its key still appears and stays distinct from an
// empty text, which is written as "".
nlohmann::ordered_json textOrNull(const std::optional<QString>& v) {
  return v ? nlohmann::ordered_json(v->toStdString()) : nlohmann::ordered_json(nullptr);
}
}  // namespace

BillingSettingsModel BillingSettingsModel::copyWith(const Changes& c) const {
  BillingSettingsModel m = *this;
  if (c.autoPrint) m.autoPrint = *c.autoPrint;
  if (c.paperSize) m.paperSize = *c.paperSize;
  if (c.printerName) m.printerName = *c.printerName;
  if (c.printerMacAddress) m.printerMacAddress = *c.printerMacAddress;
  if (c.showQuantityDialog) m.showQuantityDialog = *c.showQuantityDialog;
  if (c.enableCreditSales) m.enableCreditSales = *c.enableCreditSales;
  return m;
}

nlohmann::ordered_json BillingSettingsModel::toJson() const {
  // The ordered type keeps keys in insertion order, so the assignments below fix the order in the
  // output.
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["autoPrint"] = autoPrint ? 1 : 0;
  j["paperSize"] = paperSize.toStdString();
  j["printerName"] = printerName.toStdString();
  j["printerMacAddress"] = textOrNull(printerMacAddress);
  j["templateJson"] = textOrNull(templateJson);
  j["showQuantityDialog"] = showQuantityDialog ? 1 : 0;
  j["enableCreditSales"] = enableCreditSales ? 1 : 0;
  return j;
}

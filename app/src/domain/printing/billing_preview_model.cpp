/*
 * Derives an edited copy of the invoice design and writes the design as JSON with a fixed key
 * order. Neither step alters the object it is called on.
 */
#include "domain/printing/billing_preview_model.h"

#include <nlohmann/json.hpp>

// A field set in the changes replaces the old value, and an unset one keeps it, so an empty text
// clears the phone while no value leaves it. The paper size, printer name, autoPrint and showIva
// cannot be changed this way and carry over.
BillingPreviewModel BillingPreviewModel::copyWith(const Changes& c) const {
  BillingPreviewModel m = *this;
  if (c.businessName) m.businessName = *c.businessName;
  if (c.phone) m.phone = *c.phone;
  if (c.address) m.address = *c.address;
  if (c.alignment) m.alignment = *c.alignment;
  if (c.showColumnHeaders) m.showColumnHeaders = *c.showColumnHeaders;
  if (c.showQuantity) m.showQuantity = *c.showQuantity;
  if (c.showUnitPrice) m.showUnitPrice = *c.showUnitPrice;
  if (c.showSubtotal) m.showSubtotal = *c.showSubtotal;
  if (c.showDiscount) m.showDiscount = *c.showDiscount;
  if (c.footerMessage) m.footerMessage = *c.footerMessage;
  // Forced back to true even if the source object had them switched off.
  m.showCustomer = true;
  m.showUser = true;
  return m;
}

nlohmann::ordered_json BillingPreviewModel::toJson() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["autoPrint"] = autoPrint;
  j["paperSize"] = paperSize.toStdString();
  j["printerName"] = printerName.toStdString();
  j["businessName"] = businessName.toStdString();
  j["phone"] = phone.toStdString();
  j["address"] = address.toStdString();
  j["alignment"] = alignment.toStdString();
  j["showColumnHeaders"] = showColumnHeaders;
  j["showQuantity"] = showQuantity;
  j["showUnitPrice"] = showUnitPrice;
  j["showSubtotal"] = showSubtotal;
  j["showIva"] = showIva;
  j["showDiscount"] = showDiscount;
  j["showCustomer"] = showCustomer;
  j["showUser"] = showUser;
  j["footerMessage"] = footerMessage.toStdString();
  return j;
}

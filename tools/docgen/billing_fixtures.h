#pragma once
// Reading the invoice design and the invoice from a docgen fixture. Every key
// is optional; a missing one keeps the default.

#include "docgen_registry.h"

#include "domain/printing/billing_preview_model.h"
#include "domain/sale/invoice_model.h"

namespace docgen_fixtures {

QString text(const nlohmann::ordered_json& j, const char* key, const QString& fallback = {});
double number(const nlohmann::ordered_json& j, const char* key, double fallback = 0);
bool flag(const nlohmann::ordered_json& j, const char* key, bool fallback);

// "design": {"businessName", "phone", "address", "alignment", "showColumnHeaders",
// "showQuantity", "showUnitPrice", "showSubtotal", "showIva", "footerMessage",
// "printerName"}; the paper comes from --paper.
BillingPreviewModel design(const DocgenRequest& request);

// "invoice": {"id", "date" ("yyyy-MM-ddTHH:mm:ss", local), "subtotal", "tax",
// "total", "customerName", "userName"}; none when the fixture has no "invoice".
std::optional<InvoiceModel> invoice(const DocgenRequest& request);

// The fixture's list under `key` (objects only).
std::vector<nlohmann::ordered_json> records(const DocgenRequest& request, const char* key);

}  // namespace docgen_fixtures

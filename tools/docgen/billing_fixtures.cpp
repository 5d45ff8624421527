/*
 * Turns a docgen request's parsed JSON into the models that the document builders print. The three
 * typed readers return the caller's fallback when the value is not under an object, is absent or
 * has another JSON type, so a mistyped field reads like a missing one instead of throwing. The
 * design and invoice readers are built on them, while the list reader hands back raw objects for
 * the caller to interpret.
 */
#include "billing_fixtures.h"

#include <QDateTime>

namespace docgen_fixtures {

QString text(const nlohmann::ordered_json& j, const char* key, const QString& fallback) {
  return j.is_object() && j.contains(key) && j[key].is_string() ? QString::fromStdString(j[key].get<std::string>())
                                                                : fallback;
}

// Accepts integers as well as fractions, so 5 reads as 5.0, but the string "5" gives the fallback.
double number(const nlohmann::ordered_json& j, const char* key, double fallback) {
  return j.is_object() && j.contains(key) && j[key].is_number() ? j[key].get<double>() : fallback;
}

bool flag(const nlohmann::ordered_json& j, const char* key, bool fallback) {
  return j.is_object() && j.contains(key) && j[key].is_boolean() ? j[key].get<bool>() : fallback;
}

BillingPreviewModel design(const DocgenRequest& request) {
  BillingPreviewModel d = BillingPreviewModel::defaults();
  const nlohmann::ordered_json j = request.fixture.value("design", nlohmann::ordered_json::object());
  d.paperSize = request.paper;
  // Passing the field's current value as the fallback is what keeps the default when the key is
  // absent.
  d.printerName = text(j, "printerName", d.printerName);
  d.businessName = text(j, "businessName", d.businessName);
  d.phone = text(j, "phone", d.phone);
  d.address = text(j, "address", d.address);
  d.alignment = text(j, "alignment", d.alignment);
  d.showColumnHeaders = flag(j, "showColumnHeaders", d.showColumnHeaders);
  d.showQuantity = flag(j, "showQuantity", d.showQuantity);
  d.showUnitPrice = flag(j, "showUnitPrice", d.showUnitPrice);
  d.showSubtotal = flag(j, "showSubtotal", d.showSubtotal);
  d.showIva = flag(j, "showIva", d.showIva);
  d.footerMessage = text(j, "footerMessage", d.footerMessage);
  return d;
}

std::optional<InvoiceModel> invoice(const DocgenRequest& request) {
  // Test before indexing: operator[] on a const JSON object requires the key to exist.
  if (!request.fixture.contains("invoice") || !request.fixture["invoice"].is_object()) return std::nullopt;
  const nlohmann::ordered_json& j = request.fixture["invoice"];
  InvoiceModel inv;
  // The id passes through double, so it is exact up to 2^53 and a fraction is cut off: 12.9
  // becomes 12.
  inv.id = qint64(number(j, "id", 1));
  inv.date = QDateTime::fromString(text(j, "date", QStringLiteral("2025-10-30T14:07:00")), Qt::ISODate);
  inv.subtotal = number(j, "subtotal");
  // Assigned only when a number is present, so a missing tax leaves the model's initial value,
  // while a missing subtotal or total becomes 0.
  if (j.contains("tax") && j["tax"].is_number()) inv.tax = j["tax"].get<double>();
  inv.total = number(j, "total");
  if (j.contains("customerName") && j["customerName"].is_string()) inv.customerName = text(j, "customerName");
  if (j.contains("userName") && j["userName"].is_string()) inv.userName = text(j, "userName");
  return inv;
}

std::vector<nlohmann::ordered_json> records(const DocgenRequest& request, const char* key) {
  std::vector<nlohmann::ordered_json> out;
  // A missing key or a non-array gives an empty list; [{"a":1}, 3, null] gives one record.
  if (request.fixture.contains(key) && request.fixture[key].is_array())
    for (const auto& r : request.fixture[key])
      if (r.is_object()) out.push_back(r);
  return out;
}

}  // namespace docgen_fixtures

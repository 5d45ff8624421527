#include "domain/register/closing_report_data.h"

#include "base/format/decimal_parser.h"
#include "base/format/number_format.h"
#include "base/json/json_text.h"

#include <cmath>

namespace {

using Json = nlohmann::ordered_json;

std::string utf8(QStringView text) { return text.toString().toStdString(); }

const Json& emptyList() {
  static const Json list = Json::array();
  return list;
}

const Json* field(const Json& record, const char* key) {
  if (!record.is_object()) return nullptr;
  const auto it = record.find(key);
  if (it == record.end() || it->is_null()) return nullptr;
  return &*it;
}

}  // namespace

QString closingAmountTextCents(std::int64_t cents) { return formatCents(cents, NumberStyle::plain(2)); }

QString closingAmountText(double amount) { return closingAmountTextCents(roundToCents(amount).value_or(0)); }

double closingNumber(const Json& value) {
  if (value.is_number()) {
    const double d = value.get<double>();
    return std::isfinite(d) ? d : 0.0;
  }
  if (value.is_null()) return 0.0;
  // Thousands commas are not dropped: "1,500.00" reads as nothing, so 0.
  return parseDecimal(jsonValueText(value)).value_or(0.0);
}

double closingNumber(const Json& record, const char* key) {
  const Json* v = field(record, key);
  return v ? closingNumber(*v) : 0.0;
}

QString closingText(const Json& record, const char* key, const QString& missing) {
  const Json* v = field(record, key);
  return v ? jsonValueText(*v) : missing;
}

Json closingPaymentEntry(QStringView name, double expected, double counted) {
  Json e = Json::object();
  e["name"] = utf8(name);
  e["expected"] = utf8(closingAmountText(expected));
  e["amount"] = utf8(closingAmountText(counted));
  return e;
}

Json closingMovementEntry(QStringView type, QStringView detail, double amount) {
  Json e = Json::object();
  e["type"] = utf8(type);
  e["detail"] = utf8(detail);
  e["amount"] = utf8(closingAmountText(amount));
  return e;
}

Json closingShiftCountEntry(QStringView method, double expected, double reported, double diff) {
  Json e = Json::object();
  e["method"] = utf8(method);
  e["expected"] = utf8(closingAmountText(expected));
  e["reported"] = utf8(closingAmountText(reported));
  e["diff"] = utf8(closingAmountText(diff));
  return e;
}

Json ClosingShiftEntry::toJson() const {
  Json e = Json::object();
  e["id"] = id.toStdString();
  e["user"] = user.toStdString();
  e["start"] = start.toStdString();
  e["end"] = end.toStdString();
  e["sales"] = utf8(closingAmountText(sales));
  e["diff"] = utf8(closingAmountText(diff));
  Json list = Json::array();
  for (const Json& d : details) list.push_back(d);
  e["details"] = std::move(list);
  e["observations"] = observations.toStdString();
  e["openingAmount"] = utf8(closingAmountText(openingAmount));
  e["additions"] = utf8(closingAmountText(additions));
  e["withdrawals"] = utf8(closingAmountText(withdrawals));
  return e;
}

ClosingReportData::ClosingReportData(Json values) {
  if (values.is_object()) values_ = std::move(values);
}

ClosingReportData ClosingReportData::demo() {
  auto method = [](const char* name, const char* amount) {
    Json e = Json::object();
    e["name"] = name;
    e["amount"] = amount;
    return e;
  };
  ClosingReportData r;
  r.set("closingNumber", QStringLiteral("00123"))
      .set("date", QStringLiteral("30/10/2025"))
      .set("openTime", QStringLiteral("08:00 AM"))
      .set("closeTime", QStringLiteral("06:00 PM"))
      .set("userOpen", QStringLiteral("Admin"))
      .set("userClose", QStringLiteral("Admin"))
      .setAmount("openingAmount", 25000)
      .setAmount("totalSales", 150000)
      .setAmount("totalReported", 150000)
      .setAmount("difference", 0)
      .setAmount("withdrawals", 2000)
      .setAmount("additions", 5000)
      .setList("paymentMethods", {method("Efectivo", "50000.00"), method("Tarjeta", "80000.00"),
                                  method("Sinpe Móvil", "20000.00")})
      .set("observations", QStringLiteral("Cierre de prueba generado desde configuración."));
  return r;
}

ClosingReportData& ClosingReportData::set(const char* key, const QString& text) {
  values_[key] = text.toStdString();
  return *this;
}

ClosingReportData& ClosingReportData::setAmount(const char* key, double amount) {
  return set(key, closingAmountText(amount));
}

ClosingReportData& ClosingReportData::setAmountCents(const char* key, std::int64_t cents) {
  return set(key, closingAmountTextCents(cents));
}

ClosingReportData& ClosingReportData::setList(const char* key, std::vector<Json> entries) {
  Json list = Json::array();
  for (Json& e : entries) list.push_back(std::move(e));
  values_[key] = std::move(list);
  return *this;
}

ClosingReportData& ClosingReportData::setValue(const char* key, Json value) {
  values_[key] = std::move(value);
  return *this;
}

bool ClosingReportData::contains(const char* key) const { return field(values_, key) != nullptr; }

QString ClosingReportData::text(const char* key, const QString& missing) const {
  return closingText(values_, key, missing);
}

double ClosingReportData::number(const char* key) const { return closingNumber(values_, key); }

const Json& ClosingReportData::list(const char* key) const {
  const Json* v = field(values_, key);
  return v && v->is_array() ? *v : emptyList();
}

bool ClosingReportData::isList(const char* key) const {
  const Json* v = field(values_, key);
  return v && v->is_array();
}

bool ClosingReportData::hasShifts() const { return !list("shiftsList").empty(); }

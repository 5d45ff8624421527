/*
 * Writes a payroll report as JSON and reads a stored one back. Reading goes from the text through
 * fromJson to the employee records and then their movements, with small helpers that fetch one key
 * and throw PayrollReportFormatError on a wrong type. Employee records stay JSON objects
 * throughout, so keys unknown here survive a read and a later write. Values are normalized on
 * reading only; toJson puts the employee list out as it stands.
 */
#include "domain/payroll/payroll_report_data.h"

#include "domain/payroll/payroll_money.h"

#include <engine/outside_json.h>

namespace payroll_report_json {

using json = nlohmann::ordered_json;

std::string reportUtf8(const QString& s) { return s.toStdString(); }

[[noreturn]] void fail(const std::string& what) { throw PayrollReportFormatError("reporte de planilla: " + what); }

// An absent or null key counts as 0, but a value of another type, such as the text "12", throws
// instead of quietly becoming 0.
double numberOr0(const json& j, const char* key) {
  const auto it = j.find(key);
  if (it == j.end() || it->is_null()) return 0;
  if (!it->is_number()) fail(std::string("\"") + key + "\" no es un número");
  return it->get<double>();
}

// Both a missing key and a non-text value are refused, since a date has no fallback.
QDateTime dateFrom(const json& j, const char* key) {
  const auto it = j.find(key);
  if (it == j.end() || !it->is_string()) fail(std::string("\"") + key + "\" no es texto");
  const std::optional<QDateTime> at = payroll::parsePayrollDateTime(QString::fromStdString(it->get<std::string>()));
  if (!at) fail(std::string("\"") + key + "\" no es una fecha");
  return *at;
}

// The fallback stands in for an absent or null key only; a stored empty text is kept as empty.
QString textOr(const json& j, const char* key, const QString& fallback) {
  const auto it = j.find(key);
  if (it == j.end() || it->is_null()) return fallback;
  if (!it->is_string()) fail(std::string("\"") + key + "\" no es texto");
  return QString::fromStdString(it->get<std::string>());
}

// Starts from a full copy so that keys such as "type" and "note" pass through. Setting a key that
// exists keeps its place in the ordered object; a missing one is appended at the end. The date is
// rewritten in the one stored form, so a time of 10:15 becomes 10:15:00.000.
json readMovement(const json& m) {
  if (!m.is_object()) fail("un movimiento no es un objeto");
  json copy = m;
  copy["date"] = reportUtf8(payroll::payrollDateTimeText(dateFrom(m, "date")));
  copy["amount"] = numberOr0(m, "amount");
  const auto neg = m.find("isNegative");
  // More lenient than the other keys: absent or not a boolean reads as false without an error.
  copy["isNegative"] = neg != m.end() && neg->is_boolean() && neg->get<bool>();
  return copy;
}

// After this, "movements" is an array and the three pay figures are numbers, whatever was absent
// or null in the source, so later code can rely on them.
json readEmployee(const json& e) {
  if (!e.is_object()) fail("un colaborador no es un objeto");
  json copy = e;
  json movements = json::array();
  const auto it = e.find("movements");
  if (it != e.end() && !it->is_null()) {
    if (!it->is_array()) fail("\"movements\" no es una lista");
    for (const json& m : *it) movements.push_back(readMovement(m));
  }
  copy["movements"] = std::move(movements);
  for (const char* key : {"baseSalary", "netImpactRaw", "finalPay"}) copy[key] = numberOr0(e, key);
  return copy;
}

}  // namespace payroll_report_json

nlohmann::ordered_json PayrollReportData::toJson() const {
  using namespace payroll_report_json;
  json j = json::object();
  j["v"] = 1;
  j["periodId"] = periodId;
  j["startDate"] = reportUtf8(payroll::payrollDateTimeText(startDate));
  j["endDate"] = reportUtf8(payroll::payrollDateTimeText(endDate));
  j["totalPayroll"] = totalPayroll;
  j["businessName"] = reportUtf8(businessName);
  j["address"] = reportUtf8(address);
  j["phone"] = reportUtf8(phone);
  j["employees"] = employees;
  return j;
}

std::string PayrollReportData::toJsonText() const { return toJson().dump(); }

PayrollReportData PayrollReportData::fromJsonText(const QString& text) {
  // Held in a named variable so the bytes outlive the view that the parser reads from.
  const QByteArray bytes = text.toUtf8();
  return fromJson(outside_json::parse(outside_json::view(bytes)));
}

PayrollReportData PayrollReportData::fromJson(const nlohmann::ordered_json& j) {
  using namespace payroll_report_json;
  if (!j.is_object()) fail("no es un objeto");
  PayrollReportData data;
  const auto employees = j.find("employees");
  if (employees == j.end() || !employees->is_array()) fail("\"employees\" no es una lista");
  for (const json& e : *employees) data.employees.push_back(readEmployee(e));
  const auto id = j.find("periodId");
  // A number with a decimal point, such as 5.0, is refused too, because JSON integers and floats
  // are distinct types here.
  if (id == j.end() || !id->is_number_integer()) fail("\"periodId\" no es un entero");
  data.periodId = id->get<qint64>();
  data.startDate = dateFrom(j, "startDate");
  data.endDate = dateFrom(j, "endDate");
  data.totalPayroll = numberOr0(j, "totalPayroll");
  data.businessName = textOr(j, "businessName", QString::fromUtf8(kDefaultBusinessName));
  data.address = textOr(j, "address", QString());
  data.phone = textOr(j, "phone", QString());
  return data;
}

std::optional<nlohmann::ordered_json> PayrollReportData::employeeRecord(qint64 employeeId) const {
  using namespace payroll_report_json;
  // Records without a whole-number id are skipped, not treated as errors. The first match is
  // returned as a copy, so changing it leaves the report untouched.
  for (const json& e : employees) {
    const auto it = e.find("employeeId");
    if (it != e.end() && it->is_number_integer() && it->get<qint64>() == employeeId) return e;
  }
  return std::nullopt;
}

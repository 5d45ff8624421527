#pragma once
// The report of one payroll period: every active employee's base salary,
// movements, net effect and pay, and the payroll's total. Built live at the
// close, stored as JSON in the closed period (payroll_periods.report_json) and
// read back for reprints and repeated e-mails.
//
// Employee records are JSON objects with the keys, in this order: "name",
// "position", "baseSalary", "netImpactRaw", "finalPay", "movements" (records
// "date", "type", "note", "auth", "amount", "isNegative") and "employeeId".
// Movement dates are kept as local date-time text ("2026-01-07T10:15:00.000").

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>

// A snapshot that does not read as a report.
class PayrollReportFormatError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct PayrollReportData {
  static constexpr const char* kDefaultBusinessName = "Tallora POS";

  qint64 periodId = 0;
  QDateTime startDate;
  QDateTime endDate;
  nlohmann::ordered_json employees = nlohmann::ordered_json::array();
  double totalPayroll = 0;
  QString businessName = QString::fromUtf8(kDefaultBusinessName);
  QString address;
  QString phone;

  // {"v": 1, "periodId", "startDate", "endDate", "totalPayroll", "businessName",
  //  "address", "phone", "employees"} in this order.
  nlohmann::ordered_json toJson() const;
  std::string toJsonText() const;
  // Reads a stored snapshot; extra keys of the records are kept. Throws
  // PayrollReportFormatError when a required key is missing or mistyped or a
  // date does not parse.
  static PayrollReportData fromJson(const nlohmann::ordered_json& json);
  // The same from the stored text, read by the strict reader (its error, or
  // PayrollReportFormatError, when the text is not a snapshot).
  static PayrollReportData fromJsonText(const QString& text);

  // The employee record of that id, or none (snapshots written before the id
  // was stored have none).
  std::optional<nlohmann::ordered_json> employeeRecord(qint64 employeeId) const;
};

// What a close reports to its dialog. An error is none when the step went
// out or was not asked for.
struct PayrollCloseResult {
  bool emailRequested = false;
  std::optional<QString> emailError;
  bool printRequested = false;
  std::optional<QString> printError;

  friend bool operator==(const PayrollCloseResult&, const PayrollCloseResult&) = default;
};

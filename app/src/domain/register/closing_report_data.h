#pragma once
// The record of one printed closing report: a register closing ("REPORTE
// CAJA"), one work shift's report ("REPORTE DE TURNO") or the reprint of a
// past closing ("REIMPRESIÓN CAJA"). It is an ordered JSON map, so docgen
// fixtures, stored copies and the cloud form are the same thing.
//
// The builders, the close, the printer helper and the documents (PDF and Sunmi
// ticket) work on its typed form (ClosingReport below); the JSON is made or
// read only where a report is stored, sent to the cloud or read from a
// fixture:
//   const ClosingReport report = r.report();     // every key may be missing or malformed
//   ClosingReportData(report)                    // back to the record
// By key (fixtures, the printer's sample; keys keep the order they were first set in):
//   r.set("closingNumber", QStringLiteral("TEST")).setAmount("openingAmount", 25000);   // "25000.00"
//
// Amounts are texts with two decimals, a point and no grouping ("1500.00",
// "-250.50"); a reader takes them back with the number rule (closingNumber()).

#include <QString>
#include <QStringView>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <vector>

struct ClosingReport;

class ClosingReportData {
public:
  using Json = nlohmann::ordered_json;

  ClosingReportData() = default;
  // As given (a fixture, a stored copy); anything but a map reads as empty.
  explicit ClosingReportData(Json values);
  // The record of a typed report.
  explicit ClosingReportData(const ClosingReport& report);

  const Json& values() const { return values_; }
  ClosingReport report() const;

  ClosingReportData& set(const char* key, const QString& text);
  ClosingReportData& setAmount(const char* key, double amount);
  ClosingReportData& setList(const char* key, std::vector<Json> entries);
  ClosingReportData& setValue(const char* key, Json value);  // booleans of the cloud form, nested data

  bool contains(const char* key) const;
  // The value's text form (texts as they are, numbers as written); `missing`
  // when absent or null.
  QString text(const char* key, const QString& missing = {}) const;
  // The elements of a list; empty when absent or not a list.
  const Json& list(const char* key) const;
  // "shiftsList" is a list with at least one element.
  bool hasShifts() const;

private:
  Json values_ = Json::object();
};

// The amount form of the record: two decimals, a point, no grouping, "-" when
// negative ("-0.00" never appears: a value that rounds to zero is "0.00").
QString closingAmountText(double amount);
QString closingAmountTextCents(std::int64_t cents);

// The number rule: a value's text read as a decimal number; absent, null or
// unreadable (a text with a thousands comma included) counts as 0.
double closingNumber(const nlohmann::ordered_json& value);
// A record's value as text ("" or `missing` when absent or null).
QString closingText(const nlohmann::ordered_json& record, const char* key, const QString& missing = {});

// --- the typed report ----------------------------------------------------------------
//
// The record's values as fields; its lines hold their figures and nothing of
// the JSON. fromJson reads a record by the reading rules above (a value absent
// or null is an empty field, amounts by the number rule, texts by their text
// form); toJson writes it back. The report keeps the record it was read from
// (`stored`): a field that still reads as it was read is written in its
// stored form, keys keep their order, keys no field names and values a field
// cannot hold (a list that is not a list) are written as they were; a field
// emptied after reading leaves the stored value. A list's lines are written
// over the stored list's elements in the same places. A report read and
// written back is the same JSON; a new one writes its keys in the order below.
//
//   ClosingReport r = ClosingReport::fromJson(record.values());
//   r.totalSales.value_or(0)            // 0 when absent, as the documents read it
//   ClosingReportData(r)                // back to the record

// A figure as it was read, with the text the record held for it.
struct ClosingReadAmount {
  double figure = 0;
  QString text;
};

// One element of "paymentMethods": name, expected, amount (the counted one).
struct ClosingMethodLine {
  std::optional<QString> name;
  std::optional<double> expected;
  std::optional<double> amount;
  bool countedFirst = false;  // the reprint's form: "amount" before "expected"
  // What a read line held, shown while its figure still reads so.
  std::optional<ClosingReadAmount> expectedRead;
  std::optional<ClosingReadAmount> amountRead;

  static ClosingMethodLine of(const QString& name, double expected, double counted);
  // The amounts as the record writes them ("" when absent).
  QString expectedText() const;
  QString amountText() const;
};

// One element of "movementsList": type, detail, amount.
struct ClosingMovementLine {
  std::optional<QString> type;
  std::optional<QString> detail;
  std::optional<double> amount;

  static ClosingMovementLine of(const QString& type, const QString& detail, double amount);
};

// One count line of a shift ("details"): method, expected, reported, diff.
struct ClosingShiftCountLine {
  std::optional<QString> method;
  std::optional<double> expected;
  std::optional<double> reported;
  std::optional<double> diff;

  static ClosingShiftCountLine of(const QString& method, double expected, double reported, double diff);
};

// One element of "shiftsList". Keys: id, user, start, end, sales, diff,
// details, observations, openingAmount, additions, withdrawals.
struct ClosingShiftEntry {
  std::optional<QString> id;
  std::optional<QString> user;
  std::optional<QString> start;
  std::optional<QString> end;
  std::optional<double> sales;
  std::optional<double> diff;
  std::optional<std::vector<ClosingShiftCountLine>> details;
  std::optional<QString> observations;
  std::optional<QString> observation;  // the older records' name of the observations
  std::optional<double> openingAmount;
  std::optional<double> additions;
  std::optional<double> withdrawals;
};

// One element of the cloud form's "accumulatedInvoicesList".
struct ClosingInvoiceLine {
  std::optional<double> amount;
  std::optional<QString> description;
  std::optional<QString> at;  // local ISO moment
};

struct ClosingReport {
  std::optional<QString> closingNumber;
  std::optional<QString> date;
  std::optional<QString> userOpen;
  std::optional<QString> userClose;
  std::optional<QString> openTime;
  std::optional<QString> closeTime;
  std::optional<double> openingAmount;
  std::optional<double> totalSales;
  std::optional<double> expectedAdjusted;
  std::optional<double> totalReported;
  std::optional<double> difference;
  std::optional<double> withdrawals;
  std::optional<double> additions;
  std::optional<std::vector<ClosingMethodLine>> paymentMethods;
  std::optional<QString> observations;
  std::optional<std::vector<ClosingMovementLine>> movementsList;
  std::optional<std::vector<ClosingShiftEntry>> shiftsList;
  std::optional<QString> reportTitle;
  bool titleFirst = false;  // the shift report's form: "reportTitle" opens the record
  // The business, as the reprint and the cloud form carry it.
  std::optional<QString> businessName;
  std::optional<QString> address;
  std::optional<QString> phone;
  // The cloud form's additions.
  std::optional<QString> balanceStatus;
  std::optional<QString> openedAt;
  std::optional<QString> closedAt;
  std::optional<bool> shiftsEnabled;
  std::optional<double> personalExpenses;
  std::optional<double> accumulatedInvoices;
  std::optional<std::vector<ClosingInvoiceLine>> accumulatedInvoicesList;
  nlohmann::ordered_json stored;

  static ClosingReport fromJson(const nlohmann::ordered_json& record);
  nlohmann::ordered_json toJson() const;
  // "shiftsList" is a list with at least one element.
  bool hasShifts() const { return shiftsList && !shiftsList->empty(); }
  // The report the design's test print shows when no data is given.
  static ClosingReport demo();
};

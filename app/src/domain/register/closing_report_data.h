#pragma once
// The record of one printed closing report: a register closing ("REPORTE
// CAJA"), one work shift's report ("REPORTE DE TURNO") or the reprint of a
// past closing ("REIMPRESIÓN CAJA"). It is an ordered JSON map, so docgen
// fixtures, stored copies and the cloud form are the same thing; the closing
// documents, the Sunmi ticket and the reprint all take it.
//
// Filling (keys keep the order they were first set in):
//   ClosingReportData r;
//   r.set("closingNumber", QString::number(id))
//    .setAmount("openingAmount", 25000)               // "25000.00"
//    .setList("paymentMethods", {closingPaymentEntry(u"Efectivo", 50000, 49800)});
//
// Reading (the documents): every key may be missing or malformed.
//   r.text("date", u"--/--/----")    r.number("totalSales")    r.list("movementsList")
//
// Amounts are texts with two decimals, a point and no grouping ("1500.00",
// "-250.50"); a reader takes them back with the number rule (number()).

#include <QString>
#include <QStringView>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <vector>

class ClosingReportData {
 public:
  using Json = nlohmann::ordered_json;

  ClosingReportData() = default;
  // As given (a fixture, a stored copy); anything but a map reads as empty.
  explicit ClosingReportData(Json values);

  // The report the design's test print shows when no data is given.
  static ClosingReportData demo();

  const Json& values() const { return values_; }

  ClosingReportData& set(const char* key, const QString& text);
  ClosingReportData& setAmount(const char* key, double amount);
  ClosingReportData& setAmountCents(const char* key, std::int64_t cents);
  ClosingReportData& setList(const char* key, std::vector<Json> entries);
  ClosingReportData& setValue(const char* key, Json value);  // booleans of the cloud form, nested data

  bool contains(const char* key) const;
  // The value's text form (texts as they are, numbers as written); `missing`
  // when absent or null.
  QString text(const char* key, const QString& missing = {}) const;
  // The number rule of the closing documents: 0 when absent or unreadable.
  double number(const char* key) const;
  // The elements of a list; empty when absent or not a list.
  const Json& list(const char* key) const;
  bool isList(const char* key) const;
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
double closingNumber(const nlohmann::ordered_json& record, const char* key);
// A record's value as text ("" or `missing` when absent or null).
QString closingText(const nlohmann::ordered_json& record, const char* key, const QString& missing = {});

// Entry records of the lists, keys in their documented order.
nlohmann::ordered_json closingPaymentEntry(QStringView name, double expected, double counted);
nlohmann::ordered_json closingMovementEntry(QStringView type, QStringView detail, double amount);
nlohmann::ordered_json closingShiftCountEntry(QStringView method, double expected, double reported, double diff);

// One element of "shiftsList".
struct ClosingShiftEntry {
  QString id;
  QString user;
  QString start;
  QString end;
  double sales = 0.0;
  double diff = 0.0;
  std::vector<nlohmann::ordered_json> details;  // closingShiftCountEntry records
  QString observations;
  double openingAmount = 0.0;
  double additions = 0.0;
  double withdrawals = 0.0;

  // Keys: id, user, start, end, sales, diff, details, observations,
  // openingAmount, additions, withdrawals.
  nlohmann::ordered_json toJson() const;
};

#pragma once
// Money and number texts of printed documents and tickets.
//
//   FormatHelper::money(1234.5, u"₡")                       "₡1,234.50"
//   FormatHelper::money(-1234.5, u"₡")                      "₡-1,234.50"
//   FormatHelper::money(QStringLiteral("1,234.5"), u"")     "1,234.50"  (commas dropped before reading)
//   FormatHelper::money(QStringLiteral("abc"), u"$")        "$0.00"
//   FormatHelper::money(json(nullptr), u"$")                "$0.00"     (anything else: 0)
//
// Halves round away from zero on the exact value ("#,##0.00", comma groups,
// point decimals).

#include <QString>
#include <QStringView>

#include <nlohmann/json_fwd.hpp>

#include <optional>

class FormatHelper {
public:
  static QString money(double value, QStringView prefix);
  static QString money(std::optional<double> value, QStringView prefix);
  static QString money(const QString& text, QStringView prefix);
  static QString money(const char* text, QStringView prefix) { return money(QString::fromUtf8(text), prefix); }
  static QString money(int value, QStringView prefix) { return money(double(value), prefix); }
  static QString money(qint64 value, QStringView prefix) { return money(double(value), prefix); }
  // A number or a text as above; null, booleans, lists and maps give 0.
  static QString money(const nlohmann::ordered_json& value, QStringView prefix);

  // A record value as the document shows it: texts as they are, whole
  // numbers without decimals, other numbers in their shortest form
  // ("2", "2.5", "2.0" for a stored 2.0), `missing` when absent or null.
  static QString asWritten(const nlohmann::ordered_json& record, const char* key, const QString& missing = {});
  // A record value as a number: numbers as they are, texts read like money
  // texts (commas dropped), `missing` when absent, null or unreadable.
  static double number(const nlohmann::ordered_json& record, const char* key, double missing);
  // A record's text, or `missing` when absent or null (other values as written).
  static QString text(const nlohmann::ordered_json& record, const char* key, const QString& missing = {});
};

/*
 * Reads amounts and texts out of loosely typed values and formats them for print. The money
 * overloads all end in the one that takes a double, so the format is decided in one place. The
 * record readers share one lookup, which treats absent and null alike.
 */
#include "services/printing/format_helper.h"

#include "base/format/decimal_parser.h"
#include "base/format/number_format.h"
#include "base/json/json_text.h"

#include <nlohmann/json.hpp>

namespace {

// Also gives nullptr when the record is not an object. The pointer refers into the record, so it
// must not outlive it.
const nlohmann::ordered_json* field(const nlohmann::ordered_json& record, const char* key) {
  if (!record.is_object()) return nullptr;
  const auto it = record.find(key);
  if (it == record.end() || it->is_null()) return nullptr;
  return &*it;
}

}  // namespace

QString FormatHelper::money(double value, QStringView prefix) { return prefix.toString() + formatMoney(value); }

QString FormatHelper::money(std::optional<double> value, QStringView prefix) {
  return money(value.value_or(0.0), prefix);
}

QString FormatHelper::money(const QString& text, QStringView prefix) {
  const std::optional<double> v = parseDecimal(text, {.ignoreThousandsCommas = true});
  return money(v.value_or(0.0), prefix);
}

// Booleans are not numbers to this JSON library, so true gives 0.00, not 1.00.
QString FormatHelper::money(const nlohmann::ordered_json& value, QStringView prefix) {
  if (value.is_number()) return money(value.get<double>(), prefix);
  if (value.is_string()) return money(QString::fromStdString(value.get<std::string>()), prefix);
  return money(0.0, prefix);
}

QString FormatHelper::asWritten(const nlohmann::ordered_json& record, const char* key, const QString& missing) {
  const nlohmann::ordered_json* v = field(record, key);
  return v ? jsonValueText(*v) : missing;
}

// Unlike money, an unreadable text gives the caller's `missing` instead of 0, as does a boolean,
// list or map. The text "1,234.5" gives 1234.5.
double FormatHelper::number(const nlohmann::ordered_json& record, const char* key, double missing) {
  const nlohmann::ordered_json* v = field(record, key);
  if (!v) return missing;
  if (v->is_number()) return amountOrZero(v->get<double>());
  if (v->is_string()) {
    const std::optional<double> d =
        parseDecimal(QString::fromStdString(v->get<std::string>()), {.ignoreThousandsCommas = true});
    return d.value_or(missing);
  }
  return missing;
}

QString FormatHelper::text(const nlohmann::ordered_json& record, const char* key, const QString& missing) {
  return asWritten(record, key, missing);
}

/*
 * Turns JSON values into text, whole documents through JsonWriter and single values by a choice on
 * their type, and looks up members without throwing.
 */
#include "base/json/json_text.h"

#include "base/format/shortest_double.h"
#include "base/json/json_writer.h"

#include <nlohmann/json.hpp>

std::string jsonText(const nlohmann::ordered_json& value, int indent) {
  JsonWriter writer(indent);
  writer.value(value);
  return writer.take();
}

QString jsonValueText(const nlohmann::ordered_json& v) {
  if (v.is_string()) return QString::fromStdString(v.get<std::string>());
  if (v.is_number_integer()) return QString::number(v.get<qint64>());
  if (v.is_number_unsigned()) return QString::number(v.get<quint64>());
  if (v.is_number_float()) return shortestDouble(v.get<double>());
  if (v.is_boolean()) return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  return QString::fromStdString(v.dump());
}

const nlohmann::ordered_json& jsonMember(const nlohmann::ordered_json& object, const char* key) {
  // The result is a reference, so the fallback must outlive the call. A found member stays valid
  // only as long as `object` does.
  static const nlohmann::ordered_json kNull;
  if (!object.is_object()) return kNull;
  const auto it = object.find(key);
  return it == object.end() ? kNull : *it;
}

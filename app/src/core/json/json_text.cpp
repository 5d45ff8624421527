/*
 * Renders JSON as text through JsonWriter and looks up object members without throwing.
 */
#include "core/json/json_text.h"

#include "core/json/json_writer.h"

#include <nlohmann/json.hpp>

std::string jsonText(const nlohmann::ordered_json& value, int indent) {
  JsonWriter writer(indent);
  writer.value(value);
  return writer.take();
}

// A missing key or a non-object gives a shared static null; a found member is valid only while the
// object is.
const nlohmann::ordered_json& jsonMember(const nlohmann::ordered_json& object, const char* key) {
  static const nlohmann::ordered_json kNull;
  if (!object.is_object()) return kNull;
  const auto it = object.find(key);
  return it == object.end() ? kNull : *it;
}

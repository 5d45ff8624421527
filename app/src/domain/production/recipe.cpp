/*
 * Converts recipe ingredients and steps to the JSON text of their columns and back. Writing builds
 * a JSON array and hands it to jsonText(); reading goes through parseList(), which checks the
 * outer form, and then checks each element. Malformed text or a wrong kind of value surfaces as
 * RecipeFormatError, so callers have one exception type to handle for bad content.
 */
#include "domain/production/recipe.h"

#include <engine/outside_json.h>
#include "base/json/json_text.h"

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

// Null means false, but a value of another kind, such as 1 or "true", throws instead of being
// converted.
bool flag(const Json& object, const char* key) {
  const Json& v = jsonMember(object, key);
  if (v.is_null()) return false;
  if (!v.is_boolean()) throw RecipeFormatError(std::string("ingrediente: \"") + key + "\" debe ser verdadero/falso");
  return v.get<bool>();
}

Json parseList(const QString& text, const char* what) {
  Json json;
  try {
    json = outside_json::parse<Json>(text.toStdString());
  } catch (const outside_json::Error& e) {
    // The parser's own error is rethrown under the column's name, so the message tells which of
    // the two lists is broken.
    throw RecipeFormatError(std::string(what) + ": " + e.what());
  }
  if (!json.is_array()) throw RecipeFormatError(std::string(what) + ": debe ser una lista");
  return json;
}

}  // namespace

nlohmann::ordered_json RecipeIngredient::toJson() const {
  Json j;
  j["name"] = name.toStdString();
  // Stored as a double even when whole, which is what makes 500 come out as 500.0.
  j["quantity"] = quantity;
  j["unit"] = unit.toStdString();
  j["isApproximate"] = isApproximate;
  j["toTaste"] = toTaste;
  return j;
}

RecipeIngredient RecipeIngredient::fromJson(const nlohmann::ordered_json& json) {
  // This test precedes the member lookups, which expect an object.
  if (!json.is_object()) throw RecipeFormatError("ingrediente: debe ser un objeto");
  const Json& name = jsonMember(json, "name");
  const Json& quantity = jsonMember(json, "quantity");
  const Json& unit = jsonMember(json, "unit");
  if (!name.is_string()) throw RecipeFormatError("ingrediente: \"name\" debe ser texto");
  // Integers are accepted too: 500 and 500.0 read as the same quantity. No range is checked here.
  if (!quantity.is_number()) throw RecipeFormatError("ingrediente: \"quantity\" debe ser un número");
  if (!unit.is_string()) throw RecipeFormatError("ingrediente: \"unit\" debe ser texto");
  RecipeIngredient i;
  i.name = QString::fromStdString(name.get<std::string>());
  i.quantity = quantity.get<double>();
  i.unit = QString::fromStdString(unit.get<std::string>());
  i.isApproximate = flag(json, "isApproximate");
  i.toTaste = flag(json, "toTaste");
  return i;
}

QString Recipe::ingredientsJsonText() const {
  Json list = Json::array();
  for (const RecipeIngredient& i : ingredients) list.push_back(i.toJson());
  return QString::fromStdString(jsonText(list));
}

QString Recipe::instructionsJsonText() const {
  Json list = Json::array();
  for (const QString& step : instructions) list.push_back(step.toStdString());
  return QString::fromStdString(jsonText(list));
}

// One bad ingredient throws and discards those already read, so the caller gets the whole list or
// none. An empty array gives an empty list.
QList<RecipeIngredient> Recipe::ingredientsFromJsonText(const QString& text) {
  QList<RecipeIngredient> out;
  for (const Json& element : parseList(text, "ingredients_json")) out.append(RecipeIngredient::fromJson(element));
  return out;
}

QStringList Recipe::instructionsFromJsonText(const QString& text) {
  QStringList out;
  for (const Json& element : parseList(text, "instructions_json")) {
    // Steps are not converted to text: ["Amasar", 5] throws at the 5.
    if (!element.is_string()) throw RecipeFormatError("instructions_json: cada paso debe ser texto");
    out << QString::fromStdString(element.get<std::string>());
  }
  return out;
}

/*
 * Reads, writes and edits a production calibration: mass types, each with its product
 * coefficients. Reading goes from text to JSON to nested reader functions, which pass down a path
 * so that an error names the exact spot, and a failure throws ProductionCalibrationFormatError
 * with nothing half-read returned. Writing follows the same nesting. The edit methods are const
 * and return changed copies, so the caller must take the result, and a change to a product has to
 * be put into its mass type and then into the calibration.
 */
#include "domain/production/production_calibration.h"

#include <engine/outside_json.h>
#include "base/json/json_text.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace {

using Json = nlohmann::ordered_json;

std::string utf8(const QString& text) { return text.toStdString(); }
QString fromUtf8(const std::string& text) { return QString::fromStdString(text); }

// The path comes first in the message, for example "massTypes[0].products[2].coefficientKg debe
// ser un número o null."
[[noreturn]] void fail(const std::string& where, const char* what) {
  throw ProductionCalibrationFormatError(where + " " + what);
}

void requireObject(const Json& json, const std::string& where) {
  if (!json.is_object()) fail(where, "debe ser un objeto.");
}

// An absent key is refused by the same type check as a null. An empty text is accepted.
QString requiredString(const Json& object, const char* key, const std::string& where) {
  const Json& v = jsonMember(object, key);
  if (!v.is_string()) fail(where + "." + key, "debe ser texto.");
  return fromUtf8(v.get<std::string>());
}

std::int64_t requiredInteger(const Json& object, const char* key, const std::string& where) {
  const Json& v = jsonMember(object, key);
  // Must come before the conversion: an unsigned value above 9223372036854775807 also counts as an
  // integer for the library and would turn negative in a signed 64-bit number.
  if (v.is_number_unsigned() && v.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
    fail(where + "." + key, "está fuera de rango.");
  if (!v.is_number_integer()) fail(where + "." + key, "debe ser un número entero.");
  return v.get<std::int64_t>();
}

// Whole numbers are accepted as well, so 1 and 1.0 read alike.
double requiredNumber(const Json& object, const char* key, const std::string& where) {
  const Json& v = jsonMember(object, key);
  if (!v.is_number()) fail(where + "." + key, "debe ser un número.");
  return v.get<double>();
}

// A list of objects; absent or null reads as empty.
const Json& optionalList(const Json& object, const char* key, const std::string& where) {
  // Static because a reference is returned; a local array would be gone by the time the caller
  // used it.
  static const Json kEmpty = Json::array();
  const Json& v = jsonMember(object, key);
  if (v.is_null()) return kEmpty;
  if (!v.is_array()) fail(where + "." + key, "debe ser una lista.");
  return v;
}

// The fallback covers an absent or null key only. A number such as 1 or the text "true" is an
// error, not a truth value.
bool optionalBool(const Json& object, const char* key, bool fallback, const std::string& where) {
  const Json& v = jsonMember(object, key);
  if (v.is_null()) return fallback;
  if (!v.is_boolean()) fail(where + "." + key, "debe ser verdadero/falso.");
  return v.get<bool>();
}

// No value means absent or null; a stored empty text comes back as an empty string, which is
// distinct.
std::optional<QString> optionalString(const Json& object, const char* key, const std::string& where) {
  const Json& v = jsonMember(object, key);
  if (v.is_null()) return std::nullopt;
  if (!v.is_string()) fail(where + "." + key, "debe ser texto o null.");
  return fromUtf8(v.get<std::string>());
}

// Tries the form with milliseconds, then the plain one. It does not throw: when both fail the
// result is invalid, and the caller has to check it.
QDateTime parseIsoDateTime(const QString& text) {
  QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!t.isValid()) t = QDateTime::fromString(text, Qt::ISODate);
  return t;
}

// Product id and unit are required; the other keys may be absent and then keep the defaults that
// toJson leaves out, so what it writes reads back the same way.
ProductionCoefficient readCoefficient(const Json& json, const std::string& where) {
  requireObject(json, where);
  ProductionCoefficient c;
  c.productId = requiredInteger(json, "productId", where);
  c.unit = requiredString(json, "unit", where);
  const Json& kg = jsonMember(json, "coefficientKg");
  // Null or absent leaves the optional empty, meaning pending; it is not turned into 0, which
  // would be a real coefficient.
  if (!kg.is_null()) {
    if (!kg.is_number()) fail(where + ".coefficientKg", "debe ser un número o null.");
    c.coefficientKg = kg.get<double>();
  }
  c.allowFraction = optionalBool(json, "allowFraction", false, where);
  // Without a status the coefficient stays initial, and an unknown text also ends there instead of
  // failing.
  if (const auto status = optionalString(json, "status", where))
    c.status = productionCoefficientStatusFromText(*status);
  c.notes = optionalString(json, "notes", where);
  const Json& subs = jsonMember(json, "subProducts");
  if (!subs.is_null()) {
    if (!subs.is_array()) fail(where + ".subProducts", "debe ser una lista.");
    // One entry that is not text rejects the whole coefficient; entries are not skipped.
    for (const Json& s : subs) {
      if (!s.is_string()) fail(where + ".subProducts", "debe tener solo textos.");
      c.subProducts.append(fromUtf8(s.get<std::string>()));
    }
  }
  c.subProductQtyInline = optionalBool(json, "subProductQtyInline", true, where);
  return c;
}

// Id, name and rounding step are required, while a missing product list simply gives a mass type
// without products.
ProductionMassTypeCalibration readMassType(const Json& json, const std::string& where) {
  requireObject(json, where);
  ProductionMassTypeCalibration m;
  m.id = requiredString(json, "id", where);
  m.name = requiredString(json, "name", where);
  m.roundingStepKg = requiredNumber(json, "roundingStepKg", where);
  const Json& products = optionalList(json, "products", where);
  m.products.reserve(qsizetype(products.size()));
  // Counts by index because the position goes into the error path.
  for (std::size_t i = 0; i < products.size(); ++i)
    m.products.append(readCoefficient(products[i], where + ".products[" + std::to_string(i) + "]"));
  return m;
}

}  // namespace

QString productionCoefficientStatusText(ProductionCoefficientStatus status) {
  switch (status) {
    case ProductionCoefficientStatus::testing:
      return QStringLiteral("testing");
    case ProductionCoefficientStatus::validated:
      return QStringLiteral("validated");
    case ProductionCoefficientStatus::needsReview:
      return QStringLiteral("needs_review");
    // Grouped with the return after the switch, so a value outside the enum is written as
    // "initial" too.
    case ProductionCoefficientStatus::initial:
      break;
  }
  return QStringLiteral("initial");
}

ProductionCoefficientStatus productionCoefficientStatusFromText(const QString& text) {
  if (text == QLatin1String("testing")) return ProductionCoefficientStatus::testing;
  if (text == QLatin1String("validated")) return ProductionCoefficientStatus::validated;
  if (text == QLatin1String("needs_review")) return ProductionCoefficientStatus::needsReview;
  return ProductionCoefficientStatus::initial;
}

// ---- coefficient -----------------------------------------------------------------

ProductionCoefficient ProductionCoefficient::copyWith(const Changes& changes) const {
  // Starts from a full copy, so whatever the changes leave unset is kept; the product id and notes
  // are not touched here at all. Clearing wins over a new number: with the clear flag set and 0.45
  // given, the result is pending.
  ProductionCoefficient c = *this;
  if (changes.clearCoefficient)
    c.coefficientKg.reset();
  else if (changes.coefficientKg)
    c.coefficientKg = changes.coefficientKg;
  if (changes.unit) c.unit = *changes.unit;
  if (changes.allowFraction) c.allowFraction = *changes.allowFraction;
  if (changes.status) c.status = *changes.status;
  if (changes.subProducts) c.subProducts = *changes.subProducts;
  if (changes.subProductQtyInline) c.subProductQtyInline = *changes.subProductQtyInline;
  return c;
}

nlohmann::ordered_json ProductionCoefficient::toJson() const {
  Json j;
  j["productId"] = productId;
  // Null is written out for a pending coefficient instead of dropping the key, so the gap is
  // visible in the stored text.
  if (coefficientKg)
    j["coefficientKg"] = *coefficientKg;
  else
    j["coefficientKg"] = nullptr;
  j["unit"] = utf8(unit);
  j["allowFraction"] = allowFraction;
  j["status"] = utf8(productionCoefficientStatusText(status));
  // Notes set to an empty text are still written; only absent notes drop the key.
  if (notes) j["notes"] = utf8(*notes);
  if (!subProducts.isEmpty()) {
    auto list = Json::array();
    for (const QString& s : subProducts) list.push_back(utf8(s));
    j["subProducts"] = std::move(list);
  }
  // The inline layout is the default and is left implicit.
  if (!subProductQtyInline) j["subProductQtyInline"] = false;
  return j;
}

ProductionCoefficient ProductionCoefficient::fromJson(const nlohmann::ordered_json& json) {
  // The given name is the root of the error paths, as in "coefficient.unit debe ser texto."
  return readCoefficient(json, "coefficient");
}

// ---- mass type -------------------------------------------------------------------

const ProductionCoefficient* ProductionMassTypeCalibration::coefficientFor(std::int64_t productId) const {
  // The first match wins. The pointer leads into this object's own list, so it must not be kept
  // beyond a change to the list or the end of the object; null means the product is not listed.
  for (const ProductionCoefficient& c : products)
    if (c.productId == productId) return &c;
  return nullptr;
}

// Replaces the product in place, keeping the list's order, or appends it when missing. With
// products 7 and 9, updating 9 changes the second entry, while updating 12 gives 7, 9, 12.
ProductionMassTypeCalibration ProductionMassTypeCalibration::withUpdatedProduct(
    const ProductionCoefficient& coefficient) const {
  ProductionMassTypeCalibration m = *this;
  bool found = false;
  // Runs over the original list and writes into the copy; the indexes agree because nothing is
  // appended until the loop is done.
  for (qsizetype i = 0; i < products.size(); ++i)
    if (products[i].productId == coefficient.productId) {
      m.products[i] = coefficient;
      found = true;
    }
  if (!found) m.products.append(coefficient);
  return m;
}

nlohmann::ordered_json ProductionMassTypeCalibration::toJson() const {
  Json j;
  j["id"] = utf8(id);
  j["name"] = utf8(name);
  j["roundingStepKg"] = roundingStepKg;
  auto list = Json::array();
  // Products are written in list order, which makes the text depend on that order.
  for (const ProductionCoefficient& c : products) list.push_back(c.toJson());
  j["products"] = std::move(list);
  return j;
}

ProductionMassTypeCalibration ProductionMassTypeCalibration::fromJson(const nlohmann::ordered_json& json) {
  return readMassType(json, "massType");
}

// ---- calibration -----------------------------------------------------------------

const ProductionMassTypeCalibration* ProductionCalibration::massType(const QString& id) const {
  // Ids are compared exactly, including case. The returned pointer is bound to this object's list,
  // as with coefficientFor.
  for (const ProductionMassTypeCalibration& m : massTypes)
    if (m.id == id) return &m;
  return nullptr;
}

// Stamps a copy with the given version and time and leaves the mass types as they are; choosing
// the next version is up to the caller.
ProductionCalibration ProductionCalibration::withVersion(const QString& version, const QDateTime& now) const {
  ProductionCalibration c = *this;
  c.calibrationVersion = version;
  c.createdAt = now;
  return c;
}

// Unlike withUpdatedProduct, this never appends: a mass type whose id is not present yields an
// unchanged copy, with no sign to the caller. Look the id up first when that matters.
ProductionCalibration ProductionCalibration::withUpdatedMassType(const ProductionMassTypeCalibration& type) const {
  ProductionCalibration c = *this;
  for (qsizetype i = 0; i < massTypes.size(); ++i)
    if (massTypes[i].id == type.id) c.massTypes[i] = type;
  return c;
}

nlohmann::ordered_json ProductionCalibration::toJson() const {
  Json j;
  j["schemaVersion"] = schemaVersion;
  j["calibrationVersion"] = utf8(calibrationVersion);
  // Stored as UTC with milliseconds, so the text does not depend on the local zone: 10:15 at UTC-5
  // becomes 15:15:00.000Z.
  j["createdAt"] = utf8(createdAt.toUTC().toString(Qt::ISODateWithMs));
  auto list = Json::array();
  for (const ProductionMassTypeCalibration& m : massTypes) list.push_back(m.toJson());
  j["massTypes"] = std::move(list);
  return j;
}

QString ProductionCalibration::toJsonText(int indent) const { return fromUtf8(jsonText(toJson(), indent)); }

// Checks run in order and stop at the first failure, so the message names one problem even when
// there are several.
ProductionCalibration ProductionCalibration::fromJson(const nlohmann::ordered_json& json) {
  const std::string where = "calibración";
  requireObject(json, where);
  ProductionCalibration c;
  const std::int64_t schema = requiredInteger(json, "schemaVersion", where);
  // Read as 64 bits and compared first, because narrowing an oversized value to int would change
  // it: 4294967297 would typically become 1.
  if (schema < std::numeric_limits<int>::min() || schema > std::numeric_limits<int>::max())
    fail(where + ".schemaVersion", "está fuera de rango.");
  c.schemaVersion = int(schema);
  c.calibrationVersion = requiredString(json, "calibrationVersion", where);
  const QString createdAt = requiredString(json, "createdAt", where);
  c.createdAt = parseIsoDateTime(createdAt);
  // The text may be present yet not be a date, and parseIsoDateTime signals that only through an
  // invalid result.
  if (!c.createdAt.isValid()) fail(where + ".createdAt", "no es una fecha ISO-8601.");
  // An absent or null list gives a calibration without mass types, not an error.
  const Json& types = optionalList(json, "massTypes", where);
  c.massTypes.reserve(qsizetype(types.size()));
  for (std::size_t i = 0; i < types.size(); ++i)
    c.massTypes.append(readMassType(types[i], "massTypes[" + std::to_string(i) + "]"));
  return c;
}

ProductionCalibration ProductionCalibration::fromJsonText(const QString& text) {
  Json json;
  try {
    json = outside_json::parse<Json>(text.toStdString());
  } catch (const outside_json::Error& e) {
    throw ProductionCalibrationFormatError(std::string("JSON inválido: ") + e.what());
  }
  // Outside the try block, so structural errors keep their path and do not get the syntax prefix.
  return fromJson(json);
}

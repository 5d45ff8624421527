/*
 * Checks a decoded calibration file and turns it into a ProductionCalibration only when no check
 * complains. Control goes down from the file to its mass types and on to their products, and each
 * level appends Spanish messages to the one list owned by validate(). Most faults do not stop the
 * run, so a single pass reports as many as it can; a level is left early only when its value has
 * the wrong shape to look into. The sets of ids already seen travel with the calls to detect
 * repeats. Version numbering is separate and works on text alone.
 */
#include "domain/production/production_calibration_validator.h"

#include "base/json/json_text.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace {

using Json = nlohmann::ordered_json;

QString q(const char* utf8) { return QString::fromUtf8(utf8); }

// The "productId" as given: a number as written, a string without quotes, "null" when absent or null.
QString idText(const Json& id) {
  if (id.is_string()) return QString::fromStdString(id.get<std::string>());
  return QString::fromStdString(jsonText(id));
}

// is_number() has to come first, because get<double>() throws on text and other kinds.
bool isFiniteNumber(const Json& v) { return v.is_number() && std::isfinite(v.get<double>()); }

// Present and not null: a list of names, none blank, none repeated ignoring case.
// A list holding something other than text is left to the read.
bool subProductsAreSound(const Json& subs) {
  if (!subs.is_array()) return true;
  QSet<QString> seen;
  for (const Json& s : subs) {
    // Names before this entry have already been judged: ["A", "a", 3] fails at "a", while ["A", 3]
    // passes here.
    if (!s.is_string()) return true;
    // Trimming and case folding apply to the comparison only, so " Rollo" and "rollo" count as one
    // name.
    const QString name = QString::fromStdString(s.get<std::string>()).trimmed().toCaseFolded();
    if (name.isEmpty() || seen.contains(name)) return false;
    seen.insert(name);
  }
  return true;
}

// Checks one product entry; `label` is the mass type id that opens each message. `seen` belongs to
// one mass type, so the same product may appear under two types but not twice under one. A bad
// productId does not end the checks, and the later messages still quote it as given.
void checkProduct(const Json& product, const QString& label, const QSet<qint64>& known, QSet<qint64>& seen,
                  QStringList& errors) {
  if (!product.is_object()) {
    errors << label + q(": un producto no es un objeto válido.");
    return;
  }
  const Json& productId = jsonMember(product, "productId");
  const QString id = idText(productId);
  // A number written with a fraction part, such as 3.0, is not an integer to the JSON library and
  // goes to the else branch.
  if (productId.is_number_integer()) {
    // Only a value held as unsigned can exceed the qint64 maximum. 9223372036854775808 does, and
    // is reported as unknown instead of wrapping to a negative id; the 0 below is then just a
    // filler that no lookup uses.
    const bool inRange = !productId.is_number_unsigned() ||
                         productId.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<qint64>::max());
    const qint64 value = inRange ? productId.get<qint64>() : 0;
    if (!inRange || !known.contains(value))
      errors << label + q(": el producto #") + id + q(" no existe en el catálogo.");
    else if (seen.contains(value))
      errors << label + q(": el producto #") + id + q(" está repetido.");
    // Unknown ids are recorded too, but a second one is again reported as unknown, since that test
    // comes first.
    if (inRange) seen.insert(value);
  } else {
    errors << label + q(": \"productId\" debe ser un número entero.");
  }
  // Null or absent means the coefficient is still pending and passes. Both limits are inclusive: 0
  // and 100 are accepted.
  const Json& kg = jsonMember(product, "coefficientKg");
  if (!kg.is_null()) {
    if (!isFiniteNumber(kg))
      errors << label + q(": coefficientKg de #") + id + q(" debe ser numérico o null.");
    else if (kg.get<double>() < 0)
      errors << label + q(": coefficientKg de #") + id + q(" no puede ser negativo.");
    else if (kg.get<double>() > 100)
      errors << label + q(": coefficientKg de #") + id + q(" no puede ser mayor a 100.");
  }
  // Unlike the other fields around it, the unit is required: absent or null is an error.
  const Json& unit = jsonMember(product, "unit");
  if (!unit.is_string() || (unit.get<std::string>() != "lata" && unit.get<std::string>() != "unidad"))
    errors << label + q(": unit de #") + id + q(" debe ser \"lata\" o \"unidad\".");
  const Json& fraction = jsonMember(product, "allowFraction");
  if (!fraction.is_null() && !fraction.is_boolean())
    errors << label + q(": allowFraction de #") + id + q(" debe ser verdadero/falso.");
  const Json& subs = jsonMember(product, "subProducts");
  if (!subs.is_null() && !subProductsAreSound(subs))
    errors << label + q(": subProducts de #") + id + q(" debe ser una lista de nombres no vacíos y sin repetir.");
}

void checkMassType(const Json& type, const QSet<qint64>& known, QSet<QString>& seenIds, QStringList& errors) {
  if (!type.is_object()) {
    errors << q("Cada elemento de massTypes debe ser un objeto.");
    return;
  }
  const Json& idJson = jsonMember(type, "id");
  // The placeholder keeps later messages readable when there is no text id; it is never added to
  // seenIds, so two types without an id do not count as repeats.
  const QString label = idJson.is_string() ? QString::fromStdString(idJson.get<std::string>()) : q("(sin id)");
  if (!idJson.is_string() || !ProductionCalibrationValidator::massTypeIdPattern().match(label).hasMatch())
    errors << q("Un tipo de masa no tiene \"id\" válido.");
  else if (seenIds.contains(label))
    errors << label + q(": el tipo de masa está repetido.");
  if (idJson.is_string()) seenIds.insert(label);
  if (!jsonMember(type, "name").is_string()) errors << label + q(": \"name\" debe ser texto.");
  const Json& step = jsonMember(type, "roundingStepKg");
  // Zero is refused as well as negatives, because a step of 0 gives no multiples to round to.
  if (!isFiniteNumber(step) || !(step.get<double>() > 0))
    errors << label + q(": \"roundingStepKg\" debe ser un número mayor a 0.");
  const Json& products = jsonMember(type, "products");
  if (!products.is_array()) {
    errors << label + q(": \"products\" debe ser una lista.");
    return;
  }
  // A new set for each mass type limits the repeat check to that type's own list.
  QSet<qint64> seenProducts;
  for (const Json& product : products) checkProduct(product, label, known, seenProducts, errors);
}

}  // namespace

// The pattern is compiled on the first call and kept for the rest of the program, so the returned
// reference stays valid.
const QRegularExpression& ProductionCalibrationValidator::versionPattern() {
  static const QRegularExpression pattern(
      QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+\\.[0-9]+\\.[0-9]+")));
  return pattern;
}

const QRegularExpression& ProductionCalibrationValidator::massTypeIdPattern() {
  static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]{1,40}")));
  return pattern;
}

ProductionCalibrationValidationResult ProductionCalibrationValidator::validate(const nlohmann::ordered_json& data,
                                                                               const QSet<qint64>& knownProductIds) {
  ProductionCalibrationValidationResult result;
  QStringList& errors = result.errors;
  // The nested call receives an object, so it goes one level deep at most and returns three
  // messages: schema, version and mass types.
  if (!data.is_object()) {
    // Every key is missing: the checks below report them as such.
    return validate(Json::object(), knownProductIds);
  }
  const Json& schema = jsonMember(data, "schemaVersion");
  if (!schema.is_number_integer())
    errors << q("schemaVersion debe ser un número entero.");
  else if (!(schema.is_number_unsigned() ? schema.get<std::uint64_t>() == 1 : schema.get<std::int64_t>() == 1))
    errors << q("schemaVersion ") + QString::fromStdString(schema.dump()) + q(" no es compatible (se espera 1).");

  const Json& version = jsonMember(data, "calibrationVersion");
  if (!version.is_string() || !versionPattern().match(QString::fromStdString(version.get<std::string>())).hasMatch())
    errors << q("calibrationVersion inválida (formato esperado: \"1.2.3\").");

  const Json& types = jsonMember(data, "massTypes");
  if (!types.is_array() || types.empty()) {
    errors << q("massTypes debe ser una lista no vacía.");
  } else {
    QSet<QString> seenIds;
    for (const Json& type : types) checkMassType(type, knownProductIds, seenIds, errors);
  }

  // The read runs only on data without errors, so `calibration` stays empty whenever a message
  // exists.
  if (!errors.isEmpty()) return result;
  // Whatever the checks left to the read can still make it throw; the exception becomes a message
  // here, which keeps the promise that validation does not throw.
  try {
    result.calibration = ProductionCalibration::fromJson(data);
  } catch (const std::exception& e) {
    errors << q("No se pudo interpretar el JSON: ") + QString::fromUtf8(e.what());
  }
  return result;
}

QString ProductionCalibrationValidator::bumpPatchVersion(const QString& version) {
  const QStringList parts = version.split(QLatin1Char('.'));
  if (parts.size() == 3) {
    // An optional sign and ASCII digits, blanks around them ignored.
    static const QRegularExpression whole(QRegularExpression::anchoredPattern(QStringLiteral("[+-]?[0-9]+")));
    QString patch = parts[2].trimmed();
    if (whole.match(patch).hasMatch()) {
      if (patch.startsWith(QLatin1Char('+'))) patch.remove(0, 1);
      bool ok = false;
      const qint64 n = patch.toLongLong(&ok);
      // The largest qint64 cannot be raised by one without overflow, so it takes the ".1" ending,
      // as does a number too long to convert.
      if (ok && n < std::numeric_limits<qint64>::max())
        return parts[0] + QLatin1Char('.') + parts[1] + QLatin1Char('.') + QString::number(n + 1);
    }
  }
  return version + QStringLiteral(".1");
}

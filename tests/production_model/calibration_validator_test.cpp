// The checks of an imported calibration file, in order, with their exact
// messages, and the numbering of new versions.

#include "domain/production/production_calibration_validator.h"

#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

// 7 is in the catalogue, so the cases with "7" and 7.0 are refused for the kind of value they hold
// and not as unknown products. 999 is not in it.
const QSet<qint64> kCatalogue{1, 2, 3, 7};

// A file that passes every check: "danesa" with product 1, then `tail` spliced in.
Json fileWith(const std::string& massTypes) {
  // `massTypes` is pasted in as raw JSON, so the caller brings the square brackets. Text that does
  // not parse throws here, while the case is being built, and does not reach the validator.
  return Json::parse(R"({"schemaVersion":1,"calibrationVersion":"1.2.3","createdAt":"2026-03-05T09:30:15.250Z",)"
                     R"("massTypes":)" +
                     massTypes + "}");
}

// `products` is the inside of the list, without brackets; an empty string gives an empty list,
// which the checks accept. `extra` lands straight after 0.5, so it has to start with its own
// comma.
std::string danesa(const std::string& products, const std::string& extra = "") {
  return R"({"id":"danesa","name":"Pasta danesa","roundingStepKg":0.5)" + extra + R"(,"products":[)" + products + "]}";
}

// Changes its own copy. The C++ type of the value decides the JSON kind: 1.0 is stored as a
// decimal, and the schema check refuses it although it equals 1.
Json replaced(Json data, const char* key, Json value) {
  data[key] = std::move(value);
  return data;
}

// A file decoded by other means than the JSON text (the parser itself refuses 1e400).
Json withInfinity(Json data) {
  // Expects two dough types, the first with a product. Indexing a non-const nlohmann array past
  // its end adds entries instead of failing.
  data["massTypes"][0]["products"][0]["coefficientKg"] = std::numeric_limits<double>::infinity();
  data["massTypes"][1]["roundingStepKg"] = std::numeric_limits<double>::quiet_NaN();
  return data;
}

QStringList errorsOf(const Json& data) { return ProductionCalibrationValidator::validate(data, kCatalogue).errors; }

// One failed check does not stop the next: the messages pile up, first those about the header,
// then those about the dough types in file order. In the list [3, dulce, sal] the 3 gives one
// message and is passed over, then dulce reports its step of 0 and its missing products, then sal
// its text step and its products object.
TEST(CalibrationValidatorTest, EveryCheckInOrderWithItsMessage) {
  // Some cases sit on a limit. An id of 40 characters passes and one of 41 does not; a coefficient
  // of 100 passes and 100.5 does not. Infinity gets the message for a coefficient that is not
  // numeric, and NaN the one for a step not above 0.
  const struct {
    const char* name;
    // Sub-product names are compared trimmed and without case, so "Frutas" and "frutas " clash
    // inside product 1, while product 3 may use "Frutas" again.
    Json data;
    // Messages name a dough type by its id, or by "(sin id)" when the id is unusable, and a
    // product by its id as the file gives it: 7.0 becomes #7.0 and a missing id #null.
    QStringList expected;
  } cases[] = {
      {"schema, version and empty list",
       Json::parse(R"({"schemaVersion":2,"calibrationVersion":"1.2","createdAt":"x","massTypes":[]})"),
       {"schemaVersion 2 no es compatible (se espera 1).", "calibrationVersion inválida (formato esperado: \"1.2.3\").",
        "massTypes debe ser una lista no vacía."}},
      {"schema not an integer, version not text, no list",
       Json::parse(R"({"schemaVersion":"1","calibrationVersion":123})"),
       {"schemaVersion debe ser un número entero.", "calibrationVersion inválida (formato esperado: \"1.2.3\").",
        "massTypes debe ser una lista no vacía."}},
      {"a decimal schema",
       replaced(fileWith(std::string("[") + danesa("") + "]"), "schemaVersion", 1.0),
       {"schemaVersion debe ser un número entero."}},
      {"a version with a line break after it",
       replaced(fileWith(std::string("[") + danesa("") + "]"), "calibrationVersion", "1.2.3\n"),
       {"calibrationVersion inválida (formato esperado: \"1.2.3\")."}},
      {"an id that is not text and no name",
       fileWith(R"([{"id":5,"roundingStepKg":0.5,"products":[]}])"),
       {"Un tipo de masa no tiene \"id\" válido.", "(sin id): \"name\" debe ser texto."}},
      {"a mass type that is not an object, then bad step and products",
       fileWith(
           R"([3,{"id":"dulce","name":"D","roundingStepKg":0},{"id":"sal","name":"S","roundingStepKg":"1","products":{}}])"),
       {"Cada elemento de massTypes debe ser un objeto.", "dulce: \"roundingStepKg\" debe ser un número mayor a 0.",
        "dulce: \"products\" debe ser una lista.", "sal: \"roundingStepKg\" debe ser un número mayor a 0.",
        "sal: \"products\" debe ser una lista."}},
      {"unknown product, negative coefficient, wrong unit",
       fileWith(std::string("[") + danesa(R"({"productId":999,"coefficientKg":-0.1,"unit":"kg"})") + "]"),
       {"danesa: el producto #999 no existe en el catálogo.", "danesa: coefficientKg de #999 no puede ser negativo.",
        "danesa: unit de #999 debe ser \"lata\" o \"unidad\"."}},
      {"ids as given: a text, a decimal, none",
       fileWith(std::string("[") +
                danesa(R"({"productId":"7","unit":"lata"},{"productId":7.0,"unit":"lata","coefficientKg":"x"},)"
                       R"({"unit":"lata","allowFraction":"si"},4)") +
                "]"),
       {"danesa: \"productId\" debe ser un número entero.", "danesa: \"productId\" debe ser un número entero.",
        "danesa: coefficientKg de #7.0 debe ser numérico o null.", "danesa: \"productId\" debe ser un número entero.",
        "danesa: allowFraction de #null debe ser verdadero/falso.", "danesa: un producto no es un objeto válido."}},
      {"ids that would make file names",
       fileWith(R"([{"id":"../x","name":"X","roundingStepKg":1,"products":[]},)"
                R"({"id":"  ","name":"B","roundingStepKg":1,"products":[]},)"
                R"({"id":"a2345678901234567890123456789012345678901","name":"L","roundingStepKg":1,"products":[]},)"
                R"({"id":"Ok_id-2","name":"O","roundingStepKg":1,"products":[]},)"
                R"({"id":"b234567890123456789012345678901234567890","name":"F","roundingStepKg":1,"products":[]}])"),
       {"Un tipo de masa no tiene \"id\" válido.", "Un tipo de masa no tiene \"id\" válido.",
        "Un tipo de masa no tiene \"id\" válido."}},
      {"a dough type twice, a product twice",
       fileWith(
           std::string("[") +
           danesa(R"({"productId":1,"unit":"lata"},{"productId":2,"unit":"lata"},{"productId":1,"unit":"unidad"})") +
           "," + danesa("") + "]"),
       {"danesa: el producto #1 está repetido.", "danesa: el tipo de masa está repetido."}},
      {"sub-products blank or repeated ignoring case",
       fileWith(std::string("[") +
                danesa(R"({"productId":1,"unit":"lata","subProducts":["Frutas","frutas "]},)"
                       R"({"productId":2,"unit":"lata","subProducts":["  "]},)"
                       R"({"productId":3,"unit":"lata","subProducts":["Frutas","Carne"]})") +
                "]"),
       {"danesa: subProducts de #1 debe ser una lista de nombres no vacíos y sin repetir.",
        "danesa: subProducts de #2 debe ser una lista de nombres no vacíos y sin repetir."}},
      {"numbers that are not finite, or too large",
       withInfinity(fileWith(
           std::string("[") +
           danesa(
               R"({"productId":1,"unit":"lata","coefficientKg":1},)"
               R"({"productId":2,"unit":"lata","coefficientKg":100.5},{"productId":3,"unit":"lata","coefficientKg":100})") +
           "," + R"({"id":"sal","name":"S","roundingStepKg":1,"products":[]}])")),
       {"danesa: coefficientKg de #1 debe ser numérico o null.",
        "danesa: coefficientKg de #2 no puede ser mayor a 100.",
        "sal: \"roundingStepKg\" debe ser un número mayor a 0."}},
  };
  // Whole lists are compared, so a missing, extra or swapped message fails the case. EXPECT lets
  // the remaining cases run.
  for (const auto& c : cases) EXPECT_EQ(errorsOf(c.data), c.expected) << c.name;
}

TEST(CalibrationValidatorTest, ASoundFileGivesItsCalibration) {
  const auto result = ProductionCalibrationValidator::validate(
      fileWith(
          std::string("[") +
          danesa(
              R"({"productId":1,"unit":"lata","coefficientKg":null},{"productId":2,"unit":"unidad","coefficientKg":0},)"
              R"({"productId":3,"unit":"lata","coefficientKg":0.35,"allowFraction":true,"subProducts":["Frutas"]})") +
          R"(,{"id":"sal","name":"S","roundingStepKg":1,"products":[]}])"),
      kCatalogue);
  EXPECT_TRUE(result.isValid());
  // Ends the test if there is no calibration, since the lines below reach into the optional.
  ASSERT_TRUE(result.calibration.has_value());
  EXPECT_EQ(result.calibration->calibrationVersion, QStringLiteral("1.2.3"));
  EXPECT_EQ(result.calibration->massTypes.size(), 2);
  EXPECT_EQ(result.calibration->massTypes[0].products[2].subProducts, QStringList{QStringLiteral("Frutas")});
}

// Validation has two stages. The checks say nothing about a missing createdAt, a numeric note or
// status, or a sub-product list holding the number 1. These fail when the document is turned into
// a calibration, and that failure must come back as a message, not as an exception.
TEST(CalibrationValidatorTest, AFileThatPassesTheChecksButDoesNotReadGivesOneMessage) {
  for (const char* key : {"createdAt", "notes", "status", "subProducts"}) {
    // Built anew for each key, so each failure has a single cause.
    Json data = fileWith(std::string("[") + danesa(R"({"productId":1,"unit":"lata"})") + "]");
    if (std::string(key) == "createdAt")
      data.erase("createdAt");
    else
      data["massTypes"][0]["products"][0][key] = std::string(key) == "subProducts" ? Json::array({1}) : Json(5);
    const auto result = ProductionCalibrationValidator::validate(data, kCatalogue);
    EXPECT_FALSE(result.isValid()) << key;
    EXPECT_FALSE(result.calibration.has_value()) << key;
    ASSERT_EQ(result.errors.size(), 1) << key;
    EXPECT_TRUE(result.errors[0].startsWith(QStringLiteral("No se pudo interpretar el JSON: "))) << key;
  }
}

TEST(CalibrationValidatorTest, BumpPatchVersion) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"1.0.9", "1.0.10"},
               {"1.2", "1.2.1"},
               {"1.2.3.4", "1.2.3.4.1"},
               {"2.3.007", "2.3.8"},
               {"1.0.beta", "1.0.beta.1"},
               {"1.0. 7 ", "1.0.8"},
               {"1.0.-1", "1.0.0"},
               {"1.0.+4", "1.0.5"},
               {"a.b.3", "a.b.4"},
               {"1.0.1 2", "1.0.1 2.1"},
               {"", ".1"},
               {"1.0.٣", "1.0.٣.1"}};
  for (const auto& c : cases)
    EXPECT_EQ(ProductionCalibrationValidator::bumpPatchVersion(QString::fromUtf8(c.in)), QString::fromUtf8(c.out))
        << c.in;
}

}  // namespace

// The calibration value: its exact JSON text, the strict read, and the copies
// that make new versions.

#include "base/format/date_format.h"
#include "domain/production/production_calibration.h"
#include "production_model_samples.h"

#include <QTimeZone>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;
using namespace production_samples;

// The literals hold UTF-8 text, so they are decoded as such. A format error passes through to the
// caller, which the malformed cases rely on.
ProductionCalibration readText(const char* text) {
  return ProductionCalibration::fromJsonText(QString::fromUtf8(text));
}

TEST(CalibrationJsonTest, CoefficientTextHasFiveKeysUnlessItCarriesMore) {
  ProductionCalibration c =
      calibration(QStringLiteral("1.0.0"), {massType(QStringLiteral("danesa"), 0.5, {coefficient(7, std::nullopt)})});
  // The whole text is compared, so key order, the UTC date with three millisecond digits and the
  // absence of spaces are all fixed. A pending coefficient is written as null and not left out,
  // while notes, sub-products and the inline flag are dropped when they hold their defaults.
  EXPECT_EQ(c.toJsonText(),
            QStringLiteral(
                R"({"schemaVersion":1,"calibrationVersion":"1.0.0","createdAt":"2026-03-05T09:30:15.250Z",)"
                R"("massTypes":[{"id":"danesa","name":"Masa danesa","roundingStepKg":0.5,"products":[)"
                R"({"productId":7,"coefficientKg":null,"unit":"lata","allowFraction":false,"status":"initial"}]}]})"));
  ProductionCoefficient full = coefficient(3, 1.0, QStringLiteral("unidad"));
  full.allowFraction = true;
  full.status = ProductionCoefficientStatus::needsReview;
  full.notes = QStringLiteral("nota ñ");
  full.subProducts = {QStringLiteral("Frutas"), QStringLiteral("Carne")};
  // True is the default and is not written, so the flag has to be false to appear in the text.
  full.subProductQtyInline = false;
  c.massTypes[0].products = {full};
  // The argument is the indent width. A whole number keeps its decimal, as in 1.0, and "ñ" is
  // written as itself and not as an escape.
  EXPECT_EQ(
      c.toJsonText(2).toStdString(),
      "{\n  \"schemaVersion\": 1,\n  \"calibrationVersion\": \"1.0.0\",\n"
      "  \"createdAt\": \"2026-03-05T09:30:15.250Z\",\n  \"massTypes\": [\n    {\n"
      "      \"id\": \"danesa\",\n      \"name\": \"Masa danesa\",\n      \"roundingStepKg\": 0.5,\n"
      "      \"products\": [\n        {\n          \"productId\": 3,\n          \"coefficientKg\": 1.0,\n"
      "          \"unit\": \"unidad\",\n          \"allowFraction\": true,\n          \"status\": \"needs_review\",\n"
      "          \"notes\": \"nota ñ\",\n          \"subProducts\": [\n            \"Frutas\",\n            \"Carne\"\n"
      "          ],\n          \"subProductQtyInline\": false\n        }\n      ]\n    }\n  ]\n}");
}

// The cases sit on both sides of the switch to exponents: 1e-6 is written out as 0.000001 but 1e-7
// is not, and 1e20 is written out in full while 1e21 becomes 1e+21. The sum 0.1 + 0.2 needs all 17
// digits, because the shorter 0.3 would read back as a different double.
TEST(CalibrationJsonTest, DoublesAreWrittenAsTheirShortestRoundTripText) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {1.0, "1.0"},
      {0.5625, "0.5625"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e-6, "0.000001"},
      {1e-7, "1e-7"},
      {1.5e-7, "1.5e-7"},
      {1e20, "100000000000000000000.0"},
      {1e21, "1e+21"},
      {123456.789, "123456.789"},
      {-2.5, "-2.5"},
  };
  for (const auto& c : cases) {
    ProductionCalibration cal =
        calibration(QStringLiteral("1.0.0"), {massType(QStringLiteral("m"), c.value, {coefficient(1, c.value)})});
    const QString text = cal.toJsonText();
    // The trailing comma closes the number. Without it a search for 1.0 would also accept a longer
    // text such as 1.05.
    EXPECT_TRUE(text.contains(QStringLiteral("\"roundingStepKg\":") + QString::fromLatin1(c.text) + QLatin1Char(',')))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\"coefficientKg\":") + QString::fromLatin1(c.text) + QLatin1Char(',')))
        << text.toStdString();
    // Exact equality, with no tolerance: no bit of a coefficient may be lost by saving and
    // loading.
    EXPECT_EQ(ProductionCalibration::fromJsonText(text), cal) << c.text;
  }
}

TEST(CalibrationJsonTest, ReadingFillsDefaultsAndKeepsNumbersAsDoubles) {
  // The input mixes what a lenient reader must accept: whole numbers where doubles are expected, a
  // date with an offset, absent keys, explicit nulls, an unknown status and a dough type without a
  // product list.
  const ProductionCalibration c = readText(
      R"({"schemaVersion":1,"calibrationVersion":"2.0.1","createdAt":"2026-03-05T03:30:15.250-06:00",)"
      R"("massTypes":[{"id":"danesa","name":"Pasta","roundingStepKg":1,"products":[{"productId":9,"unit":"lata"},)"
      R"({"productId":4,"unit":"unidad","coefficientKg":2,"status":"raro","allowFraction":null,"notes":null,)"
      R"("subProducts":null,"subProductQtyInline":null}]},{"id":"x","name":"X","roundingStepKg":0.5}]})");
  // 03:30 at six hours behind UTC is 09:30 UTC, and the milliseconds are kept.
  EXPECT_EQ(c.createdAt, QDateTime(QDate(2026, 3, 5), QTime(9, 30, 15, 250), QTimeZone::utc()));
  ASSERT_EQ(c.massTypes.size(), 2);
  EXPECT_EQ(c.massTypes[0].roundingStepKg, 1.0);
  // The step was read from a plain 1 but is held as a double, so writing it again gives 1.0.
  EXPECT_TRUE(c.toJsonText().contains(QStringLiteral("\"roundingStepKg\":1.0")));
  const ProductionCoefficient& bare = c.massTypes[0].products[0];
  EXPECT_EQ(bare, coefficient(9, std::nullopt));  // pending, no fractions, initial, no notes or sub-products, inline
  EXPECT_TRUE(bare.subProductQtyInline);
  const ProductionCoefficient& nulls = c.massTypes[0].products[1];
  EXPECT_EQ(nulls.coefficientKg, 2.0);
  // An unknown status word falls back to initial instead of failing the read. A status that is not
  // text at all does fail, as the malformed cases show.
  EXPECT_EQ(nulls.status, ProductionCoefficientStatus::initial);
  EXPECT_FALSE(nulls.allowFraction);
  EXPECT_FALSE(nulls.notes.has_value());
  // A null counts as an absent key, so this flag becomes true, its default, and not false.
  EXPECT_TRUE(nulls.subProductQtyInline);
  EXPECT_TRUE(c.massTypes[1].products.isEmpty());
  EXPECT_TRUE(readText(R"({"schemaVersion":1,"calibrationVersion":"1","createdAt":"2026-01-01T00:00:00Z"})")
                  .massTypes.isEmpty());
}

TEST(CalibrationJsonTest, AnythingMalformedFailsTheWholeRead) {
  // This opening is valid and ends in a comma, so each tail below completes the object and brings
  // in a single fault: a wrong type, or a required key that is missing. A failure can then be put
  // down to that one fault.
  const char* head = R"({"schemaVersion":1,"calibrationVersion":"1.0.0","createdAt":"2026-01-01T00:00:00.000Z",)";
  const char* bad[] = {
      R"("massTypes":[{"id":"d","name":"D","roundingStepKg":0.5,"products":[{"productId":7.0,"unit":"lata"}]}]})",
      R"("massTypes":[{"id":"d","name":"D","roundingStepKg":0.5,"products":[{"productId":7}]}]})",
      R"("massTypes":[{"id":"d","name":"D","roundingStepKg":"0.5"}]})",
      R"("massTypes":[{"id":"d","roundingStepKg":0.5}]})",
      R"("massTypes":[5]})",
      R"("massTypes":{}})",
      R"("massTypes":[{"id":"d","name":"D","roundingStepKg":0.5,"products":[{"productId":7,"unit":"lata","allowFraction":"si"}]}]})",
      R"("massTypes":[{"id":"d","name":"D","roundingStepKg":0.5,"products":[{"productId":7,"unit":"lata","status":3}]}]})",
      R"("massTypes":[{"id":"d","name":"D","roundingStepKg":0.5,"products":[{"productId":7,"unit":"lata","notes":1}]}]})",
      R"("massTypes":[{"id":"d","name":"D","roundingStepKg":0.5,"products":[{"productId":7,"unit":"lata","subProducts":[1]}]}]})",
      R"("massTypes":[{"id":"d","name":"D","roundingStepKg":0.5,"products":[{"productId":7,"unit":"lata","coefficientKg":"1"}]}]})",
  };
  // One bad product is enough to reject the whole calibration. Skipping it quietly would leave a
  // calibration that lacks a coefficient.
  for (const char* tail : bad)
    EXPECT_THROW(readText((std::string(head) + tail).c_str()), ProductionCalibrationFormatError) << tail;
  // These faults lie in the outer object. Even schemaVersion 1.0 is refused, since it must be an
  // integer. The last text is cut short, and its syntax error must also surface as the
  // calibration's own error type, not as the JSON library's exception.
  const char* badHeads[] = {
      R"({"schemaVersion":1.0,"calibrationVersion":"1.0.0","createdAt":"2026-01-01T00:00:00Z"})",
      R"({"schemaVersion":1,"calibrationVersion":1,"createdAt":"2026-01-01T00:00:00Z"})",
      R"({"schemaVersion":1,"calibrationVersion":"1.0.0"})",
      R"({"schemaVersion":1,"calibrationVersion":"1.0.0","createdAt":"ayer"})",
      R"([1, 2])",
      R"({"schemaVersion":1,)",
  };
  for (const char* text : badHeads) EXPECT_THROW(readText(text), ProductionCalibrationFormatError) << text;
}

TEST(CalibrationJsonTest, AWrittenCalibrationReadsBackEqual) {
  ProductionCalibration c = workedCalibration();
  // A local time in another zone, late enough in the day that the UTC date differs: 18:05 on 1
  // July, six hours behind, is 00:05 on 2 July. The 7 milliseconds check the zero padding to 007.
  c.createdAt = QDateTime(QDate(2026, 7, 1), QTime(18, 5, 0, 7), QTimeZone("America/Costa_Rica"));
  ProductionCoefficient& first = c.massTypes[0].products[0];
  first.status = ProductionCoefficientStatus::validated;
  first.notes = QStringLiteral("«probado»");
  first.subProducts = {QStringLiteral("Frutas"), QStringLiteral("Dulce de leche")};
  first.subProductQtyInline = false;
  first.allowFraction = true;
  const ProductionCalibration back = ProductionCalibration::fromJsonText(c.toJsonText());
  // The date read back is in UTC while the original is in local time. QDateTime compares instants,
  // so the two are still equal.
  EXPECT_EQ(back, c);
  EXPECT_EQ(back.createdAt.toMSecsSinceEpoch(), c.createdAt.toMSecsSinceEpoch());
  EXPECT_TRUE(c.toJsonText().contains(QStringLiteral("\"createdAt\":\"2026-07-02T00:05:00.007Z\"")));
}

TEST(CalibrationCopiesTest, LookupsTakeTheFirstMatch) {
  ProductionCalibration c = workedCalibration();
  // Duplicates are added at the end of both lists with different values, so the result shows which
  // entry a lookup took: step 0.5 and not 1.0, coefficient 0.35 and not 0.99. A miss gives a null
  // pointer, which callers have to check.
  c.massTypes.append(massType(QStringLiteral("danesa"), 1.0, {}));
  c.massTypes[0].products.append(coefficient(1, 0.99));
  ASSERT_NE(c.massType(QStringLiteral("danesa")), nullptr);
  EXPECT_EQ(c.massType(QStringLiteral("danesa"))->roundingStepKg, 0.5);
  EXPECT_EQ(c.massType(QStringLiteral("nada")), nullptr);
  EXPECT_EQ(c.massTypes[0].coefficientFor(1)->coefficientKg, 0.35);
  EXPECT_EQ(c.massTypes[0].coefficientFor(42), nullptr);
}

TEST(CalibrationCopiesTest, CopiesChangeOnlyWhatTheyNameAndShareTheRest) {
  const ProductionCalibration c = workedCalibration();
  const QDateTime later = QDateTime(QDate(2026, 4, 1), QTime(8, 0), QTimeZone::utc());
  const ProductionCalibration v = c.withVersion(QStringLiteral("1.0.1"), later);
  EXPECT_EQ(v.calibrationVersion, QStringLiteral("1.0.1"));
  EXPECT_EQ(v.createdAt, later);
  EXPECT_EQ(v.massTypes, c.massTypes);

  // A replaced product in place; a new one at the end; duplicates all replaced.
  ProductionMassTypeCalibration danesa = c.massTypes[0];
  // The products are now 1, 2 and 1 again, so an update of product 1 must reach indexes 0 and 2
  // and leave index 1 alone.
  danesa.products.append(coefficient(1, 0.5));
  const ProductionMassTypeCalibration updated = danesa.withUpdatedProduct(coefficient(1, 0.4));
  EXPECT_EQ(updated.products[0].coefficientKg, 0.4);
  EXPECT_EQ(updated.products[2].coefficientKg, 0.4);
  EXPECT_EQ(updated.products[1], danesa.products[1]);
  // Product 77 matches nothing and is added at the end, taking the three products to four.
  const ProductionMassTypeCalibration appended = danesa.withUpdatedProduct(coefficient(77, 0.1));
  EXPECT_EQ(appended.products.size(), 4);
  EXPECT_EQ(appended.products.last().productId, 77);

  // The dough type is matched by its id. Version and date stay the same, so a caller who wants a
  // new version must also call withVersion.
  const ProductionCalibration changed = c.withUpdatedMassType(updated);
  EXPECT_EQ(changed.massTypes[0], updated);
  EXPECT_EQ(changed.calibrationVersion, c.calibrationVersion);
  EXPECT_EQ(changed.createdAt, c.createdAt);
  // The untouched dough type still shares its product list with the original.
  EXPECT_EQ(changed.massTypes[1].products.constData(), c.massTypes[1].products.constData());
  EXPECT_EQ(c.massTypes[0].products[0].coefficientKg, 0.35);  // the original is unchanged

  // An unknown dough type is ignored and not appended, unlike an unknown product in
  // withUpdatedProduct.
  const ProductionCalibration unknown = c.withUpdatedMassType(massType(QStringLiteral("nueva"), 1.0, {}));
  EXPECT_EQ(unknown.massTypes, c.massTypes);
}

TEST(CalibrationCopiesTest, CopyWithKeepsIdAndNotesAndClearsOnRequest) {
  ProductionCoefficient c = coefficient(5, 0.3);
  c.notes = QStringLiteral("n");
  c.subProducts = {QStringLiteral("A")};
  ProductionCoefficient::Changes clear;
  clear.coefficientKg = 0.4;
  // An empty optional in Changes means "keep", so it cannot also mean "clear", and clearing needs
  // this flag. When both are set the flag wins over the 0.4.
  clear.clearCoefficient = true;
  EXPECT_EQ(c.copyWith(clear).coefficientKg, std::nullopt);
  ProductionCoefficient::Changes kg;
  kg.coefficientKg = 0.4;
  EXPECT_EQ(c.copyWith(kg).coefficientKg, 0.4);
  EXPECT_EQ(c.copyWith(ProductionCoefficient::Changes()), c);
  ProductionCoefficient::Changes rest;
  rest.unit = QStringLiteral("unidad");
  rest.allowFraction = true;
  rest.status = ProductionCoefficientStatus::testing;
  // A list that is set but empty removes the sub-products, whereas leaving the field unset would
  // keep "A".
  rest.subProducts = QStringList{};
  rest.subProductQtyInline = false;
  const ProductionCoefficient all = c.copyWith(rest);
  EXPECT_EQ(all.productId, 5);
  // The product id and notes come through unchanged, and so does the coefficient, which this set
  // of changes left alone.
  EXPECT_EQ(all.notes, QStringLiteral("n"));
  EXPECT_EQ(all.coefficientKg, 0.3);
  EXPECT_EQ(all.unit, QStringLiteral("unidad"));
  EXPECT_TRUE(all.allowFraction);
  EXPECT_EQ(all.status, ProductionCoefficientStatus::testing);
  EXPECT_TRUE(all.subProducts.isEmpty());
  EXPECT_FALSE(all.subProductQtyInline);
}

// Spaces at both ends are trimmed before the first letter is raised, so "  frutas " gives "Frutas"
// and a blank text gives an empty one. The rest of the text is untouched: "dulce de leche" gains
// one capital only. The "ñame" case shows that letters outside ASCII are raised too.
TEST(CalibrationCopiesTest, CapitalizeFirst) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"  frutas ", "Frutas"},
               {"   ", ""},
               {"", ""},
               {"ñame", "Ñame"},
               {"Ya", "Ya"},
               {"x", "X"},
               {"dulce de leche", "Dulce de leche"}};
  for (const auto& c : cases) EXPECT_EQ(capitalizeFirst(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

}  // namespace

// What a candidate calibration changes, product by product and dough type by
// dough type, and the lines the comparison dialog shows for it.

#include "domain/production/production_calibration_diff.h"
#include "domain/production/production_display.h"
#include "production_model_samples.h"

#include <gtest/gtest.h>

namespace {

using namespace production_samples;
using Kind = ProductionCalibrationChange::Kind;

// Product 9, used below, is left out on purpose so that its line shows the "Producto #9" fallback.
const QHash<qint64, QString> kNames{{1, QStringLiteral("Rollo")},
                                    {2, QStringLiteral("Pizzitas")},
                                    {3, QStringLiteral("Bonete")}};

// Flattens the diff into text so that one list comparison checks content and order together. Each
// main line is prefixed with its dough type id, and an optional detail line follows, indented by
// four spaces and without the id.
QStringList linesOf(const ProductionCalibration& current, const ProductionCalibration& candidate) {
  QStringList out;
  for (const ProductionCalibrationChange& c : computeProductionCalibrationDiff(current, candidate)) {
    const ProductionCalibrationChangeLines lines = describeProductionCalibrationChange(c, kNames);
    out << c.massTypeId + QStringLiteral(" ") + lines.main;
    if (lines.detail) out << QStringLiteral("    ") + *lines.detail;
  }
  return out;
}

TEST(CalibrationDiffTest, ASameCalibrationUnderAnotherVersionChangesNothing) {
  const ProductionCalibration current = workedCalibration();
  ProductionCalibration candidate = current.withVersion(QStringLiteral("1.0.1"), QDateTime::currentDateTime());
  // Status and notes are about the coefficient and do not alter how much dough is made, so the
  // diff ignores them along with the version and date.
  ProductionCoefficient& c = candidate.massTypes[0].products[0];
  c.status = ProductionCoefficientStatus::validated;
  c.notes = QStringLiteral("otra nota");
  EXPECT_TRUE(computeProductionCalibrationDiff(current, candidate).isEmpty());
}

TEST(CalibrationDiffTest, EachKindOfProductChangeReadsAsTheDialogShowsIt) {
  const ProductionCalibration current = workedCalibration();
  ProductionCalibration candidate = current;
  // Taking a non-const reference detaches the implicitly shared Qt lists, so these edits reach
  // candidate and leave current as it was.
  QList<ProductionCoefficient>& danesa = candidate.massTypes[0].products;
  danesa[0].coefficientKg = 0.4;
  danesa[0].unit = QStringLiteral("unidad");
  danesa[1].subProducts = {QStringLiteral("Frutas"), QStringLiteral("Carne")};
  danesa.append(coefficient(9, std::nullopt, QStringLiteral("unidad")));
  QList<ProductionCoefficient>& salada = candidate.massTypes[1].products;
  salada[0].allowFraction = true;
  salada.append(coefficient(2, 0.5));
  // Product 2 exists here without a coefficient, while the candidate gives it 0.5. That makes it a
  // change from pending to a value, read as "— → 0.5 kg", and not a new product.
  ProductionCalibration withPending = current;
  withPending.massTypes[1].products.append(coefficient(2, std::nullopt));

  // Changes follow the product order within each dough type. A coefficient and unit that change
  // together share one line, with the units in brackets. Bonete differs only in its fraction flag,
  // so it gets the general line but no detail, its sub-product lists being equal.
  EXPECT_EQ(linesOf(withPending, candidate),
            (QStringList{QStringLiteral("danesa • Rollo: 0.35 → 0.4 kg (lata→unidad)"),
                         QStringLiteral("danesa • Pizzitas: sub-productos actualizados"),
                         QStringLiteral("    (sin sub-productos) → Frutas, Carne"),
                         QStringLiteral("danesa • Producto #9: nuevo (— kg/unidad)"),
                         QStringLiteral("salada • Bonete: sub-productos actualizados"),
                         QStringLiteral("salada • Pizzitas: — → 0.5 kg")}));

  // The indexes match the main lines above, details not counted: 0 Rollo, 1 Pizzitas, 2 product 9,
  // 3 Bonete, 4 Pizzitas in "salada".
  const QList<ProductionCalibrationChange> changes = computeProductionCalibrationDiff(withPending, candidate);
  EXPECT_TRUE(changes[0].coefficientChanged());
  EXPECT_FALSE(changes[0].subProductsChanged());
  EXPECT_FALSE(changes[1].coefficientChanged());
  EXPECT_TRUE(changes[1].subProductsChanged());
  EXPECT_TRUE(changes[2].isAdded);
  // An added product has no earlier state, so the old side is empty rather than filled with a
  // default unit.
  EXPECT_EQ(changes[2].oldUnit, std::nullopt);
  EXPECT_FALSE(changes[3].coefficientChanged() || changes[3].subProductsChanged());  // only the fraction flag
  EXPECT_TRUE(changes[4].coefficientChanged());

  // Two pending coefficients are equal; a reordered sub-product list is not.
  ProductionCalibration a = workedCalibration();
  // The coefficient is cleared before b is copied from a, so both sides are pending and Rollo must
  // yield no line.
  a.massTypes[0].products[0].coefficientKg.reset();
  a.massTypes[0].products[1].subProducts = {QStringLiteral("A"), QStringLiteral("B")};
  ProductionCalibration b = a;
  b.massTypes[0].products[1].subProducts = {QStringLiteral("B"), QStringLiteral("A")};
  EXPECT_EQ(linesOf(a, b), (QStringList{QStringLiteral("danesa • Pizzitas: sub-productos actualizados"),
                                        QStringLiteral("    A, B → B, A")}));
  ProductionCalibration inlineOnly = a;
  // A change of this flag alone still counts as a change, but the lists are equal, so no detail
  // line follows.
  inlineOnly.massTypes[0].products[1].subProductQtyInline = false;
  EXPECT_EQ(linesOf(a, inlineOnly), QStringList{QStringLiteral("danesa • Pizzitas: sub-productos actualizados")});
}

TEST(CalibrationDiffTest, WholeDoughTypesAndTheirNameAndStepComeFirstInTheirGroup) {
  const ProductionCalibration current = workedCalibration();
  ProductionCalibration candidate = current;
  candidate.massTypes[0].roundingStepKg = 1.0;
  candidate.massTypes[0].name = QStringLiteral("Danesa fina");
  candidate.massTypes[0].products[0].coefficientKg = 0.36;
  candidate.massTypes.removeAt(1);  // "salada" gone
  // Product 3 is listed before product 1 on purpose: the lines must keep the list's order and not
  // sort by id.
  candidate.massTypes.append(massType(QStringLiteral("integral"), 0.5, {coefficient(3, 0.7), coefficient(1, 0.2)}));
  // A new dough type without products still has to be reported, which its heading line alone does.
  candidate.massTypes.append(massType(QStringLiteral("vacia"), 0.5, {}));

  // Within "danesa" the step comes first, then the name, then the products. The removed "salada"
  // is listed ahead of the new types, and its product is reported as removed too, so the reader
  // sees each coefficient that goes away.
  EXPECT_EQ(linesOf(current, candidate), (QStringList{QStringLiteral("danesa • Paso de redondeo: 0.5 → 1.0 kg"),
                                                      QStringLiteral("danesa • Nombre: Pasta danesa → Danesa fina"),
                                                      QStringLiteral("danesa • Rollo: 0.35 → 0.36 kg"),
                                                      QStringLiteral("salada • Tipo de masa eliminado"),
                                                      QStringLiteral("salada • Bonete: eliminado de esta masa"),
                                                      QStringLiteral("integral • Tipo de masa nuevo"),
                                                      QStringLiteral("integral • Bonete: nuevo (0.7 kg/lata)"),
                                                      QStringLiteral("integral • Rollo: nuevo (0.2 kg/lata)"),
                                                      QStringLiteral("vacia • Tipo de masa nuevo")}));

  // Counting from zero, 0 to 2 belong to "danesa", 3 and 4 to the removed "salada", 5 to 7 to
  // "integral" and 8 to "vacia".
  const QList<ProductionCalibrationChange> changes = computeProductionCalibrationDiff(current, candidate);
  EXPECT_EQ(changes[0].kind, Kind::roundingStepChanged);
  EXPECT_EQ(changes[0].oldRoundingStepKg, 0.5);
  EXPECT_EQ(changes[0].newRoundingStepKg, 1.0);
  EXPECT_EQ(changes[1].kind, Kind::nameChanged);
  EXPECT_EQ(changes[3].kind, Kind::massTypeRemoved);
  EXPECT_TRUE(changes[4].isRemoved);
  // A removed product keeps its old coefficient in the change, even though its text line does not
  // show it.
  EXPECT_EQ(changes[4].oldCoefficientKg, 0.6);
  EXPECT_EQ(changes[5].kind, Kind::massTypeAdded);
  EXPECT_TRUE(changes[6].isAdded);
  EXPECT_EQ(changes[6].kind, Kind::product);
}

// Four ids have a fixed display name. Any other id is returned as it stands, and the match is
// case-sensitive: "danesa" gives "Pasta danesa", but "Danesa" stays "Danesa".
TEST(CalibrationDiffTest, DoughTypeDisplayNames) {
  const struct {
    const char* id;
    const char* name;
  } cases[] = {{"danesa", "Pasta danesa"}, {"salada", "Masa salada"}, {"dulce", "Masa dulce"},
               {"baguette", "Baguette"},   {"integral", "integral"},  {"Danesa", "Danesa"}};
  for (const auto& c : cases) EXPECT_EQ(massTypeDisplayName(QString::fromUtf8(c.id)), QString::fromUtf8(c.name));
}

}  // namespace

/*
 * Pins the constant lists that seed a new file and the text forms of the calibration model,
 * without opening a database. The list tests check sizes, chosen entries and the references
 * between lists, so a grant or coefficient cannot name a key or mass type that is not there. The
 * other tests fix product name normalisation, the exact JSON text and the status words.
 */
#include "domain/production/production_calibration.h"
#include "data/access/default_permissions.h"
#include "data/access/default_roles.h"
#include "data/access/default_roles_permissions.h"
#include "data/production/production_calibration_seed_data.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QTimeZone>

#include <nlohmann/json.hpp>

namespace {

TEST(SeedListsTest, RolesPermissionsAndGrantsAreAsShipped) {
  // Roles are checked by position because their order decides their ids in a new file:
  // Administrador 1, Vendedor 2, Supervisor 3.
  ASSERT_EQ(defaultRoles().size(), 3);
  EXPECT_EQ(defaultRoles()[0].name, QStringLiteral("Administrador"));
  EXPECT_EQ(defaultRoles()[1].name, QStringLiteral("Vendedor"));
  EXPECT_EQ(defaultRoles()[2].name, QStringLiteral("Supervisor"));

  const auto& permissions = defaultPermissions();
  ASSERT_EQ(permissions.size(), 35);
  QSet<QString> keys;
  for (const auto& p : permissions) keys.insert(p.key);
  // A set drops duplicates, so 35 keys from 35 permissions means that no key occurs twice.
  EXPECT_EQ(keys.size(), 35);
  EXPECT_EQ(permissions[29].key, QStringLiteral("gastos.registrabono"));
  EXPECT_EQ(permissions[22].name, QStringLiteral("Abrir Periodo Nómina"));

  // Grants are listed in another order than the roles, with Supervisor before Vendedor, so the two
  // lists must be joined by role name and not by index.
  const auto& grants = defaultRolePermissions();
  ASSERT_EQ(grants.size(), 3);
  EXPECT_EQ(grants[0].roleName, QStringLiteral("Administrador"));
  EXPECT_EQ(grants[1].roleName, QStringLiteral("Supervisor"));
  EXPECT_EQ(grants[2].roleName, QStringLiteral("Vendedor"));
  EXPECT_EQ(grants[0].permissionKeys.size(), 35);
  EXPECT_EQ(grants[1].permissionKeys.size(), 35);
  EXPECT_EQ(grants[2].permissionKeys.size(), 11);
  for (const auto& g : grants)
    for (const auto& k : g.permissionKeys) EXPECT_TRUE(keys.contains(k)) << k.toStdString();
}

TEST(SeedListsTest, CalibrationEntriesAreAsShipped) {
  const auto& entries = productionSeedCoefficients();
  ASSERT_EQ(entries.size(), 26);
  EXPECT_EQ(entries[6].productName, QStringLiteral("Francés"));
  // An exact comparison works because both sides come from the same decimal literal, with no
  // arithmetic between.
  EXPECT_EQ(entries[6].coefficientKg, 0.65);
  EXPECT_TRUE(entries[6].allowFraction);
  // An entry may have no coefficient at all, which is different from a coefficient of zero.
  EXPECT_FALSE(entries[0].coefficientKg.has_value());
  EXPECT_TRUE(entries[19].note->startsWith(*entries[18].note + QStringLiteral(" 1 \"mixto\"")));
  EXPECT_TRUE(entries[19].note->endsWith(QStringLiteral("producto \"mixto\" propio.")));
  ASSERT_EQ(productionSeedMassTypes().size(), 4);
  for (const auto& e : entries) {
    bool known = false;
    // The loop has no early exit; known stays true once one mass type id has matched.
    for (const auto& m : productionSeedMassTypes()) known |= m.id == e.massTypeId;
    EXPECT_TRUE(known) << e.massTypeId.toStdString();
  }
}

// Normalising trims white space including tabs and line ends, lowers the case, and turns acute
// vowels and ñ into plain letters. The diaeresis is kept, so "Pingüino" becomes "pingüino" and
// would not match a product written with a plain u.
TEST(SeedListsTest, ProductNamesNormaliseForMatching) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {" francés ", "frances"}, {"FRANCÉS", "frances"},   {"Dona Pequeña", "dona pequena"},
      {"\tÁÉÍÓÚ\n", "aeiou"},   {"Pingüino", "pingüino"}, {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(normalizeProductionProductName(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(ProductionCalibrationJsonTest, CoefficientWritesOptionalKeysOnlyWhenNeeded) {
  ProductionCoefficient plain;
  plain.productId = 7;
  plain.unit = QStringLiteral("lata");
  // The text is compared whole, so key order counts too. A missing coefficient is still written as
  // null, while notes and the two subproduct keys are left out when unset.
  EXPECT_EQ(plain.toJson().dump(),
            R"({"productId":7,"coefficientKg":null,"unit":"lata","allowFraction":false,"status":"initial"})");

  ProductionCoefficient full;
  full.productId = 3;
  full.coefficientKg = 0.65;
  full.unit = QStringLiteral("unidad");
  full.allowFraction = true;
  full.status = ProductionCoefficientStatus::needsReview;
  full.notes = QStringLiteral("nota ñ");
  full.subProducts = {QStringLiteral("frutas"), QStringLiteral("canela")};
  full.subProductQtyInline = false;
  EXPECT_EQ(full.toJson().dump(),
            R"({"productId":3,"coefficientKg":0.65,"unit":"unidad","allowFraction":true,"status":"needs_review",)"
            R"("notes":"nota ñ","subProducts":["frutas","canela"],"subProductQtyInline":false})");
}

TEST(ProductionCalibrationJsonTest, CalibrationWritesUtcTimeAndWholeDoublesWithFraction) {
  ProductionCalibration calibration;
  calibration.calibrationVersion = QStringLiteral("1.0.0");
  // 10:00 in Costa Rica (UTC-6) is 16:00 UTC.
  calibration.createdAt = QDateTime(QDate(2024, 5, 1), QTime(10, 0, 0, 250), QTimeZone("America/Costa_Rica"));
  ProductionMassTypeCalibration type;
  type.id = QStringLiteral("danesa");
  type.name = QStringLiteral("Pasta danesa");
  // A whole number held as a double has to appear as 1.0 in the text, not as 1.
  type.roundingStepKg = 1.0;
  calibration.massTypes = {type};
  EXPECT_EQ(calibration.toJson().dump(),
            R"({"schemaVersion":1,"calibrationVersion":"1.0.0","createdAt":"2024-05-01T16:00:00.250Z",)"
            R"("massTypes":[{"id":"danesa","name":"Pasta danesa","roundingStepKg":1.0,"products":[]}]})");
}

TEST(ProductionCalibrationJsonTest, StatusWordsRoundTrip) {
  for (auto s : {ProductionCoefficientStatus::initial, ProductionCoefficientStatus::testing,
                 ProductionCoefficientStatus::validated, ProductionCoefficientStatus::needsReview})
    EXPECT_EQ(productionCoefficientStatusFromText(productionCoefficientStatusText(s)), s);
  // Words are matched with their case, and one that is not recognised falls back to initial
  // instead of failing.
  EXPECT_EQ(productionCoefficientStatusFromText(QStringLiteral("NEEDS_REVIEW")), ProductionCoefficientStatus::initial);
}

}  // namespace

// The first calibration as the seed stores it, byte for byte, against a
// catalogue that has every product the seed knows by name.

#include "production_data_fixture.h"

#include "base/io/file_bytes.h"
#include "data/production/production_calibrations_dao.h"
#include "data/seeds/database_seeds.h"
#include "store/catalog/products_table.h"
#include "store/production/production_calibrations_table.h"

#include <QTimeZone>

namespace {

using SeedGoldenTest = ProductionDataTest;

TEST_F(SeedGoldenTest, TheSeedTextEqualsTheGoldenFile) {
  testing::internal::CaptureStdout();
  const QString stored = run([](AppDatabase& d) {
    // Products 1 to 3 are Rollo, Pizzitas and Bonete; the rest follow, with
    // other case and marks where the seed folds them.
    const char* names[] = {"Trenza pizza",     "Trenza coco",      "Trenza salada",     "manita QUESO",
                           "Frances",          "Trenza",           "Pastel cebolla",    "Berlina",
                           "Dona grande",      "Dona pequeña",     "Berlineza",         "Capuchino",
                           "Manita azucarada", "Arrollado canela", "Arrollado frutas",  "Baguette",
                           "Lagarto",          "Espiga",           "Bonete de baguette"};
    qint64 id = 4;
    for (const char* name : names) d.insert(ProductsCompanion::insert(QString::fromUtf8(name), 10.0, id++));
    d.customUpdate(QStringLiteral("DELETE FROM production_calibrations"), {},
                   {QStringLiteral("production_calibrations")}, WriteKind::Delete);
    DatabaseSeeds::seedInitialProductionCalibration(d, QDateTime(QDate(2026, 1, 15), QTime(7, 45, 30, 125),
                                                                 QTimeZone("America/Costa_Rica")));
    return d.member<ProductionCalibrationsDao>().getActiveCalibration()->calibrationJson;
  });
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // every product matched
  const QString golden =
      QString::fromUtf8(readFileBytes(QStringLiteral(TALLORA_PRODUCTION_GOLDEN_DIR "/seed_calibration.json")));
  EXPECT_EQ(stored, golden) << stored.toStdString();
  // The stored text reads back and writes again to the same bytes.
  EXPECT_EQ(ProductionCalibration::fromJsonText(stored).toJsonText(), stored);
}

}  // namespace

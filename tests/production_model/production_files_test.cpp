// The calibration file and the production history file through the native
// dialogs of the test platform.

#include <engine/outside_json.h>
#include "production_data_fixture.h"
#include "production_model_samples.h"

#include "base/io/file_bytes.h"
#include "domain/production/production_mass_calculator.h"
#include "data/production/production_order_repository.h"
#include "state/production/production_files.h"

#include <engine/channels.h>

#include <QFile>
#include <QTimeZone>
#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;
using namespace production_samples;
namespace channels = engine::channels;

class ProductionFilesTest : public ProductionDataTest {
protected:
  // Taken from the container, so exports and picks work on the same database that the fixture's
  // helpers change.
  const ProductionFiles& files() { return ref().read(productionFilesProvider); }
  QString target(const QString& name) { return platform.tempDir() + QLatin1Char('/') + name; }
  QString read(const QString& path) { return QString::fromUtf8(readFileBytes(path)); }
  void write(const QString& path, const char* text) { writeFileBytes(path, text); }
  // Needs at least one recorded call of `method`, because last() on an empty list is not valid.
  QCborMap lastCall(const char* method) { return platform.calls(channels::kFileSelector, method).last().args.toMap(); }
  // Real time allowed for a large export under the sanitizers.
  bool exportHistory(QDate today = QDate(2026, 3, 5), int timeoutMs = 20000) {
    // `today` is passed in, so the suggested file name does not depend on the day the test runs.
    return testing_support::runTask(files().exportHistoryToFile(today), timeoutMs);
  }
};

TEST_F(ProductionFilesTest, TheCalibrationFileIsTheActiveVersionIndented) {
  activate(workedCalibration());
  // No answer has been set for the dialog yet, which counts as cancelling it: the result is false,
  // not an error.
  EXPECT_FALSE(wait(files().exportActiveCalibrationToFile()));  // cancelled
  const QString path = target(QStringLiteral("calibracion.json"));
  platform.answer(channels::kFileSelector, "getSavePath", path);
  EXPECT_TRUE(wait(files().exportActiveCalibrationToFile()));
  EXPECT_EQ(read(path), workedCalibration().toJsonText(2));
  const QCborMap args = lastCall("getSavePath");
  EXPECT_EQ(args.value(QStringLiteral("title")).toString(), QStringLiteral("Exportar calibración"));
  // The version in the suggested name is that of the active calibration.
  EXPECT_EQ(args.value(QStringLiteral("suggestedName")).toString(), QStringLiteral("tallora_calibration_v1.0.0.json"));
  EXPECT_EQ(
      args.value(QStringLiteral("acceptedTypeGroups")).toArray().at(0).toMap().value(QStringLiteral("extensions")),
      QCborArray{QStringLiteral("json")});
}

TEST_F(ProductionFilesTest, NoActiveVersionMeansNoDialog) {
  exec(QStringLiteral("UPDATE production_calibrations SET is_active = 0"), QStringLiteral("production_calibrations"));
  // An answer is ready, so the false below cannot come from a cancelled dialog; the empty call
  // list then shows that none was opened.
  platform.answer(channels::kFileSelector, "getSavePath", target(QStringLiteral("x.json")));
  EXPECT_FALSE(wait(files().exportActiveCalibrationToFile()));
  EXPECT_TRUE(platform.calls(channels::kFileSelector).isEmpty());
}

// A restored backup may carry a damaged stored calibration: the export fails
// before any dialog and writes nothing.
TEST_F(ProductionFilesTest, ADamagedStoredCalibrationIsNotExported) {
  activate(workedCalibration());
  // The row stays active and just its text is broken, so this takes another path than having no
  // active version: an exception instead of false.
  exec(QStringLiteral("UPDATE production_calibrations SET calibration_json = '{ roto' WHERE is_active = 1"),
       QStringLiteral("production_calibrations"));
  const QString path = target(QStringLiteral("danada.json"));
  platform.answer(channels::kFileSelector, "getSavePath", path);
  EXPECT_THROW(wait(files().exportActiveCalibrationToFile()), outside_json::Error);
  EXPECT_TRUE(platform.calls(channels::kFileSelector).isEmpty());
  EXPECT_FALSE(QFile::exists(path));
}

TEST_F(ProductionFilesTest, APickedFileGivesItsObjectOnly) {
  // Cancelling gives an empty optional, the same as a file whose JSON is not an object. Broken
  // JSON and an unreadable file throw instead.
  EXPECT_FALSE(wait(files().pickCalibrationJsonFile()).has_value());  // cancelled
  const QString path = target(QStringLiteral("elegido.json"));
  // One answer serves all the picks below; the path stays the same and the file behind it is
  // rewritten.
  platform.answer(channels::kFileSelector, "openFile", path);
  const struct {
    const char* text;
    bool object;
  } cases[] = {{R"({"schemaVersion": 1, "calibrationVersion": "1.0.0"})", true},
               {"[1, 2]", false},
               {"7", false},
               {"\"texto\"", false}};
  for (const auto& c : cases) {
    write(path, c.text);
    const std::optional<Json> picked = wait(files().pickCalibrationJsonFile());
    EXPECT_EQ(picked.has_value(), c.object) << c.text;
    if (picked) {
      EXPECT_EQ((*picked)["calibrationVersion"], "1.0.0");
    }
  }
  EXPECT_EQ(lastCall("openFile").value(QStringLiteral("acceptedTypeGroups")).toArray().size(), 1);
  write(path, "{ roto");
  EXPECT_THROW(wait(files().pickCalibrationJsonFile()), outside_json::Error);
  // The dialog still answers with this path, so what fails is reading the file.
  QFile::remove(path);
  EXPECT_THROW(wait(files().pickCalibrationJsonFile()), std::runtime_error);
}

TEST_F(ProductionFilesTest, TheHistoryFileListsEveryOrderNewestFirst) {
  const QString path = target(QStringLiteral("historial.json"));
  platform.answer(channels::kFileSelector, "getSavePath", path);
  EXPECT_TRUE(exportHistory());
  // With no orders the file is still written, with an empty list in it.
  EXPECT_EQ(read(path), QStringLiteral("{\n  \"productionHistory\": []\n}"));
  EXPECT_EQ(lastCall("getSavePath").value(QStringLiteral("suggestedName")).toString(),
            QStringLiteral("tallora_production_history_2026-03-05.json"));
  EXPECT_EQ(lastCall("getSavePath").value(QStringLiteral("title")).toString(),
            QStringLiteral("Exportar historial de producción"));

  const ProductionMassTypeCalibration danesa = workedCalibration().massTypes[0];
  const ProductionCalculationResult result =
      ProductionMassCalculator().calculate(workedCalibration(), {{1, 10}, {2, 4}}, QStringLiteral("danesa"));
  ProductionSubProductBreakdowns breakdowns;
  // The key is the product id, not a position: product 2 has 4 units, and all 4 are "Frutas".
  breakdowns[2] = Json{{"Frutas", 4}};
  // Costa Rica is six hours behind UTC, so 18:30 on 5 March is 00:30 on 6 March in the file. The
  // second order, 60 seconds later, becomes 00:31.
  const QDateTime at(QDate(2026, 3, 5), QTime(18, 30), QTimeZone("America/Costa_Rica"));
  run([=](AppDatabase& d) {
    ProductionOrderRepository r(d);
    const qint64 reviewed =
        r.createOrder(QStringLiteral("1.0.0"), QStringLiteral("ana"), danesa, result, std::nullopt, at);
    // Reviews the older order with a shortage of 0.25 and 4.0 prepared. The newer one stays
    // pending, so the file shows both states.
    r.closeOrder(std::nullopt, QStringLiteral("faltó poco"), reviewed, QStringLiteral("falto"), 0.25, 4.0);
    return r.createOrder(QStringLiteral("1.0.1"), std::nullopt, danesa, result, breakdowns, at.addSecs(60));
  });
  EXPECT_TRUE(exportHistory());
  const Json file = Json::parse(read(path).toStdString());
  // Ends the test on a wrong size, since the entries are read by index below.
  ASSERT_EQ(file["productionHistory"].size(), 2u);
  // Comparing the dumped text also fixes the order of the keys, which ordered_json keeps. Fields
  // without a value are written as null, but product 1, which has no breakdown, gets no
  // "subProducts" key at all.
  EXPECT_EQ(file["productionHistory"][0].dump(),
            R"({"createdAt":"2026-03-06T00:31:00.000Z","massTypeId":"danesa","calibrationVersion":"1.0.1","items":[)"
            R"({"productId":1,"quantity":10.0,"unit":"lata","coefficientUsedKg":0.35},)"
            R"({"productId":2,"quantity":4.0,"unit":"unidad","coefficientUsedKg":0.08,"subProducts":{"Frutas":4}}],)"
            R"("calculatedKg":3.82,"recommendedKg":4.0,"preparedKg":null,"reviewStatus":"pending","result":null,)"
            R"("leftoverKg":null,"shortageKg":null,"notes":null})");
  const Json& reviewed = file["productionHistory"][1];
  EXPECT_EQ(reviewed["reviewStatus"], "reviewed");
  EXPECT_EQ(reviewed["result"], "falto");
  EXPECT_EQ(reviewed["shortageKg"], 0.25);
  EXPECT_EQ(reviewed["preparedKg"], 4.0);
  EXPECT_EQ(reviewed["notes"], "faltó poco");
  // The row id and the creator stay out of the file, even though this order was created with
  // "ana".
  EXPECT_FALSE(reviewed.contains("id") || reviewed.contains("createdBy"));
  // Checked in the raw text: a whole quantity keeps its ".0" and so stays a decimal number.
  EXPECT_TRUE(read(path).contains(QStringLiteral("\"quantity\": 10.0")));
}

TEST_F(ProductionFilesTest, AHistoryOfFortyThousandOrdersIsExported) {
  run([](AppDatabase& d) {
    // The recursive query counts from 1 to 40000 and inserts all the orders in one statement, with
    // times from 1700000001 to 1700040000. The review columns are left out and take their
    // defaults, which the count of "pending" below relies on.
    d.customUpdate(QStringLiteral(
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000) "
                       "INSERT INTO production_orders (created_at, mass_type_id, calibration_version, "
                       "calculated_kg, recommended_kg) SELECT 1700000000 + i, 'danesa', '1.0.0', 1.5, 2.0 FROM n"),
                   {}, {QStringLiteral("production_orders")}, WriteKind::Insert);
    // Takes the ids from the orders just inserted, so it must run second. Each order gets one
    // item, hence 40000 coefficients in the file.
    d.customUpdate(QStringLiteral("INSERT INTO production_order_items (order_id, product_id, quantity, unit, "
                                  "coefficient_used_kg) SELECT id, 1, 2.0, 'lata', 0.35 FROM production_orders"),
                   {}, {QStringLiteral("production_order_items")}, WriteKind::Insert);
    return 0;
  });
  const QString path = target(QStringLiteral("grande.json"));
  platform.answer(channels::kFileSelector, "getSavePath", path);
  // Three minutes instead of the usual 20 seconds, for the size of this export.
  EXPECT_TRUE(exportHistory(QDate(2026, 3, 5), 180000));
  // Counted in the text: parsing 40,000 entries again would only slow the test.
  const std::string text = readFileBytes(path).toStdString();
  const auto occurrences = [&text](const std::string& needle) {
    std::size_t n = 0;
    // The search goes on one character past each hit; starting at the hit itself would find it
    // again and never end.
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(occurrences("\"reviewStatus\": \"pending\""), 40000u);
  EXPECT_EQ(occurrences("\"coefficientUsedKg\": 0.35"), 40000u);
  // The time of the last order: 1700000000 + 40000.
  const std::string newest =
      QDateTime::fromSecsSinceEpoch(1700040000).toUTC().toString(Qt::ISODateWithMs).toStdString();
  // The newest time must stand before the second "createdAt", that is, inside the first entry. If
  // it is missing, find gives npos, the largest value, and the check fails too.
  EXPECT_LT(text.find(newest), text.find("\"createdAt\"", text.find("\"createdAt\"") + 1));
}

}  // namespace

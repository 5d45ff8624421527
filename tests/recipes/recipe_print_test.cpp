// The printed recipe: its page by paper size, its lines, and the hand-off
// to the viewer under a file name the file system accepts.

#include "../printing/recording_viewer_launcher.h"
#include "../production_model/production_data_fixture.h"

#include "services/production/recipe_pdf.h"
#include "services/printing/layout/document_layout.h"
#include "services/printing/print_hand_off.h"

#include <gtest/gtest.h>

#include <QFileInfo>

namespace {

// Follows a recipe from its fields to a laid-out page and on to the viewer. One sample recipe
// feeds the text and hand-off tests, and its five ingredients each exercise a different way of
// writing a quantity. The layout tests read the text of the first page instead of comparing files,
// while the last test runs the real print helper with a recording viewer in place of an external
// program.
Recipe printedRecipe(std::optional<QString> observations) {
  Recipe r;
  r.name = QStringLiteral("Masa danesa");
  r.version = 3;
  r.scaleMode = QStringLiteral("porKilo");
  r.updatedAt = QDateTime(QDate(2025, 3, 5), QTime(9, 0));
  r.ingredients = {{QStringLiteral("Harina"), 1250, QStringLiteral("g"), false, false},
                   {QStringLiteral("Agua"), 12, QStringLiteral("l"), false, false},
                   {QStringLiteral("Azúcar"), 1.26, QStringLiteral("g"), false, false},
                   {QStringLiteral("Huevos"), 3, QStringLiteral("unidad"), true, false},
                   {QStringLiteral("Sal"), 5, QStringLiteral("g"), true, true}};
  r.observations = std::move(observations);
  return r;
}

// Only the first page is read, so a line that flowed onto a second page would count as absent.
QString pageText(const doc::Document& d) { return doc::layoutDocument(d).pages.front().textLines().join(u'\n'); }

// Sizes are in points: 58 mm x 72 / 25.4 = 164.41 and 80 mm gives 226.77. A paper name that is
// neither of these gets the 80 mm page, as "44mm" and "A4" show. Only the side margins depend on
// the width.
TEST(RecipePrintTest, PaperWidthsAndMargins) {
  const struct {
    const char* paper;
    double width;
    double side;
  } cases[] = {{"58mm", 164.41, 5.67}, {"80mm", 226.77, 11.34}, {"44mm", 226.77, 11.34}, {"A4", 226.77, 11.34}};
  for (const auto& c : cases) {
    const doc::PageSpec spec = recipePageSpec(QString::fromLatin1(c.paper));
    EXPECT_NEAR(spec.width, c.width, 0.01) << c.paper;
    EXPECT_NEAR(spec.margins.left, c.side, 0.01) << c.paper;
    EXPECT_NEAR(spec.margins.right, c.side, 0.01) << c.paper;
    EXPECT_NEAR(spec.margins.top, 11.34, 0.01) << c.paper;
    EXPECT_NEAR(spec.margins.bottom, 17.01, 0.01) << c.paper;
  }
}

TEST(RecipePrintTest, LinesShowBareQuantitiesAndOptionalBlocks) {
  // Quantities print without their unit: 1250 g becomes "1.250" with a dot between thousands, and
  // 1.26 rounds to "1.3". Sal is to taste, so its 5 gives way to "A gusto".
  const QString text = pageText(buildRecipeDocument(printedRecipe(std::nullopt), QStringLiteral("80mm")));
  for (const char* expected : {"Masa danesa", "Version 3 - 5/3/2025 - Por kilo", "Ingredientes", "1.250", "12", "1.3",
                               "3 Aprox.", "A gusto", "Procedimiento"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
  // The recipe is in per-kilo mode, yet the mode appears only in the heading line and not beside
  // each quantity.
  EXPECT_FALSE(text.contains(QStringLiteral("x KG")));
  EXPECT_FALSE(text.contains(QStringLiteral("Observaciones")));
  // Observations that are present but empty are treated like missing ones: the block's title must
  // not print above nothing.
  EXPECT_FALSE(pageText(buildRecipeDocument(printedRecipe(QString()), QStringLiteral("58mm")))
                   .contains(QStringLiteral("Observaciones")));
  const QString withNotes =
      pageText(buildRecipeDocument(printedRecipe(QStringLiteral("Reposar en frío")), QStringLiteral("58mm")));
  EXPECT_TRUE(withNotes.contains(QStringLiteral("Observaciones")));
  EXPECT_TRUE(withNotes.contains(QStringLiteral("Reposar en frío")));
}

class RecipeHandOffTest : public ProductionDataTest {};

TEST_F(RecipeHandOffTest, ANameWithASeparatorStillPrintsAndSunmiMeansThePdf) {
  auto viewer = std::make_shared<RecordingViewerLauncher>();
  PrintOutput output;
  // The launcher is shared with the output so the test can still inspect its recorded calls after
  // the print task has finished.
  output.viewer = viewer;
  BillingSettingsModel settings;
  settings.printerName = QStringLiteral("Sunmi");
  Recipe r = printedRecipe(std::nullopt);
  r.name = QStringLiteral("Pan dulce / relleno de piña");
  const PrintOutcome outcome = testing_support::runTask(RecipePrinterHelper::printRecipe(r, settings, output));
  EXPECT_TRUE(outcome.handedOver()) << outcome.error.toStdString();
  ASSERT_EQ(viewer->calls.size(), 1u);
  // Only the slash is replaced, by an underscore. Spaces and the letter ñ stay in the file name.
  EXPECT_EQ(QFileInfo(outcome.filePath).fileName(), QStringLiteral("receta_Pan dulce _ relleno de piña.pdf"));
  // The path handed to the viewer has to name a file that is really on disk once the task ends.
  EXPECT_TRUE(QFileInfo::exists(outcome.filePath));
}

}  // namespace

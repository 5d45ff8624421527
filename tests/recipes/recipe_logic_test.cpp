// How recipes read on cards and in the form, which ones a search keeps, and
// what the form and its ingredient dialog hand back.

#include "domain/production/recipe_display.h"
#include "domain/production/recipe_form.h"

#include <gtest/gtest.h>

namespace {

// Checks recipe wording, search filtering, quantity parsing and the two form models as plain
// values, with no widget and no database. Small builders fill in only the fields a case needs, and
// the tables run one function over many inputs. The form tests instead carry one object through
// several edits, so each expectation depends on the assignments above it. Both forms answer with
// an optional: confirm() and save() return no value when the input is refused, and the tests
// dereference the result only where the input is complete.
RecipeIngredient ingredientOf(double quantity, const char* unit, bool approx = false, bool toTaste = false) {
  return RecipeIngredient{QStringLiteral("Harina"), quantity, QString::fromLatin1(unit), approx, toTaste};
}

Recipe namedRecipe(const char* name) {
  Recipe r;
  r.name = QString::fromUtf8(name);
  return r;
}

// In "porKilo" the suffix replaces the unit without converting the number: 500 g reads "500 x KG",
// not "0.5 x KG". To taste outranks everything else, so 7 g with both flags set shows neither the
// 7 nor the approximate mark.
TEST(RecipeTextsTest, QuantitiesReadByScaleMode) {
  const struct {
    RecipeIngredient ingredient;
    const char* mode;
    const char* shown;
  } cases[] = {
      {ingredientOf(0.5, "kg"), "personalizada", "0.5 kg"},
      {ingredientOf(0.5, "kg"), "porKilo", "0.5 x KG"},
      {ingredientOf(2.0, "unidad"), "personalizada", "2 unidad"},
      {ingredientOf(500, "g"), "porKilo", "500 x KG"},
      {ingredientOf(3, "g", true), "personalizada", "3 g (aprox.)"},
      {ingredientOf(7, "g", true, true), "personalizada", "A gusto"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(formatRecipeIngredientQuantity(c.ingredient, QString::fromLatin1(c.mode)), QString::fromUtf8(c.shown))
        << c.shown;
  // This formatter receives the number already written out and adds no unit, which is why 3 g
  // gives "3 Aprox." here and "3 g (aprox.)" above.
  EXPECT_EQ(recipeIngredientValueText(ingredientOf(3, "g", true), QStringLiteral("3")), QStringLiteral("3 Aprox."));
  EXPECT_EQ(recipeIngredientValueText(ingredientOf(3, "g", true, true), QStringLiteral("3")),
            QStringLiteral("A gusto"));
}

TEST(RecipeTextsTest, TheSearchIsTrimmedAndIgnoresCapitals) {
  const QList<Recipe> all = {namedRecipe("Masa danesa"), namedRecipe("Pan de MASA madre"), namedRecipe("Pizzitas")};
  const struct {
    const char* typed;
    int kept;
  } cases[] = {{"", 3}, {"   ", 3}, {"  MASA ", 2}, {"pizz", 1}, {"xyz", 0}};
  // "  MASA " is trimmed, then matched without case anywhere in the name, so it keeps "Masa
  // danesa" and "Pan de MASA madre". Text that is blank after trimming filters nothing and keeps
  // all three.
  for (const auto& c : cases) EXPECT_EQ(filterRecipes(all, QString::fromUtf8(c.typed)).size(), c.kept) << c.typed;
  // Unlike the filter, the message quotes the text exactly as typed, spaces included.
  EXPECT_EQ(recipeNoResultsText(QStringLiteral("  xyz ")), QStringLiteral("Sin resultados para \"  xyz \""));
}

// A comma is a decimal mark here, not a thousands separator: "1,250" reads as 1.25. Zero is a real
// answer and must stay distinct from nullopt, which stands for text that does not read.
TEST(RecipeFormTest, QuantitiesReadOnlyAsPlainFiniteNumbers) {
  const struct {
    const char* typed;
    std::optional<double> read;
  } cases[] = {{"1,5", 1.5},          {"1.5", 1.5},
               {" 1,5", 1.5},         {"1,250", 1.25},
               {"1.250", 1.25},       {"0", 0.0},
               {"", std::nullopt},    {"abc", std::nullopt},
               {"nan", std::nullopt}, {"Infinity", std::nullopt},
               {"1e3", std::nullopt}, {"1,2,5", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(parseRecipeQuantity(QString::fromUtf8(c.typed)), c.read) << c.typed;
}

TEST(RecipeFormTest, TheIngredientDialogStartsFromTheModeAndStoresToTasteAsZero) {
  IngredientForm fresh(std::nullopt, QStringLiteral("porKilo"));
  EXPECT_EQ(fresh.unit, QStringLiteral("g"));
  EXPECT_TRUE(fresh.perKilo);
  EXPECT_EQ(IngredientForm(std::nullopt, QStringLiteral("personalizada")).unit, QStringLiteral("kg"));
  // An existing ingredient keeps its own unit, and its quantity is written with a decimal: 250
  // becomes "250.0".
  EXPECT_EQ(IngredientForm(ingredientOf(250, "g"), QStringLiteral("porKilo")).quantityText, QStringLiteral("250.0"));

  fresh.name = QStringLiteral("  Sal ");
  fresh.quantityText = QStringLiteral("12");
  fresh.isApproximate = true;
  // The quantity and the approximate flag are set first so that to taste has something to
  // override: the confirmed ingredient carries 0 instead of 12 and is no longer approximate.
  fresh.setToTaste(true);
  const RecipeIngredient salt = *fresh.confirm();
  EXPECT_EQ(salt, (RecipeIngredient{QStringLiteral("Sal"), 0, QStringLiteral("g"), false, true}));

  // One form goes through every refusal, which shows that a failed confirm() leaves it usable for
  // the next correction.
  IngredientForm blank(std::nullopt, QStringLiteral("personalizada"));
  blank.quantityText = QStringLiteral("2");
  EXPECT_FALSE(blank.confirm());  // no name
  blank.name = QStringLiteral("Agua");
  blank.quantityText = QStringLiteral("dos");
  EXPECT_FALSE(blank.confirm());
  blank.quantityText = QStringLiteral("1,250");
  EXPECT_EQ(blank.confirm()->quantity, 1.25);
}

TEST(RecipeFormTest, SavingKeepsWhatTheStoredRecipeOwnsAndLinksStaySingle) {
  const QDateTime made(QDate(2025, 3, 5), QTime(8, 0));
  const QDateTime now(QDate(2026, 1, 9), QTime(10, 30));
  Recipe stored = namedRecipe("Masa danesa");
  stored.id = 7;
  stored.version = 3;
  stored.type = QStringLiteral("masa");
  stored.scaleMode = QStringLiteral("porKilo");
  stored.massTypeId = QStringLiteral("danesa");
  stored.createdAt = made;
  stored.updatedAt = made;
  RecipeForm form(stored);
  EXPECT_EQ(form.linkMode, QStringLiteral("masa"));
  form.name = QStringLiteral("  Masa danesa fina  ");
  // Observations made only of spaces are saved as no value, not as an empty text.
  form.observations = QStringLiteral("   ");
  const Recipe saved = *form.save(now);
  EXPECT_EQ(saved.id, 7);
  EXPECT_EQ(saved.version, 3);
  EXPECT_EQ(saved.createdAt, made);
  EXPECT_EQ(saved.updatedAt, now);
  EXPECT_EQ(saved.name, QStringLiteral("Masa danesa fina"));
  EXPECT_FALSE(saved.observations);
  // A recipe links to a dough type or to a product. Changing the mode drops the other side's id,
  // and the two switches check both directions.
  form.setLinkMode(QStringLiteral("producto"));
  EXPECT_FALSE(form.massTypeId);
  form.productId = 4;
  form.setLinkMode(QStringLiteral("masa"));
  EXPECT_FALSE(form.productId);

  RecipeForm fresh;
  EXPECT_EQ(fresh.type, QStringLiteral("masa"));
  EXPECT_EQ(fresh.scaleMode, QStringLiteral("personalizada"));
  fresh.name = QStringLiteral("   ");
  EXPECT_FALSE(fresh.save(now));
  fresh.name = QStringLiteral("Pan");
  // A new recipe leaves save() without an id, with version 1 and with both timestamps equal.
  const Recipe made1 = *fresh.save(now);
  EXPECT_FALSE(made1.id);
  EXPECT_EQ(made1.version, 1);
  EXPECT_EQ(made1.createdAt, made1.updatedAt);
}

}  // namespace

// Recipes through their repository: the two JSON columns, the columns the
// repository leaves alone, and the failures of a malformed stored list.

#include "production_data_fixture.h"

#include "data/production/recipe_repository.h"
#include "store/production/recipes_table.h"
#include "state/production/production_calibration_providers.h"

#include <QTimeZone>

namespace {

// Reaches recipes through the repository, and uses raw SQL where a test needs the stored text
// itself or a state the repository wouldn't write.
class RecipesTest : public ProductionDataTest {
protected:
  // The three ingredients cover a plain one, an approximate one and one to taste with quantity 0.
  // The id stays unset because the database assigns it.
  static Recipe sample(const QString& name) {
    Recipe r;
    r.name = name;
    r.type = QStringLiteral("masa");
    r.scaleMode = QStringLiteral("porKilo");
    r.massTypeId = QStringLiteral("danesa");
    r.ingredients = {RecipeIngredient{QStringLiteral("Harina"), 500, QStringLiteral("g"), false, false},
                     RecipeIngredient{QStringLiteral("Sal"), 0.5, QStringLiteral("kg"), true, false},
                     RecipeIngredient{QStringLiteral("Canela"), 0, QStringLiteral("g"), false, true}};
    r.instructions = {QStringLiteral("Amasar"), QStringLiteral("Hornear a 180 °C")};
    r.observations = QStringLiteral("Reposar 1 h");
    r.createdAt = QDateTime(QDate(2026, 2, 1), QTime(8, 0), QTimeZone::utc());
    r.updatedAt = r.createdAt.addDays(3);
    return r;
  }
  std::vector<Recipe> all() {
    return wait(ref().read(recipeRepositoryProvider).run([](RecipeRepository& r) { return r.getAllRecipes(); }));
  }
  // A column name can't be a bound parameter, so it is put into the SQL text; the id is bound as
  // usual. SQL NULL comes back as the word "NULL", which lets the tests compare plain strings.
  QString column(const char* name, qint64 id) {
    const QString sql = QStringLiteral("SELECT %1 FROM recipes WHERE id = ?").arg(QString::fromLatin1(name));
    return run([sql, id](AppDatabase& d) {
      const SqlValue v = d.customSelect(sql, {id}).front().at(0);
      return v.isNull() ? QStringLiteral("NULL") : v.toText();
    });
  }
};

TEST_F(RecipesTest, ARecipeIsStoredWithItsListsAsJsonAndReadsBackEqual) {
  const Recipe recipe = sample(QStringLiteral("Pasta danesa"));
  const qint64 id =
      wait(ref().read(recipeRepositoryProvider).run([recipe](RecipeRepository& r) { return r.createRecipe(recipe); }));
  // Key order and number form are part of the check: quantities are written as decimals, so 500
  // becomes 500.0 and 0 becomes 0.0.
  EXPECT_EQ(column("ingredients_json", id),
            QStringLiteral(R"([{"name":"Harina","quantity":500.0,"unit":"g","isApproximate":false,"toTaste":false},)"
                           R"({"name":"Sal","quantity":0.5,"unit":"kg","isApproximate":true,"toTaste":false},)"
                           R"({"name":"Canela","quantity":0.0,"unit":"g","isApproximate":false,"toTaste":true}])"));
  EXPECT_EQ(column("instructions_json", id), QStringLiteral(R"(["Amasar","Hornear a 180 °C"])"));
  EXPECT_EQ(column("temperature", id), QStringLiteral("NULL"));
  EXPECT_EQ(column("time_minutes", id), QStringLiteral("NULL"));
  // The sample has no id, so the generated one is filled in before the whole recipe is compared.
  Recipe expected = recipe;
  expected.id = id;
  ASSERT_EQ(all().size(), 1u);
  EXPECT_EQ(all()[0], expected);

  // An update rewrites the row with the recipe's id and leaves the unused columns alone.
  exec(QStringLiteral("UPDATE recipes SET temperature = '180', time_minutes = 40"), QStringLiteral("recipes"));
  Recipe edited = expected;
  edited.name = QStringLiteral("Danesa");
  edited.ingredients.removeLast();
  // One optional field goes from set to empty and the next from empty to set, so the update must
  // write NULL as well as values.
  edited.massTypeId.reset();
  edited.productId = 2;
  EXPECT_EQ(
      wait(ref().read(recipeRepositoryProvider).run([edited](RecipeRepository& r) { return r.updateRecipe(edited); })),
      1);
  EXPECT_EQ(all()[0], edited);
  // Both columns were filled by raw SQL after the recipe was created; an update that wrote them
  // would turn them back to NULL.
  EXPECT_EQ(column("temperature", id), QStringLiteral("180"));
  EXPECT_EQ(column("time_minutes", id), QStringLiteral("40"));

  // Without an id there is no row to aim at, and the call throws instead of returning 0 changed
  // rows.
  Recipe noId = edited;
  noId.id.reset();
  EXPECT_THROW(
      wait(ref().read(recipeRepositoryProvider).run([noId](RecipeRepository& r) { return r.updateRecipe(noId); })),
      std::invalid_argument);
  EXPECT_EQ(wait(ref().read(recipeRepositoryProvider).run([id](RecipeRepository& r) { return r.deleteRecipe(id); })),
            1);
  EXPECT_TRUE(all().empty());
}

TEST_F(RecipesTest, RecipesComeByNameAndAMalformedListFailsTheRead) {
  // Inserted out of alphabetical order, so neither insertion order nor id order would pass the
  // check below.
  for (const char* name : {"Pan dulce", "Bollos", "Empanadas"}) {
    const Recipe r = sample(QString::fromUtf8(name));
    wait(ref().read(recipeRepositoryProvider).run([r](RecipeRepository& repo) { return repo.createRecipe(r); }));
  }
  QStringList names;
  for (const Recipe& r : all()) names << r.name;
  EXPECT_EQ(names, (QStringList{QStringLiteral("Bollos"), QStringLiteral("Empanadas"), QStringLiteral("Pan dulce")}));

  exec(
      QStringLiteral(
          R"(UPDATE recipes SET ingredients_json = '[{"name":"Agua","quantity":1,"unit":"l"}]' WHERE name = 'Bollos')"),
      QStringLiteral("recipes"));
  // "Bollos" sorts first, hence index 0. The two flags may be missing and then read as false, and
  // a whole number is accepted as a quantity.
  const RecipeIngredient water = all()[0].ingredients.at(0);
  EXPECT_EQ(water, (RecipeIngredient{QStringLiteral("Agua"), 1.0, QStringLiteral("l"), false, false}));

  // In turn: a quantity given as text, an object where a list belongs, a flag that isn't a
  // boolean, and text that isn't JSON.
  const char* malformed[] = {R"([{"name":"Agua","quantity":"1","unit":"l"}])", R"({"name":"Agua"})",
                             R"([{"name":"Agua","quantity":1,"unit":"l","toTaste":"no"}])", "no es json"};
  // Each round replaces the column completely, so no case depends on the one before it. The other
  // two recipes stay valid: one bad row is enough to fail the whole read.
  for (const char* text : malformed) {
    run([text](AppDatabase& d) {
      return d.customUpdate(QStringLiteral("UPDATE recipes SET ingredients_json = ? WHERE name = 'Bollos'"),
                            {QString::fromUtf8(text)}, {QStringLiteral("recipes")});
    });
    EXPECT_THROW(all(), RecipeFormatError) << text;
  }
  exec(QStringLiteral(
           R"(UPDATE recipes SET ingredients_json = '[]', instructions_json = '["uno", 2]' WHERE name = 'Bollos')"),
       QStringLiteral("recipes"));
  // The ingredients are a valid empty list here, so the failure can only come from the number
  // among the instructions.
  EXPECT_THROW(all(), RecipeFormatError);
}

}  // namespace

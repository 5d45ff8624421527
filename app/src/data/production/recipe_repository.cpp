/*
 * Converts between recipe rows and Recipe values, with the ingredient and step lists held as JSON
 * text in the table. Reads go through fromRow and writes through toCompanion, and the DAO runs the
 * statements. The id travels apart from the other columns: toCompanion leaves it out, and
 * updateRecipe passes it on its own to choose the row.
 */
#include "data/production/recipe_repository.h"

#include "data/production/recipes_dao.h"
#include "store/engine/database_records.h"
#include "store/production/recipes_table.h"

#include <stdexcept>

RecipeRepository::RecipeRepository(AppDatabase& db) : dao_(db.member<RecipesDao>()) {}

Recipe RecipeRepository::fromRow(const RecipeRow& row) {
  Recipe r;
  r.id = row.id;
  r.name = row.name;
  r.type = row.type;
  r.scaleMode = row.scaleMode;
  r.productId = row.productId;
  r.massTypeId = row.massTypeId;
  r.ingredients = Recipe::ingredientsFromJsonText(row.ingredientsJson);
  r.instructions = Recipe::instructionsFromJsonText(row.instructionsJson);
  r.observations = row.observations;
  r.version = row.version;
  r.createdAt = row.createdAt;
  r.updatedAt = row.updatedAt;
  return r;
}

RecipesCompanion RecipeRepository::toCompanion(const Recipe& recipe) {
  RecipesCompanion c;
  c.name = recipe.name;
  c.type = recipe.type;
  c.scaleMode = recipe.scaleMode;
  c.productId = Value<qint64>::fromOptional(recipe.productId);
  c.massTypeId = Value<QString>::fromOptional(recipe.massTypeId);
  c.ingredientsJson = recipe.ingredientsJsonText();
  c.instructionsJson = recipe.instructionsJsonText();
  c.observations = Value<QString>::fromOptional(recipe.observations);
  c.version = recipe.version;
  // Written on updates as well, so a recipe given to updateRecipe must carry its original creation
  // time or the stored one is replaced.
  c.createdAt = recipe.createdAt;
  c.updatedAt = recipe.updatedAt;
  return c;
}

std::vector<Recipe> RecipeRepository::getAllRecipes() {
  std::vector<Recipe> out;
  for (const RecipeRow& row : dao_.getAllRecipes()) out.push_back(fromRow(row));
  return out;
}

qint64 RecipeRepository::createRecipe(const Recipe& recipe) { return dao_.insertRecipe(toCompanion(recipe)); }

int RecipeRepository::updateRecipe(const Recipe& recipe) {
  // Checked before the optional is read, since dereferencing an empty one is undefined behaviour.
  if (!recipe.id) throw std::invalid_argument("updateRecipe: the recipe has no id");
  return dao_.updateRecipe(*recipe.id, toCompanion(recipe));
}

int RecipeRepository::deleteRecipe(qint64 id) { return dao_.deleteRecipe(id); }

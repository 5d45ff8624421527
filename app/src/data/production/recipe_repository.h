#pragma once
// The bakery's recipes as `Recipe` values. Worker side: call only inside a
// unit of work. The table's temperature and time columns are neither written
// nor read.

#include "domain/production/recipe.h"

#include <vector>

class AppDatabase;
class RecipesDao;
struct RecipeRow;
struct RecipesCompanion;

class RecipeRepository {
public:
  explicit RecipeRepository(AppDatabase& db);

  // By name. RecipeFormatError when a row's ingredient or step list is not of the expected kind.
  std::vector<Recipe> getAllRecipes();
  // The new id; the recipe's own id is not written.
  qint64 createRecipe(const Recipe& recipe);
  // Rewrites the row with the recipe's id; std::invalid_argument without an id. The rows changed.
  int updateRecipe(const Recipe& recipe);
  int deleteRecipe(qint64 id);

  static Recipe fromRow(const RecipeRow& row);
  // Every column but id, temperature and time_minutes present.
  static RecipesCompanion toCompanion(const Recipe& recipe);

private:
  RecipesDao& dao_;
};

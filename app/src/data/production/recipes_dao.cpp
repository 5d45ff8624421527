/*
 * Runs the single-statement reads and writes of the recipes table for the repository above it.
 */
#include "data/production/recipes_dao.h"

#include "store/engine/database_records.h"
#include "store/production/recipes_table.h"

std::vector<RecipeRow> RecipesDao::getAllRecipes() {
  return db_.selectFrom<RecipeRow>().orderBy(RecipesTable::name()).get();
}

qint64 RecipesDao::insertRecipe(const RecipesCompanion& recipe) { return db_.insert(recipe); }

// Columns left unset in the companion keep their stored values; an unknown id changes nothing and
// returns 0.
int RecipesDao::updateRecipe(qint64 id, const RecipesCompanion& recipe) {
  return db_.update(recipe, Where::eq(RecipesTable::id(), id));
}

int RecipesDao::deleteRecipe(qint64 id) { return db_.deleteWhere<RecipesTable>(Where::eq(RecipesTable::id(), id)); }

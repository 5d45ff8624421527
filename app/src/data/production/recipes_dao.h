#pragma once
// Data access of `recipes`. Worker side: call only inside a unit of work.

#include <QtGlobal>

#include <vector>

class AppDatabase;
struct RecipeRow;
struct RecipesCompanion;

class RecipesDao {
public:
  explicit RecipesDao(AppDatabase& db) : db_(db) {}

  // Every recipe, by name.
  std::vector<RecipeRow> getAllRecipes();
  qint64 insertRecipe(const RecipesCompanion& recipe);
  // The present values written over the row with that id; the rows changed.
  int updateRecipe(qint64 id, const RecipesCompanion& recipe);
  int deleteRecipe(qint64 id);

private:
  AppDatabase& db_;
};

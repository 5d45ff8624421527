/*
 * Loads the recipes as an async list and writes changes through the same repository inside a
 * transaction. A write that succeeds invalidates recipesProvider so the list is read again; one
 * that throws at the await does not reach that step.
 */
#include "state/production/recipe_provider.h"

#include "store/engine/app_database.h"
#include "data/production/recipe_repository.h"
#include "state/production/production_calibration_providers.h"

namespace {

QCoro::Task<std::vector<Recipe>> readRecipes(DataAccess<RecipeRepository> repository) {
  auto reading = repository.run([](RecipeRepository& r) { return r.getAllRecipes(); });
  std::vector<Recipe> recipes = co_await std::move(reading);
  co_return recipes;
}

}  // namespace

const AutoDisposeProvider<FutureNotifier<std::vector<Recipe>>> recipesProvider("recipesProvider", [](Ref& ref) {
  // The watch ties the list to the repository provider, so a new repository leads to a new read.
  return std::make_unique<FutureNotifier<std::vector<Recipe>>>(readRecipes(ref.watch(recipeRepositoryProvider)));
});

const Provider<RecipeNotifier> recipeNotifierProvider("recipeNotifierProvider",
                                                      [](Ref& ref) { return std::make_unique<RecipeNotifier>(ref); });

QCoro::Task<void> RecipeNotifier::save(Recipe recipe) {
  const Ref ref = ref_;
  auto storing = ref.read(recipeRepositoryProvider).transaction([recipe](RecipeRepository& r) {
    if (recipe.id)
      r.updateRecipe(recipe);
    else
      r.createRecipe(recipe);
  });
  co_await std::move(storing);
  if (ref.isValid()) ref.invalidate(recipesProvider);
}

QCoro::Task<void> RecipeNotifier::deleteRecipe(qint64 id) {
  // Copied because the notifier can be destroyed while the delete is awaited.
  const Ref ref = ref_;
  auto deleting = ref.read(recipeRepositoryProvider).transaction([id](RecipeRepository& r) { r.deleteRecipe(id); });
  co_await std::move(deleting);
  if (ref.isValid()) ref.invalidate(recipesProvider);
}

#include "moc_recipe_provider.cpp"

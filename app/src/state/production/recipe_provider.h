#pragma once
// The bakery's recipes: the list (by name, read again each time a page
// watches it after nobody did, and after every write) and the two writes.
// A write failure reaches the caller and leaves the list alone.
//
//   const auto& recipes = ref.watch(recipesProvider).state();   // AsyncValue
//   co_await ref.read(recipeNotifierProvider).save(recipe);     // created without an id, else rewritten

#include "base/state/async_notifiers.h"
#include "base/state/provider.h"
#include "base/state/provider_container.h"
#include "domain/production/recipe.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <vector>

extern const AutoDisposeProvider<FutureNotifier<std::vector<Recipe>>> recipesProvider;

class RecipeNotifier : public QObject {
  Q_OBJECT
public:
  explicit RecipeNotifier(Ref ref) : ref_(ref) {}

  QCoro::Task<void> save(Recipe recipe);
  QCoro::Task<void> deleteRecipe(qint64 id);

private:
  Ref ref_;
};

extern const Provider<RecipeNotifier> recipeNotifierProvider;

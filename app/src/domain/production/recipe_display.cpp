/*
 * Builds the texts that show a recipe's quantities and type, and filters recipes by name. The card
 * text extends the base quantity, while the printed value decorates a text the caller has already
 * prepared.
 */
#include "domain/production/recipe_display.h"

#include "domain/production/production_display.h"

QString formatRecipeIngredientBaseQuantity(const RecipeIngredient& ingredient, const QString& scaleMode) {
  const QString quantity = formatProductionQuantity(ingredient.quantity);
  // The unit is left out for this mode: 500 g gives "500 x KG", against "500 g" in any other.
  if (scaleMode == u"porKilo") return quantity + QStringLiteral(" x KG");
  return quantity + u' ' + ingredient.unit;
}

QString formatRecipeIngredientQuantity(const RecipeIngredient& ingredient, const QString& scaleMode) {
  // To taste wins over approximate, and the stored quantity is ignored.
  if (ingredient.toTaste) return QStringLiteral("A gusto");
  const QString base = formatRecipeIngredientBaseQuantity(ingredient, scaleMode);
  return ingredient.isApproximate ? base + QStringLiteral(" (aprox.)") : base;
}

QString recipeIngredientValueText(const RecipeIngredient& ingredient, const QString& quantityText) {
  if (ingredient.toTaste) return QStringLiteral("A gusto");
  return ingredient.isApproximate ? quantityText + QStringLiteral(" Aprox.") : quantityText;
}

QString recipeTypeLabel(const QString& type) {
  return type == u"masa" ? QStringLiteral("Masa") : QStringLiteral("Producto");
}

QList<Recipe> filterRecipes(const QList<Recipe>& recipes, const QString& search) {
  const QString q = search.trimmed().toLower();
  if (q.isEmpty()) return recipes;
  QList<Recipe> kept;
  // Accents count in the comparison: "limon" does not find "Limón", while " PAN " finds "Pan
  // dulce".
  for (const Recipe& r : recipes)
    if (r.name.toLower().contains(q)) kept << r;
  return kept;
}

QString recipeNoResultsText(const QString& search) { return QStringLiteral("Sin resultados para \"") + search + u'"'; }

#pragma once
// How recipes show their quantities on the cards, in the form and on paper,
// and which recipes a search keeps.

#include "domain/production/recipe.h"

#include <QList>
#include <QString>

// 2, 500 or 0.25; then " x KG" for "porKilo", else a blank and the unit.
QString formatRecipeIngredientBaseQuantity(const RecipeIngredient& ingredient, const QString& scaleMode);
// "A gusto" when to taste; otherwise the base quantity, with " (aprox.)" when approximate.
QString formatRecipeIngredientQuantity(const RecipeIngredient& ingredient, const QString& scaleMode);
// The printed value: "A gusto" when to taste, else `quantityText` with " Aprox." when approximate.
QString recipeIngredientValueText(const RecipeIngredient& ingredient, const QString& quantityText);
// "Masa" for "masa", "Producto" for anything else.
QString recipeTypeLabel(const QString& type);

// The recipes whose lower-cased name contains the search trimmed and
// lower-cased; all of them for a blank search. Order kept.
QList<Recipe> filterRecipes(const QList<Recipe>& recipes, const QString& search);
// "Sin resultados para " and the search as typed between double quotes.
QString recipeNoResultsText(const QString& search);

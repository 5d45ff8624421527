// "recipe": one recipe on one roll page for --paper 58mm (anything else,
// "44mm" and "A4" included, prints 80 mm), from a fixture with "name",
// "version", "scaleMode", "updatedAt" (ISO local), "ingredients" (the stored
// form: name, quantity, unit, isApproximate, toTaste), "instructions" and
// "observations". Without a fixture: the danesa dough by kilo.

#include "billing_fixtures.h"
#include "docgen_registry.h"

#include "services/production/recipe_pdf.h"

#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::ordered_json;
using namespace docgen_fixtures;

json sampleRecipe() {
  return json::parse(R"({
    "name": "Masa danesa",
    "version": 3,
    "scaleMode": "porKilo",
    "updatedAt": "2026-03-05T09:30:00",
    "ingredients": [
      {"name": "Harina de trigo", "quantity": 1500, "unit": "g", "isApproximate": false, "toTaste": false},
      {"name": "Mantequilla", "quantity": 12, "unit": "g", "isApproximate": false, "toTaste": false},
      {"name": "Azúcar", "quantity": 1.26, "unit": "g", "isApproximate": false, "toTaste": false},
      {"name": "Huevos", "quantity": 3, "unit": "unidad", "isApproximate": true, "toTaste": false},
      {"name": "Sal", "quantity": 0, "unit": "g", "isApproximate": true, "toTaste": true}
    ],
    "instructions": ["Mezclar los secos.", "Incorporar la mantequilla en cubos y amasar hasta que la masa quede lisa y elástica.", "Reposar 30 minutos en frío."],
    "observations": ""
  })");
}

doc::Document recipeDocument(const DocgenRequest& r) {
  const json f = r.fixture.empty() ? sampleRecipe() : r.fixture;
  Recipe recipe;
  recipe.name = text(f, "name", QStringLiteral("Receta"));
  recipe.version = qint64(number(f, "version", 1));
  recipe.scaleMode = text(f, "scaleMode", QStringLiteral("personalizada"));
  recipe.updatedAt = QDateTime::fromString(text(f, "updatedAt", QStringLiteral("2026-03-05T09:30:00")), Qt::ISODate);
  if (f.contains("ingredients"))
    recipe.ingredients = Recipe::ingredientsFromJsonText(QString::fromStdString(f["ingredients"].dump()));
  if (f.contains("instructions"))
    recipe.instructions = Recipe::instructionsFromJsonText(QString::fromStdString(f["instructions"].dump()));
  if (f.contains("observations")) recipe.observations = text(f, "observations");
  return buildRecipeDocument(recipe, r.paper);
}

const DocgenRegistration recipeRegistration("recipe", "Receta en una página de rollo (58 mm u 80 mm)",
                                            DocgenSyncBuilder(recipeDocument));

}  // namespace

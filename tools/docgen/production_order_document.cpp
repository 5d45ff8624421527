// "production-order": the production list of one order on roll paper for
// --paper 80mm, 58mm or 44mm (anything else prints 80 mm), from a fixture with
// "massType" ({"id", "name"}), "recommendedKg", "printedAt" (local
// "yyyy-MM-ddTHH:mm:ss"), "items" ([{"name", "quantity", "unit", "inline",
// "breakdown": [[name, quantity], …]}]) and an optional "recipe" ({"name",
// "scaleMode", "ingredients": [RecipeIngredient JSON], "steps": [text]}).
// Without a fixture: a "danesa" order of 1.500 rolls and pizzitas with two
// fillings, 4 kg recommended, with its recipe by kilo.
//
//   fixtures/production_order.json   the same order, its recipe without steps

#include "billing_fixtures.h"

#include "services/production/production_order_pdf.h"

#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::ordered_json;
using namespace docgen_fixtures;

json sampleOrder() {
  return json::parse(R"({
    "massType": {"id": "danesa", "name": "Pasta danesa"},
    "recommendedKg": 4.0,
    "printedAt": "2026-03-05T06:07:00",
    "items": [
      {"name": "rollo de canela", "quantity": 1500, "unit": "lata"},
      {"name": "pizzitas", "quantity": 3.5, "unit": "unidad", "inline": true,
       "breakdown": [["jamón", 2], ["queso", 1.5]]},
      {"name": "trenza", "quantity": 4, "unit": "unidad", "inline": false, "breakdown": [["frutas", 4]]}
    ],
    "recipe": {"name": "Masa danesa", "scaleMode": "porKilo",
               "ingredients": [{"name": "Harina", "quantity": 500, "unit": "g"},
                               {"name": "Sal", "quantity": 0, "unit": "g", "toTaste": true},
                               {"name": "Azúcar", "quantity": 0.25, "unit": "kg", "isApproximate": true}],
               "steps": ["Amasar 10 minutos", "Laminar con la mantequilla"]}
  })");
}

doc::Document productionOrder(const DocgenRequest& r) {
  const json f = r.fixture.empty() ? sampleOrder() : r.fixture;
  const json m = f.value("massType", json::object());
  ProductionMassTypeCalibration massType;
  massType.id = text(m, "id", QStringLiteral("danesa"));
  massType.name = text(m, "name", QStringLiteral("Pasta danesa"));
  QList<ProductionPrintItem> items;
  for (const json& i : f.value("items", json::array())) {
    ProductionPrintItem item;
    item.productName = text(i, "name");
    item.quantity = number(i, "quantity", 1);
    item.unit = text(i, "unit", QStringLiteral("unidad"));
    item.inlineQuantities = flag(i, "inline", true);
    if (i.contains("breakdown")) {
      QList<QPair<QString, double>> parts;
      for (const json& part : i["breakdown"])
        parts << qMakePair(QString::fromStdString(part.at(0).get<std::string>()), part.at(1).get<double>());
      item.breakdown = parts;
    }
    items << item;
  }
  std::optional<Recipe> recipe;
  if (f.contains("recipe")) {
    const json& j = f["recipe"];
    Recipe r2;
    r2.name = text(j, "name");
    r2.scaleMode = text(j, "scaleMode", QStringLiteral("porKilo"));
    for (const json& ingredient : j.value("ingredients", json::array()))
      r2.ingredients << RecipeIngredient::fromJson(ingredient);
    for (const json& step : j.value("steps", json::array()))
      r2.instructions << QString::fromStdString(step.get<std::string>());
    recipe = r2;
  }
  const QDateTime printedAt =
      QDateTime::fromString(text(f, "printedAt", QStringLiteral("2026-03-05T06:07:00")), Qt::ISODate);
  return buildProductionOrderDocument(r.paper, items, recipe, massType, number(f, "recommendedKg", 4.0), printedAt);
}

const DocgenRegistration productionOrderRegistration("production-order",
                                                     "Lista de producción de un pedido (rollo 80, 58 o 44 mm)",
                                                     DocgenSyncBuilder(productionOrder));

}  // namespace

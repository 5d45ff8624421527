#pragma once
// One recipe on one roll page, for the system's PDF viewer: name, version,
// date and scale mode, the ingredients with their bare quantities (no unit,
// not scaled), the numbered procedure and the observations. Never the Sunmi
// printer; there is no A4 form.
//
//   PrintOutcome r = co_await RecipePrinterHelper::printRecipe(recipe, billingSettings, ref.read(printOutputProvider));

#include "domain/settings/billing_settings_model.h"
#include "domain/production/recipe.h"
#include "services/printing/layout/document.h"
#include "services/printing/print_context.h"
#include "services/printing/print_smart.h"

#include <QCoro/QCoroTask>

// "58mm" gives the 58 mm roll; anything else ("44mm" and "A4" included) 80 mm.
doc::PageSpec recipePageSpec(const QString& paperSize);
doc::Document buildRecipeDocument(const Recipe& recipe, const QString& paperSize);
// "receta_" + the name + ".pdf", made safe for the file system (accents and blanks kept).
QString recipeFileName(const QString& recipeName);

class RecipePrinterHelper {
public:
  // The outcome of the hand-off; failures are logged there and never thrown.
  static QCoro::Task<PrintOutcome> printRecipe(Recipe recipe, BillingSettingsModel settings, PrintOutput output);
};

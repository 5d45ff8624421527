/*
 * Turns a stored recipe into a one-column roll document and hands it over for printing. The paper
 * size affects only the page width and side margins; the text sizes are fixed. Quantities are
 * printed as stored even for per-kilo recipes, and the line under the title names the scale mode
 * so the reader knows how to take them. The printing coroutine adds the file name and the printer
 * choice.
 */
#include "services/production/recipe_pdf.h"

#include "domain/production/production_display.h"
#include "domain/production/recipe_display.h"
#include "services/printing/print_context.h"
#include "services/printing/print_hand_off.h"

namespace {

using doc::Column;
using doc::Row;
using doc::Rule;
using doc::Spacer;
using doc::Text;
using doc::TextStyle;

TextStyle recipeStyle(double size, bool bold = false, QColor color = QColor(0, 0, 0)) {
  TextStyle s;
  s.size = size;
  s.bold = bold;
  s.color = color;
  return s;
}

Rule recipeRule() { return Rule().thickness(0.5).color(QColor(0, 0, 0)); }

QString versionLine(const Recipe& r) {
  // Converted to local time before the date is taken, since an update late in the evening can fall
  // on another day in UTC.
  const QDate d = r.updatedAt.toLocalTime().date();
  // Version 3 updated on 5 January 2026 reads "Version 3 - 5/1/2026 - Por kilo". Any scale mode
  // other than porKilo is shown as "Personalizada".
  return QStringLiteral("Version %1 - %2/%3/%4 - %5")
      .arg(r.version)
      .arg(d.day())
      .arg(d.month())
      .arg(d.year())
      .arg(r.scaleMode == u"porKilo" ? QStringLiteral("Por kilo") : QStringLiteral("Personalizada"));
}

}  // namespace

doc::PageSpec recipePageSpec(const QString& paperSize) {
  // Both rolls share 4 mm at the top and 6 mm at the bottom; only the side margins differ, 2 mm on
  // 58 mm paper and 4 mm otherwise.
  const double top = doc::mmToPt(4);
  const double bottom = doc::mmToPt(6);
  if (paperSize == u"58mm")
    return doc::PageSpec::roll(doc::kRoll58Width, {doc::mmToPt(2), top, doc::mmToPt(2), bottom});
  return doc::PageSpec::roll(doc::kRoll80Width, {doc::mmToPt(4), top, doc::mmToPt(4), bottom});
}

QString recipeFileName(const QString& recipeName) {
  return safePrintFileName(QStringLiteral("receta_") + recipeName + QStringLiteral(".pdf"));
}

doc::Document buildRecipeDocument(const Recipe& recipe, const QString& paperSize) {
  doc::Document d(recipePageSpec(paperSize));
  d.title(recipe.name);
  Column c;
  c.add(Text(recipe.name, recipeStyle(14, true)));
  c.add(Spacer(3));
  c.add(Text(versionLine(recipe), recipeStyle(8, false, QColor(0x61, 0x61, 0x61))));
  c.add(Spacer(12));
  c.add(recipeRule());
  c.add(Text(QStringLiteral("Ingredientes"), recipeStyle(11, true)));
  c.add(Spacer(8));
  for (const RecipeIngredient& ingredient : recipe.ingredients) {
    c.add(Spacer(5));
    // The name takes the width left over by the value, which is sized to its own text.
    c.add(Row()
              .flex(Text(ingredient.name, recipeStyle(11)))
              .intrinsic(Text(recipeIngredientValueText(ingredient, formatBareQuantity(ingredient.quantity)),
                              recipeStyle(11, true))
                             .keepWhole())
              .spacing(4));
    c.add(Spacer(5));
  }
  c.add(Spacer(10));
  c.add(recipeRule());
  // This heading is printed even when there are no instructions, unlike the observations below.
  c.add(Text(QStringLiteral("Procedimiento"), recipeStyle(10, true)));
  c.add(Spacer(4));
  for (qsizetype i = 0; i < recipe.instructions.size(); ++i) {
    // The list counts from 0 and the printed steps from 1.
    c.add(Text(QString::number(i + 1) + QStringLiteral(". ") + recipe.instructions.at(i), recipeStyle(9)));
    c.add(Spacer(3));
  }
  // An absent text and an empty one are treated alike: rule, heading and spacing are all left out.
  // Presence is tested first because the text is dereferenced afterwards.
  if (recipe.observations && !recipe.observations->isEmpty()) {
    c.add(Spacer(10));
    c.add(recipeRule());
    c.add(Text(QStringLiteral("Observaciones"), recipeStyle(10, true)));
    c.add(Spacer(4));
    c.add(Text(*recipe.observations, recipeStyle(9)));
  }
  d.add(std::move(c));
  return d;
}

QCoro::Task<PrintOutcome> RecipePrinterHelper::printRecipe(Recipe recipe, BillingSettingsModel settings,
                                                           PrintOutput output) {
  // The builder only reads the recipe, so its name is still there for the file name below.
  doc::Document document = buildRecipeDocument(recipe, settings.paperSize);
  // Recipes never go to the Sunmi printer: these names mean no printer at all.
  const QString printer = settings.printerName;
  // Compared exactly, capitals included, so "ninguna" would count as a real printer name. A match
  // sends an empty name to the hand-off.
  const bool none = printer == u"Ninguna" || printer == u"None" || printer == u"Sunmi";
  // The document is moved in and must not be used after this call.
  auto handing = handOffPdf(std::move(document), PrintContext::none(std::move(output)), recipeFileName(recipe.name),
                            none ? QString() : printer, false);
  PrintOutcome outcome = co_await std::move(handing);
  co_return outcome;
}

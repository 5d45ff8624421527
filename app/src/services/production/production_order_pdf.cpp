/*
 * Lays out a production order as one column on roll paper and hands the document to the printing
 * layer. The paper size text decides both the page and the text sizes, while the dough weight is
 * printed and also scales recipes kept per kilo. Building the document needs no clock or printer,
 * so it can be called alone with a chosen time. The printing coroutine supplies the current time,
 * the file name and the printer name.
 */
#include "services/production/production_order_pdf.h"

#include "base/format/date_format.h"
#include "base/format/number_format.h"
#include "base/time/time_source.h"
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

struct Sizes {
  double title, heading, body, small;
};

// Only 44 mm paper gets the smaller set; 58 mm and the 80 mm fallback share the larger one.
Sizes sizesFor(const QString& paperSize) {
  if (paperSize == u"44mm") return {10, 8, 7, 6};
  return {13, 10, 9, 8};
}

TextStyle orderStyle(double size, bool bold = false, QColor color = QColor(0, 0, 0)) {
  TextStyle s;
  s.size = size;
  s.bold = bold;
  s.color = color;
  return s;
}

// A rule `height` points high in all, the line in its middle.
Rule spacedRule(double height, double thickness, int grey) {
  // Height 6 with thickness 0.3 gives (6 - 0.3) / 2 = 2.85 above and below. The lower limit of 0
  // keeps the margins from going negative when the line is thicker than the height; the rule then
  // takes up its thickness alone.
  const double space = std::max(0.0, (height - thickness) / 2);
  return Rule().thickness(thickness).color(QColor(grey, grey, grey)).margin(space, space);
}

// "·" between two rules: where the recipe begins.
Row dottedDivider() {
  // The dot takes its own width and the two rules share the rest equally, which keeps it in the
  // middle on every roll width.
  return Row()
      .flex(Rule().thickness(0.5).color(QColor(0, 0, 0)).margin(5, 5))
      .intrinsic(Text(QStringLiteral("·"), orderStyle(10)).center())
      .flex(Rule().thickness(0.5).color(QColor(0, 0, 0)).margin(5, 5))
      .spacing(4);
}

// Only the hour and minute are padded to two digits: 5 January 2026 at 09:07 prints as "5/1/2026
// 09:07".
QString printedAtText(const QDateTime& at) {
  const QDate d = at.date();
  const QTime t = at.time();
  return QStringLiteral("%1/%2/%3 %4:%5")
      .arg(d.day())
      .arg(d.month())
      .arg(d.year())
      .arg(t.hour(), 2, 10, QLatin1Char('0'))
      .arg(t.minute(), 2, 10, QLatin1Char('0'));
}

// The recipe's value column: "A gusto", or the quantity with " Aprox.".
}  // namespace

doc::PageSpec productionPageSpec(const QString& paperSize) {
  // The insets run left, top, right, bottom. The narrow rolls use 2 mm all round; the 80 mm
  // fallback keeps 2 mm at top and bottom but takes 6.5 mm at each side.
  const double v = doc::mmToPt(2);
  if (paperSize == u"44mm") return doc::PageSpec::roll(doc::kRoll44Width, {v, v, v, v});
  if (paperSize == u"58mm") return doc::PageSpec::roll(doc::kRoll58Width, {v, v, v, v});
  return doc::PageSpec::roll(doc::kRoll80Width, {doc::mmToPt(6.5), v, doc::mmToPt(6.5), v});
}

QString productionOrderFileName(const QString& massTypeId, qint64 msSinceEpoch) {
  // The whole name is cleaned after joining, because the mass type id may hold characters a file
  // name can't. The milliseconds tell apart repeated prints of one mass type.
  return safePrintFileName(QStringLiteral("produccion_") + massTypeId + u'_' + QString::number(msSinceEpoch) +
                           QStringLiteral(".pdf"));
}

doc::Document buildProductionOrderDocument(const QString& paperSize, const QList<ProductionPrintItem>& items,
                                           const std::optional<Recipe>& recipe,
                                           const ProductionMassTypeCalibration& massType, double recommendedKg,
                                           const QDateTime& printedAt) {
  const Sizes z = sizesFor(paperSize);
  doc::Document d(productionPageSpec(paperSize));
  d.title(QStringLiteral("Producción - ") + massType.name);
  Column c;
  c.add(Text(QStringLiteral("Producción - ") + massType.name, orderStyle(z.title, true)));
  c.add(Text(printedAtText(printedAt), orderStyle(z.small, false, QColor(97, 97, 97))));
  c.add(Spacer(8));
  c.add(Rule().thickness(0.5).color(QColor(0, 0, 0)));
  c.add(Text(QStringLiteral("Productos"), orderStyle(z.heading, true)));
  c.add(Spacer(4));
  for (const ProductionPrintItem& item : items) {
    c.add(Spacer(1));
    // The quantity takes the width it needs and the product name gets what is left, so a long name
    // gives way and not the number.
    c.add(Row()
              .flex(Text(QStringLiteral("· ") + capitalizeFirst(item.productName), orderStyle(z.body)))
              .intrinsic(Text(formatBareQuantity(item.quantity) + u' ' + item.unit, orderStyle(z.body)).keepWhole())
              .spacing(4));
    c.add(Spacer(1));
    // Tests that a breakdown is present, which must come before it is dereferenced. A present but
    // empty list also prints no lines.
    if (item.breakdown) {
      for (qsizetype i = 0; i < item.breakdown->size(); ++i) {
        const auto& [name, quantity] = item.breakdown->at(i);
        Row line;
        // An empty cell 10 points wide indents the sub-product under its product.
        line.fixed(Spacer(0), 10);
        // Inline puts the bold quantity right after the name, as in "- Queso (12)"; otherwise the
        // quantity goes into a column of its own at the right, without brackets.
        if (item.inlineQuantities) {
          line.flex(Text::rich(
              {{QStringLiteral("- ") + capitalizeFirst(name) + u' ', orderStyle(z.small)},
               {QStringLiteral("(") + formatBareQuantity(quantity) + QStringLiteral(")"), orderStyle(z.small, true)}}));
        } else {
          line.flex(Text(QStringLiteral("- ") + capitalizeFirst(name), orderStyle(z.small)))
              .intrinsic(Text(formatBareQuantity(quantity), orderStyle(z.small, true)).keepWhole());
        }
        c.add(Spacer(0.5));
        c.add(line);
        c.add(Spacer(0.5));
        // Light rules go only between sub-products: three of them get two rules. The last one is
        // closed by the darker product rule after the loop, so two rules never stand together.
        if (i + 1 < item.breakdown->size()) c.add(spacedRule(4, 0.25, 224));
      }
    }
    c.add(spacedRule(6, 0.3, 189));
  }
  c.add(Spacer(8));
  c.add(Rule().thickness(0.5).color(QColor(0, 0, 0)));
  c.add(Row()
            .flex(Text(QStringLiteral("Masa recomendada"), orderStyle(z.heading, true)))
            .intrinsic(Text(formatNumber(recommendedKg, NumberStyle::plain(2)) + QStringLiteral(" kg"),
                            orderStyle(z.heading, true))
                           .keepWhole()));
  // Without a recipe the document ends at the recommended dough line.
  if (recipe) {
    c.add(Spacer(10));
    c.add(dottedDivider());
    c.add(Text(QStringLiteral("Receta: ") + recipe->name, orderStyle(z.heading + 1, true)));
    c.add(Spacer(8));
    // Any other scale mode leaves the quantities as stored.
    const bool perKilo = recipe->scaleMode == u"porKilo";
    for (const RecipeIngredient& ingredient : recipe->ingredients) {
      // With 12.5 kg of dough, a per-kilo quantity of 0.6 becomes 0.6 × 12.5 = 7.5. Ingredients
      // marked toTaste skip the calculation, and the value text is then made from the ingredient
      // itself.
      const QString quantity =
          ingredient.toTaste ? QString()
                             : formatBareQuantity(perKilo ? ingredient.quantity * recommendedKg : ingredient.quantity);
      c.add(Spacer(3));
      // The value is set at 11 on every paper while the name is 8 or 10, so the row aligns on the
      // baseline to keep the two sizes on one line of writing.
      c.add(Row()
                .flex(Text(QStringLiteral("· ") + ingredient.name, orderStyle(z.body + 1)))
                .intrinsic(Text(recipeIngredientValueText(ingredient, quantity), orderStyle(11, true)).keepWhole())
                .spacing(4)
                .crossAlign(doc::CrossAlign::Baseline));
      c.add(Spacer(3));
      c.add(spacedRule(4, 0.3, 189));
    }
    // The heading is inside the test, so a recipe without instructions doesn't end in an empty
    // section.
    if (!recipe->instructions.isEmpty()) {
      c.add(Spacer(8));
      c.add(Text(QStringLiteral("Procedimiento"), orderStyle(z.heading, true)));
      c.add(Spacer(4));
      for (qsizetype i = 0; i < recipe->instructions.size(); ++i) {
        c.add(Text(QString::number(i + 1) + QStringLiteral(". ") + recipe->instructions.at(i), orderStyle(z.body)));
        c.add(Spacer(3));
      }
    }
  }
  d.add(std::move(c));
  return d;
}

// The parameters are taken by value because a coroutine keeps its own copies, which stay valid
// while it is suspended.
QCoro::Task<PrintOutcome> ProductionOrderPrinterHelper::printOrder(BillingSettingsModel settings,
                                                                   QList<ProductionPrintItem> items,
                                                                   std::optional<Recipe> recipe,
                                                                   ProductionMassTypeCalibration massType,
                                                                   double recommendedKg, PrintOutput output) {
  // One reading serves both the printed time and the file name, so the two can't disagree.
  const QDateTime at = TimeSource::current().localNow();
  doc::Document document = buildProductionOrderDocument(settings.paperSize, items, recipe, massType, recommendedKg, at);
  // Never the Sunmi printer: these names mean no printer at all.
  const QString printer = settings.printerName;
  // The match is exact, capitals included; a name that differs in any letter is passed on as a
  // real printer.
  const bool none = printer == u"Ninguna" || printer == u"None" || printer == u"Sunmi";
  // The task gets a name first and is moved into the await below, the same pattern the ticket
  // printing uses.
  auto handing =
      handOffPdf(std::move(document), PrintContext::none(std::move(output)),
                 productionOrderFileName(massType.id, at.toMSecsSinceEpoch()), none ? QString() : printer, false);
  PrintOutcome outcome = co_await std::move(handing);
  co_return outcome;
}

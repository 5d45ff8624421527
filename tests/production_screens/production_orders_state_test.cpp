// Production orders through their state holder, the order ticket, and the
// texts of the history.

#include "../printing/recording_viewer_launcher.h"
#include "../production_model/production_data_fixture.h"
#include "../production_model/production_model_samples.h"

#include "domain/production/production_order_with_items.h"
#include "domain/production/production_display.h"
#include "domain/production/production_mass_calculator.h"
#include "store/engine/app_database.h"
#include "services/production/production_order_pdf.h"
#include "services/printing/layout/document_layout.h"
#include "services/printing/print_hand_off.h"
#include "state/production/production_order_provider.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

using namespace production_samples;

class ProductionOrderStateTest : public ProductionDataTest {
protected:
  // Ten of product 1 and four of product 2. Those two entries are why a stored order is expected
  // to come back with two items.
  ProductionCalculationResult workedResult() {
    return ProductionMassCalculator().calculate(workedCalibration(), {{1, 10}, {2, 4}}, QStringLiteral("danesa"));
  }
  // Gives a borrowed pointer into the provider's state, null as long as it holds no value. Callers
  // ask again after a write, because a refresh may replace the list behind an earlier pointer.
  const std::vector<ProductionOrderWithItems>* recent() {
    return ref().read(recentProductionOrdersProvider).state().valueOrNull();
  }
};

TEST_F(ProductionOrderStateTest, WritesRefreshTheRecentListOnlyAfterTheyStored) {
  activate(workedCalibration());
  // The callback does nothing. The subscription is kept in a local so that the list stays watched
  // until the test ends, as it would be with a page open.
  auto keep =
      ref().listen<FutureNotifier<std::vector<ProductionOrderWithItems>>>(recentProductionOrdersProvider, [](auto&) {});
  waitUntil([&] { return recent() != nullptr; });
  EXPECT_TRUE(recent()->empty());

  ProductionOrderNotifier& orders = ref().read(productionOrderNotifierProvider);
  const ProductionMassTypeCalibration danesa = workedCalibration().massTypes[0];
  const qint64 id =
      wait(orders.createOrder(QStringLiteral("1.0.0"), QStringLiteral("ana"), danesa, workedResult(), std::nullopt));
  // The create being done does not mean the list has been read again, so this polls. The null
  // check comes first because the value can be missing while a reload runs.
  waitUntil([&] { return recent() && recent()->size() == 1; });
  EXPECT_EQ(recent()->front().order.id, id);
  EXPECT_EQ(recent()->front().items.size(), 2u);

  // The arguments leave 0.8 kg over, no shortage, and notes made only of blanks. The blanks must
  // come back as no notes at all, not as an empty or blank text.
  wait(orders.closeOrder(id, 4.2, QStringLiteral("sobro"), 0.8, std::nullopt, QStringLiteral("   ")));
  // The list holds one order both before and after the closing, so its size says nothing here. The
  // stored result is what shows that the refresh arrived.
  waitUntil(
      [&] { return recent() && recent()->front().order.result == std::optional<QString>(QStringLiteral("sobro")); });
  EXPECT_EQ(recent()->front().order.leftoverKg, std::optional<double>(0.8));
  EXPECT_EQ(recent()->front().order.shortageKg, std::nullopt);
  EXPECT_EQ(recent()->front().order.notes, std::nullopt);

  // A failed write reaches the caller and leaves the held list as it was.
  exec(QStringLiteral(
           "CREATE TRIGGER no_orders BEFORE INSERT ON production_orders BEGIN SELECT RAISE(ABORT, 'lleno'); END"),
       QStringLiteral("production_orders"));
  // Keeps the address, not a copy, so the comparison after the failed write is about the identity
  // of the held list and not about its contents.
  const auto* before = recent();
  EXPECT_ANY_THROW(
      wait(orders.createOrder(QStringLiteral("1.0.0"), std::nullopt, danesa, workedResult(), std::nullopt)));
  EXPECT_EQ(recent(), before);
  // The trigger aborts the second insert, so the table still holds just the order made at the
  // start.
  EXPECT_EQ(count(QStringLiteral("production_orders")), 1);
}

// Three shapes of ticket line: a product without sub-products, one with two, and one with a single
// sub-product and the last flag off. That flag changes how sub-product quantities print: on gives
// "- Jamón (2)", off gives "- Frutas 3".
QList<ProductionPrintItem> ticketItems() {
  ProductionPrintItem rolls{QStringLiteral("rollo de canela"), 1500, QStringLiteral("lata"), std::nullopt, true};
  ProductionPrintItem pizza{QStringLiteral("pizzitas"), 2.5, QStringLiteral("unidad"),
                            QList<QPair<QString, double>>{{QStringLiteral("jamón"), 2}, {QStringLiteral("queso"), 0.5}},
                            true};
  ProductionPrintItem bonete{QStringLiteral("bonete"), 3, QStringLiteral("unidad"),
                             QList<QPair<QString, double>>{{QStringLiteral("frutas"), 3}}, false};
  return {rolls, pizza, bonete};
}

// A recipe whose quantities are meant per kilo of dough. Of the two ingredient flags, the first
// marks an approximate quantity (Azúcar) and the second an ingredient added to taste (Sal). With
// an empty step list the ticket is expected to have no procedure section.
Recipe perKiloRecipe(QStringList steps) {
  Recipe r;
  r.name = QStringLiteral("Masa danesa");
  r.scaleMode = QStringLiteral("porKilo");
  r.ingredients = {RecipeIngredient{QStringLiteral("Harina"), 20, QStringLiteral("g"), false, false},
                   RecipeIngredient{QStringLiteral("Sal"), 1, QStringLiteral("g"), false, true},
                   RecipeIngredient{QStringLiteral("Azúcar"), 0.25, QStringLiteral("kg"), true, false}};
  r.instructions = std::move(steps);
  return r;
}

TEST(ProductionOrderTicketTest, ProductsSubProductsAndTheScaledRecipe) {
  const ProductionMassTypeCalibration danesa = workedCalibration().massTypes[0];
  // A fixed moment with a one-digit day, month, hour and minute: the ticket pads the time to 06:07
  // but leaves the date as 5/3/2026.
  const QDateTime at(QDate(2026, 3, 5), QTime(6, 7));
  const doc::LaidOutDocument withRecipe =
      doc::layoutDocument(buildProductionOrderDocument(QStringLiteral("80mm"), ticketItems(),
                                                       perKiloRecipe({QStringLiteral("Amasar")}), danesa, 12.5, at));
  const QStringList lines = withRecipe.pages.front().textLines();
  const QString all = lines.join(u'\n');
  EXPECT_EQ(lines.first(), QStringLiteral("Producción - ") + danesa.name);
  EXPECT_TRUE(lines.contains(QStringLiteral("5/3/2026 06:07")));
  // The item was given as "rollo de canela" and 1500, so this line checks both the capital first
  // letter and the dot that groups thousands. In the next one 2.5 keeps its dot as a decimal sign.
  EXPECT_TRUE(all.contains(QStringLiteral("· Rollo de canela 1.500 lata")));
  EXPECT_TRUE(all.contains(QStringLiteral("· Pizzitas 2.5 unidad")));
  // Returns the first line holding the text, with its indentation and repeated spaces collapsed so
  // that the comparison does not depend on the layout. No match gives an empty string, which then
  // fails against the expected line.
  auto lineWith = [&](const QString& part) {
    for (const QString& l : lines)
      if (l.contains(part)) return l.simplified();
    return QString();
  };
  EXPECT_EQ(lineWith(QStringLiteral("Jamón")), QStringLiteral("- Jamón (2)"));
  EXPECT_EQ(lineWith(QStringLiteral("Queso")), QStringLiteral("- Queso (0.5)"));
  EXPECT_TRUE(all.contains(QStringLiteral("- Frutas 3")));
  EXPECT_TRUE(all.contains(QStringLiteral("Masa recomendada 12.50 kg")));
  EXPECT_TRUE(all.contains(QStringLiteral("Receta: Masa danesa")));
  EXPECT_TRUE(all.contains(QStringLiteral("· Harina 250")));  // 20 per kilo × 12.5 kg
  // An ingredient to taste prints no quantity, although scaling its 1 g would give 12.5.
  EXPECT_TRUE(all.contains(QStringLiteral("· Sal A gusto")));
  // 0.25 × 12.5 = 3.125, printed with one decimal as 3.1, and the approximate flag adds the
  // suffix.
  EXPECT_TRUE(all.contains(QStringLiteral("· Azúcar 3.1 Aprox.")));
  EXPECT_TRUE(all.contains(QStringLiteral("1. Amasar")));
  EXPECT_EQ(withRecipe.pages.front().size.width(), doc::kRoll80Width);

  // Without a recipe nothing may follow the recommended mass, which is why the last line is
  // compared and not just searched for.
  const doc::LaidOutDocument plain = doc::layoutDocument(
      buildProductionOrderDocument(QStringLiteral("44mm"), ticketItems(), std::nullopt, danesa, 12.5, at));
  EXPECT_EQ(plain.pages.front().textLines().last(), QStringLiteral("Masa recomendada 12.50 kg"));
  EXPECT_NEAR(plain.pages.front().size.width(), doc::kRoll44Width, 0.01);
  const doc::TextItem* title = nullptr;
  // Looks for the text item itself, since the plain lines used above carry no style. With several
  // matches the last one would be kept.
  for (const doc::TextItem* item : plain.pages.front().texts())
    if (item->text.startsWith(QStringLiteral("Producción"))) title = item;
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->style.size, 10);  // the 44 mm title
  // Here a recipe is given but has no steps, so the procedure heading must go too instead of
  // standing over nothing.
  const doc::LaidOutDocument noSteps = doc::layoutDocument(
      buildProductionOrderDocument(QStringLiteral("58mm"), ticketItems(), perKiloRecipe({}), danesa, 12.5, at));
  EXPECT_FALSE(noSteps.pages.front().textLines().join(u'\n').contains(QStringLiteral("Procedimiento")));
  EXPECT_NEAR(noSteps.pages.front().size.width(), doc::kRoll58Width, 0.01);
}

TEST_F(ProductionOrderStateTest, TheTicketAlwaysGoesToTheViewerAndReportsItsOutcome) {
  // Shared ownership lets the test read the recorded calls and change the answer after the
  // launcher has been put into the output.
  auto viewer = std::make_shared<RecordingViewerLauncher>();
  PrintOutput output;
  output.viewer = viewer;
  const ProductionMassTypeCalibration danesa = workedCalibration().massTypes[0];
  BillingSettingsModel settings;
  // A printer is configured on purpose: the ticket must still reach the viewer, which the recorded
  // call shows.
  settings.printerName = QStringLiteral("Sunmi");
  const PrintOutcome ok =
      wait(ProductionOrderPrinterHelper::printOrder(settings, ticketItems(), std::nullopt, danesa, 4, output));
  EXPECT_TRUE(ok.handedOver());
  ASSERT_EQ(viewer->calls.size(), 1u);
  // The digits differ from run to run, so the name is matched by pattern. The anchors make the
  // whole file name count, not just a part of it.
  EXPECT_TRUE(
      QFileInfo(ok.filePath).fileName().contains(QRegularExpression(QStringLiteral("^produccion_danesa_\\d+\\.pdf$"))))
      << ok.filePath.toStdString();

  // The output holds this same launcher, so the second print sees the new exit code. A viewer that
  // ends with an error must be reported as not handed over.
  viewer->answer.exitCode = 1;
  const PrintOutcome failed =
      wait(ProductionOrderPrinterHelper::printOrder(settings, ticketItems(), std::nullopt, danesa, 4, output));
  EXPECT_FALSE(failed.handedOver());
}

TEST(ProductionTextsTest, DatesCountCalendarDaysAndQuantitiesPrintBare) {
  const QDate today(2026, 3, 9);
  // Labels go by calendar date and not by elapsed hours. Seen from 9 March, 23:50 on the 8th is
  // "Ayer" however few minutes have passed, and 00:05 on the 7th is still "Antier". Three days
  // back, or a day in the future, gets the bare date.
  const struct {
    QDateTime when;
    const char* label;
  } dates[] = {
      {QDateTime(today, QTime(8, 0)), "Hoy · 9 Mar 2026"},
      {QDateTime(QDate(2026, 3, 8), QTime(23, 50)), "Ayer · 8 Mar 2026"},  // read at 00:10
      {QDateTime(QDate(2026, 3, 7), QTime(0, 5)), "Antier · 7 Mar 2026"},
      {QDateTime(QDate(2026, 3, 6), QTime(12, 0)), "6 Mar 2026"},
      {QDateTime(QDate(2026, 3, 10), QTime(12, 0)), "10 Mar 2026"},
      {QDateTime(QDate(2026, 1, 5), QTime(12, 0)), "5 Ene 2026"},
  };
  for (const auto& d : dates) EXPECT_EQ(formatProductionDateLabel(d.when, today), QString::fromUtf8(d.label));

  // Whole numbers print without decimals and with dots between thousands. Others get one decimal
  // with halves rounded up: 2.25 gives 2.3 and 0.25 gives 0.3, where rounding to even would give
  // 2.2 and 0.2.
  const struct {
    double value;
    const char* text;
  } bare[] = {{1500, "1.500"}, {1000000, "1.000.000"}, {0, "0"},    {12, "12"},
              {2.25, "2.3"},   {0.25, "0.3"},          {2.5, "2.5"}};
  for (const auto& b : bare) EXPECT_EQ(formatBareQuantity(b.value), QString::fromUtf8(b.text)) << b.value;
  // Review weights show at least one decimal, so 2 becomes "2.0", yet a second decimal is kept
  // when there is one.
  EXPECT_EQ(formatReviewKg(2), QStringLiteral("2.0"));
  EXPECT_EQ(formatReviewKg(1.25), QStringLiteral("1.25"));
}

}  // namespace

namespace {

TEST(ProductionTextsTest, HistoryCardTexts) {
  ProductionOrderWithItems o;
  o.order.massTypeId = QStringLiteral("danesa");
  o.order.createdAt = QDateTime(QDate(2026, 3, 8), QTime(23, 50));
  o.order.calculatedKg = 3.82;
  o.order.recommendedKg = 4;
  // Six items, more than a card lists, so that the cut and the "more" text are both exercised.
  // Product 2 alone gets a fractional quantity.
  for (qint64 p = 1; p <= 6; ++p) {
    ProductionOrderItemRow item;
    item.productId = p;
    item.quantity = p == 2 ? 2.5 : 3.0;
    o.order.id = 1;
    o.items.push_back(item);
  }
  // Only products 1 and 2 have names, the first with blanks around it. The expected lines
  // therefore cover trimming and capitals as well as the "Producto #3" fallback for an id without
  // a name.
  const QHash<qint64, QString> names{{1, QStringLiteral(" rollo ")}, {2, QStringLiteral("pizzitas")}};
  ProductionHistoryCardTexts t = productionHistoryCardTexts(o, names, QDate(2026, 3, 9));
  EXPECT_EQ(t.heading, QStringLiteral("Pasta danesa"));
  EXPECT_EQ(t.dateLabel, QStringLiteral("Ayer · 8 Mar 2026"));
  EXPECT_EQ(t.lines, (QStringList{QStringLiteral("3 Rollo"), QStringLiteral("2.5 Pizzitas"),
                                  QStringLiteral("3 Producto #3"), QStringLiteral("3 Producto #4")}));
  // Six items less the four lines shown leaves 2.
  EXPECT_EQ(t.more, QStringLiteral("y 2 más..."));
  // The calculated mass keeps three decimals while the recommended one keeps two.
  EXPECT_EQ(t.calculated, QStringLiteral("Calculado: 3.820 kg"));
  EXPECT_EQ(t.recommended, QStringLiteral("Recomendado: 4.00 kg"));
  EXPECT_EQ(t.reviewLabel, QStringLiteral("Pendiente de revisión"));
  EXPECT_TRUE(t.notes.isEmpty());

  // The amount appears in the label only when it is stored: "sobro" alone gives "Sobró", with 2.0
  // it gives "Sobró (2.0 kg)". Notes that are present but empty show nothing, without the
  // quotation marks, and a result the texts do not know reads as still pending.
  const struct {
    std::optional<QString> result;
    std::optional<double> leftover, shortage;
    std::optional<QString> notes;
    const char* label;
    const char* shownNotes;
  } reviews[] = {{QStringLiteral("justa"), std::nullopt, std::nullopt, QString(), "Justa", ""},
                 {QStringLiteral("sobro"), std::nullopt, std::nullopt, QStringLiteral("poca"), "Sobró", "“poca”"},
                 {QStringLiteral("sobro"), 2.0, std::nullopt, std::nullopt, "Sobró (2.0 kg)", ""},
                 {QStringLiteral("falto"), std::nullopt, 1.25, std::nullopt, "Faltó (1.25 kg)", ""},
                 {QStringLiteral("otro"), std::nullopt, std::nullopt, std::nullopt, "Pendiente de revisión", ""}};
  // Each round sets all four review fields, so no value from the row before can leak into the
  // next.
  for (const auto& r : reviews) {
    o.order.result = r.result;
    o.order.leftoverKg = r.leftover;
    o.order.shortageKg = r.shortage;
    o.order.notes = r.notes;
    t = productionHistoryCardTexts(o, names, QDate(2026, 3, 9));
    EXPECT_EQ(t.reviewLabel, QString::fromUtf8(r.label));
    EXPECT_EQ(t.notes, QString::fromUtf8(r.shownNotes));
  }
  // A mass type without a display name falls back to its raw id.
  o.order.massTypeId = QStringLiteral("especial");
  EXPECT_EQ(productionHistoryCardTexts(o, names, QDate(2026, 3, 9)).heading, QStringLiteral("especial"));
}

}  // namespace

// The rules behind the order dialogs, and the register and reprint runs over
// temp databases with the viewer faked.

#include "../printing/recording_viewer_launcher.h"
#include "../production_model/production_data_fixture.h"
#include "../production_model/production_model_samples.h"

#include "store/engine/app_database.h"
#include "state/printing/print_output_provider.h"
#include "state/catalog/products_provider.h"
#include "state/production/production_order_entry.h"
#include "state/production/production_order_provider.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

using namespace production_samples;
namespace pe = production_entry;

domain::Product product(qint64 id, const QString& name, std::optional<QString> barcode = std::nullopt) {
  domain::Product p;
  p.id = id;
  p.name = name;
  p.barcode = std::move(barcode);
  return p;
}

// Returns the ids as text, not the names, so an expected list can be written as short strings in
// result order.
QStringList names(const QList<domain::Product>& products) {
  QStringList out;
  for (const auto& p : products) out << QString::number(p.id);
  return out;
}

TEST(ProductionEntryRulesTest, TheOrderSearchOffersAtMostEightCalibratedProductsNotYetAdded) {
  QList<domain::Product> catalogue;
  QList<ProductionCoefficient> calibrated;
  // 12, 120…129 and 1200 begin with 12; 7 has it in its name, 8 in its barcode.
  for (qint64 id : {12, 120, 121, 122, 123, 124, 125, 126, 127, 1200}) {
    // The number in the name is derived so that it never contains "12": id 12 gives "Pan 1036" and
    // id 1200 gives "Pan 4600". These products can therefore match by id only.
    catalogue << product(id, QStringLiteral("Pan %1").arg(id * 3 + 1000));
    calibrated << coefficient(id, 0.1);
  }
  // Each prepend goes in front of the last, so the catalogue ends up starting 5, 9, 7, 8, 12, 120.
  // The result is expected in this order.
  catalogue.prepend(product(8, QStringLiteral("Galleta"), QStringLiteral("7441200")));
  catalogue.prepend(product(7, QStringLiteral("Rosca 12 pzas")));
  catalogue.prepend(product(9, QStringLiteral("Manita 12")));  // not calibrated here
  catalogue.prepend(product(5, QStringLiteral("Dona 12")));    // pending
  // Product 5 is listed but has no coefficient yet, while product 9 isn't listed at all. Both
  // match "12" by name and both must be left out.
  calibrated << coefficient(7, 0.2) << coefficient(8, 0.2) << coefficient(5, std::nullopt);
  const ProductionMassTypeCalibration type = massType(QStringLiteral("danesa"), 0.5, calibrated);
  const QList<SelectedProductionItem> selected{{12, QStringLiteral("Pan"), coefficient(12, 0.1), 1, std::nullopt}};

  // The query is trimmed first. Product 12 is already selected, which leaves eleven matches: 7, 8,
  // 120 to 127 and 1200. The first eight in catalogue order are kept, so 126, 127 and 1200 are
  // cut.
  EXPECT_EQ(names(pe::filteredProducts(catalogue, selected, &type, QStringLiteral(" 12 "))),
            QStringList({"7", "8", "120", "121", "122", "123", "124", "125"}));
  // A blank query offers nothing here, unlike the picker, which lists the whole catalogue for one.
  // A missing mass type gives an empty list too.
  EXPECT_TRUE(pe::filteredProducts(catalogue, {}, &type, QStringLiteral("   ")).isEmpty());
  EXPECT_TRUE(pe::filteredProducts(catalogue, {}, nullptr, QStringLiteral("12")).isEmpty());
  EXPECT_EQ(names(pe::filteredProducts(catalogue, {}, &type, QStringLiteral("ROSCA"))), QStringList({"7"}));

  // The highlight stops at both ends and doesn't wrap: in a list of three, moving down from 2
  // stays at 2. An empty list gives 0 for either direction.
  const struct {
    int index, delta, count, expected;
  } moves[] = {{0, -1, 3, 0}, {2, 1, 3, 2}, {0, 1, 3, 1}, {0, 1, 0, 0}, {0, -1, 0, 0}};
  for (const auto& m : moves) EXPECT_EQ(pe::moveHighlight(m.index, m.delta, m.count), m.expected);
  EXPECT_EQ(pe::resultSubtitle(coefficient(1, 1.0)), QStringLiteral("1.0 kg / lata"));
  EXPECT_EQ(pe::resultSubtitle(coefficient(1, 0.5, QStringLiteral("unidad"))), QStringLiteral("0.5 kg / unidad"));
}

TEST(ProductionEntryRulesTest, AnEditedOrderOpensWithTodaysCoefficientsAndCountsWhatWasDropped) {
  // The calibration differs from the one the order was made with: product 1 has moved from 0.35 to
  // 0.4 and product 2 has lost its coefficient.
  ProductionCalibration now = workedCalibration();
  now.massTypes[0].products[1].coefficientKg = std::nullopt;  // product 2 pending now
  now.massTypes[0].products[0].coefficientKg = 0.4;
  ProductionOrderWithItems order = workedOrder();
  order.items.push_back(order.items[0]);
  order.items[2].productId = 1;
  order.items[0].subProductBreakdownJson = QStringLiteral("{\"Frutas\":2,\"Carne\":1.5}");
  order.items[0].quantity = 7;
  order.items.erase(order.items.begin() + 2);
  const QHash<qint64, QString> catalogue;  // product 1 deleted since

  // Two items go in. Product 2 is dropped because it has no coefficient now. Product 1 stays,
  // although the empty catalogue can't name it and the name falls back to its id.
  const pe::Prefill filled = pe::prefill(order, &now, catalogue);
  ASSERT_EQ(filled.items.size(), 1);
  EXPECT_EQ(filled.massTypeId, std::optional<QString>(QStringLiteral("danesa")));
  EXPECT_EQ(filled.dropped, 1);
  EXPECT_EQ(filled.items[0].name, QStringLiteral("Producto #1"));
  // The coefficient comes from the current calibration, not from the 0.35 stored with the item;
  // only quantity and breakdown are taken from the order.
  EXPECT_EQ(filled.items[0].coefficient.coefficientKg, std::optional<double>(0.4));
  EXPECT_EQ(filled.items[0].quantity, 7);  // the stored quantity, not the sum
  EXPECT_EQ(filled.items[0].breakdown,
            std::optional<ProductionBreakdown>({{QStringLiteral("Frutas"), 2.0}, {QStringLiteral("Carne"), 1.5}}));
  EXPECT_EQ(pe::droppedMessage(filled.dropped),
            QStringLiteral("1 producto ya no está calibrado en esta masa y se quitó del pedido."));

  // No mass type has this id, so nothing can be matched: the type comes back empty and both items
  // count as dropped, which also exercises the plural message.
  order.order.massTypeId = QStringLiteral("integral");
  const pe::Prefill gone = pe::prefill(order, &now, catalogue);
  EXPECT_EQ(gone.massTypeId, std::nullopt);
  EXPECT_TRUE(gone.items.isEmpty());
  EXPECT_EQ(pe::droppedMessage(gone.dropped),
            QStringLiteral("2 productos ya no están calibrados en esta masa y se quitaron del pedido."));

  // A missing breakdown and an unreadable one give the same empty result, so bad stored text
  // doesn't stop an order from opening.
  EXPECT_EQ(pe::decodeBreakdown(std::nullopt), std::nullopt);
  EXPECT_EQ(pe::decodeBreakdown(QStringLiteral("not json")), std::nullopt);
  // Names get a capital first letter for display, and whole amounts lose their decimals while 1.5
  // keeps them.
  EXPECT_EQ(pe::breakdownLine(ProductionBreakdown{{QStringLiteral("frutas"), 2}, {QStringLiteral("carne"), 1.5}}),
            QStringLiteral("Frutas: 2 · Carne: 1.5"));
}

TEST(ProductionEntryRulesTest, QuantitiesAreReadStrictlyAndSteppedAboveZero) {
  // The flag selects half steps and decimal input; the number is the quantity the entry starts
  // from.
  const pe::QuantityEntry whole{false, 1};
  const pe::QuantityEntry halves{true, 1};
  EXPECT_EQ(whole.initialText(), QStringLiteral("1"));
  EXPECT_EQ(halves.initialText(), QStringLiteral("1.0"));
  // Filtering works on text while it is typed. The whole-number entry drops everything but digits,
  // so "2,5" becomes "25", and stops at four digits. The other entry keeps the decimal comma.
  EXPECT_EQ(whole.filter(QStringLiteral("12345")), QStringLiteral("1234"));
  EXPECT_EQ(whole.filter(QStringLiteral("2,5")), QStringLiteral("25"));
  EXPECT_EQ(halves.filter(QStringLiteral("2,5x")), QStringLiteral("2,5"));

  // Confirming is stricter than a general number parser, which could read "nan" or take "1e3" as
  // 1000. A comma counts as a decimal point, and the value must be above zero.
  const struct {
    const char* text;
    std::optional<double> confirmed;
  } typed[] = {{"2,5", 2.5},
               {"1234", 1234},
               {"0.3", 0.3},
               {"0", std::nullopt},
               {"", std::nullopt},
               {"1.2.3", std::nullopt},
               {"Infinity", std::nullopt},
               {"nan", std::nullopt},
               {"1e3", std::nullopt},
               {"-2", std::nullopt}};
  for (const auto& t : typed) EXPECT_EQ(halves.confirm(QString::fromUtf8(t.text)), t.confirmed) << t.text;

  // A step that would reach zero is refused with an empty result: 1 - 1 here, and 0.5 - 0.5 in the
  // half-step entry.
  EXPECT_EQ(whole.stepped(QStringLiteral("1"), -1), std::nullopt);
  EXPECT_EQ(whole.stepped(QStringLiteral("1"), +1), std::optional<QString>(QStringLiteral("2")));
  EXPECT_EQ(whole.stepped(QStringLiteral("5"), -1), std::optional<QString>(QStringLiteral("4")));
  EXPECT_EQ(halves.stepped(QStringLiteral("1.0"), -1), std::optional<QString>(QStringLiteral("0.5")));
  EXPECT_EQ(halves.stepped(QStringLiteral("0.5"), -1), std::nullopt);
  // A stepped whole value is written "1", although the same entry's initial text is "1.0".
  EXPECT_EQ(halves.stepped(QStringLiteral("0.5"), +1), std::optional<QString>(QStringLiteral("1")));
  // Text that can't be read counts as the initial quantity, so the step goes from 1 to 1.5.
  EXPECT_EQ(halves.stepped(QStringLiteral("abc"), +1),
            std::optional<QString>(QStringLiteral("1.5")));  // from the initial
}

TEST(ProductionEntryRulesTest, BreakdownsKeepTheSubProductsAboveZeroInTheirOrder) {
  // The first list decides which sub-products exist and in what order; the stored breakdown only
  // supplies starting amounts for names found in it.
  pe::BreakdownEntry entry({QStringLiteral("Frutas"), QStringLiteral("Carne")}, true,
                           ProductionBreakdown{{QStringLiteral("Pollo"), 3}, {QStringLiteral("Carne"), 1}});
  EXPECT_EQ(entry.quantity(0), 0);
  EXPECT_EQ(entry.quantity(1), 1);  // "Pollo" is no longer listed
  // A change that would go below zero is refused and the quantity stays at 0, so the steps that
  // follow start from there.
  EXPECT_FALSE(entry.update(0, -0.5));
  // Four half steps take Frutas from 0 to 2.0, and one more takes Carne from 1 to 1.5, for a total
  // of 3.5.
  for (int i = 0; i < 4; ++i) entry.update(0, entry.step());
  entry.update(1, entry.step());
  EXPECT_EQ(entry.total(), 3.5);
  EXPECT_EQ(entry.confirm(),
            std::optional<ProductionBreakdown>({{QStringLiteral("Frutas"), 2.0}, {QStringLiteral("Carne"), 1.5}}));
  // With every quantity at zero there is no breakdown at all, rather than an empty one. Once Carne
  // has an amount, Frutas is still left out because it is zero.
  pe::BreakdownEntry zero({QStringLiteral("Frutas"), QStringLiteral("Carne")}, false, std::nullopt);
  EXPECT_EQ(zero.confirm(), std::nullopt);
  zero.update(1, 1);
  EXPECT_EQ(zero.confirm(), std::optional<ProductionBreakdown>({{QStringLiteral("Carne"), 1.0}}));
}

TEST(ProductionEntryRulesTest, TheReviewNeedsAPreparedMassAndAPositiveAmountWhenOneIsTyped) {
  using R = std::optional<ProductionCloseResult>;
  // The result decides where the amount goes: "sobro" stores it as leftover, "falto" as shortage,
  // and "justa" ignores it. In the expected values the third field is the leftover, the fourth the
  // shortage and the last the notes.
  const struct {
    const char *prepared, *result, *amount, *notes;
    R expected;
  } cases[] = {
      {"12,5", "justa", "", "", ProductionCloseResult{12.5, "justa", std::nullopt, std::nullopt, std::nullopt}},
      {"12", "sobro", "0.8", "  ", ProductionCloseResult{12, "sobro", 0.8, std::nullopt, std::nullopt}},
      {"12", "falto", "", " faltó 1 ",
       ProductionCloseResult{12, "falto", std::nullopt, std::nullopt, QStringLiteral("faltó 1")}},
      {"12", "falto", "2", "", ProductionCloseResult{12, "falto", std::nullopt, 2.0, std::nullopt}},
      {"12", "justa", "2", "", ProductionCloseResult{12, "justa", std::nullopt, std::nullopt, std::nullopt}},
      {"0", "justa", "", "", std::nullopt},
      {"nan", "justa", "", "", std::nullopt},
      {"", "justa", "", "", std::nullopt},
      {"12", "sobro", "-1", "", std::nullopt},
      {"12", "sobro", "0", "", std::nullopt},
      {"12", "falto", "Infinity", "", std::nullopt},
  };
  // An empty amount is accepted, but one that is typed must be finite and above zero, or the whole
  // review is refused. The prepared mass is required in every case. Notes are trimmed, and blank
  // ones become empty.
  for (const auto& c : cases)
    EXPECT_EQ(pe::readClose(QString::fromUtf8(c.prepared), QString::fromUtf8(c.result), QString::fromUtf8(c.amount),
                            QString::fromUtf8(c.notes)),
              c.expected)
        << c.prepared << " " << c.result << " " << c.amount;
}

TEST(ProductionEntryRulesTest, ThePickerMatchesNamesAndIdsAndOffersToCreateTheLowerCasedQuery) {
  const QList<domain::Product> catalogue{product(7, QStringLiteral("Baguette")), product(12, QStringLiteral("Pan")),
                                         product(70, QStringLiteral("Pan 7 granos"), QStringLiteral("777"))};
  // The set holds ids to leave out. An empty query lists everything else, in catalogue order.
  EXPECT_EQ(names(pe::pickerProducts(catalogue, {12}, QString())), QStringList({"7", "70"}));
  EXPECT_EQ(names(pe::pickerProducts(catalogue, {}, QStringLiteral("7"))), QStringList({"7", "70"}));
  EXPECT_EQ(names(pe::pickerProducts(catalogue, {}, QStringLiteral(" PAN "))), QStringList({"12", "70"}));
  EXPECT_TRUE(pe::pickerProducts(catalogue, {7, 12, 70}, QString()).isEmpty());
  // Trimmed and lower-cased like the search text; a blank query leaves the quoted part out
  // altogether.
  EXPECT_EQ(pe::createRowText(QStringLiteral(" PAN ")), QStringLiteral("No existe \"pan\" — crear producto nuevo"));
  EXPECT_EQ(pe::createRowText(QStringLiteral("  ")), QStringLiteral("No existe — crear producto nuevo"));

  // The first flag chooses between registered and updated, the second tells whether the list was
  // printed. In all four cases the text says the order was stored, because printing comes after
  // storing.
  const struct {
    bool editing, printed;
    const char* text;
  } messages[] = {{false, true, "Producción registrada — pendiente de revisión"},
                  {false, false, "Producción registrada — no se pudo imprimir la lista"},
                  {true, true, "Producción actualizada — se imprimió la lista corregida"},
                  {true, false, "Producción actualizada — no se pudo imprimir la lista corregida"}};
  for (const auto& m : messages)
    EXPECT_EQ(productionRegistrationMessage(m.editing, m.printed), QString::fromUtf8(m.text));

  // Without a calibration a substitute type is built from the id: a display name, a 0.5 step and
  // no products. When the calibration does have the type, it is returned unchanged.
  EXPECT_EQ(pe::reprintMassType(nullptr, QStringLiteral("danesa")),
            (ProductionMassTypeCalibration{QStringLiteral("danesa"), QStringLiteral("Pasta danesa"), 0.5, {}}));
  const ProductionCalibration worked = workedCalibration();
  EXPECT_EQ(pe::reprintMassType(&worked, QStringLiteral("salada")), worked.massTypes[1]);
}

// ---- runs over a database ----------------------------------------------------------------

class ProductionRunsTest : public ProductionDataTest {
protected:
  // Members are initialised before the constructor body runs, so the recorder declared at the end
  // of the class already exists here. The provider uses the same object, which lets a test read
  // its calls and change its answer later.
  ProductionRunsTest() { ref().read(printOutputProvider).viewer = viewer; }

  // Two items, of which only the second has a breakdown, adding up to its quantity: 3 + 1 = 4.
  ProductionOrderDraft workedDraft() {
    const ProductionCalibration c = workedCalibration();
    ProductionOrderDraft draft;
    draft.calibrationVersion = c.calibrationVersion;
    draft.massType = c.massTypes[0];
    draft.items = {{1, QStringLiteral("Rollo"), c.massTypes[0].products[0], 10, std::nullopt},
                   {2, QStringLiteral("Pizzitas"), c.massTypes[0].products[1], 4,
                    ProductionBreakdown{{QStringLiteral("Jamón"), 3}, {QStringLiteral("Queso"), 1}}}};
    // The dereference relies on calculate() returning a value, which it does for this type and
    // these items: 3.82 kg, recommended as 4.0.
    draft.result = *pe::calculate(&c, QStringLiteral("danesa"), draft.items);
    return draft;
  }
  std::shared_ptr<RecordingViewerLauncher> viewer = std::make_shared<RecordingViewerLauncher>();
};

TEST_F(ProductionRunsTest, RegisteringStoresTheOrderThenPrintsItsListBestEffort) {
  activate(workedCalibration());
  const ProductionOrderDraft draft = workedDraft();
  EXPECT_DOUBLE_EQ(draft.result.recommendedKg, 4.0);
  const PrintOutcome printed = wait(registerProductionOrder(ref(), draft));
  EXPECT_TRUE(printed.handedOver());
  ASSERT_EQ(viewer->calls.size(), 1u);
  // The file name carries the mass type id and then digits that vary, so it is matched by pattern
  // and not by exact text.
  EXPECT_TRUE(QFileInfo(printed.filePath)
                  .fileName()
                  .contains(QRegularExpression(QStringLiteral("^produccion_danesa_\\d+\\.pdf$"))))
      << printed.filePath.toStdString();
  EXPECT_EQ(count(QStringLiteral("production_orders")), 1);
  // Only the item that came with a breakdown stores one; the other row has NULL.
  EXPECT_EQ(count(QStringLiteral("production_order_items"), QStringLiteral("sub_product_breakdown_json IS NOT NULL")),
            1);

  // A failed hand-off is the outcome: the order stands.
  viewer->answer.exitCode = 1;
  const PrintOutcome failed = wait(registerProductionOrder(ref(), draft));
  EXPECT_FALSE(failed.handedOver());
  EXPECT_EQ(count(QStringLiteral("production_orders")), 2);

  // A failed store throws and prints nothing.
  exec(QStringLiteral(
           "CREATE TRIGGER no_items BEFORE INSERT ON production_order_items BEGIN SELECT RAISE(ABORT, 'x'); END"),
       QStringLiteral("production_order_items"));
  // Drops the calls recorded by the two earlier registrations, so the emptiness check below speaks
  // for the failing one alone.
  viewer->calls.clear();
  // The trigger rejects the item insert. The order count staying at 2 shows that the order row was
  // rolled back with it.
  EXPECT_ANY_THROW(wait(registerProductionOrder(ref(), draft)));
  EXPECT_TRUE(viewer->calls.empty());
  EXPECT_EQ(count(QStringLiteral("production_orders")), 2);
}

TEST_F(ProductionRunsTest, EditingRewritesTheItemsAndAReprintUsesTheStoredFigures) {
  activate(workedCalibration());
  ProductionOrderDraft draft = workedDraft();
  wait(registerProductionOrder(ref(), draft));
  // The database holds one order at this point, so the query needs no condition.
  const qint64 id = run([](AppDatabase& d) {
    return d.customSelect(QStringLiteral("SELECT id FROM production_orders")).front().at(0).toInteger();
  });
  // Kept as the stored text, so the later comparison would notice even a change of format.
  const QString createdBefore = run([](AppDatabase& d) {
    return d.customSelect(QStringLiteral("SELECT created_at FROM production_orders")).front().at(0).toText();
  });
  // Setting this id is what turns the next registration into a rewrite of that order instead of a
  // new one.
  draft.editingOrderId = id;
  draft.items.removeLast();
  const ProductionCalibration worked = workedCalibration();
  // The old result still covers both products, so it is worked out again for the one left: 10 ×
  // 0.35 = 3.5 kg.
  draft.result = *pe::calculate(&worked, QStringLiteral("danesa"), draft.items);
  wait(registerProductionOrder(ref(), draft));
  EXPECT_EQ(count(QStringLiteral("production_order_items")), 1);
  EXPECT_EQ(run([](AppDatabase& d) {
              return d.customSelect(QStringLiteral("SELECT created_at FROM production_orders")).front().at(0).toText();
            }),
            createdBefore);

  // The dough type gone from the calibration: the reprint still goes out, under its display name.
  ProductionCalibration without = workedCalibration();
  without.calibrationVersion = QStringLiteral("1.0.1");
  without.massTypes.removeFirst();
  activate(without);
  // Built in memory with the stored order's id. It still names "danesa" and version 1.0.0, while
  // the active calibration now has only "salada".
  ProductionOrderWithItems order = workedOrder(id);
  // Forgets the calls from the two registrations, so the count of one below belongs to the
  // reprint.
  viewer->calls.clear();
  const PrintOutcome reprinted = wait(reprintProductionOrder(ref(), order));
  EXPECT_TRUE(reprinted.handedOver());
  EXPECT_EQ(viewer->calls.size(), 1u);
}

TEST_F(ProductionRunsTest, AProductFromTheFormTakesTheNextFreeIdAndTheDefaults) {
  ProductsNotifier& products = ref().read(productsProvider);
  // The product list arrives some time after the first read. Waiting for all three products gives
  // the new one a known place: ids 1 to 3 are taken, so it gets 4.
  waitUntil([&] { return products.state().size() == 3; });
  catalogue::ProductFormResult values;
  // Only name and price are filled in. The category 0, active and not favourite checked below are
  // the defaults, and the name keeps its capitals.
  values.name = QStringLiteral("PAN");
  values.price = 1200;
  const domain::Product added = wait(addProductFromForm(ref(), values));
  EXPECT_EQ(added.id, 4);
  EXPECT_EQ(added.name, QStringLiteral("PAN"));
  EXPECT_EQ(added.categoryId, std::optional<qint64>(0));
  EXPECT_EQ(added.price, 1200.0);
  EXPECT_TRUE(added.isActive);
  EXPECT_FALSE(added.isFavorite);
  EXPECT_EQ(count(QStringLiteral("products")), 4);
}

}  // namespace

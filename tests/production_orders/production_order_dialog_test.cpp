// The order dialogs offscreen, driven as a baker would: the new order with its
// search keys and entry dialogs, editing, the quantity, breakdown and picker
// dialogs, the detail with its review and reprint.

#include "production_orders_ui_fixture.h"

#include "base/async/detach.h"
#include "domain/production/production_mass_calculator.h"
#include "store/engine/app_database.h"
#include "state/production/production_order_provider.h"
#include "ui/production/new_production_order_dialog.h"
#include "ui/production/production_calibration_adjust_dialog.h"
#include "ui/production/production_detail_dialog.h"
#include "ui/production/production_entry_dialogs.h"
#include "ui/production/production_product_picker.h"
#include "ui/catalog/product_modal.h"
#include "ui/widgets/app_button.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

namespace {

using namespace production_samples;

// Drives the order dialogs with key presses and clicks on live widgets, then checks the outcome in
// the widgets, the snack bar, the recorded viewer calls and the rows of the temp database. A
// dialog opens as a coroutine whose task the test holds: the test waits until the dialog is the
// navigator's top popup, operates it, and then runs the task to its end to collect the result.
// Tests about orders activate a calibration first, since mass types and coefficients come from it.
// The picker index test stands apart and compares two plain computations without a window.
class ProductionOrderDialogTest : public ProductionUiTest {
protected:
  // Hands the running coroutine to the caller through `task`, which must be kept while the dialog
  // is in use and run to its end once it closes. Being top of the navigator and being ready are
  // separate states, so both are awaited before a test touches a widget.
  NewProductionOrderDialog* openOrder(QCoro::Task<void>* task, std::optional<ProductionOrderWithItems> editing = {}) {
    *task = showNewProductionOrderDialog(ref(), std::move(editing));
    auto* dialog = waitForTop<NewProductionOrderDialog>();
    waitUntil([&] { return dialog->mode() == QLatin1String("ready"); });
    return dialog;
  }
  // Emits activated() by hand because QComboBox sends that signal for a user's choice, not when
  // code sets the current index. The ASSERT leaves this helper alone: with an unknown id the test
  // is marked failed but its body carries on.
  void chooseMassType(NewProductionOrderDialog* dialog, const QString& id) {
    const int index = dialog->massTypeBox()->findData(id);
    ASSERT_GE(index, 0);
    emit dialog->massTypeBox()->activated(index);
  }
  // Types the query, takes the highlighted result with Enter and confirms `quantity`.
  void addByKeys(NewProductionOrderDialog* dialog, const QString& query, const QString& quantity) {
    // The count taken here makes the helper usable for a second or third product: the final wait
    // ends when the list has grown by exactly one, so an entry that adds no row fails there.
    const int before = int(dialog->items().size());
    dialog->searchField()->clear();
    QTest::keyClicks(dialog->searchField(), query);
    QTest::keyClick(dialog->searchField(), Qt::Key_Return);
    auto* entry = waitForTop<ProductionQuantityDialog>();
    testing_support::pumpEvents();  // the field takes the focus with its text selected
    // These keys replace the prefilled quantity because it is selected. Sent before the focus
    // settles, a "10" could end up next to the default 1 instead of replacing it.
    QTest::keyClicks(entry->field(), quantity);
    QTest::keyClick(entry->field(), Qt::Key_Enter);
    waitUntil([&] { return dialog->items().size() == before + 1; });
  }
  // Stores 10 of product 1 and 4 of product 2 without any dialog and returns the new order's id.
  // The order carries the version of workedCalibration() and the creator "ana", which later checks
  // look for. It does not activate the calibration; the tests do that themselves.
  qint64 storeWorkedOrder() {
    const ProductionCalibration c = workedCalibration();
    const auto result = ProductionMassCalculator().calculate(c, {{1, 10}, {2, 4}}, QStringLiteral("danesa"));
    return wait(ref()
                    .read(productionOrderNotifierProvider)
                    .createOrder(c.calibrationVersion, QStringLiteral("ana"), c.massTypes[0], result, std::nullopt));
  }
  ProductionOrderWithItems storedOrder(qint64 id) {
    // The subscription is held until the function returns, so the provider stays in use while its
    // list loads and while `orders` points into its state. The order is returned by value and so
    // outlives both.
    auto keep = ref().listen<FutureNotifier<std::vector<ProductionOrderWithItems>>>(recentProductionOrdersProvider,
                                                                                    [](auto&) {});
    const std::vector<ProductionOrderWithItems>* orders = nullptr;
    waitUntil([&] {
      orders = ref().read(recentProductionOrdersProvider).state().valueOrNull();
      return orders != nullptr;
    });
    for (const auto& o : *orders)
      if (o.order.id == id) return o;
    // ADD_FAILURE does not stop the test. The caller goes on with an empty order, and this message
    // is the one to read first when later checks fail as well.
    ADD_FAILURE() << "no order " << id;
    return {};
  }
  bool shows(QWidget* root, const QString& text) {
    // isVisible() is true when the label and its ancestors are shown, so a text inside a hidden
    // panel does not count. The match is on the whole text, not on a part of it.
    for (QLabel* l : root->findChildren<QLabel*>())
      if (l->text() == text && l->isVisible()) return true;
    return false;
  }
};

// Covers the full path from empty dialog to PDF. Ten Rollo and four Pizzitas need 3.820 kg, which
// the order recommends as 4.00 kg; the same figure is then looked up in the stored row as 4.0.
TEST_F(ProductionOrderDialogTest, TheWorkedOrderRegistersThroughTheKeysAndPrintsItsList) {
  activate(workedCalibration());
  waitForCalibration();
  QCoro::Task<void> shown;
  NewProductionOrderDialog* dialog = openOrder(&shown);
  EXPECT_EQ(dialog->registerButton()->isEnabled(), false);
  chooseMassType(dialog, QStringLiteral("danesa"));
  testing_support::pumpEvents();
  EXPECT_TRUE(shows(dialog, QStringLiteral("Sin productos agregados todavía.")));
  EXPECT_EQ(dialog->recommendedText(), QStringLiteral("0.00 kg"));
  QTest::keyClicks(dialog->searchField(), QStringLiteral("rol"));
  EXPECT_EQ(dialog->resultsTexts(), QStringList({QStringLiteral("Rollo · #1")}));
  // The "rol" typed above does not get in the way, because addByKeys clears the field before
  // typing its own query.
  addByKeys(dialog, QStringLiteral("rollo"), QStringLiteral("10"));
  EXPECT_EQ(dialog->resultsPanel(), nullptr);
  EXPECT_TRUE(dialog->searchField()->text().isEmpty());
  // This query is a product number, not a name: "2" finds Pizzitas by its id.
  addByKeys(dialog, QStringLiteral("2"), QStringLiteral("4"));
  testing_support::pumpEvents();
  EXPECT_TRUE(shows(dialog, QStringLiteral("Rollo")));
  EXPECT_EQ(dialog->itemRowTexts(),
            QStringList({QStringLiteral("Rollo · 10 lata"), QStringLiteral("Pizzitas · 4 unidad")}));
  EXPECT_EQ(dialog->recommendedText(), QStringLiteral("4.00 kg"));
  snapshot("order-items");
  dialog->registerButton()->click();
  // The task can finish because a successful registration closes the dialog. Running it before
  // looking at the viewer, the snack bar and the tables makes sure storing and printing are over.
  testing_support::runTask(std::move(shown));
  // Fatal on purpose of the next statement: front() on an empty list of calls would be undefined
  // behaviour.
  ASSERT_EQ(viewer->calls.size(), 1u);
  // The last argument given to the viewer is the path of the PDF; its name holds the mass type id
  // and a run of digits, matched by pattern since the number changes between runs.
  EXPECT_TRUE(QFileInfo(viewer->calls.front().arguments.last())
                  .fileName()
                  .contains(QRegularExpression(QStringLiteral("^produccion_danesa_\\d+\\.pdf$"))));
  EXPECT_EQ(snackText(), QStringLiteral("Producción registrada — pendiente de revisión"));
  EXPECT_EQ(count(QStringLiteral("production_orders"), QStringLiteral("recommended_kg = 4.0")), 1);
  EXPECT_EQ(count(QStringLiteral("production_order_items")), 2);
}

TEST_F(ProductionOrderDialogTest, ADoublePressStoresOneOrderAndAFailedPrintSaysSo) {
  activate(workedCalibration());
  waitForCalibration();
  // A nonzero exit code from the faked viewer stands for a failed print. The order must still be
  // stored, so the message reports both facts and takes the error role.
  viewer->answer.exitCode = 1;
  QCoro::Task<void> shown;
  NewProductionOrderDialog* dialog = openOrder(&shown);
  chooseMassType(dialog, QStringLiteral("danesa"));
  addByKeys(dialog, QStringLiteral("rollo"), QStringLiteral("3"));
  // The method is called directly because the disabled button would swallow a second click. A
  // QCoro task starts running at once, so the dialog is already busy when the call returns, before
  // any event is processed.
  auto first = dialog->registerOrder();
  EXPECT_TRUE(dialog->isBusy());
  EXPECT_FALSE(dialog->registerButton()->isEnabled());
  // Made while the first call is still in progress. It has to complete without storing anything,
  // which the single row counted below confirms.
  auto second = dialog->registerOrder();
  testing_support::runTask(std::move(first));
  testing_support::runTask(std::move(second));
  testing_support::runTask(std::move(shown));
  EXPECT_EQ(count(QStringLiteral("production_orders")), 1);
  EXPECT_EQ(snackText(), QStringLiteral("Producción registrada — no se pudo imprimir la lista"));
  EXPECT_EQ(snackRole(), SnackBarRole::error);
}

TEST_F(ProductionOrderDialogTest, AStoreFailureKeepsTheDialogOpenWithItsItems) {
  activate(workedCalibration());
  waitForCalibration();
  // The trigger aborts each insert into the orders table, so the failure comes from the database
  // itself and travels through the real storing code.
  exec(QStringLiteral(
           "CREATE TRIGGER no_orders BEFORE INSERT ON production_orders BEGIN SELECT RAISE(ABORT, 'x'); END"),
       QStringLiteral("production_orders"));
  QCoro::Task<void> shown;
  NewProductionOrderDialog* dialog = openOrder(&shown);
  chooseMassType(dialog, QStringLiteral("danesa"));
  addByKeys(dialog, QStringLiteral("rollo"), QStringLiteral("3"));
  // runTask passes on the exception thrown inside the task. After it the dialog must be usable
  // again: not busy, button enabled, item kept, and nothing sent to the viewer, since printing
  // follows a successful store.
  EXPECT_ANY_THROW(testing_support::runTask(dialog->registerOrder()));
  EXPECT_EQ(top<NewProductionOrderDialog>(), dialog);
  EXPECT_FALSE(dialog->isBusy());
  EXPECT_TRUE(dialog->registerButton()->isEnabled());
  EXPECT_EQ(dialog->items().size(), 1);
  EXPECT_TRUE(viewer->calls.empty());
}

TEST_F(ProductionOrderDialogTest, ArrowsClampAndEnterWithoutAMatchOpensTheProductForm) {
  ProductionCalibration c = workedCalibration();
  // Adds Bonete to the mass so that the letter "o" has two matches; with a single result the arrow
  // keys would have nowhere to move.
  c.massTypes[0].products << coefficient(3, 0.2);
  activate(c);
  waitForCalibration();
  QCoro::Task<void> shown;
  NewProductionOrderDialog* dialog = openOrder(&shown);
  chooseMassType(dialog, QStringLiteral("danesa"));
  QTest::keyClicks(dialog->searchField(), QStringLiteral("o"));  // Rollo and Bonete
  EXPECT_EQ(dialog->offered().size(), 2);
  const struct {
    Qt::Key key;
    int highlighted;
  } presses[] = {{Qt::Key_Up, 0}, {Qt::Key_Down, 1}, {Qt::Key_Down, 1}, {Qt::Key_Up, 0}};
  // The highlight starts at 0 and stays within 0 and 1. Up leaves it at 0, Down moves it to 1, a
  // second Down leaves it at 1 instead of wrapping, and Up returns it to 0.
  for (const auto& p : presses) {
    QTest::keyClick(dialog->searchField(), p.key);
    EXPECT_EQ(dialog->highlighted(), p.highlighted);
  }
  // A query of blanks counts as empty: no results panel, and Enter must not open the product form.
  // Events are pumped before the check so that a popup opened by mistake would have time to
  // appear.
  dialog->searchField()->setText(QStringLiteral("   "));
  EXPECT_EQ(dialog->resultsPanel(), nullptr);
  QTest::keyClick(dialog->searchField(), Qt::Key_Return);
  testing_support::pumpEvents();
  EXPECT_EQ(top<NewProductionOrderDialog>(), dialog);

  dialog->searchField()->setText(QStringLiteral("Croissant"));
  EXPECT_EQ(dialog->resultsTexts(), QStringList({QStringLiteral("No existe. Crear producto \"Croissant\"")}));
  QTest::keyClick(dialog->searchField(), Qt::Key_Return);
  auto* form = waitForTop<catalogue::ProductModalContainer>();
  // The form starts with an empty name here, unlike the one opened from the product picker, which
  // is filled with the typed query.
  EXPECT_TRUE(form->fields()->nameField()->text().isEmpty());
  form->fields()->nameField()->setText(QStringLiteral("Croissant"));
  form->fields()->priceField()->setText(QStringLiteral("900"));
  testing_support::runTask(form->saveProduct());
  waitUntil([&] { return top<NewProductionOrderDialog>() == dialog; });
  waitForSnack(QStringLiteral("Producto creado — ahora enlazalo en Calibraciones para poder usarlo en producción."));
  // Three products come with the fixture and the new one makes four. It is not added to the order,
  // because it has no coefficient in the calibration yet.
  EXPECT_EQ(count(QStringLiteral("products")), 4);
  EXPECT_TRUE(dialog->items().isEmpty());
}

TEST_F(ProductionOrderDialogTest, EditingDropsWhatIsNoLongerCalibratedAndSavesTheCorrection) {
  activate(workedCalibration());
  // Order matters: the production is stored and read back under the first calibration, and only
  // then is the second one activated, so the dialog meets an order older than the active version.
  const qint64 id = storeWorkedOrder();
  const ProductionOrderWithItems order = storedOrder(id);
  ProductionCalibration now = workedCalibration();
  now.calibrationVersion = QStringLiteral("1.0.1");
  // Without a coefficient the second product can no longer be calculated in this mass, so editing
  // must drop its row and keep the Rollo one.
  now.massTypes[0].products[1].coefficientKg = std::nullopt;
  activate(now);
  // waitForCalibration() would not do here, since it is satisfied by the earlier value. The wait
  // therefore asks for the new version by name; `v` points to an optional, hence the two checks
  // before reading it.
  waitUntil([&] {
    const auto* v = ref().read(activeProductionCalibrationProvider).state().valueOrNull();
    return v && *v && (*v)->calibration.calibrationVersion == QLatin1String("1.0.1");
  });
  QCoro::Task<void> shown;
  NewProductionOrderDialog* dialog = openOrder(&shown, order);
  EXPECT_FALSE(dialog->isPrefilling());
  EXPECT_EQ(dialog->massTypeId(), std::optional<QString>(QStringLiteral("danesa")));
  EXPECT_EQ(dialog->itemRowTexts(), QStringList({QStringLiteral("Rollo · 10 lata")}));
  EXPECT_EQ(snackText(), QStringLiteral("1 producto ya no está calibrado en esta masa y se quitó del pedido."));
  EXPECT_EQ(dialog->registerButton()->text(), QStringLiteral("Guardar cambios"));
  dialog->registerButton()->click();
  testing_support::runTask(std::move(shown));
  // The notice about the removed product may still be on screen, so this wait hides queued
  // messages until the right one shows.
  waitForSnack(QStringLiteral("Producción actualizada — se imprimió la lista corregida"));
  // Saving updates the order in place: still one order, with one item row instead of the former
  // two. The version moves to 1.0.1 while the creator stays "ana".
  EXPECT_EQ(count(QStringLiteral("production_orders")), 1);
  EXPECT_EQ(count(QStringLiteral("production_order_items")), 1);
  EXPECT_EQ(count(QStringLiteral("production_orders"),
                  QStringLiteral("calibration_version = '1.0.1' AND created_by = 'ana'")),
            1);
}

TEST_F(ProductionOrderDialogTest, ABreakdownOfTwoAndOneAndAHalfMakesThreeAndAHalf) {
  ProductionCalibration c = workedCalibration();
  ProductionCoefficient bonete = coefficient(3, 0.1, QStringLiteral("unidad"));
  bonete.allowFraction = true;
  // Having sub-products is what makes Enter open the breakdown instead of the plain quantity
  // dialog.
  bonete.subProducts = {QStringLiteral("frutas"), QStringLiteral("carne")};
  c.massTypes[0].products << bonete;
  activate(c);
  waitForCalibration();
  QCoro::Task<void> shown;
  NewProductionOrderDialog* dialog = openOrder(&shown);
  chooseMassType(dialog, QStringLiteral("danesa"));
  QTest::keyClicks(dialog->searchField(), QStringLiteral("bonete"));
  QTest::keyClick(dialog->searchField(), Qt::Key_Return);
  auto* breakdown = waitForTop<ProductionBreakdownDialog>();
  EXPECT_FALSE(breakdown->confirmButton()->isEnabled());
  breakdown->minusButton(0)->click();  // stays at 0
  // Each press adds 0.5, so four give 2 and the three below give 1.5, 3.5 in total. Had the minus
  // press gone below zero, the total would come out lower. All these values are exact in a double,
  // so plain equality is enough.
  for (int i = 0; i < 4; ++i) breakdown->plusButton(0)->click();
  for (int i = 0; i < 3; ++i) breakdown->plusButton(1)->click();
  EXPECT_EQ(breakdown->totalText(), QStringLiteral("3.5"));
  snapshot("breakdown");
  breakdown->confirmButton()->click();
  waitUntil([&] { return dialog->items().size() == 1; });
  EXPECT_EQ(dialog->items().front().quantity, 3.5);
  EXPECT_EQ(dialog->itemRowTexts(), QStringList({QStringLiteral("Bonete · 3.5 unidad | Frutas: 2 · Carne: 1.5")}));
}

// The second argument chooses between whole numbers and fractions. Whole mode starts at "1" and
// does not go below it; fraction mode starts at "1.0" and steps by 0.5.
TEST_F(ProductionOrderDialogTest, TheQuantityDialogKeepsFourDigitsAndRefusesWhatDoesNotRead) {
  auto whole = showProductionQuantityDialog(ref(), false, QStringLiteral("Rollo"));
  auto* dialog = waitForTop<ProductionQuantityDialog>();
  testing_support::pumpEvents();
  EXPECT_EQ(dialog->field()->text(), QStringLiteral("1"));
  dialog->minusButton()->click();
  EXPECT_EQ(dialog->field()->text(), QStringLiteral("1"));
  // The selected "1" is replaced and the fifth digit is not taken, leaving 1234, which is also the
  // value the task returns.
  QTest::keyClicks(dialog->field(), QStringLiteral("12345"));
  EXPECT_EQ(dialog->field()->text(), QStringLiteral("1234"));
  dialog->addButton()->click();
  EXPECT_EQ(testing_support::runTask(std::move(whole)), std::optional<double>(1234));

  auto halves = showProductionQuantityDialog(ref(), true, QStringLiteral("Rollo"));
  dialog = waitForTop<ProductionQuantityDialog>();
  EXPECT_EQ(dialog->field()->text(), QStringLiteral("1.0"));
  dialog->plusButton()->click();
  EXPECT_EQ(dialog->field()->text(), QStringLiteral("1.5"));
  for (const char* refused : {"0", "Infinity", "", "1.2.3"}) {
    // setText() does not run a validator as typing does, so the refusal is tested at confirmation.
    // The same dialog must remain on top after each text, ready for the next.
    dialog->field()->setText(QString::fromLatin1(refused));
    QTest::keyClick(dialog, Qt::Key_Return);
    EXPECT_EQ(top<ProductionQuantityDialog>(), dialog) << refused;
  }
  // A decimal comma reads like a point, so "2,5" returns 2.5.
  dialog->field()->setText(QStringLiteral("2,5"));
  QTest::keyClick(dialog->field(), Qt::Key_Enter);
  EXPECT_EQ(testing_support::runTask(std::move(halves)), std::optional<double>(2.5));

  auto dismissed = showProductionQuantityDialog(ref(), true, QStringLiteral("Rollo"));
  QTest::keyClick(waitForTop<ProductionQuantityDialog>(), Qt::Key_Escape);
  EXPECT_EQ(testing_support::runTask(std::move(dismissed)), std::nullopt);
}

// The set {1} leaves Rollo out of the rows. The query is trimmed and lower-cased for searching and
// for the create row, while the form receives it trimmed with its capitals: " PAN " shows as "pan"
// and becomes "PAN".
TEST_F(ProductionOrderDialogTest, ThePickerCreatesTheLowerCasedQueryWithTheNameAsTyped) {
  auto picking = showProductPickerDialog(ref(), {1});
  auto* picker = waitForTop<ProductionProductPicker>();
  EXPECT_EQ(picker->rowTexts(), QStringList({QStringLiteral("Pizzitas #2"), QStringLiteral("Bonete #3")}));
  QTest::keyClicks(picker->searchField(), QStringLiteral(" PAN "));
  EXPECT_EQ(picker->rowTexts(), QStringList({QStringLiteral("No existe \"pan\" — crear producto nuevo")}));
  picker->tapRow(0);
  auto* form = waitForTop<catalogue::ProductModalContainer>();
  EXPECT_EQ(form->fields()->nameField()->text(), QStringLiteral("PAN"));
  form->fields()->priceField()->setText(QStringLiteral("700"));
  testing_support::runTask(form->saveProduct());
  // Saving the form also completes the picker, which returns the newly stored product, so no
  // second choice is needed. Its id 4 follows the three products already there.
  const std::optional<domain::Product> picked = testing_support::runTask(std::move(picking));
  ASSERT_TRUE(picked.has_value());
  EXPECT_EQ(picked->name, QStringLiteral("PAN"));
  EXPECT_EQ(picked->id, 4);
}

// Uses pickerProducts() as the reference and requires the index to give the same products in the
// same order for each query. A change to the matching rule thus has to reach both.
TEST(ProductPickerIndexTest, OffersWhatTheRuleOffersWithoutMatchingAcrossNames) {
  const auto product = [](qint64 id, const char* name) {
    domain::Product p;
    p.id = id;
    p.name = QString::fromUtf8(name);
    p.barcode = QStringLiteral("7501");
    return p;
  };
  // The entries are chosen for edge cases. "ab" beside "cd" would match "bc" if names were joined
  // without a separator, "İ" becomes two code units in lower case, one id is the largest qint64,
  // and "pan pan pan" contains "pan pan" twice but may be listed once.
  const QList<domain::Product> catalogue{product(7, "Baguette"),     product(12, "Pan CASERO"),
                                         product(120, "Empanada"),   product(1200, "Café 12"),
                                         product(70, "ab"),          product(71, "cd"),
                                         product(3, "İrmik"),        product(9223372036854775807, "Queque"),
                                         product(5, "Pan 7 granos"), product(8, "pan pan pan")};
  const QSet<qint64> excluded{5};
  const ProductPickerIndex index(catalogue, excluded);
  // The long number has one digit more than the largest id and does not fit a qint64, so it must
  // be handled without overflow. The shared barcode 7501 shows whether both sides treat barcodes
  // alike.
  for (const char* query : {"",
                            "  ",
                            "12",
                            "120",
                            " PAN ",
                            "an",
                            "a",
                            "7",
                            "0",
                            "-",
                            "#1",
                            "é",
                            "CAFÉ",
                            "bc",
                            "i",
                            "9223372036854775807",
                            "92233720368547758070",
                            "pan pan",
                            "z",
                            "7501"}) {
    const QString q = QString::fromUtf8(query);
    QStringList expected, got;
    for (const domain::Product& p : production_entry::pickerProducts(catalogue, excluded, q)) expected << p.name;
    // offered() returns positions in the catalogue, not ids or products.
    for (qsizetype at : index.offered(q)) got << catalogue.at(at).name;
    EXPECT_EQ(got, expected) << query;
  }
  EXPECT_TRUE(ProductPickerIndex().offered(QString()).isEmpty());
}

TEST_F(ProductionOrderDialogTest, ThePickerTakesARowByClickOrEnterFollowsTheCatalogueAndEscapeLeavesIt) {
  auto clicked = showProductPickerDialog(ref(), {1});
  auto* picker = waitForTop<ProductionProductPicker>();
  waitUntil([&] { return picker->searchField()->hasFocus(); });
  QListView* list = picker->listView();
  // With Rollo excluded, row 1 is Bonete, whose id is 3. visualRect() is in viewport coordinates,
  // so the click goes to the viewport; an empty rectangle would mean the row has not been laid
  // out.
  const QRect second = list->visualRect(picker->rows()->index(1));
  ASSERT_FALSE(second.isEmpty());
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
  std::optional<domain::Product> picked = testing_support::runTask(std::move(clicked));
  ASSERT_TRUE(picked.has_value());
  EXPECT_EQ(picked->id, 3);

  auto entered = showProductPickerDialog(ref());
  picker = waitForTop<ProductionProductPicker>();
  QTest::keyClicks(picker->searchField(), QStringLiteral("piz"));
  EXPECT_EQ(picker->rowTexts(), QStringList({QStringLiteral("Pizzitas #2")}));
  picker->listView()->setFocus();
  QTest::keyClick(picker->listView(), Qt::Key_Down);
  QTest::keyClick(picker->listView(), Qt::Key_Return);
  picked = testing_support::runTask(std::move(entered));
  ASSERT_TRUE(picked.has_value());
  EXPECT_EQ(picked->name, QStringLiteral("Pizzitas"));

  // A product stored while the picker is open is offered at once; Escape on the list dismisses.
  auto dismissed = showProductPickerDialog(ref());
  picker = waitForTop<ProductionProductPicker>();
  QTest::keyClicks(picker->searchField(), QStringLiteral("PAN"));
  EXPECT_EQ(picker->rowTexts(), QStringList({QStringLiteral("No existe \"pan\" — crear producto nuevo")}));
  domain::Product fresh;
  fresh.id = 40;
  fresh.name = QStringLiteral("Pan de yema");
  wait(ref().read(productsProvider).addProduct(fresh));
  // The query is not typed again: the stored product alone must turn the create row into a product
  // row.
  waitUntil([&] { return picker->rowTexts() == QStringList({QStringLiteral("Pan de yema #40")}); });
  picker->listView()->setFocus();
  QTest::keyClick(picker->listView(), Qt::Key_Escape);
  EXPECT_EQ(testing_support::runTask(std::move(dismissed)), std::nullopt);
}

TEST_F(ProductionOrderDialogTest, TheReviewStoresJustaAndLeadsALeftoverToTheAdjustment) {
  activate(workedCalibration());
  const qint64 first = storeWorkedOrder();
  auto detail = showProductionDetailDialog(ref(), storedOrder(first));
  auto* dialog = waitForTop<ProductionDetailDialog>();
  EXPECT_EQ(dialog->buttonLabels(),
            QStringList({QStringLiteral("Reimprimir"), QStringLiteral("Editar"), QStringLiteral("Revisar resultado")}));
  EXPECT_TRUE(dialog->texts().contains(QStringLiteral("Pendiente de revisión")));
  EXPECT_TRUE(dialog->texts().contains(QStringLiteral("10 × Rollo")));
  dialog->button(QStringLiteral("Revisar resultado"))->click();
  auto* review = waitForTop<ProductionCloseDialog>();
  EXPECT_EQ(review->statTexts(), QStringList({QStringLiteral("3.820 kg"), QStringLiteral("4.00 kg")}));
  // The prepared mass is prefilled with the recommended 4.0, not the exact 3.820. No amount is
  // asked for until a result other than "justa" is chosen.
  EXPECT_EQ(review->preparedField()->text(), QStringLiteral("4.0"));
  EXPECT_FALSE(review->isAmountShown());
  for (const char* refused : {"0", "nan", ""}) {
    review->preparedField()->setText(QString::fromLatin1(refused));
    review->confirm();
    EXPECT_EQ(top<ProductionCloseDialog>(), review) << refused;
  }
  review->preparedField()->setText(QStringLiteral("12,5"));
  review->confirm();
  // Confirming the review also closes the detail, which lets this task end. The later popup count
  // of 0 shows that "justa" does not lead to the adjustment.
  testing_support::runTask(std::move(detail));
  waitUntil([&] {
    return count(QStringLiteral("production_orders"), QStringLiteral("result = 'justa' AND prepared_kg = 12.5")) == 1;
  });
  testing_support::pumpEvents();
  EXPECT_EQ(navigator_->popupCount(), 0);

  const qint64 second = storeWorkedOrder();
  auto again = showProductionDetailDialog(ref(), storedOrder(second));
  dialog = waitForTop<ProductionDetailDialog>();
  dialog->button(QStringLiteral("Revisar resultado"))->click();
  review = waitForTop<ProductionCloseDialog>();
  review->chip(QStringLiteral("sobro"))->click();
  EXPECT_EQ(review->amountQuestion(), QStringLiteral("¿Cuánto aproximadamente sobró?"));
  review->amountField()->setText(QStringLiteral("-1"));
  review->confirm();
  EXPECT_EQ(top<ProductionCloseDialog>(), review);
  review->amountField()->setText(QStringLiteral("0.8"));
  snapshot("review");
  review->confirm();
  auto* adjust = waitForTop<ProductionCalibrationAdjustDialog>();
  EXPECT_EQ(adjust->model().approxKg(), std::optional<double>(0.8));
  // The result is already stored while the adjustment is open, so choosing "later" loses nothing
  // of the review.
  EXPECT_EQ(count(QStringLiteral("production_orders"), QStringLiteral("result = 'sobro' AND leftover_kg = 0.8")), 1);
  adjust->laterButton()->click();
  testing_support::runTask(std::move(again));
}

TEST_F(ProductionOrderDialogTest, AReviewedOrderOffersOnlyReprintAndAFailedReprintSaysSo) {
  activate(workedCalibration());
  const qint64 id = storeWorkedOrder();
  // Closes the order with 12 kg prepared, no leftover, 0.5 kg missing and a note; the detail must
  // show these values and no longer offer editing or review.
  wait(ref()
           .read(productionOrderNotifierProvider)
           .closeOrder(id, 12, QStringLiteral("falto"), std::nullopt, 0.5, QStringLiteral("faltó 1 francés")));
  viewer->answer.exitCode = 1;
  auto detail = showProductionDetailDialog(ref(), storedOrder(id));
  auto* dialog = waitForTop<ProductionDetailDialog>();
  EXPECT_EQ(dialog->buttonLabels(), QStringList({QStringLiteral("Reimprimir")}));
  const QStringList texts = dialog->texts();
  for (const char* shown : {"Masa preparada", "12.0 kg", "Faltó", "Faltante aprox.", "0.5 kg", "faltó 1 francés",
                            "Calibración usada: v1.0.0", "Registrado por: ana"})
    EXPECT_TRUE(texts.contains(QString::fromUtf8(shown))) << shown;
  EXPECT_FALSE(texts.contains(QStringLiteral("Pendiente de revisión")));
  snapshot("detail-reviewed");
  testing_support::runTask(dialog->reprint());
  EXPECT_EQ(viewer->calls.size(), 1u);
  EXPECT_EQ(snackText(), QStringLiteral("No se pudo imprimir la lista."));
  EXPECT_EQ(snackRole(), SnackBarRole::error);
  EXPECT_EQ(top<ProductionDetailDialog>(), dialog);
  // A failed reprint leaves the detail open, and its task waits for it to close. The popups
  // therefore have to go before the task is run, or it would not finish.
  navigator_->popAllPopups();
  testing_support::runTask(std::move(detail));
}

}  // namespace

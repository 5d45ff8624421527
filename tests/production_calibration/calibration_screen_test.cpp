// The calibration page offscreen over a temp database: the draft with its
// banner and leave question, the coefficient dialog, the files and versions.

#include "data/production/production_calibration_repository.h"
#include "../production_model/production_model_samples.h"
#include "production_page_fixture.h"

#include "base/io/file_bytes.h"
#include "domain/production/production_mass_calculator.h"
#include "data/production/production_calibrations_dao.h"
#include "data/production/production_order_repository.h"
#include "state/catalog/products_provider.h"
#include "state/production/production_calibration_providers.h"
#include "state/production/unsaved_changes_guard_provider.h"
#include "ui/production/calibration/calibration_coefficient_dialog.h"
#include "ui/production/calibration/calibration_screen.h"
#include "ui/production/calibration/calibration_versions_dialog.h"
#include "ui/production/calibration_diff_dialog.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/navigator.h"
#include "ui/shell/snack_bar_host.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/app_dialog.h"

#include <engine/channels.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

namespace {

using namespace production_samples;
namespace channels = engine::channels;

// Each test starts from a database that already holds one calibration version, so a single
// activate() gives two rows and every count below includes that first one.
class CalibrationScreenTest : public ProductionPageTest {
protected:
  // Waits for the catalogue's three products. Card names such as "Rollo" and the import check for
  // unknown product ids depend on it, so a test that ran earlier would see an empty catalogue.
  CalibrationScreenTest() {
    ref().read(productsProvider);
    waitUntil([&] { return ref().read(productsProvider).state().size() == 3; });
  }

  // The page pushed over the production page, once it shows a calibration.
  CalibrationScreen* open(const QString& version) {
    // The navigator owns the page from pushPage() on and deletes it when its route closes, so the
    // returned pointer is good only while the page is open. base() is tested before it is read
    // because the calibration arrives later. With no active calibration this wait could not end.
    auto* page = new CalibrationScreen(ref());
    navigator_->pushPage(QStringLiteral("/produccion/calibraciones"), page);
    waitUntil([&] { return page->draft().base() && page->draft().base()->calibrationVersion == version; });
    return page;
  }
  // The provider's state is the leave question itself, a callable. It converts to false when no
  // page has one registered.
  bool guardHeld() { return bool(ref().read(unsavedChangesGuardProvider).state()); }
  // Returns a copy from the draft, not from the stored base, so a test can change a field and hand
  // it back through updateCoefficient(). Nothing is checked on the way: the draft must be loaded
  // and hold the product under "danesa".
  ProductionCoefficient danesa(CalibrationScreen* page, qint64 productId) {
    return *page->draft().draft()->massType(QStringLiteral("danesa"))->coefficientFor(productId);
  }
  // Reads the table directly, past the page and its providers. Rows come newest first, so front()
  // is the version stored last.
  std::vector<ProductionCalibrationRow> versions() {
    return run([](AppDatabase& d) { return ProductionCalibrationsDao(d).getAllVersions(); });
  }
  QString file(const char* name) { return platform.tempDir() + QLatin1Char('/') + QString::fromLatin1(name); }
};

TEST_F(CalibrationScreenTest, AnEditAndItsUndoShowAndHideTheBannerAndTheGuard) {
  activate(calibration(QStringLiteral("1.0.3"), {massType(QStringLiteral("danesa"), 0.5, {coefficient(1, 0.15)})}));
  CalibrationScreen* page = open(QStringLiteral("1.0.3"));
  EXPECT_FALSE(page->isBannerShown());
  EXPECT_FALSE(guardHeld());
  // 0.15 is the stored value. Typing it again must clear the unsaved state, which shows that the
  // draft is compared with its base and not merely marked as touched. The last step leaves the
  // page with a change for the removal below.
  const struct {
    double kg;
    bool unsaved;
  } steps[] = {{0.2, true}, {0.15, false}, {0.2, true}};
  for (const auto& s : steps) {
    ProductionCoefficient c = danesa(page, 1);
    c.coefficientKg = s.kg;
    page->updateCoefficient(QStringLiteral("danesa"), c);
    EXPECT_EQ(page->isBannerShown(), s.unsaved) << s.kg;
    EXPECT_EQ(guardHeld(), s.unsaved) << s.kg;
  }
  // The card already reads the draft: 0.2 is shown while the stored version still says 0.15.
  EXPECT_TRUE(page->cardTexts(QStringLiteral("danesa")).contains(QStringLiteral("0.2 kg/lata")));
  snapshot("calibration_banner");
  // A page that goes away without the question takes its question along.
  navigator_->removeRoute(navigator_->topPage());
  testing_support::pumpEvents();
  EXPECT_FALSE(guardHeld());
}

// Runs the same save twice, first through saveDraft() with the comparison declined, then through
// the banner button with it applied.
TEST_F(CalibrationScreenTest, SavingTheDraftStoresTheNextPatchVersionAfterTheComparison) {
  activate(calibration(QStringLiteral("1.0.3"), {massType(QStringLiteral("danesa"), 0.5, {coefficient(1, 0.15)})}));
  CalibrationScreen* page = open(QStringLiteral("1.0.3"));
  ProductionCoefficient c = danesa(page, 1);
  c.coefficientKg = 0.25;
  page->updateCoefficient(QStringLiteral("danesa"), c);

  // Declined: nothing stored, the banner and the draft stay.
  auto declined = page->saveDraft();
  // saveDraft() is suspended on the comparison here. The click answers it, and runTask() then
  // carries the task to its end.
  QTest::mouseClick(waitForTop<CalibrationDiffDialog>()->cancelButton(), Qt::LeftButton);
  testing_support::runTask(std::move(declined));
  EXPECT_EQ(versions().size(), 2u);
  EXPECT_TRUE(page->isBannerShown());

  // The button starts its own save and gives the test no task to run, so the end is recognised by
  // the page's state: no unsaved changes and no saving in progress.
  QTest::mouseClick(page->bannerButton(), Qt::LeftButton);
  QTest::mouseClick(waitForTop<CalibrationDiffDialog>()->applyButton(), Qt::LeftButton);
  waitUntil([&] { return !page->hasUnsavedChanges() && !page->isSaving(); });
  const std::vector<ProductionCalibrationRow> rows = versions();
  ASSERT_EQ(rows.size(), 3u);
  // Only the last part of the version is raised, from 1.0.3 to 1.0.4.
  EXPECT_EQ(rows.front().version, QStringLiteral("1.0.4"));
  EXPECT_EQ(rows.front().source, QStringLiteral("manual_edit"));
  EXPECT_TRUE(rows.front().isActive);
  // Parses the stored text again, so the edit is proved to be in the saved JSON and not just in
  // the page's memory.
  EXPECT_EQ(ProductionCalibration::fromJsonText(rows.front().calibrationJson).massTypes[0].products[0].coefficientKg,
            0.25);
  EXPECT_FALSE(page->isBannerShown());
  EXPECT_FALSE(guardHeld());
  EXPECT_EQ(snackText(), QStringLiteral("Calibración v1.0.4 aplicada"));
  // The watch's delivery of the row just stored changes nothing.
  waitUntil([&] { return page->draft().baseRowId() == rows.front().id; });
  // Lets further deliveries arrive before the last check, so a late one that put the old version
  // back would be noticed.
  testing_support::pumpEvents();
  EXPECT_EQ(page->versionText(), QStringLiteral("Versión activa: v1.0.4"));
}

// Three roads lead to the same question: the navigator's pop, the registered guard and the back
// arrow. Only an answer may drop the draft; dismissing the question counts as staying.
TEST_F(CalibrationScreenTest, TheLeaveQuestionDiscardsOrKeepsTheDraft) {
  activate(calibration(QStringLiteral("1.0.3"), {massType(QStringLiteral("danesa"), 0.5, {coefficient(1, 0.15)})}));
  CalibrationScreen* page = open(QStringLiteral("1.0.3"));
  ProductionCoefficient c = danesa(page, 1);
  c.coefficientKg = 0.3;
  page->updateCoefficient(QStringLiteral("danesa"), c);

  // Any request to close the page (here the navigator's own pop) asks; a tap
  // outside the question keeps the page and its draft.
  EXPECT_FALSE(navigator_->pop());
  AppDialog* question = waitForTop<AppDialog>();
  EXPECT_EQ(question->confirmButton()->text(), QStringLiteral("Guardar"));
  EXPECT_EQ(question->cancelButton()->text(), QStringLiteral("Descartar"));
  snapshot("calibration_leave");
  QTest::mouseClick(navigator_->topRoute(), Qt::LeftButton, {}, QPoint(5, 5));
  // The dismissed question has to be gone before the top page is checked, and the pumped events
  // give a wrongly closed page the chance to disappear.
  waitUntil([&] { return navigator_->popupCount() == 0; });
  testing_support::pumpEvents();
  EXPECT_EQ(navigator_->topPage()->page(), page);
  EXPECT_TRUE(page->hasUnsavedChanges());

  // The sidebar's road: the registered question, answered "Descartar".
  const UnsavedChangesGuard guard = ref().read(unsavedChangesGuardProvider).state();
  // An empty guard must not be called, so the test stops here if none is registered.
  ASSERT_TRUE(guard);
  // Calling the guard opens the question and returns a task. Its result says whether leaving is
  // allowed: true after "Descartar".
  auto asking = guard();
  QTest::mouseClick(waitForTop<AppDialog>()->cancelButton(), Qt::LeftButton);
  EXPECT_TRUE(testing_support::runTask(std::move(asking)));
  // On this road the page stays open, so discarding must put the draft back to its base and
  // release the guard by itself.
  EXPECT_FALSE(page->hasUnsavedChanges());
  EXPECT_FALSE(guardHeld());

  // The back arrow's road, "Descartar": the page closes, nothing was stored.
  page->updateCoefficient(QStringLiteral("danesa"), c);
  // Turns null when the page is deleted. From the click on, `page` may dangle, so the checks after
  // the wait use only the database and the provider.
  QPointer<CalibrationScreen> alive(page);
  QTest::mouseClick(page->backButton(), Qt::LeftButton);
  QTest::mouseClick(waitForTop<AppDialog>()->cancelButton(), Qt::LeftButton);
  waitUntil([&] { return !alive; });
  // Still the two rows from the start: discarding stores no version.
  EXPECT_EQ(versions().size(), 2u);
  EXPECT_FALSE(guardHeld());
}

TEST_F(CalibrationScreenTest, TheCoefficientDialogEditsACopyAndTheCardsShowTheDraft) {
  QList<ProductionCoefficient> eight;
  // Product 4 gets no coefficient, the rest get 0.1 times their id. Eight products are more than a
  // card lists, and one of them is pending.
  for (qint64 id = 1; id <= 8; ++id) eight << coefficient(id, id == 4 ? std::nullopt : std::optional<double>(0.1 * id));
  activate(
      calibration(QStringLiteral("2.0.0"), {massType(QStringLiteral("danesa"), 0.5, eight),
                                            massType(QStringLiteral("salada"), 0.5,
                                                     {coefficient(1, std::nullopt), coefficient(2, std::nullopt)})}));
  CalibrationScreen* page = open(QStringLiteral("2.0.0"));
  const QStringList card = page->cardTexts(QStringLiteral("danesa"));
  EXPECT_TRUE(card.contains(QStringLiteral("Pasta danesa")));
  EXPECT_TRUE(card.contains(QStringLiteral("Rollo")));
  EXPECT_TRUE(card.contains(QStringLiteral("Producto #6")));
  // A card lists the first six products and sums up the others: 8 - 6 = 2, hence "y 2 más" below.
  EXPECT_FALSE(card.contains(QStringLiteral("Producto #7")));
  EXPECT_TRUE(card.contains(QStringLiteral("y 2 más — tocá \"Editar\" para verlos todos")));
  // Comes from product 4, which lies within the six listed.
  EXPECT_TRUE(card.contains(QStringLiteral("Pendiente")));
  // Both products of this type lack a coefficient, so the count is 2.
  EXPECT_TRUE(page->cardTexts(QStringLiteral("salada")).contains(QStringLiteral("2 pend.")));
  snapshot("calibration_cards");

  // Edited: "0,45", Lata → Unidad, fractions, a sub-product typed twice.
  auto editing = page->editCoefficient(QStringLiteral("danesa"), 1);
  auto* dialog = waitForTop<CalibrationCoefficientDialog>();
  EXPECT_EQ(dialog->kgField()->text(), QStringLiteral("0.1"));
  EXPECT_TRUE(dialog->lataOption()->isSelected());
  // A negative weight does not close the dialog. The events are pumped first, so a dialog that did
  // close would no longer be on top.
  dialog->kgField()->setText(QStringLiteral("-1"));
  QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
  testing_support::pumpEvents();
  ASSERT_EQ(top<CalibrationCoefficientDialog>(), dialog);  // refused silently
  // The decimal comma is accepted; the saved value below is 0.45.
  dialog->kgField()->setText(QStringLiteral("0,45"));
  QTest::mouseClick(dialog->unidadOption(), Qt::LeftButton);
  dialog->fractionSwitch()->setChecked(true);
  EXPECT_TRUE(dialog->chipNames().isEmpty());
  // The choice of how a sub-product's quantity prints has no meaning without a sub-product, so its
  // row stays hidden while the chip list is empty.
  EXPECT_TRUE(dialog->inlineSwitch()->parentWidget()->isHidden());
  dialog->subProductField()->setFocus();
  // The first entry is stored as "Frutas", with a capital. The second, "FRUTAS", counts as the
  // same name whatever its case, so no second chip appears and the refused text stays in the
  // field.
  QTest::keyClicks(dialog->subProductField(), QStringLiteral("frutas"));
  QTest::keyClick(dialog->subProductField(), Qt::Key_Return);
  QTest::keyClicks(dialog->subProductField(), QStringLiteral("FRUTAS"));
  QTest::mouseClick(dialog->addSubProductButton(), Qt::LeftButton);
  EXPECT_EQ(dialog->chipNames(), QStringList{QStringLiteral("Frutas")});
  EXPECT_EQ(dialog->subProductField()->text(), QStringLiteral("FRUTAS"));
  // The subtitle previews the ticket line using the real sub-product name and a sample quantity of
  // 5. Switching the option off moves the quantity to the end of a dotted line.
  EXPECT_EQ(dialog->inlineSubtitle(), QStringLiteral("En el ticket: \"Frutas (5)\""));
  dialog->inlineSwitch()->setChecked(false);
  EXPECT_EQ(dialog->inlineSubtitle(), QStringLiteral("En el ticket: \"Frutas ........ 5\""));
  // Enter has two meanings in this field: with text it adds a sub-product, and when empty it saves
  // the dialog. The refused "FRUTAS" must be cleared first, or Enter would not save.
  dialog->subProductField()->clear();
  QTest::keyClick(dialog->subProductField(), Qt::Key_Return);  // Enter in the empty field saves
  testing_support::runTask(std::move(editing));
  // Read only after the task has ended, since the draft takes the dialog's values when
  // editCoefficient() resumes.
  const ProductionCoefficient saved = danesa(page, 1);
  EXPECT_EQ(saved.coefficientKg, 0.45);
  EXPECT_EQ(saved.unit, QStringLiteral("unidad"));
  EXPECT_TRUE(saved.allowFraction);
  EXPECT_EQ(saved.subProducts, QStringList{QStringLiteral("Frutas")});
  EXPECT_FALSE(saved.subProductQtyInline);
  EXPECT_TRUE(page->isBannerShown());

  // Closed by its icon after a change: the draft keeps the old unit.
  auto closing = page->editCoefficient(QStringLiteral("danesa"), 2);
  dialog = waitForTop<CalibrationCoefficientDialog>();
  // The unit changes inside the dialog's own copy, so closing by the icon drops it and product 2
  // keeps "lata".
  QTest::mouseClick(dialog->unidadOption(), Qt::LeftButton);
  QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
  testing_support::runTask(std::move(closing));
  EXPECT_EQ(danesa(page, 2).unit, QStringLiteral("lata"));
}

TEST_F(CalibrationScreenTest, AnOddUnitSelectsNoTileAndStaysUntilOneIsTapped) {
  ProductionCoefficient tray = coefficient(1, 0.5, QStringLiteral("bandeja"));
  // Built on its own, without page or navigator, because only the form's starting state matters
  // here.
  CalibrationCoefficientDialog dialog(tray, QStringLiteral("Rollo"), false);
  EXPECT_FALSE(dialog.lataOption()->isSelected());
  EXPECT_FALSE(dialog.unidadOption()->isSelected());
  // Neither tile stands for "bandeja", yet the form passes the unit through. Saving another field
  // must not turn it into one of the two known units.
  EXPECT_EQ(dialog.form().result()->unit, QStringLiteral("bandeja"));
}

// Takes one open page through every outcome of an import: unreadable text, JSON of the wrong
// shape, an invalid calibration and a valid one.
TEST_F(CalibrationScreenTest, ImportsAreCheckedComparedAndReplaceTheCopiesEvenUnderTheSameVersion) {
  activate(workedCalibration());
  CalibrationScreen* page = open(QStringLiteral("1.0.0"));
  // Leaves an unsaved 0.9 in the draft, so the import at the end has something to replace.
  ProductionCoefficient c = danesa(page, 1);
  c.coefficientKg = 0.9;
  page->updateCoefficient(QStringLiteral("danesa"), c);
  const QString path = file("calibracion.json");
  // The answer stays in force, so every import below picks this same path. Only the file's content
  // is rewritten between them.
  platform.answer(channels::kFileSelector, "openFile", path);

  // Damaged files: a Spanish reason, no crash, nothing stored.
  const struct {
    // Names the case in the trace of a failing check.
    const char* name;
    // A std::string because two cases are built at run time: 100,000 nested brackets, and a file
    // one byte over the limit. 1e400 is well-formed JSON but exceeds the largest double, about
    // 1.8e308. 18446744073709551615 is 2^64 - 1, too large for a signed 64-bit number.
    std::string text;
    // A fragment that must occur in the message, to tell the cases apart: all of them share the
    // same opening words.
    const char* reason;
  } broken[] = {
      {"not JSON", "{ roto", "formato JSON válido"},
      {"a number no double holds", R"({"schemaVersion": 1, "x": 1e400})", "fuera del rango"},
      {"beyond 64 bits", R"({"schemaVersion": 18446744073709551615})", "fuera del rango"},
      {"depth 100,000",
       std::string("{\"massTypes\":") + std::string(100'000, '[') + std::string(100'000, ']') + ",\"schemaVersion\":1}",
       "niveles de anidamiento"},
      {"truncated", R"({"schemaVersion": 1, "calibrationVersion": "1.)", "incompleto"},
      {"huge", std::string(ProductionCalibrationRepository::kMaxCalibrationFileBytes + 1, ' '), "demasiado grande"},
  };
  for (const auto& b : broken) {
    SCOPED_TRACE(b.name);
    writeFileBytes(path, b.text);
    testing_support::runTask(page->importCalibration());
    EXPECT_TRUE(snackText().startsWith(QStringLiteral("El archivo no es un JSON válido: El contenido")))
        << snackText().toStdString();
    EXPECT_TRUE(snackText().contains(QString::fromUtf8(b.reason))) << snackText().toStdString();
    // The JSON library's own exception text must not reach the user.
    EXPECT_FALSE(snackText().contains(QStringLiteral("json.exception")));
    // Without this the next case could pass on the message left by the one before, and the empty
    // text expected for the list would fail.
    snackBars_->clear();
  }
  // A list: nothing at all.
  writeFileBytes(path, "[1, 2]");
  // A list is sound JSON but no calibration object. The import ends without a message or a dialog.
  testing_support::runTask(page->importCalibration());
  EXPECT_EQ(snackText(), QString());
  // Invalid: every message under "Calibración inválida".
  writeFileBytes(path, R"({"schemaVersion": 1, "calibrationVersion": "uno", "massTypes": []})");
  auto refused = page->importCalibration();
  // The dialog is looked up as a plain QWidget, which matches any popup content, so its object
  // name is what identifies it.
  QWidget* invalid = waitForTop<QWidget>();
  ASSERT_EQ(invalid->objectName(), QStringLiteral("invalidCalibrationDialog"));
  QStringList shown;
  for (QLabel* l : invalid->findChildren<QLabel*>()) shown << l->text();
  EXPECT_EQ(shown.first(), QStringLiteral("Calibración inválida"));
  // The title and at least one message.
  EXPECT_GE(shown.size(), 2);
  closeDialog(invalid);
  testing_support::runTask(std::move(refused));
  // Neither the damaged files nor the refused one added a row.
  EXPECT_EQ(versions().size(), 2u);

  // Valid, under the active version's own text: stored as "imported"; the
  // page takes it although the version text did not change.
  ProductionCalibration same = workedCalibration();
  // Index 1 is product 2, read back as 0.11 at the end.
  same.massTypes[0].products[1].coefficientKg = 0.11;
  writeFileBytes(path, same.toJsonText(2).toStdString());
  auto importing = page->importCalibration();
  QTest::mouseClick(waitForTop<CalibrationDiffDialog>()->applyButton(), Qt::LeftButton);
  testing_support::runTask(std::move(importing));
  EXPECT_EQ(snackText(), QStringLiteral("Calibración v1.0.0 importada y aplicada"));
  const std::vector<ProductionCalibrationRow> rows = versions();
  // A third row under a version text that is already stored: an import adds a row and does not
  // overwrite the one with the same version.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows.front().source, QStringLiteral("imported"));
  // Waits for the row id because the version is "1.0.0" before and after, so waiting for the text
  // would succeed at once with the old calibration.
  waitUntil([&] { return page->draft().baseRowId() == rows.front().id; });
  // The draft's 0.9 for product 1 is gone: the imported calibration became both base and draft.
  EXPECT_FALSE(page->hasUnsavedChanges());
  EXPECT_EQ(danesa(page, 2).coefficientKg, 0.11);
  EXPECT_FALSE(page->isSaving());
}

// The number of labels in the refusal dialog must not grow with the number of faults in the file,
// or a large foreign file would build 100,000 widgets.
TEST_F(CalibrationScreenTest, AFileOfAHundredThousandUnknownProductsListsTheFirstFaultsAndCountsTheRest) {
  activate(workedCalibration());
  CalibrationScreen* page = open(QStringLiteral("1.0.0"));
  ProductionCalibration foreign =
      workedCalibration().withVersion(QStringLiteral("9.0.0"), QDateTime::currentDateTime());
  // A copy, not a reference: the loop appends to the same list, which may move its elements.
  const ProductionCoefficient model = foreign.massTypes[0].products[0];
  constexpr int kUnknown = 100'000;
  for (int i = 0; i < kUnknown; ++i) {
    ProductionCoefficient c = model;
    // Ids from 900,000,000 up lie far outside the three-product catalogue, so each added entry
    // gives exactly one fault.
    c.productId = 900'000'000 + i;
    foreign.massTypes[0].products.append(c);
  }
  const QString path = file("ajena.json");
  writeFileBytes(path, foreign.toJsonText().toStdString());
  platform.answer(channels::kFileSelector, "openFile", path);
  auto refused = page->importCalibration();
  QWidget* invalid = waitForTop<QWidget>();
  ASSERT_EQ(invalid->objectName(), QStringLiteral("invalidCalibrationDialog"));
  // The title, the first faults and one line for the rest: no label per fault.
  QStringList faults;
  for (QLabel* l : invalid->findChildren<QLabel*>())
    if (l->text().contains(QStringLiteral("no existe en el catálogo"))) faults << l->text();
  ASSERT_EQ(faults.size(), calibration_screen_texts::kShownInvalidErrors);
  // The space after the number pins the whole id; without it a longer id with the same beginning
  // would match too. It also shows that the faults keep the order of the file.
  EXPECT_TRUE(faults.first().contains(QStringLiteral("#900000000 ")));
  const QLabel* more = invalid->findChild<QLabel*>(QStringLiteral("invalidCalibrationMore"));
  ASSERT_TRUE(more);
  // The shown faults and this count together must give all 100,000, so no fault is dropped
  // unmentioned.
  EXPECT_EQ(more->text(), QStringLiteral("… y %1 más").arg(kUnknown - calibration_screen_texts::kShownInvalidErrors));
  closeDialog(invalid);
  testing_support::runTask(std::move(refused));
  EXPECT_EQ(versions().size(), 2u);
}

// The failure is forced inside the database, after the file was read, checked and accepted, so it
// takes the path of a real write error.
TEST_F(CalibrationScreenTest, AFailedStoreIsLoggedShownInRedAndEndsTheSaving) {
  activate(workedCalibration());
  CalibrationScreen* page = open(QStringLiteral("1.0.0"));
  // From here on SQLite aborts every insert into the table with this text. It is created after
  // activate(), which needs to insert its own version.
  exec(QStringLiteral("CREATE TRIGGER refuse_versions BEFORE INSERT ON production_calibrations "
                      "BEGIN SELECT RAISE(ABORT, 'disco lleno'); END"),
       QStringLiteral("production_calibrations"));
  ProductionCalibration next = workedCalibration().withVersion(QStringLiteral("2.0.0"), QDateTime::currentDateTime());
  const QString path = file("nueva.json");
  writeFileBytes(path, next.toJsonText(2).toStdString());
  platform.answer(channels::kFileSelector, "openFile", path);
  auto importing = page->importCalibration();
  QTest::mouseClick(waitForTop<CalibrationDiffDialog>()->applyButton(), Qt::LeftButton);
  testing_support::runTask(std::move(importing));
  EXPECT_TRUE(snackText().startsWith(QStringLiteral("Error: "))) << snackText().toStdString();
  // The database's reason is passed on to the user and not swallowed by a general message.
  EXPECT_TRUE(snackText().contains(QStringLiteral("disco lleno")));
  EXPECT_EQ(snackBars_->currentBar()->role, SnackBarRole::red);
  // The saving state must end on failure as well, or the page would stay busy with nothing
  // running.
  EXPECT_FALSE(page->isSaving());
  EXPECT_EQ(versions().size(), 2u);
}

TEST_F(CalibrationScreenTest, ExportsWriteTheStoredFiles) {
  activate(workedCalibration());
  CalibrationScreen* page = open(QStringLiteral("1.0.0"));
  // An unsaved 0.9 in the draft. The export is compared with the stored calibration, so a draft
  // value leaking into the file would fail the comparison.
  ProductionCoefficient c = danesa(page, 1);
  c.coefficientKg = 0.9;
  page->updateCoefficient(QStringLiteral("danesa"), c);  // not in the file

  // No save path has been answered yet, which the page treats as a cancelled choice.
  testing_support::runTask(page->exportCalibration());
  EXPECT_EQ(snackText(), QStringLiteral("Exportación cancelada"));
  snackBars_->clear();
  const QString target = file("calibracion.json");
  platform.answer(channels::kFileSelector, "getSavePath", target);
  testing_support::runTask(page->exportCalibration());
  EXPECT_EQ(snackText(), QStringLiteral("Calibración exportada"));
  snackBars_->clear();
  const QString golden = QStringLiteral(TALLORA_CALIBRATION_GOLDEN_DIR "/worked_calibration.json");
  // With the variable set, the reference file is rewritten from this run's export and the
  // comparison below then passes by construction. Look through the changed reference before
  // keeping it.
  if (qEnvironmentVariableIsSet("TALLORA_UPDATE_GOLDEN")) writeFileBytes(golden, readFileBytes(target).toStdString());
  // The whole text is compared, so a change in key order, indentation or number format counts as a
  // difference too.
  EXPECT_EQ(QString::fromUtf8(readFileBytes(target)), QString::fromUtf8(readFileBytes(golden)));

  // One order of the worked example, made at a fixed moment.
  const auto result =
      ProductionMassCalculator().calculate(workedCalibration(), {{1, 10}, {2, 4}}, QStringLiteral("danesa"));
  // Ten of product 1 and four of product 2 need 10 × 0.35 + 4 × 0.08 = 3.82 kg. The moment is
  // fixed because the history file contains the order, and the current time would make each run's
  // text differ.
  run([result](AppDatabase& d) {
    return ProductionOrderRepository(d).createOrder(QStringLiteral("1.0.0"), QStringLiteral("Ana"),
                                                    workedCalibration().massTypes[0], result, std::nullopt,
                                                    QDateTime(QDate(2026, 3, 5), QTime(6, 15)));
  });
  const QString history = file("historial.json");
  platform.answer(channels::kFileSelector, "getSavePath", history);
  testing_support::runTask(page->exportHistory());
  EXPECT_EQ(snackText(), QStringLiteral("Historial exportado"));
  const QString historyGolden = QStringLiteral(TALLORA_CALIBRATION_GOLDEN_DIR "/history.json");
  // The same switch rewrites the second reference file.
  if (qEnvironmentVariableIsSet("TALLORA_UPDATE_GOLDEN"))
    writeFileBytes(historyGolden, readFileBytes(history).toStdString());
  EXPECT_EQ(QString::fromUtf8(readFileBytes(history)), QString::fromUtf8(readFileBytes(historyGolden)));
}

TEST_F(CalibrationScreenTest, TheDetailPaintsTwoColumnGroupsAndATapEditsThatTile) {
  QList<ProductionCoefficient> set;
  // Written out because 0.1 * 3 in doubles gives 0.30000000000000004, not 0.3.
  const double kgs[] = {0.1, 0.2, 0.3, 0.4, 0.5};
  for (qint64 id = 1; id <= 5; ++id) set << coefficient(id, kgs[id - 1]);
  // Index 1 is product 2, "Pizzitas". It alone gets fractions and the validated status, so its
  // tile is told apart from the others by its text.
  set[1].allowFraction = true;
  set[1].status = ProductionCoefficientStatus::validated;
  activate(calibration(QStringLiteral("3.0.0"),
                       {massType(QStringLiteral("danesa"), 0.5,
                                 set + QList{coefficient(6, std::nullopt), coefficient(7, std::nullopt)})}));
  CalibrationScreen* page = open(QStringLiteral("3.0.0"));
  // The task stays suspended while the detail is open and is finished at the end of the test.
  auto showing = page->openMassTypeDetail(QStringLiteral("danesa"));
  QListView* rows = nullptr;
  // The predicate also sets `rows`, so the list is found once its popup is on top. The pointer
  // holds as long as that popup is open.
  waitUntil([&] {
    QWidget* shown = top<QWidget>();
    return shown && (rows = shown->findChild<QListView*>(QStringLiteral("massTypeDetailRows"))) != nullptr;
  });
  // Reads the model anew on each call, so the same lambda serves before and after the edit. A line
  // holds the texts of its tiles in a row: three for a set tile, two for a pending one, one for
  // the heading.
  const auto lines = [&] {
    QList<QStringList> out;
    for (int r = 0; r < rows->model()->rowCount(); ++r)
      out << rows->model()->index(r, 0).data(Qt::UserRole + 1).toStringList();
    return out;
  };
  // Five set tiles in two columns (even positions left), then the pending heading and one column.
  const QList<QStringList> expected{{"Rollo", "0.1 kg / lata", "Inicial", "Pizzitas",
                                     "0.2 kg / lata · admite fracciones", "Validado"},
                                    {"Bonete", "0.3 kg / lata", "Inicial", "Producto #4", "0.4 kg / lata", "Inicial"},
                                    {"Producto #5", "0.5 kg / lata", "Inicial"},
                                    {"PENDIENTES DE CALIBRACIÓN"},
                                    {"Producto #6", "Sin coeficiente todavía"},
                                    {"Producto #7", "Sin coeficiente todavía"}};
  EXPECT_EQ(lines(), expected);
  snapshot("calibration_detail");

  // The right tile of the first line is Pizzitas; a pending tile saved leaves the pending group.
  const QRect first = rows->visualRect(rows->model()->index(0, 0));
  // 40 pixels in from the right edge falls into the right-hand tile. The list has one index per
  // line, so the tile is chosen by the position within it, and 0.2 in the dialog confirms the
  // choice.
  QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, QPoint(first.right() - 40, first.center().y()));
  auto* dialog = waitForTop<CalibrationCoefficientDialog>();
  EXPECT_EQ(dialog->kgField()->text(), QStringLiteral("0.2"));
  QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
  // The dialog must be gone before the next click, which is meant for the list beneath it.
  waitUntil([&] { return top<CalibrationCoefficientDialog>() == nullptr; });
  const QRect pending = rows->visualRect(rows->model()->index(4, 0));
  QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, pending.center());
  dialog = waitForTop<CalibrationCoefficientDialog>();
  dialog->kgField()->setText(QStringLiteral("0,25"));
  QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
  // Six set tiles now fill three lines, followed by the heading and one pending tile: five lines
  // where there were six. The open detail follows the draft without being reopened.
  waitUntil([&] { return rows->model()->rowCount() == 5; });
  EXPECT_EQ(lines()[2],
            QStringList({"Producto #5", "0.5 kg / lata", "Inicial", "Producto #6", "0.25 kg / lata", "Inicial"}));
  EXPECT_EQ(lines()[4], QStringList({"Producto #7", "Sin coeficiente todavía"}));
  EXPECT_EQ(danesa(page, 6).coefficientKg, 0.25);
  // Closing the detail is what lets its task end. The other way round, runTask() would wait for a
  // dialog that nobody closes.
  navigator_->popAllPopups();
  testing_support::runTask(std::move(showing));
}

// Two activations after the first row give three versions, with 1.0.2 active on top.
TEST_F(CalibrationScreenTest, VersionsListNewestFirstAndRestoreMovesTheActiveMark) {
  activate(calibration(QStringLiteral("1.0.1"), {massType(QStringLiteral("danesa"), 0.5, {coefficient(1, 0.2)})}));
  activate(calibration(QStringLiteral("1.0.2"), {massType(QStringLiteral("danesa"), 0.5, {coefficient(1, 0.3)})}));
  CalibrationScreen* page = open(QStringLiteral("1.0.2"));
  auto listing = page->showVersionHistory();
  auto* list = waitForTop<CalibrationVersionsDialog>();
  const auto rows = list->rows();
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[0].title, QStringLiteral("v1.0.2"));
  // The active version cannot be restored onto itself, so its row offers no button and its
  // rectangle is empty.
  EXPECT_FALSE(rows[0].restorable);
  EXPECT_TRUE(rows[1].restorable);
  EXPECT_TRUE(rows[1].subtitle.startsWith(QStringLiteral("manual_edit — ")));
  // The subtitle ends with the date and time down to the milliseconds. Only the shape is checked,
  // since the moment differs from run to run.
  EXPECT_TRUE(rows[1].subtitle.contains(
      QRegularExpression(QStringLiteral("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}$"))));
  EXPECT_TRUE(list->restoreRect(0).isEmpty());
  ASSERT_FALSE(list->restoreRect(1).isEmpty());
  ASSERT_FALSE(list->restoreRect(2).isEmpty());
  snapshot("calibration_versions");
  // Enter on the active row asks nothing; on another it asks as a click does.
  list->listView()->setFocus();
  list->listView()->setCurrentIndex(list->listView()->model()->index(0, 0));
  QTest::keyClick(list->listView(), Qt::Key_Return);
  testing_support::pumpEvents();
  EXPECT_EQ(top<CalibrationVersionsDialog>(), list);
  // Moves from the active row to row 1, where Enter opens the question.
  QTest::keyClick(list->listView(), Qt::Key_Down);
  QTest::keyClick(list->listView(), Qt::Key_Return);
  AppDialog* ask = waitForTop<AppDialog>();
  QTest::mouseClick(ask->cancelButton(), Qt::LeftButton);
  // After "Cancelar" the list must be on top again before it can take the click.
  waitUntil([&] { return top<CalibrationVersionsDialog>() == list; });
  // The rectangle is in viewport coordinates, so the click goes to the viewport and not to the
  // list view itself.
  QTest::mouseClick(list->listView()->viewport(), Qt::LeftButton, {}, list->restoreRect(1).center());
  ask = waitForTop<AppDialog>();
  EXPECT_EQ(ask->confirmButton()->text(), QStringLiteral("Restaurar"));
  QTest::mouseClick(ask->confirmButton(), Qt::LeftButton);
  testing_support::runTask(std::move(listing));  // the list closed itself
  waitUntil([&] { return page->draft().base()->calibrationVersion == QStringLiteral("1.0.1"); });
  // 1.0.1 keeps its place at index 1 and only becomes active: restoring moves the mark and puts no
  // new version on top.
  EXPECT_EQ(versions()[1].isActive, true);
  // The mark was also taken from 1.0.2, so exactly one row is active.
  EXPECT_EQ(count(QStringLiteral("production_calibrations"), QStringLiteral("is_active = 1")), 1);
}

TEST_F(CalibrationScreenTest, WithoutAnActiveCalibrationOnlyTheMessageShows) {
  // Clears the mark on the row the database starts with. No calibration is activated in this test,
  // so none is left.
  exec(QStringLiteral("UPDATE production_calibrations SET is_active = 0"), QStringLiteral("production_calibrations"));
  // Pushed by hand because open() waits for a base calibration, which does not come here.
  auto* page = new CalibrationScreen(ref());
  navigator_->pushPage(QStringLiteral("/produccion/calibraciones"), page);
  waitUntil([&] { return page->mode() == QLatin1String("empty"); });
  EXPECT_EQ(page->messageText(), QStringLiteral("No hay ninguna calibración activa."));
}

}  // namespace

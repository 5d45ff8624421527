// The recipe list and its writes on a temp database, then the recipe page and
// the recipe form offscreen.

#include "../production_calibration/production_page_fixture.h"

#include "store/engine/app_database.h"
#include "data/production/recipe_repository.h"
#include "state/catalog/products_provider.h"
#include "state/production/recipe_provider.h"
#include "ui/production/recipes/recipe_form_dialog.h"
#include "ui/production/recipes/recipe_screen.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/navigator.h"
#include "ui/shell/snack_bar_host.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/app_dialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

namespace {

// Drives the recipe list, its card grid and its dialogs against a real temporary database. Tests
// write through the notifier and read back through the repository, so what the screen shows can be
// compared with what was stored. Loading, reloading and opening dialogs finish later than the call
// that starts them, so nearly every step waits for a visible condition before the next one. Dialog
// results arrive as tasks that are started first, left pending while the test works the widgets,
// and run to their end once the dialog closes.
Recipe bookRecipe(const char* name, QList<RecipeIngredient> ingredients = {}) {
  Recipe r;
  r.name = QString::fromUtf8(name);
  r.type = QStringLiteral("masa");
  r.scaleMode = QStringLiteral("personalizada");
  r.ingredients = std::move(ingredients);
  r.instructions = {QStringLiteral("Amasar")};
  r.createdAt = r.updatedAt = QDateTime(QDate(2025, 3, 5), QTime(9, 0));
  return r;
}

// The unit is always kg and both flags are off, so a test that expects another unit or a to-taste
// item must produce it through the dialog.
RecipeIngredient item(const char* name, double quantity = 1) {
  return RecipeIngredient{QString::fromUtf8(name), quantity, QStringLiteral("kg"), false, false};
}

class RecipeBookTest : public ProductionPageTest {
protected:
  // Reads the table through the repository, not through the provider, so a stale list on the
  // screen cannot hide what was written.
  std::vector<Recipe> stored() {
    return run([](AppDatabase& d) { return RecipeRepository(d).getAllRecipes(); });
  }
  // Waits for the write itself. The list's reload is a separate step, and tests that depend on it
  // must wait for it too.
  void store(const Recipe& r) { wait(ref().read(recipeNotifierProvider).save(r)); }
  RecipeScreen* open() {
    auto* page = new RecipeScreen(ref());
    navigator_->pushPage(QStringLiteral("/produccion/recetas"), page);
    // The page starts in "loading", and its rows and mode mean nothing until that has passed.
    waitUntil([&] { return page->mode() != QLatin1String("loading"); });
    return page;
  }
  static QStringList texts(RecipeScreen* page, int row) {
    return page->model()->index(row).data(RecipeListModel::TextsRole).toStringList();
  }
  // Clicks the drawn `zone` of card `row` once the grid has laid it out.
  void click(RecipeScreen* page, int row, int zone) {
    CardGridView* grid = page->grid();
    ItemZone z;
    // A card has no usable rectangle before layout, so the zone is measured again on each poll
    // until it is non-empty and lies fully inside the viewport. The capture by reference leaves
    // the last measurement in z for the click.
    waitUntil([&] {
      z = page->delegate()->zoneOf(grid, page->model()->index(row), zone);
      return grid->isVisible() && !z.rect.isEmpty() && grid->viewport()->rect().contains(z.rect);
    });
    // The event goes to the viewport because an item view takes its mouse input there, and the
    // zone's rectangle is in that widget's coordinates.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, z.rect.center());
  }
};

TEST_F(RecipeBookTest, WritesReloadTheListOnlyAfterTheyStored) {
  auto sub = ref().listen<FutureNotifier<std::vector<Recipe>>>(recipesProvider, [](auto&) {});
  // A null value means nothing has loaded yet. Waiting for non-null first makes the next line a
  // check of a loaded, empty list.
  waitUntil([&] { return ref().read(recipesProvider).state().valueOrNull() != nullptr; });
  EXPECT_TRUE(ref().read(recipesProvider).state().valueOrNull()->empty());
  store(bookRecipe("Pan"));
  waitUntil([&] {
    const auto* list = ref().read(recipesProvider).state().valueOrNull();
    return list && list->size() == 1;
  });
  // The copy read back carries the id the database gave it. That id makes the second save an
  // update; bookRecipe() sets none, so the first save inserted.
  Recipe saved = stored().front();
  const QDateTime created = saved.createdAt;
  saved.name = QStringLiteral("Pan casero");
  saved.updatedAt = QDateTime(QDate(2026, 1, 9), QTime(10, 0));
  store(saved);  // an update: no second row
  const std::vector<Recipe> after = stored();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after.front().id, saved.id);
  EXPECT_EQ(after.front().version, 1);
  EXPECT_EQ(after.front().createdAt, created);
  EXPECT_EQ(after.front().name, QStringLiteral("Pan casero"));

  // The trigger makes SQLite itself refuse the delete, so the failure comes from the database
  // after the request has passed through the notifier.
  exec(QStringLiteral(
           "CREATE TRIGGER refuse_recipes BEFORE DELETE ON recipes BEGIN SELECT RAISE(ABORT, 'bloqueada'); END"),
       QStringLiteral("recipes"));
  // The error must reach the caller, and both the loaded list and the table must still hold the
  // recipe afterwards.
  EXPECT_THROW(wait(ref().read(recipeNotifierProvider).deleteRecipe(*saved.id)), std::exception);
  EXPECT_EQ(ref().read(recipesProvider).state().valueOrNull()->size(), 1u);
  EXPECT_EQ(stored().size(), 1u);
}

TEST_F(RecipeBookTest, TheBookShowsItsStatesAndSearchesByName) {
  {
    RecipeScreen* empty = open();
    EXPECT_EQ(empty->mode(), QStringLiteral("empty"));
    EXPECT_EQ(empty->messageText(), QStringLiteral("No hay recetas todavía."));
    EXPECT_TRUE(empty->searchField()->isHidden());
    navigator_->pop();
  }
  // Six ingredients overflow a card: the first four are named, and Agua and Huevos are folded into
  // "y 2 más...".
  store(bookRecipe("Masa danesa",
                   {item("Harina"), item("Mantequilla"), item("Azúcar"), item("Sal"), item("Agua"), item("Huevos")}));
  store(bookRecipe("Pan de masa madre"));
  store(bookRecipe("Pizzitas"));
  RecipeScreen* page = open();
  ASSERT_EQ(page->mode(), QStringLiteral("list"));
  EXPECT_FALSE(page->searchField()->isHidden());
  ASSERT_EQ(page->model()->rowCount(), 3);
  EXPECT_TRUE(page->model()->index(0).data(RecipeListModel::EvenRole).toBool());
  EXPECT_FALSE(page->model()->index(1).data(RecipeListModel::EvenRole).toBool());
  // The cards are drawn: nothing is created per recipe.
  EXPECT_TRUE(page->grid()->viewport()->findChildren<QWidget*>().isEmpty());
  const QStringList first = texts(page, 0);
  EXPECT_TRUE(first.contains(QStringLiteral("Masa danesa")));
  EXPECT_TRUE(first.contains(QStringLiteral("Sal")));
  EXPECT_FALSE(first.contains(QStringLiteral("Agua")));
  EXPECT_TRUE(first.contains(QStringLiteral("y 2 más...")));
  EXPECT_TRUE(texts(page, 1).contains(QStringLiteral("Sin ingredientes cargados.")));
  snapshot("recipes_book");

  // Keys are sent one by one, so the filter runs on each partial text before it settles on the two
  // names containing "masa".
  QTest::keyClicks(page->searchField(), QStringLiteral(" MASA "));
  EXPECT_EQ(page->model()->rowCount(), 2);
  page->searchField()->setText(QStringLiteral("  xyz "));
  // "none" means that the search matched nothing, while "empty" means that there are no recipes at
  // all. Each has its own message.
  EXPECT_EQ(page->mode(), QStringLiteral("none"));
  EXPECT_EQ(page->messageText(), QStringLiteral("Sin resultados para \"  xyz \""));
}

TEST_F(RecipeBookTest, DeletingAsksFirstAndOnlyAYesDeletes) {
  store(bookRecipe("Pizzitas"));
  RecipeScreen* page = open();
  ASSERT_EQ(page->model()->rowCount(), 1);
  EXPECT_EQ(page->delegate()->zoneOf(page->grid(), page->model()->index(0), RecipeCardDelegate::kDelete).toolTip,
            QStringLiteral("Eliminar"));
  // A tap on the card away from its buttons edits; the delete button asks.
  click(page, 0, ClickableItemDelegate::kWholeItem);
  EXPECT_EQ(waitForTop<RecipeFormDialog>()->nameField()->text(), QStringLiteral("Pizzitas"));
  navigator_->popAllPopups();
  // The form has to be gone before the next click, which is aimed at the card beneath it.
  waitUntil([&] { return navigator_->popupCount() == 0; });
  click(page, 0, RecipeCardDelegate::kDelete);
  AppDialog* ask = waitForTop<AppDialog>();
  EXPECT_EQ(ask->confirmButton()->text(), QStringLiteral("Eliminar"));
  // Pressing near the corner of the route, outside the dialog, dismisses it. No answer has to
  // count as a no, so the recipe is still stored.
  QTest::mouseClick(navigator_->topRoute(), Qt::LeftButton, {}, QPoint(5, 5));  // closed without an answer
  waitUntil([&] { return navigator_->popupCount() == 0; });
  EXPECT_EQ(stored().size(), 1u);
  click(page, 0, RecipeCardDelegate::kDelete);
  QTest::mouseClick(waitForTop<AppDialog>()->confirmButton(), Qt::LeftButton);
  // The open page reaches "empty" by itself, which shows that the delete also refreshed the list.
  waitUntil([&] { return page->mode() == QLatin1String("empty"); });
  EXPECT_TRUE(stored().empty());
}

TEST_F(RecipeBookTest, TheFormEditsItsOwnCopyAndIngredientsMoveByTheirHandle) {
  Recipe existing = bookRecipe("Masa danesa", {item("Harina"), item("Agua"), item("Sal")});
  store(existing);
  // Read back so that the id, version and creation time compared at the end are the stored ones.
  existing = stored().front();
  // The task stays pending while the dialog is open and gives the saved recipe only when it is run
  // near the end.
  auto editing = showRecipeFormDialog(ref(), existing);
  auto* form = waitForTop<RecipeFormDialog>();
  ASSERT_NE(form, nullptr);
  snapshot("recipes_form");

  // The first row dropped below the last: second, third, first.
  QList<IngredientDragHandle*> handles = form->dragHandles();
  ASSERT_EQ(handles.size(), 3);
  QWidget* lastRow = handles[2]->parentWidget();
  // The drop point lies 10 pixels under the last row. It is kept in global coordinates because the
  // events go to the first handle, which needs it mapped into its own.
  const QPoint below = lastRow->mapToGlobal(QPoint(10, lastRow->height() + 10));
  const QPoint start = handles[0]->mapToGlobal(handles[0]->rect().center());
  // The drag is built by hand as press, move and release, all sent to the handle that was pressed,
  // as a mouse grab would deliver them. The move names no button as its cause but reports the left
  // one as held.
  QMouseEvent press(QEvent::MouseButtonPress, handles[0]->rect().center(), start, Qt::LeftButton, Qt::LeftButton, {});
  QCoreApplication::sendEvent(handles[0], &press);
  QMouseEvent move(QEvent::MouseMove, handles[0]->mapFromGlobal(below), below, Qt::NoButton, Qt::LeftButton, {});
  QCoreApplication::sendEvent(handles[0], &move);
  QMouseEvent release(QEvent::MouseButtonRelease, handles[0]->mapFromGlobal(below), below, Qt::LeftButton, Qt::NoButton,
                      {});
  QCoreApplication::sendEvent(handles[0], &release);
  QStringList order;
  for (const RecipeIngredient& i : form->form().ingredients) order << i.name;
  EXPECT_EQ(order, (QStringList{QStringLiteral("Agua"), QStringLiteral("Sal"), QStringLiteral("Harina")}));

  // Per kilo shows " x KG"; back to free quantities shows the unit.
  form->setScaleMode(QStringLiteral("porKilo"));
  EXPECT_TRUE(form->ingredientTexts().first().endsWith(QStringLiteral("1 x KG")));
  form->setScaleMode(QStringLiteral("personalizada"));
  EXPECT_TRUE(form->ingredientTexts().first().endsWith(QStringLiteral("1 kg")));

  // Linking a dough type clears the product link, and the reverse.
  form->setLinkMode(QStringLiteral("masa"));
  EXPECT_EQ(form->linkText(), QStringLiteral("Sin tipo de masa vinculado — tocá para elegir uno"));

  // An ingredient "A gusto" through its dialog.
  auto adding = form->addIngredient();
  auto* ingredient = waitForTop<IngredientDialog>();
  ingredient->nameField()->setText(QStringLiteral("Sal fina"));
  // Approximate is switched on first so that to taste has to turn it off and disable its chip.
  ingredient->setApproximate(true);
  ingredient->setToTaste(true);
  EXPECT_FALSE(ingredient->approximateChip()->isActive());
  EXPECT_FALSE(ingredient->approximateChip()->isChecked());
  ingredient->confirm();
  // Running the task to its end lets the form append the ingredient. Only then is the last entry
  // the new one, with quantity 0 and the kg that "personalizada" starts from.
  testing_support::runTask(std::move(adding));
  EXPECT_EQ(form->form().ingredients.last(),
            (RecipeIngredient{QStringLiteral("Sal fina"), 0, QStringLiteral("kg"), false, true}));

  form->nameField()->setText(QStringLiteral("   "));
  QTest::mouseClick(form->saveButton(), Qt::LeftButton);
  // Pending events are processed before counting popups, so a form that was about to close would
  // already be gone.
  testing_support::pumpEvents();
  ASSERT_EQ(navigator_->popupCount(), 1);  // a blank name stays silently
  form->nameField()->setText(QStringLiteral("Masa danesa fina"));
  QTest::mouseClick(form->saveButton(), Qt::LeftButton);
  const std::optional<Recipe> saved = testing_support::runTask(std::move(editing));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->id, existing.id);
  EXPECT_EQ(saved->version, existing.version);
  EXPECT_EQ(saved->createdAt, existing.createdAt);
  // Three original ingredients plus "Sal fina" make four.
  EXPECT_EQ(saved->ingredients.size(), 4);
  EXPECT_EQ(existing.ingredients.size(), 3);  // the caller's recipe untouched
}

TEST_F(RecipeBookTest, TheIngredientDialogRefusesQuantitiesThatDoNotRead) {
  // The dialog is opened without the recipe form, so one popup on the stack means that it is still
  // waiting.
  auto adding =
      showDialog<RecipeIngredient>(ref(), new IngredientDialog(std::nullopt, QStringLiteral("personalizada")));
  auto* dialog = waitForTop<IngredientDialog>();
  EXPECT_EQ(dialog->unitBox()->currentText(), QStringLiteral("kg"));
  dialog->nameField()->setText(QStringLiteral("Harina"));
  for (const char* refused : {"", "abc", "Infinity", "nan"}) {
    dialog->quantityField()->setText(QString::fromLatin1(refused));
    dialog->confirm();
    testing_support::pumpEvents();
    // A hard stop, because the following lines go on using the dialog, which must still be open.
    ASSERT_EQ(navigator_->popupCount(), 1) << refused;
  }
  dialog->quantityField()->setText(QStringLiteral("1,250"));
  // The chosen unit replaces the initial kg without touching the number: the result is 1.25 g, not
  // 1250 g.
  dialog->unitBox()->setCurrentText(QStringLiteral("g"));
  dialog->confirm();
  const std::optional<RecipeIngredient> added = testing_support::runTask(std::move(adding));
  ASSERT_TRUE(added);
  EXPECT_EQ(added->quantity, 1.25);
  EXPECT_EQ(added->unit, QStringLiteral("g"));
}

}  // namespace

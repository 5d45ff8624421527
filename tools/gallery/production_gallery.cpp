// The calibration and recipe pages and their dialogs for `gallery --dialog`:
// each page is pushed on the main layout's own navigator, as the production
// page does, then the dialog named is opened over it.

#include "gallery_dialogs.h"

#include "base/async/detach.h"
#include "state/production/production_calibration_providers.h"
#include "state/production/recipe_provider.h"
#include "ui/shell/main_layout.h"
#include "ui/production/calibration/calibration_coefficient_dialog.h"
#include "ui/production/calibration/calibration_screen.h"
#include "ui/production/recipes/recipe_form_dialog.h"
#include "ui/production/recipes/recipe_screen.h"
#include "ui/shell/dialogs.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

namespace {

// Returns the first widget in QApplication::allWidgets() whose dynamic type is T, or null when
// there is none. Qt gives that list no particular order, so the result is predictable only while a
// single T exists. Visibility is not tested, so a hidden widget matches too.
template <class T>
T* shownWidget() {
  for (QWidget* w : QApplication::allWidgets())
    if (auto* t = dynamic_cast<T*>(w)) return t;
  return nullptr;
}

// A fixed wait of 200 ms, not a signal that loading has ended. The timer has no context object, so
// `then` runs whatever widgets have gone in the meantime; it must hold what it needs by value.
void afterLoad(std::function<void()> then) { QTimer::singleShot(200, std::move(then)); }

// A null result means there is no main layout to push on, and callers must stop there. The layout
// is looked up before the page is created, so nothing is allocated in that case.
template <class Page>
Page* pushPage(Ref ref, const QString& location) {
  auto* layout = shownWidget<MainLayout>();
  if (!layout) return nullptr;
  auto* page = new Page(ref);
  layout->pages()->pushPage(location, page);
  return page;
}

// The name is read as UTF-8 because names carry accents, as in "Azúcar". The unit is read as
// Latin-1, so it has to stay plain ASCII or it would come out garbled.
RecipeIngredient galleryIngredient(const char* name, double quantity, const char* unit, bool approx = false,
                                   bool toTaste = false) {
  return RecipeIngredient{QString::fromUtf8(name), quantity, QString::fromLatin1(unit), approx, toTaste};
}

// Recipes differ only in name, type, scale mode and ingredients; the steps and the observation are
// shared. No id is set here, which leaves it to whoever needs one.
Recipe galleryRecipe(const char* name, const char* type, const char* mode, QList<RecipeIngredient> ingredients) {
  Recipe r;
  r.name = QString::fromUtf8(name);
  r.type = QString::fromLatin1(type);
  r.scaleMode = QString::fromLatin1(mode);
  r.ingredients = std::move(ingredients);
  r.instructions = {QStringLiteral("Mezclar los secos"), QStringLiteral("Agregar la mantequilla en cubos"),
                    QStringLiteral("Reposar 30 minutos en frío")};
  r.observations = QStringLiteral("Usar mantequilla bien fría.");
  // One clock reading fills both fields, so the recipe looks never edited since its creation.
  r.createdAt = r.updatedAt = QDateTime::currentDateTime();
  return r;
}

// The first recipe is the one the "form" dialog edits, so it carries the variety: an approximate
// amount, one to taste with quantity 0, and one counted in units. The last has no ingredients,
// which covers the empty list.
QList<Recipe> galleryRecipes() {
  return {galleryRecipe("Masa danesa", "masa", "porKilo",
                        {galleryIngredient("Harina", 500, "g"), galleryIngredient("Mantequilla", 250, "g"),
                         galleryIngredient("Azúcar", 80, "g", true), galleryIngredient("Sal", 0, "g", false, true),
                         galleryIngredient("Levadura", 20, "g"), galleryIngredient("Huevos", 2, "unidad")}),
          galleryRecipe("Pizzitas de jamón", "producto", "personalizada",
                        {galleryIngredient("Jamón", 0.5, "kg"), galleryIngredient("Queso", 0.75, "kg")}),
          galleryRecipe("Pan baguette", "masa", "personalizada", {})};
}

// Saves one recipe at a time: the next save starts only when the one before has finished, so they
// are stored in list order. The temporary list lives in the coroutine frame until the loop ends,
// which keeps `r` valid while a save is suspended.
QCoro::Task<void> storeRecipes(Ref ref) {
  for (const Recipe& r : galleryRecipes()) {
    auto saving = ref.read(recipeNotifierProvider).save(r);
    co_await std::move(saving);
  }
}

// Stores the recipes, pushes the page, then opens the dialog, so the page is created when its data
// is already saved. The parameters are taken by value because the coroutine is detached and
// outlives its caller's locals. A name without a branch, such as "page", leaves just the page.
QCoro::Task<void> openRecipes(Ref ref, QString dialog) {
  auto storing = storeRecipes(ref);
  co_await std::move(storing);
  auto* page = pushPage<RecipeScreen>(ref, QStringLiteral("/produccion/recetas"));
  if (!page) co_return;
  if (dialog == u"search") {
    // With the page as context, the timer is dropped if the page is destroyed first. The text has
    // blanks on both sides, and "xyz" occurs in none of the sample names.
    QTimer::singleShot(150, page, [page] { page->searchField()->setText(QStringLiteral("  xyz ")); });
  } else if (dialog == u"form") {
    // The list is built afresh, so this copy knows nothing of the ids given by the save above; 1
    // is assigned by hand.
    Recipe existing = galleryRecipes().front();
    existing.id = 1;
    // The lambda captures nothing on purpose: parameters are copied into the coroutine frame,
    // whereas captures would stay in the closure, a temporary that is gone at the end of this
    // statement while the dialog is still open.
    detach(
        [](Ref r, Recipe e) -> QCoro::Task<void> {
          auto showing = showRecipeFormDialog(r, e);
          co_await std::move(showing);
        }(ref, existing),
        QStringLiteral("gallery recipe form"));
  } else if (dialog == u"ingredient") {
    // The ingredient dialog opens straight over the page, without the recipe form beneath it. Its
    // values are passed as arguments for the same lifetime reason as in the form.
    detach(
        [](Ref r) -> QCoro::Task<void> {
          auto showing = showDialog<RecipeIngredient>(
              r, new IngredientDialog(galleryIngredient("Harina", 250, "g", true), QStringLiteral("personalizada")));
          co_await std::move(showing);
        }(ref),
        QStringLiteral("gallery ingredient"));
  }
}

// An empty `kg` means that no coefficient has been set, which is not the same as 0; products 4, 9
// and 10 use it.
ProductionCoefficient galleryCoefficientOf(qint64 productId, std::optional<double> kg, const char* unit,
                                           ProductionCoefficientStatus status = ProductionCoefficientStatus::initial) {
  ProductionCoefficient c;
  c.productId = productId;
  c.coefficientKg = kg;
  c.unit = QString::fromLatin1(unit);
  c.status = status;
  return c;
}

// Eight demo products in "danesa" (one pending), two pending in "salada", one in "dulce".
ProductionCalibration galleryPageCalibration() {
  using S = ProductionCoefficientStatus;
  ProductionCalibration c;
  c.calibrationVersion = QStringLiteral("1.0.3");
  c.createdAt = QDateTime::currentDateTime();
  const auto massType = [](const char* id, const char* name, QList<ProductionCoefficient> products) {
    ProductionMassTypeCalibration m;
    m.id = QString::fromLatin1(id);
    m.name = QString::fromUtf8(name);
    m.roundingStepKg = 0.5;
    m.products = std::move(products);
    return m;
  };
  // Order matters: openCalibration works on the first mass type and its first product, so "danesa"
  // has to stay in front and keep its products. "baguette" has none, which covers the empty mass
  // type.
  c.massTypes = {
      massType("danesa", "Pasta danesa",
               {galleryCoefficientOf(1, 0.15, "lata", S::validated), galleryCoefficientOf(2, 0.35, "lata", S::testing),
                galleryCoefficientOf(3, 0.08, "unidad"), galleryCoefficientOf(4, std::nullopt, "unidad"),
                galleryCoefficientOf(5, 1.0, "lata", S::needsReview), galleryCoefficientOf(6, 0.125, "unidad"),
                galleryCoefficientOf(7, 0.2, "unidad"), galleryCoefficientOf(8, 0.05, "unidad")}),
      massType("salada", "Masa salada",
               {galleryCoefficientOf(9, std::nullopt, "lata"), galleryCoefficientOf(10, std::nullopt, "unidad")}),
      massType("dulce", "Masa dulce", {galleryCoefficientOf(11, 0.6, "lata", S::validated)}),
      massType("baguette", "Baguette", {}),
  };
  // Chosen by position: index 2 is product 3, the one of 0.08 per "unidad". Reordering the list
  // above would move the flag to another product.
  c.massTypes[0].products[2].allowFraction = true;
  return c;
}

// The new version is stored in a detached task that nobody waits for. The page follows after 200
// ms and the dialog 200 ms after that, so the order rests on these delays, unlike openRecipes,
// which awaits its saves.
void openCalibration(Ref ref, const QString& dialog) {
  detach(
      [](Ref r) -> QCoro::Task<void> {
        auto storing = r.read(productionCalibrationNotifierProvider)
                           .applyNewVersion(galleryPageCalibration(), QStringLiteral("manual_edit"));
        co_await std::move(storing);
      }(ref),
      QStringLiteral("gallery calibration"));
  afterLoad([ref, dialog] {
    auto* page = pushPage<CalibrationScreen>(ref, QStringLiteral("/produccion/calibraciones"));
    if (!page) return;
    // The second delay gives the page time to fill its draft. If the draft is still missing or
    // empty by then, the page stays without a dialog.
    QTimer::singleShot(200, page, [ref, page, dialog] {
      const auto& draft = page->draft().draft();
      if (!draft || draft->massTypes.isEmpty()) return;
      const ProductionMassTypeCalibration& first = draft->massTypes.front();
      if (dialog == u"edited" && !first.products.isEmpty()) {
        ProductionCoefficient changed = first.products.front();
        // An unset coefficient counts as 0. With the sample's first product 0.15 becomes 0.20; an
        // unset one would become 0.05. The change is made on a copy and handed to the page, which
        // owns the draft.
        changed.coefficientKg = changed.coefficientKg.value_or(0) + 0.05;
        page->updateCoefficient(first.id, changed);
      } else if (dialog == u"detail") {
        detach(page->openMassTypeDetail(first.id), QStringLiteral("gallery detail"));
      } else if (dialog == u"versions") {
        detach(page->showVersionHistory(), QStringLiteral("gallery versions"));
      } else if (dialog == u"coefficient" && !first.products.isEmpty()) {
        ProductionCoefficient c = first.products.front();
        // The sub-products go on a local copy for the dialog only; the page's draft keeps its own.
        c.subProducts = {QStringLiteral("Frutas"), QStringLiteral("Dulce de leche"), QStringLiteral("Carne"),
                         QStringLiteral("Pollo")};
        detach(
            [](Ref r, ProductionCoefficient k, QString name) -> QCoro::Task<void> {
              auto showing = showCalibrationCoefficientDialog(r, k, name, false);
              co_await std::move(showing);
            }(ref, c, page->productName(c.productId)),
            QStringLiteral("gallery coefficient"));
      } else if (dialog == u"leave") {
        // The edit comes first so that the draft differs from the stored version when the exit
        // question is asked. Without products the question is asked with no edit made.
        if (!first.products.isEmpty()) {
          ProductionCoefficient changed = first.products.front();
          changed.coefficientKg = changed.coefficientKg.value_or(0) + 0.05;
          page->updateCoefficient(first.id, changed);
        }
        detach(page->confirmExitWithUnsavedChanges(), QStringLiteral("gallery leave"));
      }
    });
  });
}

}  // namespace

QList<GalleryDialog> productionPageDialogs() {
  QList<GalleryDialog> out;
  for (const char* name : {"page", "edited", "detail", "versions", "coefficient", "leave"}) {
    const QString kind = QString::fromLatin1(name);
    out.append({QStringLiteral("calibration-") + kind, nullptr, [kind](Ref ref) { openCalibration(ref, kind); }});
  }
  for (const char* name : {"page", "search", "form", "ingredient"}) {
    const QString kind = QString::fromLatin1(name);
    out.append({QStringLiteral("recipes-") + kind, nullptr, [kind](Ref ref) {
                  // Here storing itself waits 200 ms, while a calibration entry starts storing at
                  // once and delays only its page.
                  afterLoad([ref, kind] { detach(openRecipes(ref, kind), QStringLiteral("gallery recipes")); });
                }});
  }
  return out;
}

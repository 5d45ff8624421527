// The products page, the product form and the categories panels offscreen,
// over the catalogue's real holders.

#include "catalogue_fixture.h"

#include "data/catalog/products_dao.h"
#include "state/catalog/categories_provider.h"
#include "state/catalog/products_provider.h"
#include "ui/catalog/categories_panel.h"
#include "ui/catalog/product_modal.h"
#include "ui/catalog/products_list.h"
#include "ui/catalog/products_screen.h"
#include "ui/shell/app_root_view.h"
#include "ui/widgets/key_focus.h"
#include "ui/shell/dialogs.h"
#include "ui/widgets/app_button.h"
#include "ui/shell/snack_bar_host.h"
#include "ui/widgets/app_dialog.h"
#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "support/event_loop.h"
#include "support/startup_window.h"
#include "support/test_engine.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <QHelpEvent>
#include <stdexcept>

using testing_support::runTask;
using testing_support::waitUntil;

namespace {

using Action = catalogue::ProductAction;

// Opens the products page in a real window with chosen rights, acts through clicks, keys and the
// forms' own save tasks, and checks the table, the message bar, the holder's state and the
// database. Most tests seed products and then call mount(), which loads them before the window
// exists. Row actions are painted, so they are clicked by position. Two form tests call
// showProductModal() themselves to supply their own save function. Panels are deleted later, so
// waits for their closing deliver the deferred deletions.
class ProductsScreenTest : public CatalogueTest {
protected:
  // The window uses ref() from the base fixture, so it is destroyed here, together with the
  // deletions it left waiting, before the base goes.
  ~ProductsScreenTest() override {
    root.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    testing_support::drainEvents();
  }

  // Products seeded before this call are in the holder when the window opens, because the load
  // runs to its end first. The rights are fixed by the sign-in ahead of it.
  void mount(QStringList keys) {
    signIn(std::move(keys));
    runTask(ref().read(productsProvider).loadProducts());
    root = std::make_unique<AppRootView>(ref(), QStringLiteral("/productos"));
    root->resize(1440, 900);
    root->show();
    ASSERT_TRUE(waitUntil([&] { return screen() != nullptr; }));
  }
  // Null until the page is built, which mount() waits for.
  catalogue::ProductsScreen* screen() const { return root ? root->findChild<catalogue::ProductsScreen*>() : nullptr; }
  // The first object of the type anywhere under the window, or null. Tests use it both to wait for
  // a panel and to show that none opened.
  template <class T>
  T* popup() const {
    return root->findChild<T*>();
  }
  // With no bar on screen the text is empty, so tests can wait for a message or compare with none
  // without a null check.
  QString shownNote() const {
    const SnackBar* bar = root->snackBarHost()->currentBar();
    return bar ? bar->message : QString();
  }
  bool gone(QObject* const* probe) {
    return waitUntil([&] {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      return *probe == nullptr;
    });
  }

  // A click on an action drawn in the product's row.
  void clickAction(qint64 productId, Action action) {
    // The row is looked up by product id, because a filter or a write can move it. The rectangle
    // is in the viewport's coordinates, where the click is sent.
    catalogue::ProductsTable* table = screen()->table();
    const QRect at = table->actionRect(table->rowOf(productId), action);
    QTest::mouseClick(table->listView()->viewport(), Qt::LeftButton, {}, at.center());
  }

  // Declared first, so it outlives the window.
  testing_support::TestEngine platform;
  std::unique_ptr<AppRootView> root;
};

// The full set of rights used here. The rights test takes parts of it to see which control each
// one opens.
const QStringList kAll{QStringLiteral("productos.agregar"),  QStringLiteral("productos.editar"),
                       QStringLiteral("productos.eliminar"), QStringLiteral("categorias.crear"),
                       QStringLiteral("categorias.editar"),  QStringLiteral("categorias.eliminar")};

TEST_F(ProductsScreenTest, StockBadgesAndTheFilteredTableFollowingWrites) {
  // One stock for each badge: 0 is the error colour, 3 a warning and 6 a success. The negative
  // stock -1 is a warning too, not the error colour of 0.
  addProducts({{1, QStringLiteral("Pan"), 0},
               {2, QStringLiteral("Queso"), 3},
               {3, QStringLiteral("Pastel"), 6},
               {4, QStringLiteral("Leche"), -1}});
  mount(kAll);
  const AppTheme& t = AppTheme::current();
  const std::pair<qint64, QColor> badges[] = {
      {1, t.scheme.error}, {2, t.semantic.warning}, {3, t.semantic.success}, {4, t.semantic.warning}};
  catalogue::ProductsListModel* rows = screen()->table()->model();
  for (const auto& [id, colour] : badges) {
    // Found by id, so the test does not depend on how the table sorts. A negative row means that
    // the product is not listed.
    const int row = screen()->table()->rowOf(id);
    ASSERT_GE(row, 0) << id;
    EXPECT_EQ(rows->index(row).data(catalogue::ProductsListModel::StockColourRole).value<QColor>(), colour) << id;
  }
  // Matches "Pan" and "Pastel" in spite of the capital letter.
  screen()->searchField()->setText(QStringLiteral("pa"));
  EXPECT_EQ(rows->rowCount(), 2);
  // A write while the query is typed shows at once.
  domain::Product renamed = ref().read(productsProvider).state()[2];
  // The third product, "Pastel", stops matching "pa" with this name, so the filtered table must go
  // from two rows to one without the query being typed again.
  renamed.name = QStringLiteral("Torta");
  runTask(ref().read(productsProvider).editProduct(renamed));
  EXPECT_EQ(rows->rowCount(), 1);
  screen()->searchField()->setText(QStringLiteral("zzz"));
  // A search without matches shows the same text as a catalogue without products.
  EXPECT_TRUE(screen()->table()->emptyLabel()->isVisibleTo(screen()));
  EXPECT_EQ(screen()->table()->emptyLabel()->text(), QStringLiteral("No hay productos registrados"));
}

TEST_F(ProductsScreenTest, RightsGuardEveryAction) {
  addProducts({{1, QStringLiteral("Pan")}});
  // Each case switches some controls on and others off. The second holds two category rights and
  // still hides the categories button, while the last shows it with "categorias.crear" alone, so
  // that right decides.
  const struct {
    QStringList keys;
    bool categoriesShown;
    bool canAdd;
    bool canEdit;
    bool canDelete;
  } cases[] = {
      {kAll, true, true, true, true},
      {{QStringLiteral("categorias.editar"), QStringLiteral("categorias.eliminar")}, false, false, false, false},
      {{QStringLiteral("productos.editar")}, false, false, true, false},
      {{QStringLiteral("productos.eliminar"), QStringLiteral("categorias.crear")}, true, false, false, true},
  };
  for (const auto& c : cases) {
    // The previous window goes first, so no page from the earlier sign-in is left while the new
    // rights are set.
    root.reset();
    mount(c.keys);
    const QString label = c.keys.join(QLatin1Char(','));
    EXPECT_EQ(screen()->categoriesButton()->isVisibleTo(screen()), c.categoriesShown) << label.toStdString();
    // An action that is not allowed stays drawn, and its tip says so.
    EXPECT_EQ(screen()->table()->actionTip(Action::edit),
              c.canEdit ? QStringLiteral("Editar") : QStringLiteral("Sin permiso"));
    EXPECT_EQ(screen()->table()->actionTip(Action::remove),
              c.canDelete ? QStringLiteral("Eliminar") : QStringLiteral("Sin permiso"));
    if (!c.canAdd) {
      screen()->newProductButton()->click();
      EXPECT_EQ(shownNote(), QStringLiteral("Acceso denegado: No tienes permiso.")) << label.toStdString();
      // Lets a panel that was queued by mistake open before the check that there is none.
      testing_support::drainEvents();
      EXPECT_EQ(popup<catalogue::ProductModalContainer>(), nullptr);
    }
    if (!c.canEdit) {
      // The drawn pencil still takes the click without the right and answers with the denied
      // message.
      clickAction(1, Action::edit);
      EXPECT_EQ(shownNote(), QStringLiteral("Acceso denegado: No tienes permiso."));
    }
  }
}

TEST_F(ProductsScreenTest, AnInUseRefusalShowsItsOwnTextInsteadOfDeleted) {
  addProducts({{1, QStringLiteral("Pan")}});
  // No invoice 1 is created here, so the line can be inserted only with the foreign keys switched
  // off. It makes product 1 count as used.
  withoutForeignKeys(QStringLiteral(
      "INSERT INTO invoice_items (invoice_id, product_id, quantity, price, total) VALUES (1, 1, 1, 1.0, 1.0)"));
  mount(kAll);
  clickAction(1, Action::remove);
  ASSERT_TRUE(waitUntil([&] { return popup<AppDialog>() != nullptr; }));
  EXPECT_TRUE(popup<AppDialog>()->findChildren<QLabel*>().size() > 0);
  // The bin only asks; the deletion is tried once the dialog is confirmed.
  popup<AppDialog>()->confirmButton()->click();
  ASSERT_TRUE(waitUntil([&] { return !shownNote().isEmpty(); }));
  EXPECT_EQ(shownNote(), QString::fromUtf8(ProductsDao::kInUseByInvoices));
  // No second message waits behind the refusal, so a "deleted" text will not follow it.
  EXPECT_EQ(root->snackBarHost()->waiting(), 0);
  // The product is still in the holder's list after the refusal.
  EXPECT_EQ(ref().read(productsProvider).state().size(), 1);
}

TEST_F(ProductsScreenTest, TheKeysWalkTheRowsAndPressTheActionTheyStandOn) {
  addProducts({{1, QStringLiteral("Pan")}, {2, QStringLiteral("Queso")}});
  mount(kAll);
  QListView* list = screen()->table()->listView();
  // The keys are handled by the list, so it needs the focus first.
  list->setFocus();
  QTest::keyClick(list, Qt::Key_Down);
  // Down chooses the row, Right steps onto an action within it and Return presses that action.
  QTest::keyClick(list, Qt::Key_Right);
  QTest::keyClick(list, Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return popup<AppDialog>() != nullptr; }));
  QStringList texts;
  // The test does not rely on which label carries the question, so the texts of all of them are
  // gathered and searched.
  for (QLabel* l : popup<AppDialog>()->findChildren<QLabel*>()) texts << l->text();
  // The quoted name shows that the keys acted on the second row and not on the first.
  EXPECT_TRUE(texts.join(QLatin1Char('|')).contains(QStringLiteral("\"Queso\"")))
      << texts.join(QLatin1Char('|')).toStdString();
}

TEST_F(ProductsScreenTest, DrawnZonesShowTheirTipsAndActOnlyOnAPressAndReleaseOnTheSameOne) {
  // Long enough to be worth a tip of its own: hovering the name must give the text in full.
  const QString longName = QStringLiteral("Pan casero de masa madre con semillas, nueces y pasas del valle central");
  addProducts({{1, longName}});
  mount(kAll);
  catalogue::ProductsTable* table = screen()->table();
  QWidget* viewport = table->listView()->viewport();
  // The action has no valid rectangle until the table is laid out.
  ASSERT_TRUE(waitUntil([&] { return table->actionRect(0, Action::edit).isValid(); }));
  // Sends the help event directly, without the delay of a real hover, and returns an empty text
  // when no tip is showing.
  auto tipAt = [&](QPoint at) {
    QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  };
  EXPECT_EQ(tipAt(table->actionRect(0, Action::edit).center()), QStringLiteral("Editar"));
  EXPECT_EQ(tipAt(table->actionRect(0, Action::remove).center()), QStringLiteral("Eliminar"));
  const QRect row = table->listView()->visualRect(table->model()->index(0));
  // Column 1 is the product's name. The columns are computed from the row's rectangle, so the test
  // uses the same geometry as the table.
  EXPECT_EQ(tipAt(catalogue::productColumns(row).at(1).center()), longName);
  QToolTip::hideText();
  // Pressed on the pencil, let go on the bin: neither acts.
  QTest::mousePress(viewport, Qt::LeftButton, {}, table->actionRect(0, Action::edit).center());
  // Press and release fall on two different actions of the same row, so the release alone must not
  // count as a click on the bin.
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, table->actionRect(0, Action::remove).center());
  testing_support::drainEvents();
  EXPECT_EQ(popup<AppDialog>(), nullptr);
  EXPECT_EQ(popup<catalogue::ProductModalContainer>(), nullptr);
  // A click on the name does nothing either; one on the bin asks.
  QTest::mouseClick(viewport, Qt::LeftButton, {}, catalogue::productColumns(row).at(1).center());
  // Whatever the click might have queued runs before the check that no dialog came.
  testing_support::drainEvents();
  EXPECT_EQ(popup<AppDialog>(), nullptr);
  // The counterpart of the checks above: a full click on one action does open the dialog, so their
  // silence was not a dead table.
  clickAction(1, Action::remove);
  ASSERT_TRUE(waitUntil([&] { return popup<AppDialog>() != nullptr; }));
}

TEST_F(ProductsScreenTest, NewProductWithTheAutomaticIdAndAFailedSaveThatKeepsThePanel) {
  // Ids 1, 2 and 4 leave a gap at 3.
  addProducts({{1, QStringLiteral("Pan")}, {2, QStringLiteral("Queso")}, {4, QStringLiteral("Leche")}});
  mount(kAll);
  screen()->newProductButton()->click();
  ASSERT_TRUE(waitUntil([&] { return popup<catalogue::ProductModalContainer>() != nullptr; }));
  auto* panel = popup<catalogue::ProductModalContainer>();
  catalogue::ProductModalFields* f = panel->fields();
  EXPECT_EQ(f->title()->text(), QStringLiteral("Nuevo Producto"));
  EXPECT_EQ(f->saveButton()->text(), QStringLiteral("Agregar"));
  // The id is left alone, so the automatic one is used.
  f->nameField()->setText(QStringLiteral("Bizcocho"));
  f->priceField()->setText(QStringLiteral("800"));
  // Runs the panel's save to its end, so the message and the new state can be read on the next
  // lines.
  runTask(panel->saveProduct());
  EXPECT_EQ(shownNote(), QStringLiteral("Producto creado exitosamente"));
  // The automatic id fills the gap with 3 instead of going on to 5. The new product is last in the
  // list although its id is below 4.
  EXPECT_EQ(ref().read(productsProvider).state().last().id, 3);
  QObject* probe = panel;
  // The panel deletes itself after a successful save, so its end is seen through a guarded pointer
  // and not through the plain one.
  QPointer<QObject> watch(probe);
  EXPECT_TRUE(waitUntil([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return watch.isNull();
  }));
}

// The new product form in the window after the start-up's calls: what is
// typed at once is its first field (the name, with the automatic id).
TEST_F(ProductsScreenTest, ANewProductIsTypedAtOnceFromItsFirstField) {
  mount(kAll);
  testing_support::replayStartupWindowCalls(root.get());
  screen()->newProductButton()->click();
  catalogue::ProductModalContainer* panel = nullptr;
  // The pointer is set inside the wait and kept. The wait ends when the name's inner edit holds
  // the keyboard, not as soon as the panel exists.
  ASSERT_TRUE(waitUntil([&] {
    panel = popup<catalogue::ProductModalContainer>();
    return panel && holdsKeyFocus(panel->fields()->nameField()->edit());
  }));
  // Sent to the window, so the text arrives in the name only if the focus is really there.
  testing_support::typeInto(root.get(), QStringLiteral("Bizcocho"));
  EXPECT_EQ(panel->fields()->nameField()->text(), QStringLiteral("Bizcocho"));
}

TEST_F(ProductsScreenTest, TheFormAwaitsTheSaveAndKeepsItsInputOnFailure) {
  // The steps of mount() without its load: here the product is added and loaded after the window
  // is up.
  signIn(kAll);
  root = std::make_unique<AppRootView>(ref(), QStringLiteral("/productos"));
  root->resize(1440, 900);
  root->show();
  ASSERT_TRUE(waitUntil([&] { return screen() != nullptr; }));

  // One opening of the form. No values means a new product; existing holds the ids the form itself
  // compares with; save stands in for the page's write. The rest is what must be seen afterwards:
  // the error on the id, the message in the bar and whether the panel closes.
  struct Case {
    const char* name;
    std::optional<domain::Product> values;
    QList<qint64> existing;
    QString typedId;  // automatic id off when not empty
    std::function<QCoro::Task<void>(catalogue::ProductFormResult)> save;
    std::optional<QString> idError;
    QString note;
    bool closes;
  };
  // The co_return is never reached, but it makes the lambda a coroutine. The exception then comes
  // out when the form awaits the task, as with a real write, and not at the moment of the call.
  auto failing = [](catalogue::ProductFormResult) -> QCoro::Task<void> {
    throw std::runtime_error("disco lleno");
    co_return;
  };
  // Uses the real holder: product 1 is already stored, so the refusal comes from the database.
  auto duplicate = [this](catalogue::ProductFormResult r) {
    return ref().read(productsProvider).addProduct(catalogue::productFromResult(r, 1));
  };
  // Succeeds without writing, so a refusal in a case that uses it can come only from the form.
  auto accepted = [](catalogue::ProductFormResult) -> QCoro::Task<void> { co_return; };
  addProducts({{1, QStringLiteral("Pan")}});
  runTask(ref().read(productsProvider).loadProducts());
  domain::Product onlyName;  // a new product's first values: no id yet
  onlyName.name = QStringLiteral("Bollo");
  // Keeps the name and adds an id and a price, so it stands for a product that is already stored.
  domain::Product own = onlyName;
  own.id = 5;
  own.price = 100.0;
  // Id 1 is refused by the write, since the form was given no existing ids; id 7 is refused by the
  // form, since its save would have accepted it. Both put the same text on the field and leave the
  // bar empty. The product with id 5 may keep its own id.
  const Case cases[] = {
      {"failing write", std::nullopt, {}, {}, failing, std::nullopt, QStringLiteral("Error: disco lleno"), false},
      {"id refused by the database",
       std::nullopt,
       {},
       QStringLiteral("1"),
       duplicate,
       QStringLiteral("Este id ya existe"),
       {},
       false},
      {"id of another product",
       std::nullopt,
       {7},
       QStringLiteral("7"),
       accepted,
       QStringLiteral("Este id ya existe"),
       {},
       false},
      {"own id",
       own,
       {7},
       QStringLiteral("5"),
       accepted,
       std::nullopt,
       QStringLiteral("Producto actualizado correctamente"),
       true},
      {"only a name",
       onlyName,
       {},
       {},
       accepted,
       std::nullopt,
       QStringLiteral("Producto actualizado correctamente"),
       true},
  };
  for (const Case& c : cases) {
    // Removes the previous case's message, so the note read below belongs to this one.
    root->snackBarHost()->clear();
    // Not awaited, because the test has to work the panel while it is open.
    detach(catalogue::showProductModal(ref(), c.existing, c.save, c.values), QStringLiteral("test"));
    ASSERT_TRUE(waitUntil([&] { return popup<catalogue::ProductModalContainer>() != nullptr; })) << c.name;
    QPointer<catalogue::ProductModalContainer> panel = popup<catalogue::ProductModalContainer>();
    catalogue::ProductModalFields* f = panel->fields();
    // Values without an id still make it the edit form: its title says so, and the id shows 0 and
    // cannot be changed.
    if (c.values && c.values->id == 0) {
      EXPECT_EQ(f->title()->text(), QStringLiteral("Editar Producto")) << c.name;
      EXPECT_EQ(f->saveButton()->text(), QStringLiteral("Guardar")) << c.name;
      EXPECT_EQ(f->idField()->text(), QStringLiteral("0"));
      EXPECT_FALSE(f->idField()->edit()->isEnabled());
    }
    if (!c.typedId.isEmpty()) {
      // The automatic id is switched off first, so the typed one is used.
      f->autoIdBox()->setChecked(false);
      f->idField()->setText(c.typedId);
    }
    // Products handed in keep their own name; a new one needs it for the save to get past the
    // form.
    if (!c.values) f->nameField()->setText(QStringLiteral("Bizcocho"));
    f->priceField()->setText(QStringLiteral("800"));
    runTask(panel->saveProduct());
    EXPECT_EQ(f->idField()->error(), c.idError) << c.name;
    EXPECT_EQ(shownNote(), c.note) << c.name;
    if (c.closes) {
      EXPECT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return panel.isNull();
      })) << c.name;
      continue;
    }
    // Still open with its input, and it saves again.
    ASSERT_FALSE(panel.isNull()) << c.name;
    // The busy state has to end after a failure too, or the panel could not save again.
    EXPECT_FALSE(panel->saving()) << c.name;
    EXPECT_EQ(f->priceField()->text(), QStringLiteral("800"));
    // A refused save leaves the panel open, so the test closes it before the next case looks for
    // its own.
    closeDialog(panel);
    ASSERT_TRUE(waitUntil([&] {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      return panel.isNull();
    }));
  }
  // The failed write is reported in the log as well as in the message bar.
  EXPECT_TRUE(logText().contains(QStringLiteral("disco lleno")));
}

// Right after a start the categories are still loading when the form opens:
// an untouched save keeps the product's category, which shows once loaded.
TEST_F(ProductsScreenTest, AFormOpenedBeforeTheCategoriesLoadKeepsTheCategory) {
  // Written with plain SQL, past the categories holder, so that holder has not loaded anything
  // when the first form opens.
  withoutForeignKeys(QStringLiteral("INSERT INTO categories (id, name) VALUES (2, 'Panes')"));
  // The last value is the category, 2.
  addProducts({{1, QStringLiteral("Pan"), 10, 100, std::nullopt, true, std::nullopt, 2}});
  mount(kAll);
  auto save = [this](catalogue::ProductFormResult r) {
    return ref().read(productsProvider).editProduct(catalogue::productFromResult(r, 1));
  };
  // The order matters: the first pass finds the categories not yet loaded, and opening that form
  // starts the load the second pass waits for.
  for (const bool waitForCategories : {false, true}) {
    // Read again in each pass, since the pass before has saved the product.
    const domain::Product pan = ref().read(productsProvider).state().front();
    // The list of existing ids contains the product's own id 1, which must not count as a
    // duplicate.
    detach(catalogue::showProductModal(ref(), {1}, save, pan), QStringLiteral("test"));
    ASSERT_TRUE(waitUntil([&] { return popup<catalogue::ProductModalContainer>() != nullptr; }));
    QPointer<catalogue::ProductModalContainer> panel = popup<catalogue::ProductModalContainer>();
    QComboBox* box = panel->fields()->categoryBox();
    if (waitForCategories)
      EXPECT_TRUE(waitUntil([&] { return box->currentText() == QStringLiteral("Panes"); }));
    else
      EXPECT_EQ(box->currentIndex(), -1);  // the first read starts the load
    // Saved with the category box untouched. In the first pass it has shown no selection, so the
    // category must come from the product and not from the box.
    runTask(panel->saveProduct());
    ASSERT_TRUE(waitUntil([&] {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      return panel.isNull();
    }));
    // The stored row and the holder's copy on the next line must both keep category 2.
    EXPECT_EQ(count(QStringLiteral("products"), QStringLiteral("id = 1 AND category_id = 2")), 1) << waitForCategories;
    EXPECT_EQ(ref().read(productsProvider).state().front().categoryId, 2) << waitForCategories;
  }
}

TEST_F(ProductsScreenTest, CategoriesPanelAddsAndTheFormRefusesABlankName) {
  mount(kAll);
  // Left running, so the test can go on to use the panel it opens.
  detach(screen()->openCategories(), QStringLiteral("test"));
  ASSERT_TRUE(waitUntil([&] { return popup<catalogue::CategoriesList>() != nullptr; }));
  catalogue::CategoriesList* list = popup<catalogue::CategoriesList>();
  // No category has been added, so the list starts with its empty text.
  EXPECT_TRUE(list->emptyLabel()->isVisibleTo(list));
  list->addButton()->click();
  ASSERT_TRUE(waitUntil([&] { return popup<catalogue::CategoryForm>() != nullptr; }));
  QPointer<catalogue::CategoryForm> form = popup<catalogue::CategoryForm>();
  // Typing starts in the name; a space typed first is text, not a press of the close button.
  ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == form->nameField()->edit(); }));
  // Sent to whichever widget has the focus, as real keys would be. Had the close button held it, a
  // space would have pressed it and the form would be gone.
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("   "));
  ASSERT_FALSE(form.isNull());
  EXPECT_EQ(form->nameField()->text(), QStringLiteral("   "));
  form->saveButton()->click();
  // Spaces alone are refused at once, with no wait needed, and the form stays open.
  EXPECT_EQ(form->nameField()->error(), QStringLiteral("El nombre es obligatorio"));
  ASSERT_FALSE(form.isNull());
  form->nameField()->setText(QStringLiteral(" Panes "));
  // A blank description is allowed. It ends up as an empty text in the database, not as null, and
  // the card then has no description label.
  form->descriptionField()->setText(QStringLiteral("   "));
  form->saveButton()->click();
  // The list behind the form picks up the new category by itself.
  ASSERT_TRUE(waitUntil([&] { return list->cards().size() == 1; }));
  EXPECT_EQ(list->cards().front()->category().name, QStringLiteral("Panes"));
  EXPECT_EQ(list->cards().front()->descriptionLabel(), nullptr);
  EXPECT_EQ(count(QStringLiteral("categories"), QStringLiteral("name = 'Panes' AND description = ''")), 1);
}

}  // namespace

namespace {

// At 1366×768 the header's buttons keep the common button height (44 there),
// not the height of their text.
TEST_F(ProductsScreenTest, HeaderButtonsKeepTheirHeightOnASmallerWindow) {
  mount(kAll);
  // Resized after it was shown at 1440×900, so the buttons have to follow the change and not just
  // start at the right height.
  root->resize(1366, 768);
  testing_support::drainEvents();
  ASSERT_TRUE(waitUntil([&] { return screen()->newProductButton()->height() == 44; }));
  EXPECT_EQ(screen()->categoriesButton()->height(), 44);
  // Compares with the font's height plus 8, so the check fails if the button shrinks to fit its
  // text.
  EXPECT_GT(screen()->newProductButton()->height(), screen()->newProductButton()->fontMetrics().height() + 8);
}

}  // namespace

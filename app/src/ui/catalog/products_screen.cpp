/*
 * Builds the products page and carries out its adding, editing and deleting. Typing, a changed
 * product list and a changed session all end in one refresh, which hands the table the held list
 * and, for a query, the matching positions. Changes go the other way, through the products
 * notifier, and come back to the table by the listener on it. Adding, editing and deleting ask for
 * the right at the moment they are triggered, whatever the button showed. Dialogs can outlive the
 * widget that opened them, so code that runs after an await checks a QPointer or works on copies
 * alone.
 */
#include "ui/catalog/products_screen.h"

#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "state/access/auth_provider.h"
#include "state/catalog/categories_provider.h"
#include "state/catalog/product_form.h"
#include "state/catalog/products_provider.h"
#include "ui/catalog/categories_panel.h"
#include "ui/catalog/product_modal.h"
#include "ui/catalog/products_list.h"
#include "ui/shell/snack_bar_host.h"
#include "state/shell/format_currency.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/app_dialog.h"
#include "ui/widgets/app_icons.h"
#include "ui/tour/tour_target.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace catalogue {

namespace {

// The column proportions 1 : 4 : 2 : 2 : 2.
void setColumns(QHBoxLayout* row) {
  // The same shares as in productColumns, which places the painted cells; the two must change
  // together.
  const int stretch[] = {1, 4, 2, 2, 2};
  for (int i = 0; i < 5; ++i) row->setStretch(i, stretch[i]);
}


// The save of a new product: the result's id or the next free one.
QCoro::Task<void> addFromResult(Ref ref, ProductFormResult result) {
  ProductsNotifier& products = ref.read(productsProvider);
  // The free id is taken when the form saves, not when it opens, so products added in between are
  // counted. Nothing is caught here, because the form awaits this save and has to see its failure.
  const qint64 id = result.id ? *result.id : products.getNextId();
  auto task = products.addProduct(productFromResult(result, id));
  co_await std::move(task);
}

// The save of an edit: the edited product's id whatever the result holds.
QCoro::Task<void> editFromResult(Ref ref, domain::Product edited, ProductFormResult result) {
  auto task = ref.read(productsProvider).editProduct(productFromResult(result, edited.id));
  co_await std::move(task);
}

// The form's delete: a refusal shows its own text while the page is shown.
QCoro::Task<void> deleteFromForm(Ref ref, qint64 id, QPointer<QWidget> page) {
  // Only the refusal for a product in use is handled here; other failures travel on to the detach
  // that started this. The page may be destroyed during the await, which turns the QPointer null.
  try {
    auto task = ref.read(productsProvider).deleteProduct(id);
    co_await std::move(task);
  } catch (const ProductInUseException& e) {
    if (page) ProductsTable::showProductInUseError(page, e.message());
  }
}

// The values are taken by value so that they live in the coroutine itself; the callback that
// starts it returns before the category is stored.
QCoro::Task<void> addCategoryFrom(Ref ref, CategoryFormResult values) {
  auto task = ref.read(categoriesProvider).addCategory(domain::Category{0, values.name, values.description});
  co_await std::move(task);
}

}  // namespace

ProductTableHeader::ProductTableHeader(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 10, 16, 10);
  row->setSpacing(0);  // the rows are painted on the same columns
  const QString titles[] = {QStringLiteral("#"), QStringLiteral("PRODUCTO"), QStringLiteral("PRECIO"),
                            QStringLiteral("STOCK"), QStringLiteral("ACCIONES")};
  for (int i = 0; i < 5; ++i) {
    auto* cell = new QLabel(titles[i], this);
    cell->setProperty("textRole", "labelLarge");
    cell->setStyleSheet(QStringLiteral("color:%1;font-weight:bold;").arg(AppTheme::current().semantic.muted.name()));
    // The action buttons are drawn against the right edge of their column, so the title goes there
    // too.
    if (i == 4) cell->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(cell);
  }
  setColumns(row);
  // Without this a plain child widget does not fill its background, and the palette colour set
  // below would not show.
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, AppTheme::current().semantic.surfaceRaised);
  setPalette(p);
}

ProductsTable::ProductsTable(Ref ref, QWidget* parent) : QWidget(parent), ref_(ref) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Sideways scrolling below 700 points; the rows scroll in the list itself.
  auto* sideways = new QScrollArea(this);
  sideways->setFrameShape(QFrame::NoFrame);
  // Lets the inner widget grow with the page; only when the page is narrower than the minimum
  // width below does the area scroll. Header and list share that inner widget, so they move
  // sideways together.
  sideways->setWidgetResizable(true);
  sideways->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  sideways->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* inner = new QWidget;
  inner->setMinimumWidth(700);
  auto* innerColumn = new QVBoxLayout(inner);
  innerColumn->setContentsMargins(0, 0, 0, 0);
  innerColumn->setSpacing(0);
  innerColumn->addWidget(new ProductTableHeader(inner));

  model_ = new ProductsListModel(ref_, this);
  list_ = new QListView(inner);
  list_->setObjectName(QStringLiteral("productRows"));
  list_->setModel(model_);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setUniformItemSizes(true);
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // Always shown, so the row width does not jump when a query makes the list short enough to fit.
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Delivers mouse moves without a pressed button. Together with the hover attribute on the
  // viewport this keeps rows repainting under the pointer, where the delegate looks for a hovered
  // button.
  list_->setMouseTracking(true);
  list_->viewport()->setAttribute(Qt::WA_Hover);
  list_->setStyleSheet(QStringLiteral("QListView{background:transparent;}"));
  // The rights callback asks the session on each call and stores nothing, so a repaint is enough
  // to turn pencils into locks or back.
  delegate_ = new ProductRowDelegate(
      model_,
      [ref = ref_](ProductAction a) {
        return sessionCan(ref, a == ProductAction::edit ? "productos.editar" : "productos.eliminar");
      },
      [this](int row, ProductAction a) { activate(row, a); }, list_);
  list_->setItemDelegate(delegate_);
  // The filter sits on the list itself, not on its viewport, since the list is what holds the
  // keyboard focus.
  list_->installEventFilter(this);
  innerColumn->addWidget(list_, 1);

  // The empty state: an inbox icon over its text.
  emptyIcon_ = new QLabel(inner);
  emptyIcon_->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
  emptyIcon_->setMinimumHeight(140);
  emptyIcon_->setPixmap(appIconPixmap(AppIcon::inbox, AppTheme::current().semantic.muted, 64));
  innerColumn->addWidget(emptyIcon_);
  empty_ = new QLabel(QStringLiteral("No hay productos registrados"), inner);
  empty_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  empty_->setStyleSheet(QStringLiteral("color:%1;").arg(AppTheme::current().semantic.muted.name()));
  innerColumn->addWidget(empty_, 1);
  sideways->setWidget(inner);
  column->addWidget(sideways);
  // Has to come last: it uses the model, the list and both labels of the empty state.
  setProducts({});
}

void ProductsTable::setProducts(QList<domain::Product> all, std::optional<QList<qsizetype>> positions) {
  model_->setProducts(std::move(all), std::move(positions));
  const bool none = model_->rowCount() == 0;
  empty_->setVisible(none);
  emptyIcon_->setVisible(none);
  list_->setVisible(!none);
  // The keyboard focus is a row number, not a product. Standing on row 7 when a query leaves 3
  // rows drops it; on row 1 it stays there, even if another product now fills that row.
  if (focusRow_ >= model_->rowCount()) moveFocus(-1, ProductAction::edit);
}

int ProductsTable::rowOf(qint64 productId) const { return model_->rowOf(productId); }

// The result is in the coordinates of the list's viewport, not of this widget.
QRect ProductsTable::actionRect(int row, ProductAction action) const {
  return ProductRowDelegate::actionRect(list_->visualRect(model_->index(row)), action);
}

QString ProductsTable::actionTip(ProductAction action) const { return delegate_->tipOf(action); }

// Repaints without resetting the model, so the scroll position and the keyboard focus stay.
void ProductsTable::refreshRows() { list_->viewport()->update(); }

void ProductsTable::activate(int row, ProductAction action) {
  // Clicks and keys both arrive here, so the row is checked once for both.
  if (row < 0 || row >= model_->rowCount()) return;
  // A copy on purpose: the dialogs stay open while the list may be replaced, which would
  // invalidate the reference that productAt returns.
  const domain::Product p = model_->productAt(row);
  if (action == ProductAction::edit) {
    if (!sessionCan(ref_, "productos.editar")) return showAccessDenied(this);
    detach(showEditModal(p), QStringLiteral("ProductsTable::showEditModal"));
    return;
  }
  if (!sessionCan(ref_, "productos.eliminar")) return showAccessDenied(this);
  detach(deleteProduct(p), QStringLiteral("ProductsTable::deleteProduct"));
}

// Keeps the table's own focus fields and the delegate's ring in step; row -1 clears both. The
// repaint at the end is needed because the delegate only stores the new place.
void ProductsTable::moveFocus(int row, ProductAction action) {
  focusRow_ = row;
  focusOnDelete_ = action == ProductAction::remove;
  delegate_->setFocused(row >= 0 ? std::optional(std::pair(row, action)) : std::nullopt);
  if (row >= 0) list_->scrollTo(model_->index(row));
  list_->viewport()->update();
}

bool ProductsTable::eventFilter(QObject* watched, QEvent* event) {
  if (watched != list_) return QWidget::eventFilter(watched, event);
  const int rows = model_->rowCount();
  const ProductAction current = focusOnDelete_ ? ProductAction::remove : ProductAction::edit;
  if (event->type() == QEvent::FocusIn && focusRow_ < 0 && rows > 0) {
    // Focus starts at the topmost visible row, so tabbing into a scrolled list does not jump to
    // its start. Where no row lies at that point the index is invalid, its row is -1, and row 0 is
    // taken.
    const int top = list_->indexAt(QPoint(1, 1)).row();
    moveFocus(std::max(0, top), ProductAction::edit);
  } else if (event->type() == QEvent::FocusOut) {
    delegate_->setFocused(std::nullopt);
    list_->viewport()->update();
    // Forgetting the row lets the next focus-in choose a visible one again.
    focusRow_ = -1;
  } else if (event->type() == QEvent::KeyPress && rows > 0) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // The focus can still be -1 here, for instance when rows arrive while the empty table already
    // had focus. The check for rows above keeps the upper bound at 0 or more, as std::clamp
    // requires.
    const int row = std::clamp(focusRow_, 0, rows - 1);
    switch (key) {
      case Qt::Key_Down:
        moveFocus(std::min(rows - 1, row + 1), current);
        return true;
      case Qt::Key_Up:
        moveFocus(std::max(0, row - 1), current);
        return true;
      case Qt::Key_PageDown:
      case Qt::Key_PageUp: {
        // Whole rows that fit the viewport, at least one: a height of 500 gives 8. From row 3,
        // page up computes -5 and stops at row 0.
        const int page = std::max(1, list_->viewport()->height() / ProductRowDelegate::kRowHeight);
        moveFocus(std::clamp(row + (key == Qt::Key_PageDown ? page : -page), 0, rows - 1), current);
        return true;
      }
      case Qt::Key_Home:
      case Qt::Key_End:
        moveFocus(key == Qt::Key_Home ? 0 : rows - 1, current);
        return true;
      case Qt::Key_Left:
      case Qt::Key_Right:
        // Follows the drawn order: edit on the left, remove on the right.
        moveFocus(row, key == Qt::Key_Right ? ProductAction::remove : ProductAction::edit);
        return true;
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Space:
        // Returning true afterwards keeps the key from the list view, which would otherwise handle
        // it as well.
        activate(row, current);
        return true;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

QCoro::Task<void> ProductsTable::showEditModal(domain::Product product) {
  QList<qint64> ids;
  // Takes the ids from the full held list, not from the filtered rows, so a clash with a hidden
  // product is found too. The product's own id is left out, otherwise saving it unchanged would
  // count as a duplicate.
  for (const domain::Product& p : ref_.read(productsProvider).state())
    if (p.id != product.id) ids.append(p.id);
  Ref ref = ref_;
  // The delete callback gets this guarded pointer instead of the table itself, as the deletion may
  // finish after the page is gone.
  QPointer<QWidget> page(this);
  auto task = showProductModal(
      ref, ids, [ref, product](ProductFormResult result) { return editFromResult(ref, product, std::move(result)); },
      product,
      [ref, product, page] {
        // The form's delete callback returns nothing that could be awaited, so the deletion runs
        // detached.
        detach(deleteFromForm(ref, product.id, page), QStringLiteral("ProductsTable::onDelete"));
      });
  co_await std::move(task);
}

QCoro::Task<void> ProductsTable::deleteProduct(domain::Product product) {
  // Checked after each await before a member is touched, since the table can be destroyed while
  // the dialog is open or the deletion runs.
  QPointer<ProductsTable> self(this);
  AppDialog::Options o;
  o.title = QStringLiteral("¿Eliminar producto?");
  o.message =
      QStringLiteral("Vas a eliminar \"") + product.name + QStringLiteral("\". Esta acción no se puede deshacer.");
  o.confirmLabel = QStringLiteral("Eliminar");
  o.cancelLabel = QStringLiteral("Cancelar");
  o.icon = AppIcon::trash;
  o.iconColor = AppTheme::current().scheme.error;
  auto ask = AppDialog::confirm(ref_, o);
  const std::optional<bool> answer = co_await std::move(ask);
  // Only an explicit yes goes on: a dialog closed without an answer gives an empty optional, which
  // differs from true just as false does.
  if (!self || answer != true) co_return;
  try {
    auto task = ref_.read(productsProvider).deleteProduct(product.id);
    co_await std::move(task);
  } catch (const ProductInUseException& e) {
    if (self) showProductInUseError(this, e.message());
    // Leaves here so that the note of a successful deletion does not follow the refusal.
    co_return;
  }
  if (self) showSnackBar(this, QStringLiteral("Producto eliminado"), SnackBarRole::error, 4000, 300);
}

void ProductsTable::showProductInUseError(const QWidget* from, const QString& message) {
  // Notes already showing are cleared first, so the refusal does not compete with them. There may
  // be no host above the widget, hence the check.
  if (SnackBarHost* host = SnackBarHost::of(from)) host->clear();
  showSnackBar(from, message, SnackBarRole::error, 4000, 400);
}

ProductsScreen::ProductsScreen(Ref ref, QWidget* parent) : QWidget(parent), ref_(ref) {
  setObjectName(QStringLiteral("ProductsScreen"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(32, 24, 32, 24);
  column->setSpacing(16);
  auto* header = new QHBoxLayout;
  auto* title = new QLabel(QStringLiteral("Productos"), this);
  title->setProperty("textRole", "headlineMedium");
  header->addWidget(title);
  header->addStretch();
  // Common buttons: their height is the design scale's, which the variants'
  // style sheet (no minimum height of its own) would otherwise squash to the text.
  categories_ = new AppButton(QStringLiteral("Categorías"), AppButtonVariant::secondary, this);
  connect(categories_, &QPushButton::clicked, this,
          [this] { detach(openCategories(), QStringLiteral("ProductsScreen::categories")); });
  header->addWidget(categories_);
  newProduct_ = new AppButton(QStringLiteral("Nuevo Producto"), AppButtonVariant::primary, this);
  new TourTarget(QStringLiteral("newProduct"), newProduct_);
  connect(newProduct_, &QPushButton::clicked, this, [this] {
    // Without the right the button stays visible and clickable under a lock, so the click has to
    // answer with the refusal. The categories button is hidden instead.
    if (!sessionCan(ref_, "productos.agregar")) return showAccessDenied(this);
    detach(openNewProduct(), QStringLiteral("ProductsScreen::newProduct"));
  });
  header->addWidget(newProduct_);
  column->addLayout(header);

  search_ = catalogue::searchField(QStringLiteral("Buscar por nombre, código o categoría..."), this);
  search_->setObjectName(QStringLiteral("productSearch"));
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    // The query is kept in a member because the listeners below filter again without any typing.
    query_ = text;
    refresh();
  });
  column->addWidget(search_);

  table_ = new ProductsTable(ref_, this);
  column->addWidget(table_, 1);

  // The table follows the held list, also while a query is typed.
  products_ = ref_.listen<ProductsNotifier>(productsProvider, [this](ProductsNotifier&) { refresh(); });
  // A changed session alters the buttons here and the locks in the rows. The refresh resets the
  // model, which also repaints the rows with the new rights.
  auth_ = ref_.listen<AuthNotifier>(authProvider, [this](AuthNotifier&) {
    refreshRights();
    refresh();
  });
  // Fills the page once during construction; the query is still empty, so the whole list shows.
  refreshRights();
  refresh();
}

void ProductsScreen::refresh() {
  const ProductsNotifier& products = ref_.read(productsProvider);
  // Nothing or blanks only show the whole list, as the search gives it.
  if (query_.trimmed().isEmpty()) {
    // Leaving out the positions means no filter, unlike passing an empty list of them, which would
    // show no rows.
    table_->setProducts(products.state());
    return;
  }
  // The positions are indexes into exactly this state, so both are read together from the same
  // notifier; positions kept from an earlier list would point at other products.
  table_->setProducts(products.state(), products.matchPositions(query_));
}

void ProductsScreen::refreshRights() {
  const AppTheme& t = AppTheme::current();
  categories_->setVisible(sessionCan(ref_, "categorias.crear"));
  categories_->setIcon(appIcon(AppIcon::category, t.scheme.primary, 20));
  const bool add = sessionCan(ref_, "productos.agregar");
  newProduct_->setIcon(appIcon(add ? AppIcon::add : AppIcon::lock, add ? t.scheme.onPrimary : t.semantic.muted, 20));
  // A changed dynamic property alone does not restyle a widget; setting the style sheet below
  // makes Qt work out the look again. That sheet also carries the colours, so they follow the
  // theme current at this call.
  newProduct_->setProperty("variant", add ? "primary" : "secondary");
  newProduct_->setStyleSheet(
      add ? QStringLiteral(
                "QPushButton{background:%1;color:%2;border:none;border-radius:12px;padding:0 18px;font-weight:bold;}")
                .arg(t.scheme.primary.name(), t.scheme.onPrimary.name())
          : QStringLiteral("QPushButton{background:%1;color:%2;border:1px solid %3;border-radius:12px;padding:0 18px;}")
                .arg(t.semantic.surfaceRaised.name(), t.semantic.muted.name(), t.semantic.hairline.name()));
}

QCoro::Task<void> ProductsScreen::openNewProduct() {
  QList<qint64> ids;
  // Every stored id counts as taken here, as a new product has none of its own to leave out.
  for (const domain::Product& p : ref_.read(productsProvider).state()) ids.append(p.id);
  Ref ref = ref_;
  auto task =
      showProductModal(ref, ids, [ref](ProductFormResult result) { return addFromResult(ref, std::move(result)); });
  co_await std::move(task);
}

QCoro::Task<void> ProductsScreen::openCategories() {
  Ref ref = ref_;
  auto task = showCategoryModal(ref, [ref](CategoryFormResult values) {
    // This callback returns at once and the category is stored in the background, unlike the
    // product form, which awaits its save.
    detach(addCategoryFrom(ref, std::move(values)), QStringLiteral("CategoriesNotifier::addCategory"));
  });
  co_await std::move(task);
}

}  // namespace catalogue

#include "moc_products_screen.cpp"

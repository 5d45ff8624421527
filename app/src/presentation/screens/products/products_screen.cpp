/*
 * Builds the products page: a header with two buttons, a search field and a table with one row per
 * product. ProductsScreen owns the query and pushes a fresh list into ProductsTable whenever the
 * query, the product list or the login state changes, and the table then rebuilds its rows from
 * scratch. Edits never touch the rows directly: dialogs hand their result to a coroutine, which
 * calls the products or categories notifier, and changes to products come back through the
 * subscription. Since dialogs and saves suspend, callbacks carry their own copies or guarded
 * pointers, because the widgets may be gone on resume.
 */
#include "presentation/screens/products/products_screen.h"

#include "core/async/detach.h"
#include "core/design/app_theme.h"
#include "presentation/providers/auth/auth_provider.h"
#include "presentation/providers/catalog/categories_provider.h"
#include "presentation/providers/catalog/product_form.h"
#include "presentation/providers/catalog/products_provider.h"
#include "presentation/screens/products/categories_panel.h"
#include "presentation/screens/products/product_modal.h"
#include "presentation/ui/snack_bar_host.h"
#include "presentation/utils/format_currency.h"
#include "presentation/widgets/common/app_dialog.h"
#include "presentation/widgets/common/app_icons.h"
#include "presentation/widgets/common/tour_target.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace catalogue {

namespace {

// The column proportions 1 : 4 : 2 : 2 : 2.
void setColumns(QHBoxLayout* row) {
  const int stretch[] = {1, 4, 2, 2, 2};
  // QBoxLayout ignores a stretch for an index it does not hold yet, so this must run after all
  // five cells were added. The header and each row both call it, which keeps their columns in
  // line.
  for (int i = 0; i < 5; ++i) row->setStretch(i, stretch[i]);
}

// Reads the rights at the moment of the call. A caller that keeps the answer, as the row buttons
// do, has to be rebuilt when the login state changes.
bool can(const Ref& ref, const char* key) { return ref.read(authProvider).state().can(QString::fromLatin1(key)); }

QColor levelColour(StockLevel level) {
  const AppTheme& t = AppTheme::current();
  switch (level) {
    case StockLevel::error:
      return t.scheme.error;
    case StockLevel::success:
      return t.semantic.success;
    case StockLevel::warning:
      // Warning leaves the switch and takes the return below, so a value outside the cases would
      // also get the warning colour instead of running off the end.
      break;
  }
  return t.semantic.warning;
}

// A row action: a square icon button with a tooltip; without the right a lock.
QPushButton* actionButton(AppIcon icon, const QColor& colour, const QString& tip, bool allowed, QWidget* parent) {
  const AppTheme& t = AppTheme::current();
  auto* b = new QPushButton(parent);
  b->setFixedSize(44, 44);
  b->setCursor(Qt::PointingHandCursor);
  // The button stays enabled without the right: only icon, colour and tooltip change, so a click
  // still arrives and the caller can answer it with the access message.
  b->setIcon(appIcon(allowed ? icon : AppIcon::lock, allowed ? colour : t.semantic.muted, 20));
  b->setToolTip(allowed ? tip : QStringLiteral("Sin permiso"));
  b->setStyleSheet(QStringLiteral("QPushButton{border:none;border-radius:10px;background:transparent;}"
                                  "QPushButton:hover{background:%1;}")
                       .arg(t.semantic.subtleFill.name(QColor::HexArgb)));
  return b;
}

// The save of a new product: the result's id or the next free one.
QCoro::Task<void> addFromResult(Ref ref, QVariantMap result) {
  ProductsNotifier& products = ref.read(productsProvider);
  // A key missing from the map gives an invalid QVariant and an emptied field may give a null one;
  // both lead to getNextId(). A typed id of 12 is used as 12.
  const QVariant typed = result.value(QStringLiteral("id"));
  const qint64 id = typed.isValid() && !typed.isNull() ? typed.toLongLong() : products.getNextId();
  auto task = products.addProduct(productFromResult(result, id));
  co_await std::move(task);
}

// The save of an edit: the edited product's id whatever the result holds.
QCoro::Task<void> editFromResult(Ref ref, domain::Product edited, QVariantMap result) {
  // The id and the favourite flag come from the product as it was when the form opened, not from
  // the form's result. The parameters are taken by value because the coroutine frame needs its own
  // copies once it suspends.
  auto task = ref.read(productsProvider).editProduct(productFromResult(result, edited.id, edited.isFavorite));
  co_await std::move(task);
}

// The form's delete: a refusal shows its own text while the page is shown.
QCoro::Task<void> deleteFromForm(Ref ref, qint64 id, QPointer<QWidget> page) {
  // The exception surfaces at the co_await, so that line has to be inside the try. Only the in-use
  // refusal is handled here; anything else passes on to whoever runs the task.
  try {
    auto task = ref.read(productsProvider).deleteProduct(id);
    co_await std::move(task);
  } catch (const ProductInUseException& e) {
    // The page may have been closed while the delete was running; the QPointer is then null and
    // the refusal is dropped silently.
    if (page) ProductsTable::showProductInUseError(e.message());
  }
}

// The new category is passed with id 0, as the form supplies only a name and a description. A key
// missing from the map becomes an empty string.
QCoro::Task<void> addCategoryFrom(Ref ref, QVariantMap values) {
  const QString description = values.value(QStringLiteral("description")).toString();
  auto task = ref.read(categoriesProvider).addCategory(domain::Category{0, values.value(QStringLiteral("name")).toString(), description});
  co_await std::move(task);
}

}  // namespace

// The text colour is the full level colour and the background is the same colour at 15 percent
// opacity. The background is written as HexArgb because the default name() leaves the alpha out
// and would give a solid fill.
StockBadge::StockBadge(qint64 stock, QWidget* parent) : QLabel(QString::number(stock), parent) {
  colour_ = levelColour(stockLevel(stock));
  QColor tint = colour_;
  tint.setAlphaF(0.15);
  setAlignment(Qt::AlignCenter);
  setMinimumWidth(48);
  setFixedHeight(28);
  setStyleSheet(QStringLiteral("QLabel{color:%1;background:%2;border-radius:8px;padding:4px 10px;font-weight:bold;}")
                    .arg(colour_.name(), tint.name(QColor::HexArgb)));
}

ProductTableHeader::ProductTableHeader(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  // The side margins of 16 match those of the product rows; changing one without the other shifts
  // the titles off their columns.
  row->setContentsMargins(16, 10, 16, 10);
  const QString titles[] = {QStringLiteral("#"), QStringLiteral("PRODUCTO"), QStringLiteral("PRECIO"),
                            QStringLiteral("STOCK"), QStringLiteral("ACCIONES")};
  for (int i = 0; i < 5; ++i) {
    auto* cell = new QLabel(titles[i], this);
    cell->setProperty("textRole", "labelLarge");
    cell->setStyleSheet(QStringLiteral("color:%1;font-weight:bold;").arg(AppTheme::current().semantic.muted.name()));
    // The last title is right aligned because the rows push their action buttons to the right
    // edge.
    if (i == 4) cell->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(cell);
  }
  setColumns(row);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, AppTheme::current().semantic.surfaceRaised);
  setPalette(p);
}

// Sets up the fixed frame once; afterwards only the contents of rows_ change. The header sits
// inside the scrolled widget, so it moves sideways together with the rows.
ProductsTable::ProductsTable(Ref ref, QWidget* parent) : QWidget(parent), ref_(ref) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  // The inner widget grows with the viewport but never below the 700 pixels set below. In a
  // viewport 500 wide it stays at 700 and the horizontal bar appears.
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* inner = new QWidget;
  inner->setMinimumWidth(700);
  auto* innerColumn = new QVBoxLayout(inner);
  innerColumn->setContentsMargins(0, 0, 0, 0);
  innerColumn->setSpacing(0);
  innerColumn->addWidget(new ProductTableHeader(inner));
  // The rows get a parent of their own, so rebuild() can clear them without touching the header or
  // the empty state, and rowOf() can look among direct children only.
  body_ = new QWidget(inner);
  rows_ = new QVBoxLayout(body_);
  rows_->setContentsMargins(0, 0, 0, 0);
  rows_->setSpacing(0);
  innerColumn->addWidget(body_);
  // The empty state: an inbox icon over its text.
  emptyIcon_ = new QLabel(inner);
  emptyIcon_->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
  emptyIcon_->setMinimumHeight(140);
  emptyIcon_->setPixmap(appIconPixmap(AppIcon::inbox, AppTheme::current().semantic.muted, 64));
  innerColumn->addWidget(emptyIcon_);
  empty_ = new QLabel(inner);
  empty_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  empty_->setStyleSheet(QStringLiteral("color:%1;").arg(AppTheme::current().semantic.muted.name()));
  innerColumn->addWidget(empty_);
  innerColumn->addStretch();
  scroll_->setWidget(inner);
  column->addWidget(scroll_);
  // Needs body_, rows_ and both empty-state labels to exist, so it comes last. With no products
  // set yet it shows the empty state.
  rebuild();
}

// Rebuilds even when the list is unchanged. The screen relies on this after a change of rights,
// when the products are the same but the buttons must differ.
void ProductsTable::setProducts(QList<domain::Product> products) {
  products_ = std::move(products);
  rebuild();
}

void ProductsTable::rebuild() {
  clearLayout(rows_);
  const AppTheme& t = AppTheme::current();
  // The two rights are read once per rebuild and stored in the click handlers, so each row's icon
  // and its reaction to a click agree until the next rebuild.
  const bool canEdit = can(ref_, "productos.editar");
  const bool canDelete = can(ref_, "productos.eliminar");
  // This tests the list as it was handed in, so a search without matches shows the same icon and
  // text as an empty catalogue.
  empty_->setVisible(products_.isEmpty());
  emptyIcon_->setVisible(products_.isEmpty());
  empty_->setText(QStringLiteral("No hay productos registrados"));
  int index = 0;
  for (const domain::Product& p : products_) {
    auto* row = new QWidget(body_);
    // The object name does two jobs: rowOf() finds the row by it, and the style sheet below
    // selects by it, so the background applies to the row and not to the labels inside. Product 7
    // becomes productRow_7.
    row->setObjectName(QStringLiteral("productRow_%1").arg(p.id));
    row->setAttribute(Qt::WA_StyledBackground);
    // The counter is raised after the test, so the first row gets the plain surface, the second
    // the raised one, and so on.
    const QColor background = index++ % 2 ? t.semantic.surfaceRaised : t.scheme.surface;
    row->setStyleSheet(QStringLiteral("#%1{background:%2;}").arg(row->objectName(), background.name()));
    auto* cells = new QHBoxLayout(row);
    cells->setContentsMargins(16, 6, 16, 6);
    cells->addWidget(new QLabel(QString::number(p.id), row));
    auto* name = new QLabel(row);
    // The name is cut with an ellipsis at 260 pixels so that a long one cannot widen its column;
    // the tooltip keeps the full text.
    name->setText(name->fontMetrics().elidedText(p.name, Qt::ElideRight, 260));
    name->setToolTip(p.name);
    cells->addWidget(name);
    cells->addWidget(new QLabel(formatCurrency(ref_, p.price), row));
    // The badge sits in a wrapper whose trailing stretch takes up the spare width; placed directly
    // in the row it would be stretched across the column.
    auto* badgeCell = new QWidget(row);
    auto* badgeRow = new QHBoxLayout(badgeCell);
    badgeRow->setContentsMargins(0, 0, 0, 0);
    auto* badge = new StockBadge(p.stock, badgeCell);
    badge->setObjectName(QStringLiteral("stockBadge"));
    badgeRow->addWidget(badge, 0, Qt::AlignVCenter);
    badgeRow->addStretch();
    cells->addWidget(badgeCell);
    auto* actions = new QWidget(row);
    auto* actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->addStretch();
    QPushButton* edit = actionButton(AppIcon::edit, t.scheme.primary, QStringLiteral("Editar"), canEdit, actions);
    edit->setObjectName(QStringLiteral("edit"));
    QPushButton* remove = actionButton(AppIcon::trash, t.scheme.error, QStringLiteral("Eliminar"), canDelete, actions);
    remove->setObjectName(QStringLiteral("delete"));
    actionRow->addWidget(edit);
    actionRow->addWidget(remove);
    cells->addWidget(actions);
    setColumns(cells);
    // The product is captured by value, because the next setProducts() replaces the list that p
    // refers to.
    connect(edit, &QPushButton::clicked, this, [this, p, canEdit] {
      if (!canEdit) return showAccessDenied();
      detach(showEditModal(p), QStringLiteral("ProductsTable::_showEditModal"));
    });
    connect(remove, &QPushButton::clicked, this, [this, p, canDelete] {
      if (!canDelete) return showAccessDenied();
      detach(deleteProduct(p), QStringLiteral("ProductsTable::_deleteProduct"));
    });
    rows_->addWidget(row);
  }
}

// Gives null for a product that is not in the current rows, for example one filtered out by the
// search.
QWidget* ProductsTable::rowOf(qint64 productId) const {
  return body_->findChild<QWidget*>(QStringLiteral("productRow_%1").arg(productId), Qt::FindDirectChildrenOnly);
}

QPushButton* ProductsTable::editButtonOf(qint64 productId) const {
  QWidget* row = rowOf(productId);
  // The button is a grandchild of the row, so this search is recursive. The names edit and delete
  // repeat in every row and are unique only within one.
  return row ? row->findChild<QPushButton*>(QStringLiteral("edit")) : nullptr;
}

QPushButton* ProductsTable::deleteButtonOf(qint64 productId) const {
  QWidget* row = rowOf(productId);
  return row ? row->findChild<QPushButton*>(QStringLiteral("delete")) : nullptr;
}

QCoro::Task<void> ProductsTable::showEditModal(domain::Product product) {
  QList<qint64> ids;
  // The ids come from the whole held list and not from the filtered rows, and leave out the
  // product's own. With 1, 2 and 3 held and 2 being edited, the form gets 1 and 3.
  for (const domain::Product& p : ref_.read(productsProvider).state())
    if (p.id != product.id) ids.append(p.id);
  Ref ref = ref_;
  QPointer<QWidget> page(this);
  // The callbacks use copies of ref and product instead of this, since the table can go away while
  // the form is open. Saving returns its task to the form, while deleting is detached and runs on
  // its own.
  auto task = showProductModal(
      ref, ids, [ref, product](QVariantMap result) { return editFromResult(ref, product, std::move(result)); },
      productValues(product),
      [ref, product, page] { detach(deleteFromForm(ref, product.id, page), QStringLiteral("ProductsTable::onDelete")); });
  co_await std::move(task);
}

// Asks first, then deletes, then reports. The product is a by-value parameter so that its name and
// id outlive the row that was clicked, which may be rebuilt during the question.
QCoro::Task<void> ProductsTable::deleteProduct(domain::Product product) {
  QPointer<ProductsTable> self(this);
  AppDialog::Options o;
  o.title = QStringLiteral("¿Eliminar producto?");
  o.message = QStringLiteral("Vas a eliminar \"") + product.name + QStringLiteral("\". Esta acción no se puede deshacer.");
  o.confirmLabel = QStringLiteral("Eliminar");
  o.cancelLabel = QStringLiteral("Cancelar");
  o.icon = AppIcon::trash;
  o.iconColor = AppTheme::current().scheme.error;
  auto ask = AppDialog::confirm(ref_, o);
  const std::optional<bool> answer = co_await std::move(ask);
  // self is tested before anything else because ref_ below is a member of the table. No answer and
  // a refusal both end here, as only an explicit true passes.
  if (!self || answer != true) co_return;
  try {
    auto task = ref_.read(productsProvider).deleteProduct(product.id);
    co_await std::move(task);
  } catch (const ProductInUseException& e) {
    if (self) showProductInUseError(e.message());
    // Leaves before the success message, so a refused delete shows only the refusal.
    co_return;
  }
  if (self) showSnackBar(QStringLiteral("Producto eliminado"), SnackBarRole::error, 4000, 300);
}

// Static, so that deleteFromForm() can call it without a table. The current host, if there is one,
// is cleared before the refusal is shown.
void ProductsTable::showProductInUseError(const QString& message) {
  if (SnackBarHost* host = SnackBarHost::current()) host->clear();
  showSnackBar(message, SnackBarRole::error, 4000, 400);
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
  categories_ = new QPushButton(QStringLiteral("Categorías"), this);
  categories_->setProperty("variant", "secondary");
  categories_->setMinimumHeight(44);
  categories_->setCursor(Qt::PointingHandCursor);
  connect(categories_, &QPushButton::clicked, this, [this] { detach(openCategories(), QStringLiteral("ProductsScreen::categories")); });
  header->addWidget(categories_);
  newProduct_ = new QPushButton(QStringLiteral("Nuevo Producto"), this);
  newProduct_->setMinimumHeight(44);
  newProduct_->setCursor(Qt::PointingHandCursor);
  new TourTarget(QStringLiteral("newProduct"), newProduct_);
  connect(newProduct_, &QPushButton::clicked, this, [this] {
    // The right is read at each click, unlike in the table rows, where the answer is fixed when
    // the row is built.
    if (!can(ref_, "productos.agregar")) return showAccessDenied();
    detach(openNewProduct(), QStringLiteral("ProductsScreen::newProduct"));
  });
  header->addWidget(newProduct_);
  column->addLayout(header);

  search_ = catalogue::searchField(QStringLiteral("Buscar por nombre, código o categoría..."), this);
  search_->setObjectName(QStringLiteral("productSearch"));
  // Runs on every change of the text, including one made by code, so query_ stays equal to what
  // the field shows.
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    query_ = text;
    refresh();
  });
  column->addWidget(search_);

  table_ = new ProductsTable(ref_, this);
  column->addWidget(table_, 1);

  // The table follows the held list, also while a query is typed.
  products_ = ref_.listen<ProductsNotifier>(productsProvider, [this](ProductsNotifier&) { refresh(); });
  // A change of rights needs both calls: refreshRights() restyles the two header buttons, and
  // refresh() rebuilds the rows, whose buttons hold the old rights.
  auth_ = ref_.listen<AuthNotifier>(authProvider, [this](AuthNotifier&) {
    refreshRights();
    refresh();
  });
  // The first fill. refreshRights() uses the two buttons and refresh() uses the table, so both
  // come after all widgets have been created.
  refreshRights();
  refresh();
}

void ProductsScreen::refresh() {
  const ProductsNotifier& products = ref_.read(productsProvider);
  // The query is not trimmed: a single space already counts as a query and goes to search().
  table_->setProducts(query_.isEmpty() ? products.state() : products.search(query_));
}

void ProductsScreen::refreshRights() {
  const AppTheme& t = AppTheme::current();
  // Without its right the categories button disappears, whereas the new product button stays
  // visible with a lock and explains itself on a click.
  categories_->setVisible(can(ref_, "categorias.crear"));
  categories_->setIcon(appIcon(AppIcon::category, t.scheme.primary, 20));
  const bool add = can(ref_, "productos.agregar");
  newProduct_->setIcon(appIcon(add ? AppIcon::add : AppIcon::lock, add ? t.scheme.onPrimary : t.semantic.muted, 20));
  // Qt does not restyle a widget when a dynamic property changes. The setStyleSheet() call that
  // follows does so, which is why the property is set first.
  newProduct_->setProperty("variant", add ? "primary" : "secondary");
  newProduct_->setStyleSheet(
      add ? QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:12px;padding:0 18px;font-weight:bold;}")
                .arg(t.scheme.primary.name(), t.scheme.onPrimary.name())
          : QStringLiteral("QPushButton{background:%1;color:%2;border:1px solid %3;border-radius:12px;padding:0 18px;}")
                .arg(t.semantic.surfaceRaised.name(), t.semantic.muted.name(), t.semantic.hairline.name()));
}

QCoro::Task<void> ProductsScreen::openNewProduct() {
  QList<qint64> ids;
  // A new product has no id of its own to leave out, so the form gets every held id.
  for (const domain::Product& p : ref_.read(productsProvider).state()) ids.append(p.id);
  Ref ref = ref_;
  auto task = showProductModal(ref, ids, [ref](QVariantMap result) { return addFromResult(ref, std::move(result)); });
  co_await std::move(task);
}

QCoro::Task<void> ProductsScreen::openCategories() {
  Ref ref = ref_;
  // The dialog does not wait for the save: the callback detaches it and returns at once. It holds
  // a copy of ref and not the screen, so the save does not depend on the page staying open.
  auto task = showCategoryModal(ref, [ref](QVariantMap values) {
    detach(addCategoryFrom(ref, std::move(values)), QStringLiteral("CategoriesNotifier::addCategory"));
  });
  co_await std::move(task);
}

}  // namespace catalogue

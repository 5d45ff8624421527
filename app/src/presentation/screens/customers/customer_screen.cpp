/*
 * Shows the customers as a grid of cards and runs the adding, editing and deleting behind them.
 * The list and the user's rights live in providers; a change in either, new search text or a
 * resize that alters the column count leads to refresh, which empties the grid and shows the
 * spinner, a message or new cards. Buttons stay clickable without the right and then report that
 * access is denied. Each write is a coroutine that invalidates the list provider once it succeeds,
 * so cards are rebuilt from a new read and not changed in place.
 */
#include "presentation/screens/customers/customer_screen.h"

#include "core/async/detach.h"
#include "core/design/app_theme.h"
#include "presentation/providers/auth/auth_provider.h"
#include "presentation/providers/customers/customer_providers.h"
#include "presentation/screens/customers/customer_modal.h"
#include "presentation/screens/products/catalogue_widgets.h"
#include "presentation/widgets/common/app_dialog.h"
#include "presentation/widgets/common/app_icons.h"
#include "presentation/widgets/common/spinner.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace customers {

namespace {

// Asks the current auth state on each call and caches nothing, so whoever keeps the answer must
// ask again when the rights change.
bool can(const Ref& ref, const char* key) { return ref.read(authProvider).state().can(QString::fromLatin1(key)); }

// A missing right changes only the look, to a lock on a muted fill. The button stays enabled so
// that a click can still explain the refusal.
QPushButton* smallButton(AppIcon icon, const QColor& colour, bool allowed, QWidget* parent) {
  const AppTheme& t = AppTheme::current();
  auto* b = new QPushButton(parent);
  b->setFixedSize(32, 32);
  b->setCursor(Qt::PointingHandCursor);
  const QColor ink = allowed ? colour : t.semantic.muted;
  b->setIcon(appIcon(allowed ? icon : AppIcon::lock, allowed ? Qt::white : ink, 16));
  b->setStyleSheet(allowed ? QStringLiteral("QPushButton{border:none;border-radius:16px;background:qlineargradient(x1:0,y1:0,"
                                            "x2:1,y2:1,stop:0 %1,stop:1 %2);}")
                                 .arg(colour.name(), colour.darker(125).name())
                           : QStringLiteral("QPushButton{border:none;border-radius:16px;background:%1;}")
                                 .arg(t.semantic.subtleFill.name(QColor::HexArgb)));
  return b;
}

// The save actions: the write, awaited, then the list read again.
QCoro::Task<void> addThenReload(Ref ref, CustomerModel customer) {
  // The parameters are taken by value, so the coroutine frame owns them for the whole wait, even
  // if the screen is destroyed meanwhile.
  auto add = awaitAddCustomer(ref, customer);
  co_await std::move(add);
  // An exception from the write skips this line: the list is not read again, and the failure
  // passes to the form's saveCustomer, which stays open.
  ref.invalidate(customersProvider);
}

QCoro::Task<void> updateThenReload(Ref ref, CustomerModel customer) {
  auto update = awaitUpdateCustomer(ref, customer);
  co_await std::move(update);
  ref.invalidate(customersProvider);
}

}  // namespace

// The rights given here choose icons and tooltips only. CustomerScreen::refresh connects the
// clicks and decides what they do.
CustomerCard::CustomerCard(CustomerModel customer, bool shaded, bool canEdit, bool canDelete, QWidget* parent)
    : QFrame(parent), customer_(std::move(customer)) {
  const AppTheme& t = AppTheme::current();
  setObjectName(QStringLiteral("customerCard"));
  setStyleSheet(QStringLiteral("#customerCard{background:%1;border:1px solid %2;border-radius:16px;}")
                    .arg((shaded ? t.semantic.surfaceRaised : t.scheme.surface).name(), t.semantic.hairline.name()));
  setFixedHeight(190);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 10, 12, 12);
  column->setSpacing(6);
  auto* top = new QHBoxLayout;
  top->addStretch();
  // Both buttons are created together or not at all; refresh relies on this when it tests one and
  // then uses both.
  if (customer_.id != 1) {
    edit_ = smallButton(AppIcon::edit, t.scheme.primary, canEdit, this);
    edit_->setToolTip(canEdit ? QStringLiteral("Editar") : QStringLiteral("Sin permiso"));
    delete_ = smallButton(AppIcon::trash, t.scheme.error, canDelete, this);
    delete_->setToolTip(canDelete ? QStringLiteral("Eliminar") : QStringLiteral("Sin permiso"));
    top->addWidget(edit_);
    top->addWidget(delete_);
  }
  column->addLayout(top);
  auto* icon = new QLabel(this);
  icon->setPixmap(appIconPixmap(AppIcon::person, t.scheme.primary, 36));
  icon->setAlignment(Qt::AlignCenter);
  column->addWidget(icon);
  auto* name = new QLabel(this);
  name->setAlignment(Qt::AlignCenter);
  name->setWordWrap(true);
  name->setStyleSheet(QStringLiteral("font-weight:bold;"));
  // At most two lines, cut with an ellipsis.
  const QFontMetrics metrics(name->font());
  QString shown = customer_.name;
  // The limit of 340 px stands for two lines of 170. A name measuring 400 px is elided to 320,
  // while one of 330 stays whole. The tooltip keeps the full name either way.
  if (metrics.horizontalAdvance(shown) > 2 * 170) shown = metrics.elidedText(shown, Qt::ElideRight, 2 * 170 - 20);
  name->setText(shown);
  name->setToolTip(customer_.name);
  name->setMaximumHeight(2 * metrics.lineSpacing() + 4);
  column->addWidget(name);
  QColor tint = t.scheme.primary;
  tint.setAlphaF(0.12);
  badge_ = new QLabel(customer_.customerType, this);
  // HexArgb writes the alpha of the tint into the style. The plain name() would drop it and paint
  // the badge in the same solid colour as its text.
  badge_->setStyleSheet(QStringLiteral("color:%1;background:%2;border-radius:8px;padding:2px 8px;font-size:11px;")
                            .arg(t.scheme.primary.name(), tint.name(QColor::HexArgb)));
  column->addWidget(badge_, 0, Qt::AlignHCenter);
  column->addStretch();
}

// Widgets come first, then the listeners, then the first refreshRights and refresh, because those
// two use the button, the stack and the grid.
CustomerScreen::CustomerScreen(Ref ref, QWidget* parent) : QWidget(parent), ref_(ref) {
  setObjectName(QStringLiteral("CustomerScreen"));
  const AppTheme& t = AppTheme::current();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(32, 24, 32, 24);
  column->setSpacing(16);
  auto* header = new QHBoxLayout;
  auto* title = new QLabel(QStringLiteral("Clientes"), this);
  title->setProperty("textRole", "headlineMedium");
  header->addWidget(title);
  header->addStretch();
  new_ = new QPushButton(QStringLiteral("Nuevo cliente"), this);
  new_->setMinimumHeight(44);
  new_->setCursor(Qt::PointingHandCursor);
  connect(new_, &QPushButton::clicked, this, [this] {
    // The right is checked at the moment of the click, not when the button was painted.
    if (!can(ref_, "clientes.agregar")) return catalogue::showAccessDenied();
    detach(openNew(), QStringLiteral("CustomerScreen::new"));
  });
  header->addWidget(new_);
  column->addLayout(header);

  auto* searchRow = new QHBoxLayout;
  search_ = catalogue::searchField(QStringLiteral("Buscar cliente por nombre..."), this);
  // Filters the list already held by the provider; typing does not start a new read.
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    searchText_ = text;
    refresh();
  });
  searchRow->addWidget(search_, 1);
  clear_ = new QPushButton(QStringLiteral("Borrar"), this);
  clear_->setFlat(true);
  clear_->setCursor(Qt::PointingHandCursor);
  clear_->setStyleSheet(QStringLiteral("QPushButton{color:%1;font-weight:bold;border:none;}").arg(t.scheme.error.name()));
  // Clearing the field emits textChanged, so the search text and the cards follow by the same path
  // as typing.
  connect(clear_, &QPushButton::clicked, search_, &QLineEdit::clear);
  searchRow->addWidget(clear_);
  column->addLayout(searchRow);

  body_ = new QStackedWidget(this);
  loading_ = new QWidget(body_);
  auto* loadingColumn = new QVBoxLayout(loading_);
  loadingColumn->addWidget(new Spinner(40, 4, t.scheme.primary, loading_), 0, Qt::AlignCenter);
  message_ = new QLabel(body_);
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  auto* scroll = new QScrollArea(body_);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // Created without a parent because setWidget below hands it to the scroll area, which then owns
  // it.
  gridPage_ = new QWidget;
  grid_ = new QGridLayout(gridPage_);
  grid_->setSpacing(16);
  grid_->setContentsMargins(0, 0, 0, 0);
  scroll->setWidget(gridPage_);
  // The order matters: refresh selects the cards page by its index, 2, so a page inserted before
  // the scroll area would break it.
  body_->addWidget(loading_);
  body_->addWidget(message_);
  body_->addWidget(scroll);
  column->addWidget(body_, 1);

  customers_ = ref_.listen<FutureNotifier<CustomerList>>(customersProvider, [this](auto&) { refresh(); });
  // Rights affect both the "Nuevo cliente" button and the buttons on the cards, so both are
  // redone.
  auth_ = ref_.listen<AuthNotifier>(authProvider, [this](AuthNotifier&) {
    refreshRights();
    refresh();
  });
  refreshRights();
  refresh();
}

// Integer division, then the clamp: 1000 gives 4 columns, 300 gives 1 raised to 2, and 2000 gives
// 9 lowered to 6.
int CustomerScreen::columnsFor(int width) { return std::clamp(width / 220, 2, 6); }

// Reads the cards back from the layout in the order they were added, which is the order shown. The
// list is empty while the spinner or a message is up.
QList<CustomerCard*> CustomerScreen::cards() const {
  QList<CustomerCard*> out;
  for (int i = 0; i < grid_->count(); ++i)
    if (auto* c = qobject_cast<CustomerCard*>(grid_->itemAt(i)->widget())) out.append(c);
  return out;
}

void CustomerScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Growing from 900 to 1000 keeps 4 columns and rebuilds nothing; reaching 1100 gives 5 and lays
  // the cards out again.
  if (columnsFor(body_->width()) != columns_) refresh();
}

void CustomerScreen::refreshRights() {
  const AppTheme& t = AppTheme::current();
  const bool add = can(ref_, "clientes.agregar");
  new_->setIcon(appIcon(add ? AppIcon::add : AppIcon::lock, add ? t.scheme.onPrimary : t.semantic.muted, 20));
  new_->setStyleSheet(
      add ? QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:12px;padding:0 18px;font-weight:bold;}")
                .arg(t.scheme.primary.name(), t.scheme.onPrimary.name())
          : QStringLiteral("QPushButton{background:transparent;color:%1;border:1px solid %2;border-radius:12px;padding:0 18px;}")
                .arg(t.semantic.muted.name(), t.semantic.hairline.name()));
}

// Rebuilds the body from the provider state, the search text and the rights. The grid is emptied
// before any early return, so no card of an earlier list remains behind the spinner or a message.
void CustomerScreen::refresh() {
  clear_->setVisible(!searchText_.isEmpty());
  catalogue::clearLayout(grid_);
  const AsyncValue<CustomerList>& value = ref_.read(customersProvider).state();
  if (value.isLoading()) {
    body_->setCurrentWidget(loading_);
    return;
  }
  if (const AsyncError* error = value.errorOrNull()) {
    message_->setText(QStringLiteral("Error al cargar clientes: ") + error->message);
    body_->setCurrentWidget(message_);
    return;
  }
  // Both sides are lowered, so case does not matter. An empty search is contained in every name
  // and shows the whole list.
  const QString needle = searchText_.toLower();
  QList<CustomerModel> shown;
  // The value is dereferenced unchecked because loading and error have already returned above;
  // keep those tests first.
  for (const CustomerModel& c : *value.valueOrNull())
    if (c.name.toLower().contains(needle)) shown.append(c);
  if (shown.isEmpty()) {
    message_->setText(QStringLiteral("No se encontraron clientes"));
    body_->setCurrentWidget(message_);
    return;
  }
  body_->setCurrentIndex(2);
  columns_ = columnsFor(body_->width());
  // Read once per rebuild and copied into the click handlers. They stay current because the auth
  // listener rebuilds the cards.
  const bool canEdit = can(ref_, "clientes.editar");
  const bool canDelete = can(ref_, "clientes.eliminar");
  int i = 0;
  for (const CustomerModel& c : shown) {
    auto* card = new CustomerCard(c, i % 2 == 1, canEdit, canDelete, gridPage_);
    if (card->editButton()) {
      // The customer is captured by value, since the filtered list ends with this function while
      // the click comes later.
      connect(card->editButton(), &QPushButton::clicked, this, [this, c, canEdit] {
        if (!canEdit) return catalogue::showAccessDenied();
        detach(openEdit(c), QStringLiteral("CustomerScreen::edit"));
      });
      connect(card->deleteButton(), &QPushButton::clicked, this, [this, c, canDelete] {
        if (!canDelete) return catalogue::showAccessDenied();
        detach(confirmDelete(c), QStringLiteral("CustomerScreen::delete"));
      });
    }
    // Fills row by row: with 4 columns, the card at index 7 lands in row 1, column 3.
    grid_->addWidget(card, i / columns_, i % columns_);
    ++i;
  }
  // Runs over all six possible columns because a QGridLayout keeps its stretches when the items
  // go. After a change from 6 columns to 4, the last two must return to 0 or they would still take
  // up width.
  for (int c = 0; c < 6; ++c) grid_->setColumnStretch(c, c < columns_ ? 1 : 0);
  grid_->setRowStretch(grid_->rowCount(), 1);
}

QCoro::Task<void> CustomerScreen::openNew() {
  // The save action captures this copy instead of the screen, so it does not depend on the screen
  // still being there when the user saves.
  Ref ref = ref_;
  showCustomerModal(this, [ref](CustomerModel c) { return addThenReload(ref, std::move(c)); }, std::nullopt, ref_);
  co_return;
}

// Finishes once the form is up, without waiting for the save; the form runs the update later
// through the action given here.
QCoro::Task<void> CustomerScreen::openEdit(CustomerModel customer) {
  Ref ref = ref_;
  showCustomerModal(this, [ref](CustomerModel c) { return updateThenReload(ref, std::move(c)); }, customer, ref_);
  co_return;
}

// Asks first, then deletes. After each await it uses only the parameter and locals, which the
// coroutine frame keeps, and no member of the screen.
QCoro::Task<void> CustomerScreen::confirmDelete(CustomerModel customer) {
  QPointer<CustomerScreen> self(this);
  AppDialog::Options o;
  o.title = QStringLiteral("Eliminar Cliente");
  o.message = QStringLiteral("¿Deseas eliminar a ") + customer.name + QStringLiteral("?");
  o.confirmLabel = QStringLiteral("Eliminar");
  o.cancelLabel = QStringLiteral("Cancelar");
  o.icon = AppIcon::trash;
  o.iconColor = AppTheme::current().scheme.error;
  Ref ref = ref_;
  auto ask = AppDialog::confirm(ref, o);
  const std::optional<bool> answer = co_await std::move(ask);
  // Only an explicit true goes on; a false and an empty answer both end here with nothing deleted.
  if (answer != true) co_return;
  // A customer that sales refer to is refused by the database; the failure
  // goes to the local log through the caller.
  auto remove = awaitDeleteCustomer(ref, customer.id);
  co_await std::move(remove);
  ref.invalidate(customersProvider);
}

}  // namespace customers

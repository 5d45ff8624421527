/*
 * Shows the customers as painted cards and carries out adding, editing and deleting. Published
 * lists and search keys both end in CustomerScreen::refresh, which picks loading, error, empty or
 * grid and feeds the model. CustomerCardDelegate places and paints the card buttons; a click on
 * one comes back to the screen as a zone, where the right is checked again before a form or
 * question opens. After a successful write customersProvider is invalidated, and the new list
 * returns through the listener set up in the constructor.
 */
#include "ui/customers/customer_screen.h"

#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "state/access/auth_provider.h"
#include "state/customers/customer_providers.h"
#include "ui/customers/customer_modal.h"
#include "ui/catalog/catalogue_widgets.h"
#include "ui/widgets/app_dialog.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/async_page.h"
#include "ui/widgets/card_grid_view.h"
#include "services/log/user_error_text.h"

#include <QPainter>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace customers {

namespace {


// The save actions: the write, awaited, then the list read again.
QCoro::Task<void> addThenReload(Ref ref, CustomerModel customer) {
  // Ref and customer are taken by value, so the coroutine owns them through the wait even after
  // the form that started it has gone. If the write throws, the invalidate below is not reached
  // and the exception goes on to the form, which stays open.
  auto add = awaitAddCustomer(ref, customer);
  co_await std::move(add);
  ref.invalidate(customersProvider);
}

QCoro::Task<void> updateThenReload(Ref ref, CustomerModel customer) {
  auto update = awaitUpdateCustomer(ref, customer);
  co_await std::move(update);
  ref.invalidate(customersProvider);
}

}  // namespace

namespace {

constexpr int kCardHeight = 190;
// The side of the square edit and delete buttons; iconRect uses it too, so a larger button also
// pushes the person icon down.
constexpr int kButton = 32;

}  // namespace

void CustomerCardDelegate::setRights(bool canEdit, bool canDelete) {
  canEdit_ = canEdit;
  canDelete_ = canDelete;
}

// With a card whose top is 0, the buttons fill rows 10 to 41 and the 36 px icon starts at 10 + 32
// + 6 = 48, centred across the card.
QRect CustomerCardDelegate::iconRect(const QRect& card) {
  // Below the buttons' row, never beside it.
  return QRect(card.center().x() - 18, card.top() + 10 + kButton + 6, 36, 36);
}

// A button without its right keeps its zone and gets another tooltip. The click still reaches the
// screen, which answers with the access-denied notice.
QList<ItemZone> CustomerCardDelegate::zones(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (index.data(CustomerListModel::IdRole).toLongLong() == 1) return {};
  const QRect card = CardGridView::cardRectIn(option);
  // QRect::right() is the last pixel inside, hence the + 1. On a card from 0 to 219 the delete
  // button covers 176 to 207, leaving 12 px free; the edit button covers 138 to 169, with a gap of
  // 6 px.
  const QRect remove(card.right() - 12 - kButton + 1, card.top() + 10, kButton, kButton);
  const QRect edit = remove.translated(-kButton - 6, 0);
  return {{kEdit, edit, canEdit_ ? QStringLiteral("Editar") : QStringLiteral("Sin permiso")},
          {kDelete, remove, canDelete_ ? QStringLiteral("Eliminar") : QStringLiteral("Sin permiso")}};
}

QSize CustomerCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  // In the grid the cell size follows the view's own columns; the fixed size below serves a view
  // of another kind.
  if (auto* grid = qobject_cast<const CardGridView*>(option.widget)) return grid->gridSize();
  return QSize(220, kCardHeight);
}

void CustomerCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const AppTheme& t = AppTheme::current();
  const QRect card = CardGridView::cardRectIn(option);
  p->save();
  const bool shaded = index.data(CustomerListModel::ShadedRole).toBool();
  painted::drawCard(p, card, 16, shaded ? t.semantic.surfaceRaised : t.scheme.surface, t.semantic.hairline);
  // Drawing takes its places from the same zones() that describes the buttons, so a moved button
  // moves in both. An empty list for customer 1 draws none.
  for (const ItemZone& z : zones(option, index)) {
    const bool allowed = z.id == kEdit ? canEdit_ : canDelete_;
    const QColor colour = z.id == kEdit ? t.scheme.primary : t.scheme.error;
    if (allowed)
      painted::drawRoundIconButton(p, z.rect, z.id == kEdit ? AppIcon::edit : AppIcon::trash, colour, Qt::white, true);
    else
      painted::drawRoundIconButton(p, z.rect, AppIcon::lock, t.semantic.subtleFill, t.semantic.muted, false);
  }
  const QRect icon = iconRect(card);
  p->drawPixmap(icon, appIconPixmap(AppIcon::person, t.scheme.primary, icon.width(), p->device()->devicePixelRatioF()));
  QFont bold = option.font;
  bold.setBold(true);
  p->setFont(bold);
  p->setPen(t.scheme.onSurface);
  // Room for two lines in the bold font set just above; measuring with another font would cut the
  // name wrongly. The badge hangs 6 px below the height drawElidedText returns, so it moves up
  // under a short name.
  const QRect nameRect(card.left() + 12, icon.bottom() + 7, card.width() - 24, 2 * QFontMetrics(bold).lineSpacing());
  const int used =
      painted::drawElidedText(p, nameRect, Qt::AlignHCenter | Qt::AlignTop, index.data(Qt::DisplayRole).toString(), 2);
  QFont small = option.font;
  small.setPixelSize(11);
  p->setFont(small);
  QColor tint = t.scheme.primary;
  tint.setAlphaF(0.12);
  painted::drawPill(p, QPoint(card.center().x(), nameRect.top() + used + 6), Qt::AlignHCenter,
                    index.data(CustomerListModel::TypeRole).toString(), t.scheme.primary, tint);
  // Undoes the font and pen changes, since the view goes on with the same painter for the next
  // card.
  p->restore();
}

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
    // The right is asked at the click, not taken from the button's look, so a change of session in
    // between counts.
    if (!sessionCan(ref_, "clientes.agregar")) return catalogue::showAccessDenied(this);
    detach(openNew(), QStringLiteral("CustomerScreen::new"));
  });
  header->addWidget(new_);
  column->addLayout(header);

  auto* searchRow = new QHBoxLayout;
  search_ = catalogue::searchField(QStringLiteral("Buscar cliente por nombre..."), this);
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    searchText_ = text;
    refresh();
  });
  searchRow->addWidget(search_, 1);
  clear_ = new QPushButton(QStringLiteral("Borrar"), this);
  clear_->setFlat(true);
  clear_->setCursor(Qt::PointingHandCursor);
  clear_->setStyleSheet(
      QStringLiteral("QPushButton{color:%1;font-weight:bold;border:none;}").arg(t.scheme.error.name()));
  // Clearing the field sends textChanged, so the list is refreshed by the same path as typing.
  connect(clear_, &QPushButton::clicked, search_, &QLineEdit::clear);
  searchRow->addWidget(clear_);
  column->addLayout(searchRow);

  body_ = new AsyncPage(40, 4, this);
  model_ = new CustomerListModel(this);
  delegate_ = new CustomerCardDelegate(this);
  grid_ = new CardGridView(
      &CustomerScreen::columnsFor, [](int) { return kCardHeight; }, 16, body_);
  grid_->setModel(model_);
  grid_->setItemDelegate(delegate_);
  connect(delegate_, &ClickableItemDelegate::zoneClicked, this, [this](const QModelIndex& index, int zone) {
    if (zone == ClickableItemDelegate::kWholeItem) return;
    // A copy, because the reference points into the model's list and a reload may replace that
    // list while a form or question is open.
    const CustomerModel c = model_->customerAt(index.row());
    if (zone == CustomerCardDelegate::kEdit) {
      if (!sessionCan(ref_, "clientes.editar")) return catalogue::showAccessDenied(this);
      detach(openEdit(c), QStringLiteral("CustomerScreen::edit"));
    } else {
      if (!sessionCan(ref_, "clientes.eliminar")) return catalogue::showAccessDenied(this);
      detach(confirmDelete(c), QStringLiteral("CustomerScreen::delete"));
    }
  });
  body_->setContent(grid_);
  column->addWidget(body_, 1);

  customers_ = ref_.listen<FutureNotifier<CustomerList>>(customersProvider, [this](auto&) {
    // Marked before refresh, which otherwise would only filter the old rows again. The mark stays
    // set through loading and error until a value is really taken over.
    rowsStale_ = true;
    refresh();
  });
  auth_ = ref_.listen<AuthNotifier>(authProvider, [this](AuthNotifier&) {
    refreshRights();
    refresh();
  });
  // The first state is drawn here at once, after the widgets, model and delegate that both
  // functions use exist.
  refreshRights();
  refresh();
}

QLabel* CustomerScreen::messageLabel() const { return body_->messageLabel(); }

// A width of 1000 gives 4 columns; 300 would give 1 and is raised to 2; 1600 would give 7 and is
// held at 6.
int CustomerScreen::columnsFor(int width) { return std::clamp(width / 220, 2, 6); }

void CustomerScreen::refreshRights() {
  const AppTheme& t = AppTheme::current();
  delegate_->setRights(sessionCan(ref_, "clientes.editar"), sessionCan(ref_, "clientes.eliminar"));
  // Rights are not model data, so the model sends no change signal for them; without this repaint
  // the cards would keep their old buttons.
  grid_->viewport()->update();
  const bool add = sessionCan(ref_, "clientes.agregar");
  new_->setIcon(appIcon(add ? AppIcon::add : AppIcon::lock, add ? t.scheme.onPrimary : t.semantic.muted, 20));
  new_->setStyleSheet(
      add ? QStringLiteral(
                "QPushButton{background:%1;color:%2;border:none;border-radius:12px;padding:0 18px;font-weight:bold;}")
                .arg(t.scheme.primary.name(), t.scheme.onPrimary.name())
          : QStringLiteral(
                "QPushButton{background:transparent;color:%1;border:1px solid %2;border-radius:12px;padding:0 18px;}")
                .arg(t.semantic.muted.name(), t.semantic.hairline.name()));
}

void CustomerScreen::refresh() {
  clear_->setVisible(!searchText_.isEmpty());
  const AsyncValue<CustomerList>& value = ref_.read(customersProvider).state();
  // A search typed during loading is not lost: searchText_ keeps it and setSearch applies it when
  // the value arrives.
  if (value.isLoading()) {
    body_->showLoading();
    return;
  }
  if (const AsyncError* error = value.errorOrNull()) {
    body_->showMessage(QStringLiteral("Error al cargar clientes: ") + userErrorText(*error));
    return;
  }
  // The held list is shared, not copied; the rows are read again only when
  // the holder published a new value, not on each key of the search.
  if (rowsStale_) {
    // Relies on a state that is neither loading nor an error holding a value; the pointer is not
    // tested again.
    model_->setCustomers(*value.valueOrNull());
    rowsStale_ = false;
  }
  model_->setSearch(searchText_);
  // Reached both when there are no customers and when none matches the search; the message is the
  // same.
  if (model_->rowCount() == 0) {
    body_->showMessage(QStringLiteral("No se encontraron clientes"));
    return;
  }
  body_->showContent();
}

QCoro::Task<void> CustomerScreen::openNew() {
  Ref ref = ref_;
  // The save action captures the ref and not the screen, so it can still run after the screen has
  // gone. Nothing is awaited here: the task ends when the form is up, not when it is saved.
  showCustomerModal(
      this, [ref](CustomerModel c) { return addThenReload(ref, std::move(c)); }, std::nullopt, ref_);
  co_return;
}

QCoro::Task<void> CustomerScreen::openEdit(CustomerModel customer) {
  Ref ref = ref_;
  showCustomerModal(
      this, [ref](CustomerModel c) { return updateThenReload(ref, std::move(c)); }, customer, ref_);
  co_return;
}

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
  // An answer of no and a question closed without an answer (no value) both stop here.
  if (answer != true) co_return;
  // A customer that sales refer to is refused by the database; the failure
  // goes to the local log through the caller.
  auto remove = awaitDeleteCustomer(ref, customer.id);
  // From here on only the coroutine's own ref and customer are used, not the screen. A refused
  // delete throws, so the list is not read again.
  co_await std::move(remove);
  ref.invalidate(customersProvider);
}

}  // namespace customers

#include "moc_customer_screen.cpp"

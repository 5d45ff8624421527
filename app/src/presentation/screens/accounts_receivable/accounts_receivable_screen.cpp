/*
 * Shows the debtors of one group as a grid of cards, with a search field, two group tabs and a
 * banner about credit sales. Nearly everything visible is decided in refresh(), which reads the
 * invoices, customers and billing settings anew and derives the list from them. The constructor
 * builds the widgets and subscribes to those three providers; their changes, the search, the tabs
 * and a change of the column count all lead back to refresh(). A tap on a card opens the debtor's
 * details in a detached coroutine.
 */
#include "presentation/screens/accounts_receivable/accounts_receivable_screen.h"

#include "config/app_router.h"
#include "core/async/detach.h"
#include "core/design/app_theme.h"
#include "domain/models/billing_settings_model.h"
#include "presentation/providers/customers/customer_providers.h"
#include "presentation/providers/sales/invoice_provider.h"
#include "presentation/providers/settings/billing_settings_provider.h"
#include "presentation/screens/accounts_receivable/debtor_details.h"
#include "presentation/screens/products/catalogue_widgets.h"
#include "presentation/widgets/common/app_icons.h"
#include "presentation/widgets/common/spinner.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace receivables {

namespace {

// The banner shown while credit sales are off; a tap anywhere leads to the
// billing settings with the payment methods open.
class CreditDisabledBanner : public QFrame {
public:
  explicit CreditDisabledBanner(QWidget* parent) : QFrame(parent) {
    const AppTheme& t = AppTheme::current();
    setObjectName(QStringLiteral("creditDisabledBanner"));
    setCursor(Qt::PointingHandCursor);
    QColor tint = t.semantic.warning;
    tint.setAlphaF(0.14);
    // The selector names this widget, so the labels inside do not inherit its border and
    // background. The tint is written as HexArgb because the plain name() drops the alpha.
    setStyleSheet(QStringLiteral("#creditDisabledBanner{background:%1;border:1px solid %2;border-radius:12px;}")
                      .arg(tint.name(QColor::HexArgb), t.semantic.warning.name()));
    auto* row = new QHBoxLayout(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(appIconPixmap(AppIcon::warning, t.semantic.warning, 22));
    row->addWidget(icon);
    auto* text = new QLabel(QStringLiteral("Las ventas a crédito están desactivadas. Para administrar cuentas por cobrar, "
                                           "actívalas en Ajustes → Facturación → Métodos de pago."),
                            this);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    auto* chip = new QLabel(QStringLiteral("Ir"), this);
    chip->setStyleSheet(QStringLiteral("background:%1;color:white;border-radius:8px;padding:2px 10px;font-weight:bold;")
                            .arg(t.semantic.warning.name()));
    row->addWidget(chip);
  }

protected:
  // The labels inside leave mouse events unhandled, so Qt passes them up and a tap on the text or
  // the chip arrives here too. Without a router above the banner, nothing happens.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton)
      if (Router* router = Router::of(this)) router->go(QStringLiteral("/ajustes/facturacion?section=payment"));
  }
};

// Sets only what both states share; refresh() gives the tab its colours, depending on the selected
// group.
QPushButton* groupTabButton(const QString& label, QWidget* parent) {
  auto* b = new QPushButton(label, parent);
  b->setMinimumHeight(40);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

// The debtor names come from the customers loaded so far, when they are.
const QList<CustomerModel>* loadedCustomers(const Ref& ref) {
  // This may be null, and groupDebtors is handed it as it is. The pointer leads into the
  // provider's state, so refresh() asks for it each time and does not keep it.
  return ref.read(paginatedCustomersProvider).state().valueOrNull();
}

// Takes its arguments by value: they then live in the coroutine's frame, and the details stay open
// even if a refresh deletes the card that was tapped.
QCoro::Task<void> openDetails(Ref ref, DebtorSummary debtor) {
  auto task = showDebtorDetails(ref, debtor.customerId, debtor.name, debtor.amount);
  co_await std::move(task);
}

}  // namespace

// The stretches above and below keep the icon and both texts in the middle of whatever height the
// stack gives.
EmptyDebtorsState::EmptyDebtorsState(QWidget* parent) : QWidget(parent) {
  const AppTheme& t = AppTheme::current();
  auto* column = new QVBoxLayout(this);
  column->addStretch();
  auto* icon = new QLabel(this);
  icon->setPixmap(appIconPixmap(AppIcon::checkCircle, t.semantic.success, 72));
  icon->setAlignment(Qt::AlignCenter);
  column->addWidget(icon);
  auto* title = new QLabel(QStringLiteral("¡Todo al día!"), this);
  title->setProperty("textRole", "titleLarge");
  title->setAlignment(Qt::AlignCenter);
  column->addWidget(title);
  auto* text = new QLabel(QStringLiteral("No hay cuentas pendientes por cobrar."), this);
  text->setAlignment(Qt::AlignCenter);
  text->setStyleSheet(QStringLiteral("color:%1;").arg(t.semantic.muted.name()));
  column->addWidget(text);
  column->addStretch();
}

// The order counts: refresh() touches the banner, tabs, count line, stack and grid without null
// tests, so all of them must exist before the subscriptions and the first refresh() at the end.
AccountsReceivableScreen::AccountsReceivableScreen(Ref ref, QWidget* parent) : QWidget(parent), ref_(ref) {
  setObjectName(QStringLiteral("AccountsReceivableScreen"));
  const AppTheme& t = AppTheme::current();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(32, 20, 32, 20);
  column->setSpacing(14);
  auto* bar = new QHBoxLayout;
  auto* back = new QPushButton(this);
  back->setIcon(appIcon(AppIcon::doubleArrowLeft, t.scheme.onSurface, 22));
  back->setFlat(true);
  back->setFixedSize(40, 40);
  back->setStyleSheet(QStringLiteral("QPushButton{border:none;min-width:0;padding:0;border-radius:20px;}"));
  back->setToolTip(QStringLiteral("Atrás"));
  connect(back, &QPushButton::clicked, this, [this] {
    if (Router* router = Router::of(this)) router->pop();
  });
  bar->addWidget(back);
  auto* title = new QLabel(QStringLiteral("Cuentas por Cobrar"), this);
  title->setProperty("textRole", "headlineSmall");
  bar->addWidget(title, 1);
  column->addLayout(bar);

  banner_ = new CreditDisabledBanner(this);
  column->addWidget(banner_);
  search_ = catalogue::searchField(QStringLiteral("Buscar cliente..."), this);
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    search_text_ = text;
    refresh();
  });
  column->addWidget(search_);
  auto* tabs = new QHBoxLayout;
  activeTab_ = groupTabButton(QStringLiteral("Deudas activas"), this);
  finishedTab_ = groupTabButton(QStringLiteral("Deudas finalizadas"), this);
  connect(activeTab_, &QPushButton::clicked, this, [this] { selectGroup(DebtGroup::active); });
  connect(finishedTab_, &QPushButton::clicked, this, [this] { selectGroup(DebtGroup::finished); });
  tabs->addWidget(activeTab_, 1);
  tabs->addWidget(finishedTab_, 1);
  column->addLayout(tabs);
  count_ = new QLabel(this);
  count_->setStyleSheet(QStringLiteral("color:%1;").arg(t.semantic.muted.name()));
  column->addWidget(count_);

  body_ = new QStackedWidget(this);
  loading_ = new QWidget(body_);
  auto* loadingColumn = new QVBoxLayout(loading_);
  loadingColumn->addWidget(new Spinner(40, 4, t.scheme.primary, loading_), 0, Qt::AlignCenter);
  empty_ = new EmptyDebtorsState(body_);
  noMatch_ = new QLabel(QStringLiteral("No se encontraron clientes con ese nombre"), body_);
  noMatch_->setAlignment(Qt::AlignCenter);
  auto* scroll = new QScrollArea(body_);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  gridPage_ = new QWidget;
  grid_ = new QGridLayout(gridPage_);
  grid_->setSpacing(16);
  grid_->setContentsMargins(0, 0, 0, 0);
  scroll->setWidget(gridPage_);
  // The order of these four pages is relied on: the scroll area has no member of its own, and
  // refresh() finds it as page 3. A page inserted before it would be shown in place of the grid.
  body_->addWidget(loading_);
  body_->addWidget(empty_);
  body_->addWidget(noMatch_);
  body_->addWidget(scroll);
  column->addWidget(body_, 1);

  // The subscriptions are members, so they last as long as the screen whose this they capture.
  invoices_ = ref_.listen<InvoiceNotifier>(invoiceProvider, [this](InvoiceNotifier&) { refresh(); });
  customers_ = ref_.listen<PaginatedCustomersNotifier>(paginatedCustomersProvider,
                                                       [this](PaginatedCustomersNotifier&) { refresh(); });
  billing_ = ref_.listen<BillingSettingsNotifier>(billingSettingsProvider, [this](BillingSettingsNotifier&) { refresh(); });
  refresh();
}

// The limits themselves belong to the smaller count: 1000 gives three columns and 1001 four, while
// 500 still gives one.
int AccountsReceivableScreen::columnsFor(int width) {
  if (width > 1000) return 4;
  if (width > 700) return 3;
  if (width > 500) return 2;
  return 1;
}

QWidget* AccountsReceivableScreen::currentBody() const { return body_->currentWidget(); }

// Follows the order in which refresh() added the cards. While invoices load the grid is not
// cleared, so the cards of the previous list are still returned.
QList<DebtorCard*> AccountsReceivableScreen::cards() const {
  QList<DebtorCard*> out;
  for (int i = 0; i < grid_->count(); ++i)
    if (auto* c = qobject_cast<DebtorCard*>(grid_->itemAt(i)->widget())) out.append(c);
  return out;
}

void AccountsReceivableScreen::selectGroup(DebtGroup group) {
  group_ = group;
  refresh();
}

void AccountsReceivableScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Cards are rebuilt only when the number of columns changes, not for every pixel of a drag.
  // Until a grid has been laid out columns_ is 0, which columnsFor cannot return, so a resize then
  // refreshes.
  if (columnsFor(body_->width()) != columns_) refresh();
}

// Runs from start to end on every trigger and keeps no partial state, so callers only set group_
// or search_text_ first. It picks one of four bodies: loading, no debtors at all, no match for the
// search, or the grid.
void AccountsReceivableScreen::refresh() {
  const AppTheme& t = AppTheme::current();
  const BillingSettingsModel* billing = ref_.read(billingSettingsProvider).record();
  // Settings that have not arrived yet count as credit sales being off, so the banner also shows
  // until a record is held.
  banner_->setVisible(!(billing && billing->enableCreditSales));
  for (QPushButton* tab : {activeTab_, finishedTab_}) {
    // True when tab and group agree on being the active one: for the finished tab with the
    // finished group both sides are false, and false == false selects it.
    const bool selected = (tab == activeTab_) == (group_ == DebtGroup::active);
    QColor tint = t.scheme.primary;
    tint.setAlphaF(0.12);
    tab->setStyleSheet(selected ? QStringLiteral("QPushButton{background:%1;color:%2;font-weight:bold;border:1px solid %2;border-radius:10px;}")
                                      .arg(tint.name(QColor::HexArgb), t.scheme.primary.name())
                                : QStringLiteral("QPushButton{background:transparent;color:%1;border:1px solid %2;border-radius:10px;}")
                                      .arg(t.scheme.onSurface.name(), t.semantic.hairline.name()));
  }
  const InvoiceState& state = ref_.read(invoiceProvider).state();
  // Leaves before the count line and the grid are touched; both keep their former content behind
  // the spinner.
  if (state.isLoading) {
    body_->setCurrentWidget(loading_);
    return;
  }
  // Both lists are needed: an empty first one means the group has no debtors, while an empty
  // second one only means that the search matched nobody. The count line gives the filtered
  // number.
  const QList<DebtorSummary> all = groupDebtors(state.invoices, group_, loadedCustomers(ref_));
  const QList<DebtorSummary> shown = filterDebtors(all, search_text_);
  count_->setText((group_ == DebtGroup::active ? QStringLiteral("Clientes con saldo pendiente: ")
                                               : QStringLiteral("Historial de créditos liberados: ")) +
                  QString::number(shown.size()));
  // Cleared before the two early exits below, so that cards() reports none when there is nothing
  // to show.
  catalogue::clearLayout(grid_);
  if (all.isEmpty()) {
    body_->setCurrentWidget(empty_);
    return;
  }
  if (shown.isEmpty()) {
    body_->setCurrentWidget(noMatch_);
    return;
  }
  body_->setCurrentWidget(body_->widget(3));
  columns_ = columnsFor(body_->width());
  // 16 is the grid's spacing, which lies between columns only. A body of 932 gives three columns,
  // (932 - 2 * 16) / 3 = 300 wide and so 240 high. The minimum of 160 keeps the height at 128 or
  // more while the body is still very narrow.
  const int cardWidth = std::max(160, (body_->width() - 16 * (columns_ - 1)) / columns_);
  int i = 0;
  for (const DebtorSummary& d : shown) {
    Ref ref = ref_;
    auto* card = new DebtorCard(d.customerId, d.name, d.amount, d.invoiceCount, group_ == DebtGroup::active,
                                [ref, d] { detach(openDetails(ref, d), QStringLiteral("AccountsReceivableScreen::details")); },
                                gridPage_);
    card->setFixedHeight(int(cardWidth / 1.25));
    // Fills row by row: with three columns, card 4 lands in row 1, column 1, both counted from
    // zero.
    grid_->addWidget(card, i / columns_, i % columns_);
    ++i;
  }
  for (int c = 0; c < columns_; ++c) grid_->setColumnStretch(c, 1);
  grid_->setRowStretch(grid_->rowCount(), 1);
}

}  // namespace receivables

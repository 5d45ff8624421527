/*
 * Shows customers with credit sales as clickable cards, in one group that owes and one that is
 * paid off, with a search by name. What is on screen comes from refresh(), which the search field,
 * the two tabs and the three subscriptions (debtor sums, customers, billing settings) call after a
 * change. It names and filters the latest sums, hands them to the list model and picks one of four
 * pages in the stacked widget. The delegate then paints a card purely from the model's roles. A
 * click travels the other way, from the delegate's signal to a detached task that opens the
 * debtor's details.
 */
#include "ui/receivables/accounts_receivable_screen.h"

#include "ui/shell/app_router.h"
#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "domain/settings/billing_settings_model.h"
#include "state/customers/customer_providers.h"
#include "store/engine/watch.h"
#include "state/receivables/receivables_reads.h"
#include "state/settings/billing_settings_provider.h"
#include "ui/receivables/debtor_details.h"
#include "ui/catalog/catalogue_widgets.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/card_grid_view.h"
#include "ui/widgets/spinner.h"

#include <QPainter>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace receivables {

namespace {

// The banner shown while credit sales are off; a tap anywhere leads to the
// billing settings with the payment methods open.
class CreditDisabledBanner : public QFrame {
public:
  // The warning colour serves twice, at 14% opacity as the background and in full for the border,
  // icon and chip.
  explicit CreditDisabledBanner(QWidget* parent) : QFrame(parent) {
    const AppTheme& t = AppTheme::current();
    setObjectName(QStringLiteral("creditDisabledBanner"));
    setCursor(Qt::PointingHandCursor);
    QColor tint = t.semantic.warning;
    tint.setAlphaF(0.14);
    // The object name in the selector keeps the border and background off the child labels, since
    // a QLabel is a QFrame too. HexArgb is needed for the tint because the plain name() drops the
    // alpha.
    setStyleSheet(QStringLiteral("#creditDisabledBanner{background:%1;border:1px solid %2;border-radius:12px;}")
                      .arg(tint.name(QColor::HexArgb), t.semantic.warning.name()));
    auto* row = new QHBoxLayout(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(appIconPixmap(AppIcon::warning, t.semantic.warning, 22));
    row->addWidget(icon);
    auto* text =
        new QLabel(QStringLiteral("Las ventas a crédito están desactivadas. Para administrar cuentas por cobrar, "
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
  // Releases over the text, icon or chip arrive here as well, because labels with plain text
  // ignore mouse events and Qt passes them on to the parent. Without a router above this widget
  // the tap does nothing.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton)
      if (Router* router = Router::of(this)) router->go(QStringLiteral("/ajustes/facturacion?section=payment"));
  }
};

QPushButton* groupTabButton(const QString& label, QWidget* parent) {
  auto* b = new QPushButton(label, parent);
  b->setMinimumHeight(40);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

// The debtor names come from the customers loaded so far, when they are.
const QList<CustomerModel>* loadedCustomers(const Ref& ref) {
  // The result is not owned by the caller. refresh() passes it straight to nameDebtors() and does
  // not store it, so a later change of the customers cannot leave a stale pointer behind.
  return ref.read(paginatedCustomersProvider).state().valueOrNull();
}

// Both parameters are taken by value so that they live in the coroutine's frame. The details can
// stay open long after the click handler that started the task has returned.
QCoro::Task<void> openDetails(Ref ref, DebtorSummary debtor) {
  auto task = showDebtorDetails(ref, debtor.customerId, debtor.name, debtor.amount);
  co_await std::move(task);
}

}  // namespace

// The group flag belongs to the whole list, so it changes inside the same reset as the rows.
// Otherwise a view could paint new debtors with the old group's colours and debt text.
void DebtorListModel::setDebtors(QList<DebtorSummary> debtors, bool active) {
  beginResetModel();
  debtors_ = std::move(debtors);
  active_ = active;
  endResetModel();
}

QVariant DebtorListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const DebtorSummary& d = debtors_[index.row()];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      return d.name;
    case AvatarRole:
      return avatarLetter(d.name);
    case BadgeRole:
      return invoiceCountText(d.invoiceCount);
    case DebtRole:
      // In the finished group the text shows a zero debt whatever amount the summary carries. The
      // active group prints the summed amount.
      return QStringLiteral("Deuda: ") + (active_ ? colonAmount(d.amount) : colonAmount(0));
    case ActiveRole:
      return active_;
    case CustomerIdRole:
      return d.customerId;
    default:
      return {};
  }
}

// In the card grid a cell has the size the grid has computed from its width. The fixed size serves
// a view of another kind.
QSize DebtorCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  if (auto* grid = qobject_cast<const CardGridView*>(option.widget)) return grid->gridSize();
  return QSize(260, 208);
}

// Places the parts from two ends: avatar, badge and name run down from the top, and the debt line
// is anchored to the bottom. Font heights feed the positions, so a larger font moves the parts
// instead of overlapping them.
void DebtorCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const AppTheme& t = AppTheme::current();
  const QRect card = CardGridView::cardRectIn(option);
  const bool hovered = option.state & QStyle::State_MouseOver;
  const bool active = index.data(DebtorListModel::ActiveRole).toBool();
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  painted::drawCard(p, card, 16, t.semantic.surfaceRaised, hovered ? t.scheme.primary : t.semantic.hairline,
                    hovered ? 2 : 1);
  const QRect inner = card.adjusted(16, 16, -16, -16);

  // Avatar, and the count badge at the top right.
  const QRect avatar(inner.topLeft(), QSize(44, 44));
  p->setPen(Qt::NoPen);
  p->setBrush(t.scheme.primaryContainer);
  p->drawEllipse(avatar);
  QFont letter = option.font;
  letter.setBold(true);
  letter.setPixelSize(22);
  p->setFont(letter);
  p->setPen(t.scheme.onPrimaryContainer);
  p->drawText(avatar, Qt::AlignCenter, index.data(DebtorListModel::AvatarRole).toString());
  // The badge follows the group, warning for open debts and success for finished ones. The debt
  // line below uses the error colour for open debts, so the two differ on an active card.
  const QColor tone = active ? t.semantic.warning : t.semantic.success;
  QColor tint = tone;
  tint.setAlphaF(0.15);
  QFont bold = option.font;
  bold.setBold(true);
  p->setFont(bold);
  // The pill's width depends on its text, so it is anchored by its right edge. The returned
  // rectangle is needed below to find where the name may start.
  const QRect badge = painted::drawPill(p, QPoint(inner.right(), inner.top()), Qt::AlignRight,
                                        index.data(DebtorListModel::BadgeRole).toString(), tone, tint, 8, 3);

  // The name on one line, under the avatar.
  QFont name = option.font;
  name.setBold(true);
  name.setPixelSize(16);
  p->setFont(name);
  p->setPen(t.scheme.onSurface);
  // The lower of avatar and badge decides. With the card's top at 0, the avatar covers 16 to 59
  // and the name starts at 67, unless a large font makes the badge reach further down.
  const int nameTop = std::max(avatar.bottom(), badge.bottom()) + 8;
  painted::drawElidedText(p, QRect(inner.left(), nameTop, inner.width(), QFontMetrics(name).lineSpacing()),
                          Qt::AlignLeft | Qt::AlignTop, index.data(Qt::DisplayRole).toString(), 1);

  // The debt at the bottom, in its colour.
  const QColor debtTone = active ? t.scheme.error : t.semantic.success;
  p->setFont(bold);
  const int line = std::max(18, QFontMetrics(bold).height());
  // The debt sits on the bottom edge but not higher than 4 px below the name. In a card 208 px
  // high the inner area ends at 191, so an 18 px line starts at 191 - 18 + 1 = 174. In a card too
  // low for that, the first argument of max() wins.
  const QRect debtRow(inner.left(), std::max(nameTop + QFontMetrics(name).lineSpacing() + 4, inner.bottom() - line + 1),
                      inner.width(), line);
  // The pixmap is made for the device's pixel ratio, which keeps the icon sharp on a scaled
  // display while it still covers 18 by 18 logical pixels.
  p->drawPixmap(QRect(debtRow.left(), debtRow.center().y() - 9, 18, 18),
                appIconPixmap(active ? AppIcon::moneyOff : AppIcon::checkCircle, debtTone, 18,
                              p->device()->devicePixelRatioF()));
  p->setPen(debtTone);
  // The 26 px indent is the 18 px icon plus a gap of 8.
  painted::drawElidedText(p, debtRow.adjusted(26, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(DebtorListModel::DebtRole).toString(), 1);
  p->restore();
}

// The stretches at both ends keep the icon and texts centred vertically at any page height.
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

// The order matters: the listeners set up at the end call refresh(), which touches the banner,
// tabs, count line, model and pages. These pointers have no initial value in the class, so they
// must be assigned before the first subscription.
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
  // The text is stored because refresh() also runs for reasons other than typing and must apply
  // the current search each time.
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
  model_ = new DebtorListModel(this);
  delegate_ = new DebtorCardDelegate(this);
  // The second function derives the card height from its width at a ratio of 1.25, so a card 250
  // px wide becomes 200 px high.
  grid_ = new CardGridView(
      &AccountsReceivableScreen::columnsFor, [](int cardWidth) { return int(cardWidth / 1.25); }, 16, body_);
  grid_->setModel(model_);
  grid_->setItemDelegate(delegate_);
  grid_->viewport()->setCursor(Qt::PointingHandCursor);
  // The whole card is one target, so the zone number is ignored. The debtor is copied out of the
  // model first, since a refresh while the details are open replaces the model's rows.
  connect(delegate_, &ClickableItemDelegate::zoneClicked, this, [this](const QModelIndex& index, int) {
    Ref ref = ref_;
    const DebtorSummary d = model_->debtorAt(index.row());
    detach(openDetails(ref, d), QStringLiteral("AccountsReceivableScreen::details"));
  });
  body_->addWidget(loading_);
  body_->addWidget(empty_);
  body_->addWidget(noMatch_);
  body_->addWidget(grid_);
  column->addWidget(body_, 1);

  // Summed again after every committed write to the invoices (a sale, a void, a
  // payment) or to the customers, whose stored names the sums carry.
  totals_ = watchDebtorTotals(ref_);
  // The sums passed in are ignored because refresh() takes them from latest(), the same path that
  // the tabs and the search use.
  totals_->setListener([this](const std::vector<DebtorTotals>&) { refresh(); });
  customers_ = ref_.listen<PaginatedCustomersNotifier>(paginatedCustomersProvider,
                                                       [this](PaginatedCustomersNotifier&) { refresh(); });
  billing_ =
      ref_.listen<BillingSettingsNotifier>(billingSettingsProvider, [this](BillingSettingsNotifier&) { refresh(); });
  // Shows a first state at once, whether or not a subscription has reported yet. Without sums this
  // is the loading page.
  refresh();
}

// The limits are exclusive: 1000 px still gives three columns and 1001 gives four, and 500 gives
// one.
int AccountsReceivableScreen::columnsFor(int width) {
  if (width > 1000) return 4;
  if (width > 700) return 3;
  if (width > 500) return 2;
  return 1;
}

QWidget* AccountsReceivableScreen::currentBody() const { return body_->currentWidget(); }

// Switching groups starts no new read here. The sums already held are split again by nameDebtors()
// for the chosen group.
void AccountsReceivableScreen::selectGroup(DebtGroup group) {
  group_ = group;
  refresh();
}

// Safe to call as often as needed: it derives the screen from the stored group, the stored search
// text and the latest provider values, without depending on what was shown before.
void AccountsReceivableScreen::refresh() {
  const AppTheme& t = AppTheme::current();
  const BillingSettingsModel* billing = ref_.read(billingSettingsProvider).record();
  // The banner also shows while no billing record is held, because a null record counts as credit
  // sales being off.
  banner_->setVisible(!(billing && billing->enableCreditSales));
  for (QPushButton* tab : {activeTab_, finishedTab_}) {
    // Both sides are yes/no answers, so equality picks the right tab in either group. With the
    // finished group chosen, the first tab gives true == false and the second false == false,
    // which selects the second.
    const bool selected = (tab == activeTab_) == (group_ == DebtGroup::active);
    QColor tint = t.scheme.primary;
    tint.setAlphaF(0.12);
    tab->setStyleSheet(
        selected
            ? QStringLiteral(
                  "QPushButton{background:%1;color:%2;font-weight:bold;border:1px solid %2;border-radius:10px;}")
                  .arg(tint.name(QColor::HexArgb), t.scheme.primary.name())
            : QStringLiteral("QPushButton{background:transparent;color:%1;border:1px solid %2;border-radius:10px;}")
                  .arg(t.scheme.onSurface.name(), t.semantic.hairline.name()));
  }
  // A failed sum keeps the previous figures; none yet is the loading state.
  if (!totals_->latest()) {
    // Returning here leaves the count line and the model untouched. A search typed meanwhile is
    // not lost, since it is applied when the first sums arrive.
    body_->setCurrentWidget(loading_);
    return;
  }
  // Two lists are kept because they answer different questions: `all` tells whether the group has
  // anyone in it, `shown` whether the search leaves someone.
  const QList<DebtorSummary> all = nameDebtors(*totals_->latest(), group_, loadedCustomers(ref_));
  const QList<DebtorSummary> shown = filterDebtors(all, search_text_);
  count_->setText((group_ == DebtGroup::active ? QStringLiteral("Clientes con saldo pendiente: ")
                                               : QStringLiteral("Historial de créditos liberados: ")) +
                  QString::number(shown.size()));
  // The model is filled before a page is chosen, so the grid does not appear with the previous
  // group's cards. It is also emptied this way when nothing matches.
  model_->setDebtors(shown, group_ == DebtGroup::active);
  if (all.isEmpty()) {
    body_->setCurrentWidget(empty_);
    return;
  }
  // Reached with a group that has debtors, so an empty result here can only come from the search.
  if (shown.isEmpty()) {
    body_->setCurrentWidget(noMatch_);
    return;
  }
  body_->setCurrentWidget(grid_);
}

}  // namespace receivables

#include "moc_accounts_receivable_screen.cpp"

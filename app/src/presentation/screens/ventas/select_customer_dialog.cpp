/*
 * Lets the user search the customers, page through them and pick one or create a new one. The
 * typed text goes to the shared paginated provider and also filters the rows already loaded. A
 * provider change runs rebuild, which picks the loading, error or list page and, for the list,
 * calls rebuildRows. filtered_, rows_ and highlighted_ share one index, so they have to change
 * together. Keyboard and mouse both end in closeDialog with an entry of filtered_.
 */
#include "presentation/screens/ventas/select_customer_dialog.h"

#include "core/async/detach.h"
#include "core/design/app_theme.h"
#include "core/design/design_scale.h"
#include "presentation/providers/customers/customer_providers.h"
#include "presentation/screens/customers/customer_modal.h"
#include "presentation/ui/dialogs.h"
#include "presentation/ui/navigator.h"
#include "presentation/widgets/common/app_icons.h"
#include "presentation/widgets/common/spinner.h"
#include "presentation/widgets/common/tween.h"

#include <QEasingCurve>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const AppTheme& pickerTheme() { return AppTheme::current(); }

// Email comes before phone, and an empty string counts as missing, so a customer with a blank
// email still shows the phone.
QString contactOf(const CustomerModel& c) {
  if (c.email && !c.email->isEmpty()) return *c.email;
  if (c.phone && !c.phone->isEmpty()) return *c.phone;
  return QStringLiteral("Sin contacto");
}

// Only the value is lowercased, so text must already be in lower case. A missing value never
// matches.
bool containsLower(const std::optional<QString>& value, const QString& text) {
  return value && value->toLower().contains(text);
}

}  // namespace

// Expects searchText in lower case: "ana" finds "Mariana", while "Ana" would find nothing. An
// empty text returns the whole list in its order.
QList<CustomerModel> SelectCustomerDialog::filterCustomers(const QList<CustomerModel>& customers, const QString& searchText) {
  if (searchText.isEmpty()) return customers;
  QList<CustomerModel> out;
  for (const CustomerModel& c : customers)
    if (c.name.toLower().contains(searchText) || containsLower(c.email, searchText) || containsLower(c.phone, searchText))
      out << c;
  return out;
}

SelectCustomerDialog::SelectCustomerDialog(Ref ref, QWidget* parent) : QFrame(parent), ref_(ref) {
  setObjectName(QStringLiteral("SelectCustomerDialog"));
  const AppTheme& t = pickerTheme();
  setStyleSheet(QStringLiteral("#SelectCustomerDialog{background:%1;border-radius:20px;}").arg(t.semantic.surfaceRaised.name()));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(24, 20, 24, 20);
  stack_ = new QStackedWidget(this);
  outer->addWidget(stack_);

  // The order of addWidget matters: rebuild and isShowingLoading use the page numbers, 0 for
  // loading, 1 for the error and 2 for the list.
  auto* loadingPage = new QWidget(stack_);
  auto* loadingColumn = new QVBoxLayout(loadingPage);
  loadingColumn->addWidget(new Spinner(40, 4, t.scheme.primary, loadingPage), 0, Qt::AlignCenter);
  stack_->addWidget(loadingPage);
  error_ = new QLabel(stack_);
  error_->setAlignment(Qt::AlignCenter);
  error_->setWordWrap(true);
  stack_->addWidget(error_);

  auto* page = new QWidget(stack_);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  auto* head = new QHBoxLayout;
  auto* title = new QLabel(QStringLiteral("Seleccionar Cliente"), page);
  title->setStyleSheet(QStringLiteral("font-size:22px;font-weight:700;"));
  head->addWidget(title, 1);
  create_ = new QPushButton(appIcon(AppIcon::add, t.scheme.primary, 18), QStringLiteral("Nuevo Cliente"), page);
  create_->setObjectName(QStringLiteral("NewCustomer"));
  // The buttons take no focus, so after a click the arrows and Enter still go to the search field,
  // where eventFilter handles them.
  create_->setFocusPolicy(Qt::NoFocus);
  auto* close = new QPushButton(appIcon(AppIcon::close, t.scheme.onSurface, 20), QString(), page);
  close->setObjectName(QStringLiteral("ClosePicker"));
  close->setFocusPolicy(Qt::NoFocus);
  head->addWidget(create_);
  head->addWidget(close);
  column->addLayout(head);
  field_ = new QLineEdit(page);
  field_->setPlaceholderText(QStringLiteral("Buscar cliente..."));
  field_->addAction(appIcon(AppIcon::search, t.semantic.muted, 20), QLineEdit::LeadingPosition);
  field_->setMinimumHeight(44);
  field_->installEventFilter(this);
  column->addWidget(field_);
  scroll_ = new QScrollArea(page);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  rowsHost_ = new QWidget(scroll_);
  rowsColumn_ = new QVBoxLayout(rowsHost_);
  rowsColumn_->setContentsMargins(0, 0, 0, 0);
  rowsColumn_->setSpacing(0);
  scroll_->setWidget(rowsHost_);
  column->addWidget(scroll_, 1);
  empty_ = new QLabel(QStringLiteral("No se encontraron clientes"), page);
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setStyleSheet(QStringLiteral("color:%1;font-size:16px;").arg(t.semantic.muted.name()));
  column->addWidget(empty_, 1);
  stack_->addWidget(page);

  scrollAnimation_ = std::make_unique<Tween>(
      this, kScrollMs, [this](qreal v) { scroll_->verticalScrollBar()->setValue(qRound(v)); }, 0.0, QEasingCurve::OutCubic);
  // Two signals are needed: the value changes when the user scrolls, the range when rows are added
  // or the view is resized, which can bring the progress row into view without any scrolling.
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { maybeLoadMore(); });
  connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { maybeLoadMore(); });
  connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) { onSearchChanged(text); });
  connect(create_, &QPushButton::clicked, this, [this] { openCreateCustomerModal(); });
  // Closes without a customer, whereas selectCurrent and a click on a row pass one.
  connect(close, &QPushButton::clicked, this, [this] { ::closeDialog(this); });
  customers_ = ref_.listen<PaginatedCustomersNotifier>(paginatedCustomersProvider, [this](auto&) { rebuild(); });

  // Each opening starts over: the first page reloaded, the field focused.
  QPointer<SelectCustomerDialog> self(this);
  // Runs once control is back in the event loop, so the reload does not start inside the
  // constructor. The rebuild below draws the state held until then.
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    auto& list = self->ref_.read(paginatedCustomersProvider);
    list.search(QString());
    list.refresh();
    self->field_->setFocus();
  });
  rebuild();
}

SelectCustomerDialog::~SelectCustomerDialog() {
  // The shared list goes back to every customer for its other readers.
  if (ref_.isValid() && ref_.exists(paginatedCustomersProvider)) {
    auto& list = ref_.read(paginatedCustomersProvider);
    // Searches only if a query is left, so closing without a search leaves the shared list alone.
    if (!list.query().isEmpty()) list.search(QString());
  }
}

QSize SelectCustomerDialog::sizeHint() const {
  // 220 design units left and right, 100 above and below.
  const Navigator* nav = Navigator::rootOf(this);
  // Without a Navigator above, the design size stands in for the window. The minimums win in small
  // windows: at 700 wide with a scaled margin of 220, 700 - 440 = 260 becomes 320.
  const QSize window = nav ? nav->size() : QSize(DesignScale::designWidth, DesignScale::designHeight);
  return QSize(std::max(320, window.width() - 2 * DesignScale::wi(220)),
               std::max(300, window.height() - 2 * DesignScale::hi(100)));
}

void SelectCustomerDialog::showEvent(QShowEvent* event) {
  QFrame::showEvent(event);
  if (opened_) return;
  opened_ = true;
  // The size hint depends on the Navigator found above the dialog, so the layout is told on the
  // first show to ask for it again. opened_ keeps later shows from repeating this.
  updateGeometry();
}

bool SelectCustomerDialog::isShowingLoading() const { return stack_->currentIndex() == 0; }

// One trimmed, lowercased text serves both the provider and the local filter. The loaded rows
// narrow at once, without waiting for the provider, and the highlight returns to the first.
void SelectCustomerDialog::onSearchChanged(const QString& text) {
  searchText_ = text.trimmed().toLower();
  highlighted_ = 0;
  ref_.read(paginatedCustomersProvider).search(searchText_);
  rebuildRows();
}

void SelectCustomerDialog::rebuild() {
  const AsyncValue<CustomerList>& state = ref_.read(paginatedCustomersProvider).state();
  if (state.isLoading()) {
    stack_->setCurrentIndex(0);
    return;
  }
  if (const AsyncError* e = state.errorOrNull()) {
    error_->setText(QStringLiteral("Error: ") + e->message);
    stack_->setCurrentIndex(1);
    return;
  }
  // Read before the page switch, because hiding or showing a page can move the focus. Afterwards
  // the field is focused in either case, so typing goes on when a reload ends.
  const bool hadFocus = field_->hasFocus();
  stack_->setCurrentIndex(2);
  if (hadFocus || !field_->hasFocus()) field_->setFocus();
  rebuildRows();
}

// Throws away all rows and builds them again from the provider's value and searchText_. While no
// value is held, the list is treated as empty.
void SelectCustomerDialog::rebuildRows() {
  const CustomerList* held = ref_.read(paginatedCustomersProvider).state().valueOrNull();
  filtered_ = filterCustomers(held ? *held : CustomerList{}, searchText_);
  // Keeps the highlight inside a shorter list: index 5 with 3 rows left becomes 2. An empty list
  // is skipped, since clamp is undefined with an upper bound of -1.
  if (!filtered_.isEmpty()) highlighted_ = std::clamp(highlighted_, 0, int(filtered_.size()) - 1);
  while (QLayoutItem* item = rowsColumn_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // Deletion is delayed so that a row whose event is still being handled stays alive; hiding
      // it first keeps it from showing beside the new rows. takeAt hands over the layout item,
      // which is deleted separately.
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  rows_.clear();
  // The old progress row is among the widgets just released, so the pointer must not outlive this
  // loop.
  progress_ = nullptr;
  const AppTheme& t = pickerTheme();
  for (int i = 0; i < filtered_.size(); ++i) {
    const CustomerModel& c = filtered_[i];
    auto* row = new QFrame(rowsHost_);
    row->setObjectName(QStringLiteral("CustomerRow"));
    row->setFixedHeight(kRowHeight);
    row->setCursor(Qt::PointingHandCursor);
    row->setAttribute(Qt::WA_Hover);
    // The row's place in filtered_; eventFilter reads it to learn which customer was pointed at.
    row->setProperty("index", i);
    row->installEventFilter(this);
    auto* inner = new QHBoxLayout(row);
    inner->setContentsMargins(12, 6, 12, 6);
    auto* avatar = new QLabel(row);
    avatar->setPixmap(appIconPixmap(AppIcon::person, t.scheme.primary, 22, devicePixelRatioF()));
    avatar->setFixedSize(40, 40);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setStyleSheet(QStringLiteral("background:%1;border-radius:20px;").arg(t.semantic.subtleFill.name(QColor::HexArgb)));
    inner->addWidget(avatar);
    auto* texts = new QVBoxLayout;
    auto* name = new QLabel(c.name, row);
    name->setObjectName(QStringLiteral("CustomerRowName"));
    auto* contact = new QLabel(contactOf(c), row);
    contact->setObjectName(QStringLiteral("CustomerRowContact"));
    contact->setStyleSheet(QStringLiteral("color:%1;").arg(t.semantic.muted.name()));
    texts->addWidget(name);
    texts->addWidget(contact);
    inner->addLayout(texts, 1);
    auto* enter = new QLabel(row);
    enter->setPixmap(appIconPixmap(AppIcon::keyboardReturn, t.scheme.primary, 20, devicePixelRatioF()));
    enter->setObjectName(QStringLiteral("CustomerRowEnter"));
    inner->addWidget(enter);
    rowsColumn_->addWidget(row);
    rows_ << row;
  }
  // The progress row stands for the next page and is added only below at least one match. With no
  // matches the empty text takes the place of the scroll area.
  if (!filtered_.isEmpty() && ref_.read(paginatedCustomersProvider).hasMore()) {
    progress_ = new QWidget(rowsHost_);
    progress_->setFixedHeight(kRowHeight);
    auto* centre = new QVBoxLayout(progress_);
    centre->addWidget(new Spinner(24, 3, t.scheme.primary, progress_), 0, Qt::AlignCenter);
    rowsColumn_->addWidget(progress_);
  }
  rowsColumn_->addStretch();
  scroll_->setVisible(!filtered_.isEmpty());
  empty_->setVisible(filtered_.isEmpty());
  applyHighlight();
  QPointer<SelectCustomerDialog> self(this);
  // Checked again once the event loop runs, because a short page may leave the progress row in
  // view, and then no scroll event would ask for more.
  QTimer::singleShot(0, this, [self] {
    if (self) self->maybeLoadMore();
  });
}

// Styles every row from highlighted_ and not just the two that changed, so it works both after a
// move and for rows just built. The sheet is set on each row itself, so its name rule affects that
// row alone.
void SelectCustomerDialog::applyHighlight() {
  const AppTheme& t = pickerTheme();
  QColor tint = t.scheme.primary;
  tint.setAlphaF(0.08);
  for (int i = 0; i < rows_.size(); ++i) {
    const bool on = i == highlighted_;
    rows_[i]->setProperty("highlighted", on);
    rows_[i]->setStyleSheet(on ? QStringLiteral("#CustomerRow{background:%1;border:2px solid %2;border-radius:12px;}"
                                                "#CustomerRowName{color:%2;font-weight:700;}")
                                     .arg(tint.name(QColor::HexArgb), t.scheme.primary.name())
                               : QStringLiteral("#CustomerRow{border:1px solid transparent;border-radius:12px;}"));
    if (QWidget* enter = rows_[i]->findChild<QWidget*>(QStringLiteral("CustomerRowEnter"))) enter->setVisible(on);
  }
}

void SelectCustomerDialog::maybeLoadMore() {
  // No progress row means that nothing matches or no page is left.
  if (!progress_ || !scroll_->isVisible()) return;
  // The progress row came into view: the next page of the same search.
  // Rows are 76 high, so the row's place is known before the layout runs.
  const int top = int(rows_.size()) * kRowHeight - scroll_->verticalScrollBar()->value();
  if (top < scroll_->viewport()->height()) {
    auto& list = ref_.read(paginatedCustomersProvider);
    // Scrolling calls this many times while the row is in view; isLoadingPage stops a second
    // request for the same page.
    if (list.hasMore() && !list.isLoadingPage()) detach(list.loadMore(), QStringLiteral("SelectCustomerDialog::loadMore"));
  }
}

// Scrolls just far enough to show the row plus a margin. With rows of 76, a view of 400 and the
// bar at 0, index 6 spans 456 to 532, so the target is 132 plus kScrollMargin. With the bar at
// 200, index 2 starts at 152 and the target is 152 less the margin.
void SelectCustomerDialog::scrollToIndex(int index) {
  if (!scroll_->isVisible() || scroll_->viewport()->height() <= 0) return;
  QScrollBar* bar = scroll_->verticalScrollBar();
  const int top = index * kRowHeight;
  const int bottom = top + kRowHeight;
  const int visible = scroll_->viewport()->height();
  int target = -1;
  if (bottom > bar->value() + visible)
    target = bottom - visible + kScrollMargin;
  else if (top < bar->value())
    target = top - kScrollMargin;
  // A negative target alone does not mean the row is visible: going up to row 0 gives minus the
  // margin, which has to go on to the clamp and become the minimum.
  if (target < 0 && top >= bar->value()) return;
  target = std::clamp(target, bar->minimum(), bar->maximum());
  // Starts from the bar's present value, so a key pressed during an animation continues from there
  // without a jump.
  scrollAnimation_->restart(bar->value(), target);
}

void SelectCustomerDialog::navigate(int step) {
  if (filtered_.isEmpty()) return;
  // Stops at both ends without wrapping; Down on the last row changes nothing and starts no
  // animation.
  const int next = std::clamp(highlighted_ + step, 0, int(filtered_.size()) - 1);
  if (next == highlighted_) return;
  highlighted_ = next;
  applyHighlight();
  scrollToIndex(highlighted_);
}

// Closes with the highlighted customer. With no matches Enter does nothing and the dialog stays
// open.
void SelectCustomerDialog::selectCurrent() {
  Navigator* nav = Navigator::rootOf(this);
  if (nav && !nav->isInTopRoute(this)) return;  // the new-customer form is above
  if (filtered_.isEmpty()) return;
  ::closeDialog(this, filtered_.value(highlighted_));
}

// Watches the search field and the rows. Up, Down and Enter are consumed, so the field never
// handles them; other keys go on to it.
bool SelectCustomerDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
      navigate(key->key() == Qt::Key_Down ? 1 : -1);
      return true;
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      // The repeats of a held Enter are swallowed without choosing, so a customer is picked only
      // by a fresh press.
      if (!key->isAutoRepeat()) selectCurrent();
      return true;
    }
  }
  // Replaced rows live on until their delayed deletion but are no longer in rows_. This check
  // ignores their events, whose index could now mean another customer.
  if (auto* row = qobject_cast<QWidget*>(watched); row && rows_.contains(row)) {
    const int index = row->property("index").toInt();
    if (event->type() == QEvent::Enter || event->type() == QEvent::HoverEnter) {
      // Hovering moves the highlight without scrolling, so the list does not slide away under the
      // pointer.
      if (index != highlighted_) {
        highlighted_ = index;
        applyHighlight();
      }
    } else if (event->type() == QEvent::MouseButtonRelease) {
      ::closeDialog(this, filtered_.value(index));
      return true;
    }
  }
  return QFrame::eventFilter(watched, event);
}

void SelectCustomerDialog::openCreateCustomerModal() {
  QPointer<SelectCustomerDialog> self(this);
  // The form calls back later, perhaps after the picker is gone, so the callback holds a QPointer
  // and ends quietly if it is null.
  showCustomerModal(this, [self](CustomerModel customer) -> QCoro::Task<void> {
    if (!self) co_return;
    auto saved = self->saveNewCustomer(std::move(customer));
    co_await std::move(saved);
  });
}

// Inserts the customer, then searches for its name so that it appears in the list. The guard and
// the copy of ref_ are taken before the first co_await, since members may not be touched
// afterwards until self is checked.
QCoro::Task<void> SelectCustomerDialog::saveNewCustomer(CustomerModel customer) {
  QPointer<SelectCustomerDialog> self(this);
  Ref ref = ref_;
  const QString name = customer.name;
  auto insert = awaitAddCustomer(ref, customer);
  co_await std::move(insert);  // a failure goes back to the form, which stays open
  if (!self) co_return;
  ref.read(paginatedCustomersProvider).refresh();
  searchText_ = name.toLower();
  highlighted_ = 0;
  {
    // Without the blocker setText would run onSearchChanged and search a first time. The field
    // shows the name as typed, say "Tienda Uno", while the search uses "tienda uno".
    const QSignalBlocker block(field_);
    field_->setText(name);
  }
  // The rows are not rebuilt here; they follow when the provider's change reaches rebuild.
  ref.read(paginatedCustomersProvider).search(searchText_);
  field_->setFocus();
}

/*
 * Lets the user find one customer and closes with that customer or without a result. The search
 * text goes to the shared paginated list and also filters the customers already held, so the rows
 * can change before the search answers. News from the list arrives through rebuild, which shows
 * loading, an error or the rows. Arrows and Enter pressed while the list is unsettled are queued
 * and replayed on the rows that follow. highlighted_ is an index into filtered_, and rebuildRows
 * hands both to the model together.
 */
#include "ui/sale/select_customer_dialog.h"

#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "ui/design/design_scale.h"
#include "state/customers/customer_providers.h"
#include "ui/customers/customer_modal.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/navigator.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/async_page.h"
#include "ui/widgets/spinner.h"
#include "ui/widgets/tween.h"
#include "ui/widgets/key_focus.h"
#include "services/log/user_error_text.h"

#include <QEasingCurve>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

namespace {

const AppTheme& pickerTheme() { return AppTheme::current(); }

// An empty email or phone counts as missing: the email goes first, then the phone, then the fixed
// text.
QString contactOf(const CustomerModel& c) {
  if (c.email && !c.email->isEmpty()) return *c.email;
  if (c.phone && !c.phone->isEmpty()) return *c.phone;
  return QStringLiteral("Sin contacto");
}

bool containsLower(const std::optional<QString>& value, const QString& text) {
  return value && value->toLower().contains(text);
}

}  // namespace

// searchText must already be in lower case, as only the customer's side is lowered here;
// onSearchChanged sees to that. A match anywhere in the name, email or phone is enough: "ana"
// finds "Mariana". The order of the customers is kept.
QList<CustomerModel> SelectCustomerDialog::filterCustomers(const QList<CustomerModel>& customers,
                                                           const QString& searchText) {
  if (searchText.isEmpty()) return customers;
  QList<CustomerModel> out;
  for (const CustomerModel& c : customers)
    if (c.name.toLower().contains(searchText) || containsLower(c.email, searchText) ||
        containsLower(c.phone, searchText))
      out << c;
  return out;
}

// ---- model

int CustomerPickerModel::rowCount(const QModelIndex& parent) const {
  // With 20 customers and more to load there are 21 rows: 0 to 19 are customers and row 20 is the
  // progress row. The list is flat, so a valid parent has no rows.
  if (parent.isValid()) return 0;
  return int(customers_.size()) + (progress_ ? 1 : 0);
}

QVariant CustomerPickerModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const int row = index.row();
  // The progress row has no customer behind it; it answers ProgressRole and stays empty for the
  // other roles, which keeps the access to customers_ below in range.
  if (row >= customers_.size()) return role == ProgressRole ? QVariant(true) : QVariant();
  const CustomerModel& c = customers_.at(row);
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
    case NameRole:
      return c.name;
    case ContactRole:
      return contactOf(c);
    case HighlightedRole:
      return row == highlighted_;
    case ProgressRole:
      return false;
    default:
      return {};
  }
}

// The highlight is left as it was and may point past the new rows, so the caller sets it again
// after the reset.
void CustomerPickerModel::setCustomers(QList<CustomerModel> customers, bool progressRow) {
  beginResetModel();
  customers_ = std::move(customers);
  progress_ = progressRow;
  endResetModel();
}

// Repaints just the row that loses the highlight and the one that gains it. -1 stands for no
// highlight, and rows out of range are stored without a signal.
void CustomerPickerModel::setHighlighted(int row) {
  if (row == highlighted_) return;
  const int before = std::exchange(highlighted_, row);
  for (int r : {before, row})
    if (r >= 0 && r < customers_.size()) emit dataChanged(index(r), index(r), {HighlightedRole});
}

// ---- delegate

QSize CustomerPickerDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  // The same height for customers and the progress row: maybeLoadMore and scrollToIndex compute
  // positions as row times kRowHeight.
  return {option.rect.width(), SelectCustomerDialog::kRowHeight};
}

void CustomerPickerDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (index.data(CustomerPickerModel::ProgressRole).toBool()) return;  // its spinner is a widget of its own
  const AppTheme& t = pickerTheme();
  const QRect r = option.rect;
  const bool on = index.data(CustomerPickerModel::HighlightedRole).toBool();
  // The view uses one painter for many rows, so pen, brush and font are put back at the end.
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  if (on) {
    QColor tint = t.scheme.primary;
    tint.setAlphaF(0.08f);
    painted::drawCard(p, r, 12, tint, t.scheme.primary, 2);
  }
  // The content inside 12 / 6 margins: the avatar, then the two lines.
  const QRect content = r.adjusted(12, 6, -12, -6);
  const QRect avatar(content.left(), content.top() + (content.height() - 40) / 2, 40, 40);
  p->setPen(Qt::NoPen);
  p->setBrush(t.semantic.subtleFill);
  p->drawEllipse(avatar);
  const qreal dpr = p->device() ? p->device()->devicePixelRatioF() : 1.0;
  p->drawPixmap(QPoint(avatar.center().x() - 10, avatar.center().y() - 10),
                appIconPixmap(AppIcon::person, t.scheme.primary, 22, dpr));
  // The 26 pixels are the 20 of the return glyph and a gap of 6; both lines give them up on the
  // highlighted row, so long text is elided before the glyph.
  const int enterWidth = on ? 26 : 0;
  const int textLeft = avatar.right() + 7;
  // Two lines with a gap of 6 between them: a row 76 high has 64 inside the margins, so a line
  // gets 29 and the contact starts 35 below the name.
  const int lineHeight = (content.height() - 6) / 2;
  const QRect nameRect(textLeft, content.top(), content.right() - textLeft - enterWidth, lineHeight);
  const QRect contactRect(textLeft, content.top() + lineHeight + 6, nameRect.width(), lineHeight);
  QFont nameFont = option.font;
  nameFont.setBold(on);
  p->setFont(nameFont);
  p->setPen(on ? t.scheme.primary : t.scheme.onSurface);
  painted::drawElidedText(p, nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(CustomerPickerModel::NameRole).toString());
  p->setFont(option.font);
  p->setPen(t.semantic.muted);
  painted::drawElidedText(p, contactRect, Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(CustomerPickerModel::ContactRole).toString());
  if (on)
    p->drawPixmap(QPoint(content.right() - 20, content.center().y() - 10),
                  appIconPixmap(AppIcon::keyboardReturn, t.scheme.primary, 20, dpr));
  p->restore();
}

// ---- dialog

SelectCustomerDialog::SelectCustomerDialog(Ref ref, QWidget* parent) : QFrame(parent), ref_(ref) {
  setObjectName(QStringLiteral("SelectCustomerDialog"));
  const AppTheme& t = pickerTheme();
  setStyleSheet(
      QStringLiteral("#SelectCustomerDialog{background:%1;border-radius:20px;}").arg(t.semantic.surfaceRaised.name()));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(24, 20, 24, 20);
  stack_ = new AsyncPage(40, 4, this);
  outer->addWidget(stack_);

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
  // The buttons and the list take no focus, so a click on them leaves it in the search field,
  // whose event filter handles the arrows and Enter.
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
  // Painted rows: a page of customers or twenty thousand cost the same to show.
  model_ = new CustomerPickerModel(this);
  list_ = new QListView(page);
  list_->setObjectName(QStringLiteral("CustomerRows"));
  list_->setModel(model_);
  list_->setFrameShape(QFrame::NoFrame);
  // Lets the view measure one row and use its height for the others, which keeps long lists cheap
  // to lay out.
  list_->setUniformItemSizes(true);
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->setFocusPolicy(Qt::NoFocus);
  // The scroll bar then counts pixels and not rows; the arithmetic in maybeLoadMore and
  // scrollToIndex depends on it.
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Without tracking, the view would report entered rows only while a mouse button is down, and
  // the highlight would not follow the pointer.
  list_->setMouseTracking(true);
  list_->viewport()->setCursor(Qt::PointingHandCursor);
  list_->setStyleSheet(QStringLiteral("QListView{background:transparent;}"));
  auto* delegate = new CustomerPickerDelegate(list_);
  list_->setItemDelegate(delegate);
  column->addWidget(list_, 1);
  empty_ = new QLabel(QStringLiteral("No se encontraron clientes"), page);
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setStyleSheet(QStringLiteral("color:%1;font-size:16px;").arg(t.semantic.muted.name()));
  column->addWidget(empty_, 1);
  stack_->setContent(page);

  scrollAnimation_ = std::make_unique<Tween>(
      this, kScrollMs, [this](qreal v) { list_->verticalScrollBar()->setValue(qRound(v)); }, 0.0,
      QEasingCurve::OutCubic);
  // Scrolling changes the value; new rows or a new window size change the range. Either can bring
  // the progress row into view.
  connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { maybeLoadMore(); });
  connect(list_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { maybeLoadMore(); });
  // The pointer entering a row highlights it; a click takes it.
  connect(list_, &QAbstractItemView::entered, this, [this](const QModelIndex& index) {
    // Keeps the highlight off the progress row. The list is not scrolled here, so rows do not move
    // under the pointer.
    if (index.row() < model_->customerCount()) setHighlighted(index.row());
  });
  connect(delegate, &ClickableItemDelegate::zoneClicked, this, [this](const QModelIndex& index, int) {
    // The progress row lies past the end of filtered_, so a click on it does nothing.
    if (index.row() < filtered_.size()) ::closeDialog(this, filtered_.value(index.row()));
  });
  connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) { onSearchChanged(text); });
  connect(create_, &QPushButton::clicked, this, [this] { openCreateCustomerModal(); });
  connect(close, &QPushButton::clicked, this, [this] { ::closeDialog(this); });
  customers_ = ref_.listen<PaginatedCustomersNotifier>(paginatedCustomersProvider, [this](auto&) { rebuild(); });

  // Each opening starts over: the first page reloaded, the field focused.
  QPointer<SelectCustomerDialog> self(this);
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    auto& list = self->ref_.read(paginatedCustomersProvider);
    list.search(self->searchText_);  // empty, unless keys came first
    list.refresh();
    self->field_->setFocus();
  });
  // Shows what the list holds now; the search and refresh queued above run later and report
  // through the listener.
  rebuild();
}

SelectCustomerDialog::~SelectCustomerDialog() {
  // The shared list goes back to every customer for its other readers.
  if (ref_.isValid() && ref_.exists(paginatedCustomersProvider)) {
    auto& list = ref_.read(paginatedCustomersProvider);
    // A list without a search is left alone, so closing a picker that searched nothing starts no
    // new search.
    if (!list.query().isEmpty()) list.search(QString());
  }
}

QSize SelectCustomerDialog::sizeHint() const {
  // 220 design units left and right, 100 above and below.
  const Navigator* nav = Navigator::rootOf(this);
  // Outside a navigator the design size stands in for the window. With a scale of 1, a window 1280
  // wide gives 1280 - 440 = 840, and one 600 wide would give 160 and is raised to 320.
  const QSize window = nav ? nav->size() : QSize(DesignScale::designWidth, DesignScale::designHeight);
  const DesignScale& scale = DesignScale::of(this);
  return QSize(std::max(320, window.width() - 2 * scale.wi(220)), std::max(300, window.height() - 2 * scale.hi(100)));
}

// sizeHint depends on the navigator around the dialog, which may not be found before it is placed
// in the window, so the first show has the layout ask for the size again.
void SelectCustomerDialog::showEvent(QShowEvent* event) {
  QFrame::showEvent(event);
  if (opened_) return;
  opened_ = true;
  updateGeometry();
}

bool SelectCustomerDialog::isShowingLoading() const { return stack_->isLoading(); }

QLabel* SelectCustomerDialog::errorLabel() const { return stack_->messageLabel(); }

// False while a load runs or a search still waits to start. navigate, selectCurrent and
// replayQueuedKeys ask this before acting, so that keys apply to rows of the current text.
bool SelectCustomerDialog::listSettled() const {
  const PaginatedCustomersNotifier& list = ref_.read(paginatedCustomersProvider);
  return !list.state().isLoading() && !list.isSearchPending();
}

void SelectCustomerDialog::onSearchChanged(const QString& text) {
  searchText_ = text.trimmed().toLower();
  highlighted_ = 0;
  queuedSteps_.clear();  // the highlight starts over anyway
  // The search is started before the rows are rebuilt: rebuildRows ends by asking listSettled,
  // which must already know of the new text.
  ref_.read(paginatedCustomersProvider).search(searchText_);
  rebuildRows();
}

void SelectCustomerDialog::rebuild() {
  const AsyncValue<CustomerList>& state = ref_.read(paginatedCustomersProvider).state();
  // Queued keys survive loading, since the rows they wait for are on their way.
  if (state.isLoading()) {
    stack_->showLoading();
    return;
  }
  if (const AsyncError* e = state.errorOrNull()) {
    // No rows will follow for the waiting keys; kept, they would act on some later list the user
    // has not seen, and a kept Enter would go on blocking the field.
    queuedSteps_.clear();
    queuedEnter_ = false;
    stack_->showMessage(QStringLiteral("Error: ") + userErrorText(*e));
    return;
  }
  const bool hadFocus = holdsKeyFocus(field_);
  stack_->showContent();
  if (hadFocus || !holdsKeyFocus(field_)) field_->setFocus();
  rebuildRows();
}

void SelectCustomerDialog::rebuildRows() {
  const CustomerList* held = ref_.read(paginatedCustomersProvider).state().valueOrNull();
  // A list without a value counts as empty. The local filter also applies to rows of an earlier
  // search, so the ones on show fit the text in the meantime.
  filtered_ = filterCustomers(held ? *held : CustomerList{}, searchText_);
  // Brings the highlight back into range: 7 with three rows left becomes 2. An empty list is
  // skipped because clamp needs its lower bound not above the upper one.
  if (!filtered_.isEmpty()) highlighted_ = std::clamp(highlighted_, 0, int(filtered_.size()) - 1);
  const bool more = !filtered_.isEmpty() && ref_.read(paginatedCustomersProvider).hasMore();
  // A reset keeps the scroll offset where the rows still reach it.
  model_->setHighlighted(-1);
  model_->setCustomers(filtered_, more);
  model_->setHighlighted(highlighted_);
  // The view drops its index widgets when the model is reset, so the old holder must not be used
  // again.
  progress_ = nullptr;
  if (more) {
    auto* holder = new QWidget;
    holder->setFixedHeight(kRowHeight);
    auto* centre = new QVBoxLayout(holder);
    centre->addWidget(new Spinner(24, 3, pickerTheme().scheme.primary, holder), 0, Qt::AlignCenter);
    // The index after the last customer is the progress row. The view takes ownership of the
    // holder, which is why it is made without a parent.
    list_->setIndexWidget(model_->index(model_->customerCount()), holder);
    progress_ = holder;
  }
  list_->setVisible(!filtered_.isEmpty());
  empty_->setVisible(filtered_.isEmpty());
  QPointer<SelectCustomerDialog> self(this);
  // Covers a list too short to scroll: its progress row is in view from the start, and there may
  // be no scroll bar signal to ask for the next page.
  QTimer::singleShot(0, this, [self] {
    if (self) self->maybeLoadMore();
  });
  // Comes last, since the keys need the new rows and highlight, and a waiting Enter may close the
  // picker.
  replayQueuedKeys();
}

void SelectCustomerDialog::setHighlighted(int row) {
  highlighted_ = row;
  model_->setHighlighted(row);
}

// Down, Down and Enter pressed during a search leave the steps 1 and 1 and the Enter flag; with
// three or more rows the highlight goes from 0 to 2 and that customer is taken. Both are emptied
// before they run, so no key is replayed twice.
void SelectCustomerDialog::replayQueuedKeys() {
  if (!listSettled() || (queuedSteps_.isEmpty() && !queuedEnter_)) return;
  const QList<int> steps = std::exchange(queuedSteps_, {});
  for (int step : steps) navigate(step);
  if (std::exchange(queuedEnter_, false)) selectCurrent();
}

void SelectCustomerDialog::maybeLoadMore() {
  if (!progress_ || !list_->isVisible()) return;
  // The progress row came into view: the next page of the same search.
  // Rows are 76 high, so the row's place is known before the layout runs.
  const int top = model_->customerCount() * kRowHeight - list_->verticalScrollBar()->value();
  // With 20 customers in rows of 76 the progress row starts at 1520. In a view 400 high, offset
  // 1100 puts it at 420, still below the edge; offset 1200 puts it at 320 and the page is asked
  // for.
  if (top < list_->viewport()->height()) {
    auto& list = ref_.read(paginatedCustomersProvider);
    // Scrolling calls this many times over, so a page already on its way is not asked for again.
    // The load is not awaited; its rows arrive through the listener.
    if (list.hasMore() && !list.isLoadingPage())
      detach(list.loadMore(), QStringLiteral("SelectCustomerDialog::loadMore"));
  }
}

// Moves just far enough to show the row plus a margin. In a view 400 high at offset 0, row 5 of
// height 76 ends at 456, so the target is 56 plus the margin. A row fully in view causes no
// scrolling.
void SelectCustomerDialog::scrollToIndex(int index) {
  if (!list_->isVisible() || list_->viewport()->height() <= 0) return;
  QScrollBar* bar = list_->verticalScrollBar();
  const int top = index * kRowHeight;
  const int bottom = top + kRowHeight;
  const int visible = list_->viewport()->height();
  int target = -1;
  if (bottom > bar->value() + visible)
    target = bottom - visible + kScrollMargin;
  else if (top < bar->value())
    target = top - kScrollMargin;
  // A negative target alone does not mean there is nothing to do: going up to row 0 gives minus
  // the margin. The second test tells that case apart, and the clamp then turns it into the top of
  // the list.
  if (target < 0 && top >= bar->value()) return;
  target = std::clamp(target, bar->minimum(), bar->maximum());
  scrollAnimation_->restart(bar->value(), target);
}

void SelectCustomerDialog::navigate(int step) {
  if (!listSettled()) {
    // The rows on show belong to the text before: the step waits for the search's rows.
    queuedSteps_ << step;
    return;
  }
  if (filtered_.isEmpty()) return;
  // The highlight stops at the first and last row and does not wrap around.
  const int next = std::clamp(highlighted_ + step, 0, int(filtered_.size()) - 1);
  if (next == highlighted_) return;
  setHighlighted(next);
  scrollToIndex(highlighted_);
}

void SelectCustomerDialog::selectCurrent() {
  Navigator* nav = Navigator::rootOf(this);
  if (nav && !nav->isInTopRoute(this)) return;  // the new-customer form is above
  // An Enter before the search's rows are there would take a customer of the previous text, so it
  // waits for replayQueuedKeys.
  if (!listSettled()) {
    queuedEnter_ = true;
    return;
  }
  // With nothing found Enter has no effect and the picker stays open. Otherwise highlighted_ is in
  // range, as rebuildRows clamps it and navigate stays within the rows.
  if (filtered_.isEmpty()) return;
  ::closeDialog(this, filtered_.value(highlighted_));
}

// Sees the field's keys before the field does. A held arrow keeps stepping, while repeats of Enter
// are swallowed so that one press selects once. Other keys go on to the field and come back as
// textChanged.
bool SelectCustomerDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // After an Enter that waits for the rows, the picker is closing: no more editing.
    if (queuedEnter_ && key->key() != Qt::Key_Escape) return true;
    if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
      navigate(key->key() == Qt::Key_Down ? 1 : -1);
      return true;
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      if (!key->isAutoRepeat()) selectCurrent();
      return true;
    }
  }
  return QFrame::eventFilter(watched, event);
}

void SelectCustomerDialog::openCreateCustomerModal() {
  // The form may still be saving when the picker is gone; the guarded pointer then ends the
  // callback without storing anything.
  QPointer<SelectCustomerDialog> self(this);
  showCustomerModal(this, [self](CustomerModel customer) -> QCoro::Task<void> {
    if (!self) co_return;
    auto saved = self->saveNewCustomer(std::move(customer));
    co_await std::move(saved);
  });
}

// Stores the customer, then searches for its name, so the new customer can be taken with Enter
// once the rows arrive. The reference and the name are copied before the wait, during which the
// picker may be closed; in that case the customer stays stored and the rest is skipped.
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
    // Keeps textChanged from running onSearchChanged; the search text and highlight are set by
    // hand above, and the search is started once below.
    const QSignalBlocker block(field_);
    field_->setText(name);
  }
  ref.read(paginatedCustomersProvider).search(searchText_);
  field_->setFocus();
}

#include "moc_select_customer_dialog.cpp"

/*
 * Builds the page of past closings and the filter panel beside it. The two share state rather than
 * calls: the panel writes the chosen filter to closureFilterStateProvider, and the page listens to
 * that provider, to the closings and to their details, and redraws from all three in rebuild.
 * rebuild picks the closings to show, fills the list model and, when their ids are new, has
 * preload fetch the details; preload then ends in another rebuild. The delegate paints each card
 * from the model's roles, and a click opens the detail dialog.
 */
#include "ui/register/previous/fiscal_closure_previous_screen.h"

#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "ui/design/design_scale.h"
#include "base/format/date_format.h"
#include "base/time/time_source.h"
#include "state/access/auth_provider.h"
#include "state/register/cash_movement_provider.h"
#include "state/register/fiscal_closure_provider.h"
#include "state/register/previous_closures.h"
#include "ui/register/fiscal_closure_screen.h"
#include "ui/register/previous/previous_closure_detail_dialog.h"
#include "ui/register/register_widgets.h"
#include "ui/shell/dialogs.h"
#include "ui/widgets/date_picker_dialog.h"
#include "ui/shell/snack_bar_host.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/spinner.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Whatever is neither error nor warning takes the success colour, so a role added to the enum
// would look like success until it gets its own line here.
QColor roleColor(BalanceStatusView::Role role) {
  const AppTheme& t = AppTheme::current();
  if (role == BalanceStatusView::Role::error) return t.scheme.error;
  if (role == BalanceStatusView::Role::warning) return t.semantic.warning;
  return t.semantic.success;
}

QLabel* fieldLabel(const QString& text, QWidget* parent) {
  return registerLabel(text, "labelMedium", parent, {}, true);
}

QString dayText(const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

}  // namespace

// ---- filter panel

PreviousClosureFilter::PreviousClosureFilter(Ref ref, QWidget* parent) : QFrame(parent), ref_(ref) {
  // This name must match the selector in the style sheet below, which limits the border and
  // background to the panel itself instead of passing them on to the labels and fields inside it.
  setObjectName(QStringLiteral("PreviousClosureFilter"));
  const AppTheme& t = AppTheme::current();
  setStyleSheet(QStringLiteral("#PreviousClosureFilter { background: %1; border: 1px solid %2; border-radius: 16px; }")
                    .arg(t.semantic.surfaceRaised.name(QColor::HexArgb), t.semantic.hairline.name(QColor::HexArgb)));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 18, 20, 18);
  column->setSpacing(8);
  column->addWidget(registerLabel(QStringLiteral("Filtrar cierres"), "titleMedium", this, {}, true));
  column->addSpacing(6);
  column->addWidget(fieldLabel(QStringLiteral("Número de cierre:"), this));
  number_ = new QLineEdit(this);
  number_->setPlaceholderText(QStringLiteral("Ejemplo: 15"));
  column->addWidget(number_);
  // isStart is copied into the click handler because the handler outlives this constructor; the
  // theme reference is used only while the button is being built.
  const auto dateBox = [this, &t](bool isStart) {
    auto* b = new QPushButton(this);
    b->setIcon(appIcon(AppIcon::calendar, t.semantic.muted, 18));
    // Right-to-left layout puts the calendar icon to the right of the text.
    b->setLayoutDirection(Qt::RightToLeft);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 8px 12px; border: 1px solid %1;"
                                    " border-radius: 8px; background: %2; }")
                         .arg(t.semantic.hairline.name(QColor::HexArgb), t.scheme.surface.name()));
    connect(b, &QPushButton::clicked, this,
            [this, isStart] { detach(selectDate(isStart), QStringLiteral("PreviousClosureFilter::selectDate")); });
    return b;
  };
  column->addWidget(fieldLabel(QStringLiteral("Desde:"), this));
  startBox_ = dateBox(true);
  column->addWidget(startBox_);
  column->addWidget(fieldLabel(QStringLiteral("Hasta:"), this));
  endBox_ = dateBox(false);
  column->addWidget(endBox_);
  column->addWidget(fieldLabel(QStringLiteral("Estado del balance:"), this));
  status_ = new QComboBox(this);
  status_->setPlaceholderText(QStringLiteral("Seleccionar estado"));
  // The second argument is the key that counts, not the label: applyFilters sends it on and
  // readHeld looks it up again with findData, so the keys must stay lower case as applyFilters
  // lowers what it sends.
  status_->addItem(QStringLiteral("Correcto"), QStringLiteral("ok"));
  status_->addItem(QStringLiteral("Faltante"), QStringLiteral("faltante"));
  status_->addItem(QStringLiteral("Sobrante"), QStringLiteral("sobrante"));
  // Index -1 stands for no status chosen: the placeholder shows and applyFilters leaves the status
  // out of the filter.
  status_->setCurrentIndex(-1);
  column->addWidget(status_);
  column->addStretch(1);
  apply_ = new AppButton(QStringLiteral("Aplicar filtros"), AppButtonVariant::primary,
                         appIcon(AppIcon::tune, t.scheme.onPrimary, 18), this);
  connect(apply_, &QPushButton::clicked, this,
          [this] { detach(applyFilters(), QStringLiteral("PreviousClosureFilter::applyFilters")); });
  column->addWidget(apply_);
  clear_ = new AppButton(QStringLiteral("Limpiar filtros"), AppButtonVariant::secondary,
                         appIcon(AppIcon::close, t.scheme.onSurface, 18), this);
  connect(clear_, &QPushButton::clicked, this, [this] { clearFilters(); });
  column->addWidget(clear_);
  // Set up only now because refresh writes to both date buttons and the clear button, which must
  // exist by then. The member subscription ends with the panel.
  subscription_ =
      ref_.listen<StateController<ClosureFilterState>>(closureFilterStateProvider, [this](auto&) { refresh(); });
  refresh();
  // A filter applied earlier in the run shows again.
  QTimer::singleShot(0, this, [this] { readHeld(); });
}

// Copies the held filter back into the fields. The held date-times lose their time part, and a
// held status the box has no key for gives -1 from findData, so the placeholder shows.
void PreviousClosureFilter::readHeld() {
  const ClosureFilterState held = ref_.read(closureFilterStateProvider).state();
  start_ = held.start ? std::optional<QDate>(held.start->date()) : std::nullopt;
  end_ = held.end ? std::optional<QDate>(held.end->date()) : std::nullopt;
  status_->setCurrentIndex(held.status ? status_->findData(*held.status) : -1);
  if (held.closureId) number_->setText(QString::number(*held.closureId));
  refresh();
}

// The dates come from the panel's own fields, but the clear button follows the shared filter: it
// appears once a filter is applied, not when a day is merely picked.
void PreviousClosureFilter::refresh() {
  startBox_->setText(start_ ? dayText(*start_) : QStringLiteral("Seleccionar fecha de inicio"));
  endBox_->setText(end_ ? dayText(*end_) : QStringLiteral("Seleccionar fecha de fin"));
  clear_->setVisible(ref_.read(closureFilterStateProvider).state().isApplied());
}

// Changes only the draft held by the panel; the list stays as it is until applyFilters runs. An
// empty day brings the prompt text back.
void PreviousClosureFilter::setStart(std::optional<QDate> day) {
  start_ = day;
  refresh();
}
void PreviousClosureFilter::setEnd(std::optional<QDate> day) {
  end_ = day;
  refresh();
}
QString PreviousClosureFilter::startText() const { return startBox_->text(); }
QString PreviousClosureFilter::endText() const { return endBox_->text(); }

QCoro::Task<void> PreviousClosureFilter::selectDate(bool isStart) {
  // The panel can be destroyed while the calendar is open, so it is checked through this pointer
  // before a member is touched.
  QPointer<PreviousClosureFilter> self(this);
  // Today shown, January 1 three years back to today: the app's one date picker.
  const QDate today = TimeSource::current().localNow().date();
  // The arguments are the day shown, the first day and the last day. With today at 10/03/2025 the
  // range runs from 01/01/2022 to 10/03/2025.
  auto picking = pickDate(today, QDate(today.year() - 3, 1, 1), today);
  const std::optional<QDate> picked = co_await std::move(picking);
  // Closing the calendar without a choice leaves the earlier day in place.
  if (!self || !picked) co_return;
  if (isStart)
    setStart(*picked);
  else
    setEnd(*picked);
}

// Turns the draft into a filter, waits for the filtered list, then publishes the filter.
// Everything read from the fields is read before the wait, and the Ref is copied, so the steps
// after it need no panel.
QCoro::Task<void> PreviousClosureFilter::applyFilters() {
  QPointer<PreviousClosureFilter> self(this);
  const Ref ref = ref_;
  std::optional<QString> status;
  if (status_->currentIndex() >= 0) status = status_->currentData().toString().trimmed().toLower();
  ClosureFilterState next;
  next.closureId = closingNumberOf(number_->text());
  // Each day becomes its midnight: 10/03/2025 is passed on as 2025-03-10 00:00, for the end as
  // well as the start.
  if (start_) next.start = QDateTime(*start_, QTime(0, 0));
  if (end_) next.end = QDateTime(*end_, QTime(0, 0));
  next.status = status;
  // The end comes before the start in this initializer. Both have the same type, so swapping them
  // would still compile.
  ClosureFilter filter{next.closureId, next.end, next.start, next.status};
  auto filtering = ref.read(fiscalClosureProvider).filterClosures(filter);
  co_await std::move(filtering);
  // Published only after the filtering has finished, so the page switches its subtitle and its
  // choice of rows when the new list is already held. Setting it earlier would show the old
  // closings under the new filter's subtitle.
  ref.read(closureFilterStateProvider).set(next);
  if (self) showSnackBar(this, QStringLiteral("Filtros aplicados"), SnackBarRole::info, 2000);
}

namespace {
// A free function with its own Ref, so the reload started by clearFilters does not depend on the
// panel staying alive.
QCoro::Task<void> reloadAllClosures(Ref ref) {
  auto loading = ref.read(fiscalClosureProvider).loadClosures();
  co_await std::move(loading);
  // Puts the detail state back to its default value once the full list is in. The Ref is checked
  // first because its container may have gone during the wait.
  if (ref.isValid()) ref.read(fiscalClosureDetailProvider).publish({});
}
}  // namespace

// Empties the draft and the shared filter at once, then reloads the full list in the background.
// The message appears without waiting for that reload, and the page meanwhile shows the last seven
// days of whatever closings are held.
void PreviousClosureFilter::clearFilters() {
  start_.reset();
  end_.reset();
  status_->setCurrentIndex(-1);
  number_->clear();
  ref_.read(closureFilterStateProvider).set(ClosureFilterState{});
  refresh();
  detach(reloadAllClosures(ref_), QStringLiteral("PreviousClosureFilter::clear"));
  showSnackBar(this, QStringLiteral("Filtros limpiados"), SnackBarRole::info, 2000);
}

// ---- cards

void PreviousClosureListModel::setClosures(QList<FiscalClosureModel> closures) {
  // A full reset makes the view drop its indexes and layout, so no row is painted from the old
  // list.
  beginResetModel();
  closures_ = std::move(closures);
  endResetModel();
}

// Gives the delegate ready-made values per role. Sentence, tool tip and status all come from
// balanceStatusView on the same balance status, so the badge and the text of a card agree.
QVariant PreviousClosureListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const FiscalClosureModel& c = closures_[index.row()];
  switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
      return QStringLiteral("Cierre #") + QString::number(c.id);
    case WhenRole:
      // A closing with no end time still gets a card, with "Sin fecha" in its time chip.
      return c.endDateTime ? formatDateTime(*c.endDateTime, u"dd/MM/yyyy - hh:mm a") : QStringLiteral("Sin fecha");
    case SentenceRole:
      return balanceStatusView(c.balanceStatus).sentence;
    case Qt::ToolTipRole:
      return balanceStatusView(c.balanceStatus).tooltip;
    // Passed as an int through QVariant; the delegate's paint casts it back to the enum.
    case StatusRole:
      return int(balanceStatusView(c.balanceStatus).role);
    default:
      return {};
  }
}

namespace {

constexpr int kCardPadX = 18, kCardPadY = 14, kCardGap = 16;

// The space between cards belongs to the cell: 16 pixels below the card and 8 at its right. A cell
// of 400 by 88 holds a card of 392 by 72. Painting and hit testing both start from this rectangle.
QRect cardIn(const QRect& cell) { return cell.adjusted(0, 0, -8, -kCardGap); }
// QRect::right() is the last pixel inside, hence the + 1. For a card 392 wide at 0 the badge
// starts at 391 - 18 - 40 + 1 = 334 and ends at 373, which leaves 18 pixels of padding.
QRect badgeIn(const QRect& card) { return QRect(card.right() - kCardPadX - 40 + 1, card.center().y() - 20, 40, 40); }

}  // namespace

// Offers the badge as a zone with its own tool tip, using the same badgeIn and cardIn as paint; a
// change of geometry in only one place would move the hot spot away from the drawing.
QList<ItemZone> PreviousClosureDelegate::zones(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  return {{kBadge, badgeIn(cardIn(option.rect)), index.data(Qt::ToolTipRole).toString()}};
}

// The height is the taller of the two text lines and the 40-pixel badge, plus padding above and
// below and the gap. Text of 48 gives 48 + 28 + 16 = 92; text under 40 gives 84.
QSize PreviousClosureDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  const AppTheme& t = AppTheme::current();
  const DesignScale& scale = DesignScale::of(option.widget);
  const int text =
      QFontMetrics(t.text.titleMedium.font(scale)).height() + 6 + QFontMetrics(t.text.bodySmall.font(scale)).height();
  // Without a widget to measure, 400 is assumed. The lower limit of 1 keeps the hint positive when
  // the view is still very narrow.
  const int width = option.widget ? option.widget->width() : 400;
  return QSize(std::max(1, width - 4), std::max(text, 40) + 2 * kCardPadY + kCardGap);
}

void PreviousClosureDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const AppTheme& t = AppTheme::current();
  const QRect card = cardIn(option.rect);
  const qreal dpr = p->device()->devicePixelRatioF();
  // Pen, brush, font and render hints change below, and the view uses the same painter for the
  // next card, so the state is saved here and restored at the end.
  p->save();
  const QColor background = index.row() % 2 == 0 ? t.semantic.surfaceRaised : t.scheme.surface;
  painted::drawCard(p, card, 14, background, t.semantic.hairline);
  const auto role = BalanceStatusView::Role(index.data(PreviousClosureListModel::StatusRole).toInt());
  const QColor color = roleColor(role);
  const QRect badge = badgeIn(card);
  p->setRenderHint(QPainter::Antialiasing);
  p->setPen(Qt::NoPen);
  p->setBrush(tint(color, 36));
  p->drawEllipse(badge);
  const AppIcon icon = role == BalanceStatusView::Role::error     ? AppIcon::error
                       : role == BalanceStatusView::Role::warning ? AppIcon::info
                                                                  : AppIcon::checkCircle;
  // Nine pixels off each side of the 40-pixel badge leave 22, the size the icon is rendered at, so
  // it is not rescaled.
  p->drawPixmap(badge.adjusted(9, 9, -9, -9), appIconPixmap(icon, color, 22, dpr));

  // The right side gives up the padding, the badge and 12 pixels of air, 70 in all, so text does
  // not run under the badge.
  const QRect inner = card.adjusted(kCardPadX, kCardPadY, -kCardPadX - 40 - 12, -kCardPadY);
  const DesignScale& scale = DesignScale::of(option.widget);
  QFont title = t.text.titleMedium.font(scale);
  title.setBold(true);
  const QFont small = t.text.labelSmall.font(scale);
  const QFont body = t.text.bodySmall.font(scale);
  const int titleHeight = QFontMetrics(title).height();
  const int lines = titleHeight + 6 + QFontMetrics(body).height();
  // Centres the two lines as one block, so a card made taller by the badge keeps them in the
  // middle.
  const int top = inner.top() + (inner.height() - lines) / 2;
  // "Cierre #" and the time chip beside it; the chip gives way first.
  p->setFont(title);
  p->setPen(t.scheme.onSurface);
  const QString name = index.data(PreviousClosureListModel::TitleRole).toString();
  // The title takes the width it needs, up to the whole line; the chip is given only what remains.
  const int nameWidth = std::min(inner.width(), QFontMetrics(title).horizontalAdvance(name));
  painted::drawElidedText(p, QRect(inner.left(), top, nameWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter, name,
                          1);
  p->setFont(small);
  const QString when = index.data(PreviousClosureListModel::WhenRole).toString();
  const QFontMetrics sm(small);
  // For text from 18 to 321 and a title 90 wide, the room is 321 - (18 + 90 + 8) = 205, and the
  // time is elided to 189 to leave 8 pixels at each end of the pill. With 24 or less there is no
  // chip.
  const int chipRoom = inner.right() - (inner.left() + nameWidth + 8);
  if (chipRoom > 24) {
    const QString chip = sm.elidedText(when, Qt::ElideRight, chipRoom - 16);
    const QRect pill(inner.left() + nameWidth + 8, top + (titleHeight - sm.height() - 4) / 2,
                     sm.horizontalAdvance(chip) + 16, sm.height() + 4);
    p->setPen(Qt::NoPen);
    p->setBrush(t.semantic.subtleFill);
    p->drawRoundedRect(pill, 6, 6);
    p->setPen(t.semantic.muted);
    p->drawText(pill, Qt::AlignCenter, chip);
  }
  // The notes icon and the balance sentence.
  const int second = top + titleHeight + 6;
  const int bodyHeight = QFontMetrics(body).height();
  p->drawPixmap(QRect(inner.left(), second + (bodyHeight - 14) / 2, 14, 14),
                appIconPixmap(AppIcon::edit, t.semantic.muted, 14, dpr));
  p->setFont(body);
  p->setPen(t.semantic.muted);
  // The sentence starts 20 pixels in, past the 14-pixel icon and a gap of 6; the lower limit of 0
  // avoids a negative width on a very narrow card.
  painted::drawElidedText(p, QRect(inner.left() + 20, second, std::max(0, inner.width() - 20), bodyHeight),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(PreviousClosureListModel::SentenceRole).toString(), 1);
  p->restore();
}

// ---- screen

FiscalClosurePreviousScreen::FiscalClosurePreviousScreen(Ref ref, QWidget* parent) : QWidget(parent), ref_(ref) {
  setObjectName(QStringLiteral("FiscalClosurePreviousScreen"));
  const AppTheme& t = AppTheme::current();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(kRegisterGap);
  column->addWidget(new FiscalClosureHeader(ref_, this));
  // The permission is read once, while the page is built. Without it the page is only the header
  // and the lock notice.
  if (!ref_.read(authProvider).state().can(QStringLiteral("caja.ver_cierres"))) {
    denied_ = new QWidget(this);
    auto* c = new QVBoxLayout(denied_);
    c->addStretch(1);
    auto* lock = new QLabel(denied_);
    lock->setPixmap(appIconPixmap(AppIcon::lock, t.semantic.muted, 48, devicePixelRatioF()));
    c->addWidget(lock, 0, Qt::AlignHCenter);
    c->addWidget(registerLabel(QStringLiteral("No tienes permiso para ver el historial."), "bodyLarge", denied_,
                               t.semantic.muted),
                 0, Qt::AlignHCenter);
    c->addStretch(1);
    column->addWidget(denied_, 1);
    // Leaving here keeps the model, list, filter panel and labels null and sets up no
    // subscriptions, so rebuild does not run on a denied page. Accessors that can be called on one
    // must allow for null.
    return;
  }
  auto* subtitleRow = new QHBoxLayout;
  subtitleRow->addWidget(accentBar(this));
  subtitle_ = registerLabel(QString(), "titleMedium", this, {}, true);
  subtitleRow->addWidget(subtitle_);
  subtitleIcon_ = new QLabel(this);
  subtitleRow->addWidget(subtitleIcon_);
  subtitleRow->addStretch(1);
  column->addLayout(subtitleRow);
  auto* body = new QHBoxLayout;
  body->setSpacing(kRegisterGap);
  auto* listPanel = new QWidget(this);
  auto* listColumn = new QVBoxLayout(listPanel);
  listColumn->setContentsMargins(0, 0, 0, 0);
  empty_ = registerLabel(QString(), "bodyLarge", listPanel, t.semantic.muted);
  empty_->setAlignment(Qt::AlignCenter);
  listColumn->addWidget(empty_, 1);
  spinner_ = new QWidget(listPanel);
  auto* spinRow = new QHBoxLayout(spinner_);
  spinRow->addStretch(1);
  spinRow->addWidget(new Spinner(28, 3, t.scheme.primary, spinner_));
  spinRow->addStretch(1);
  listColumn->addWidget(spinner_, 1);
  // A view does not take ownership of its model or delegate, so both get the page as parent.
  model_ = new PreviousClosureListModel(this);
  auto* delegate = new PreviousClosureDelegate(this);
  list_ = new QListView(listPanel);
  list_->setModel(model_);
  list_->setItemDelegate(delegate);
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setResizeMode(QListView::Adjust);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setStyleSheet(QStringLiteral("QListView{background:transparent;border:none;}"));
  list_->viewport()->setCursor(Qt::PointingHandCursor);
  // The zone id is ignored: a click reported for the badge opens the detail as well.
  connect(delegate, &ClickableItemDelegate::zoneClicked, this,
          [this](const QModelIndex& index, int) { open(index.row()); });
  scroll_ = list_;
  listColumn->addWidget(list_, 1);
  body->addWidget(listPanel, 3);
  filter_ = new PreviousClosureFilter(ref_, this);
  body->addWidget(filter_, 2);
  column->addLayout(body, 1);

  // All three sources lead to the same full rebuild. They are subscribed last because rebuild uses
  // the widgets created above, and the first pass is run by hand for the state already held.
  const auto again = [this](auto&) { rebuild(); };
  subscriptions_.push_back(ref_.listen<FiscalClosureNotifier>(fiscalClosureProvider, again));
  subscriptions_.push_back(ref_.listen<FiscalClosureDetailNotifier>(fiscalClosureDetailProvider, again));
  subscriptions_.push_back(ref_.listen<StateController<ClosureFilterState>>(closureFilterStateProvider, again));
  rebuild();
}

// Derives the whole page from shared state, so it can be called at any time and in any order of
// notifications. Of the empty text, the spinner and the list, exactly one is visible afterwards.
void FiscalClosurePreviousScreen::rebuild() {
  const AppTheme& t = AppTheme::current();
  const ClosureFilterState filter = ref_.read(closureFilterStateProvider).state();
  const QList<FiscalClosureModel>& held = ref_.read(fiscalClosureProvider).state().closures;
  // A filtered list stays in the holder's (the repository's) order.
  const QList<FiscalClosureModel> shown =
      filter.isApplied() ? held : lastSevenDays(held, TimeSource::current().localNow());
  subtitle_->setText(previousClosuresSubtitle(filter));
  subtitleIcon_->setPixmap(
      appIconPixmap(filter.isApplied() ? AppIcon::tune : AppIcon::calendar, t.scheme.primary, 20, devicePixelRatioF()));
  const bool detailLoading = ref_.read(fiscalClosureDetailProvider).state().isLoading;
  if (shown.isEmpty()) {
    empty_->setText(filter.isApplied() ? QStringLiteral("No hay cierres para los filtros aplicados 🔍")
                                       : QStringLiteral("No hay cierres registrados en los últimos 7 días 📅"));
  }
  // The model is emptied while details load, not just hidden, so open finds no row then.
  model_->setClosures(shown.isEmpty() || detailLoading ? QList<FiscalClosureModel>() : shown);
  empty_->setVisible(shown.isEmpty());
  spinner_->setVisible(!shown.isEmpty() && detailLoading);
  scroll_->setVisible(!shown.isEmpty() && !detailLoading);

  std::vector<qint64> ids;
  for (const FiscalClosureModel& c : shown) ids.push_back(c.id);
  // Sorted so that only the set of closings matters: 7, 3 and 3, 7 compare equal and do not start
  // a second load.
  std::sort(ids.begin(), ids.end());
  // busy_ is raised before the timer fires, so further rebuilds in the meantime do not queue the
  // same load. The zero timer moves the load out of the provider notification that may have called
  // this.
  if (!busy_ && !detailLoading && !ids.empty() && ids != loadedIds_) {
    busy_ = true;
    QTimer::singleShot(0, this,
                       [this, ids] { detach(preload(ids), QStringLiteral("FiscalClosurePreviousScreen::preload")); });
  } else if (ids.empty() && !loadedIds_.empty()) {
    // With nothing shown the remembered ids are forgotten, so the same closings are loaded again
    // when they come back.
    loadedIds_.clear();
  }
}

QCoro::Task<void> FiscalClosurePreviousScreen::preload(std::vector<qint64> ids) {
  QPointer<FiscalClosurePreviousScreen> self(this);
  // Remembered before the wait. If it were not, the rebuild at the end would find the ids new
  // again and the load would repeat without end.
  loadedIds_ = ids;
  auto loading = ref_.read(fiscalClosureDetailProvider).loadDetailsForClosures(ids);
  co_await std::move(loading);
  if (!self) co_return;
  // Lowered before rebuild, which then starts another load if the closings changed during this
  // one.
  busy_ = false;
  rebuild();
}

QString FiscalClosurePreviousScreen::subtitle() const { return subtitle_ ? subtitle_->text() : QString(); }
// isVisibleTo asks whether the label would show inside the page, so the answer holds even while
// the page itself is not on screen. A denied page has no label and gives an empty text.
QString FiscalClosurePreviousScreen::emptyText() const {
  return empty_ && empty_->isVisibleTo(this) ? empty_->text() : QString();
}
// A row outside the model is ignored. The closing is handed over by value, so the dialog keeps its
// own copy when the list is reset behind it.
void FiscalClosurePreviousScreen::open(int row) {
  if (row >= 0 && row < model_->rowCount()) openPreviousClosureDetail(ref_, model_->closureAt(row));
}

void FiscalClosurePreviousScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), AppTheme::current().pageBackground());
}

#include "moc_fiscal_closure_previous_screen.cpp"

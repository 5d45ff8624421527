/*
 * Lists earlier closings as cards beside a filter panel and preloads the details of those on show.
 * The panel and the screen meet only through providers: the panel writes the filter and has the
 * closings loaded, and the screen listens to closings, details and filter and rebuilds its cards
 * on any change. Without a filter it cuts the held list to the last seven days; with one it shows
 * the held list as it is, so the filtered list must be in place before the filter is published.
 * rebuild() schedules preload(), which ends in rebuild() again; `busy_` and `loadedIds_` stop that
 * from repeating for the same closings.
 */
#include "presentation/screens/fiscal_closure/fiscal_previous/fiscal_closure_previous_screen.h"

#include "core/async/detach.h"
#include "core/design/app_theme.h"
#include "core/format/date_format.h"
#include "core/time/time_source.h"
#include "presentation/providers/auth/auth_provider.h"
#include "presentation/providers/register/cash_movement_provider.h"
#include "presentation/providers/register/fiscal_closure_provider.h"
#include "presentation/providers/register/previous_closures.h"
#include "presentation/screens/fiscal_closure/fiscal_closure_screen.h"
#include "presentation/screens/fiscal_closure/fiscal_previous/previous_closure_detail_dialog.h"
#include "presentation/screens/fiscal_closure/register_widgets.h"
#include "presentation/ui/dialogs.h"
#include "presentation/ui/snack_bar_host.h"
#include "presentation/widgets/common/app_button.h"
#include "presentation/widgets/common/spinner.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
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

QColor roleColor(BalanceStatusView::Role role) {
  const AppTheme& t = AppTheme::current();
  if (role == BalanceStatusView::Role::error) return t.scheme.error;
  if (role == BalanceStatusView::Role::warning) return t.semantic.warning;
  // Any role other than the two above gets the success colour.
  return t.semantic.success;
}

QLabel* fieldLabel(const QString& text, QWidget* parent) { return registerLabel(text, "labelMedium", parent, {}, true); }

QString dayText(const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

// The calendar popup: today shown, January 1 three years back to today.
class DatePickerDialog : public RegisterDialogFrame {
public:
  explicit DatePickerDialog(QWidget* parent = nullptr) : RegisterDialogFrame(380, parent) {
    setObjectName(QStringLiteral("DatePickerDialog"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 12);
    // Taken from TimeSource, as in the screen's seven-day cut, so that both agree on which day is
    // today.
    const QDate today = TimeSource::current().localNow().date();
    calendar_ = new QCalendarWidget(this);
    calendar_->setMinimumDate(QDate(today.year() - 3, 1, 1));
    calendar_->setMaximumDate(today);
    calendar_->setSelectedDate(today);
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // activated() comes from a double click or Enter on a day and closes at once; a single click
    // just selects, and "Aceptar" then returns the selection.
    connect(calendar_, &QCalendarWidget::activated, this, [this](QDate d) { closeDialog(this, d); });
    column->addWidget(calendar_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new AppButton(QStringLiteral("Cancelar"), AppButtonVariant::tertiary, this);
    // Closes without a day, which selectDate() treats as no change.
    cancel->setOnPressed([this] { closeDialog(this); });
    auto* ok = new AppButton(QStringLiteral("Aceptar"), AppButtonVariant::primary, this);
    ok->setOnPressed([this] { closeDialog(this, calendar_->selectedDate()); });
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    column->addLayout(buttons);
  }

private:
  QCalendarWidget* calendar_;
};

}  // namespace

// ---- filter panel

PreviousClosureFilter::PreviousClosureFilter(Ref ref, QWidget* parent) : QFrame(parent), ref_(ref) {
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
  // `t` is captured by reference, which is enough because the lambda runs only inside this
  // constructor. The click handler it connects lives on, so that one copies `isStart`.
  const auto dateBox = [this, &t](bool isStart) {
    auto* b = new QPushButton(this);
    b->setIcon(appIcon(AppIcon::calendar, t.semantic.muted, 18));
    // Puts the icon after the text instead of before it.
    b->setLayoutDirection(Qt::RightToLeft);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 8px 12px; border: 1px solid %1;"
                                    " border-radius: 8px; background: %2; }")
                         .arg(t.semantic.hairline.name(QColor::HexArgb), t.scheme.surface.name()));
    connect(b, &QPushButton::clicked, this, [this, isStart] {
      detach(selectDate(isStart), QStringLiteral("PreviousClosureFilter::_selectDate"));
    });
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
  // The second argument is the value sent in the filter. It must stay lower case: applyFilters()
  // lowers what it reads, and readHeld() looks the entry up again by that exact text.
  status_->addItem(QStringLiteral("Correcto"), QStringLiteral("ok"));
  status_->addItem(QStringLiteral("Faltante"), QStringLiteral("faltante"));
  status_->addItem(QStringLiteral("Sobrante"), QStringLiteral("sobrante"));
  // -1 means no status chosen; the placeholder shows and applyFilters() leaves the status out.
  status_->setCurrentIndex(-1);
  column->addWidget(status_);
  column->addStretch(1);
  apply_ = new AppButton(QStringLiteral("Aplicar filtros"), AppButtonVariant::primary,
                         appIcon(AppIcon::tune, t.scheme.onPrimary, 18), this);
  connect(apply_, &QPushButton::clicked, this, [this] { detach(applyFilters(), QStringLiteral("PreviousClosureFilter::_applyFilters")); });
  column->addWidget(apply_);
  clear_ = new AppButton(QStringLiteral("Limpiar filtros"), AppButtonVariant::secondary,
                         appIcon(AppIcon::close, t.scheme.onSurface, 18), this);
  connect(clear_, &QPushButton::clicked, this, [this] { clearFilters(); });
  column->addWidget(clear_);
  subscription_ = ref_.listen<StateController<ClosureFilterState>>(closureFilterStateProvider, [this](auto&) { refresh(); });
  refresh();
  // A filter applied earlier in the run shows again.
  QTimer::singleShot(0, this, [this] { readHeld(); });
}

// Fills the fields from the filter in force, so a rebuilt panel matches the list beside it. Dates
// and status are overwritten even when unset, while the number field is touched only if the filter
// has a number.
void PreviousClosureFilter::readHeld() {
  const ClosureFilterState held = ref_.read(closureFilterStateProvider).state();
  start_ = held.start ? std::optional<QDate>(held.start->date()) : std::nullopt;
  end_ = held.end ? std::optional<QDate>(held.end->date()) : std::nullopt;
  // findData() gives -1 for a value not in the list, which shows as no status chosen.
  status_->setCurrentIndex(held.status ? status_->findData(*held.status) : -1);
  if (held.closureId) number_->setText(QString::number(*held.closureId));
  refresh();
}

void PreviousClosureFilter::refresh() {
  startBox_->setText(start_ ? dayText(*start_) : QStringLiteral("Seleccionar fecha de inicio"));
  endBox_->setText(end_ ? dayText(*end_) : QStringLiteral("Seleccionar fecha de fin"));
  // Follows the applied filter and not the fields: picking a date alone does not bring up the
  // button, applying it does.
  clear_->setVisible(ref_.read(closureFilterStateProvider).state().isApplied());
}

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
  QPointer<PreviousClosureFilter> self(this);
  auto picking = showDialog<QDate>(ref_, new DatePickerDialog);
  const std::optional<QDate> picked = co_await std::move(picking);
  // Cancelling keeps the day picked before, and the panel may have been deleted while the calendar
  // was open.
  if (!self || !picked) co_return;
  if (isStart) setStart(*picked);
  else setEnd(*picked);
}

// Takes the fields into `next` before the wait, so edits made while the query runs do not slip
// into the published filter. Until this runs, picked dates live in the panel alone.
QCoro::Task<void> PreviousClosureFilter::applyFilters() {
  QPointer<PreviousClosureFilter> self(this);
  const Ref ref = ref_;
  std::optional<QString> status;
  if (status_->currentIndex() >= 0) status = status_->currentData().toString().trimmed().toLower();
  ClosureFilterState next;
  next.closureId = closingNumberOf(number_->text());
  // Both days are carried as the midnight that begins them; readHeld() takes the date part back
  // out.
  if (start_) next.start = QDateTime(*start_, QTime(0, 0));
  if (end_) next.end = QDateTime(*end_, QTime(0, 0));
  next.status = status;
  // The values are positional, with the end before the start. Both have the same type, so swapping
  // them would still compile and turn the range round.
  ClosureFilter filter{next.closureId, next.end, next.start, next.status};
  auto filtering = ref.read(fiscalClosureProvider).filterClosures(filter);
  co_await std::move(filtering);
  // Published only after the filtered list has arrived. The screen stops cutting to seven days as
  // soon as a filter is applied, so publishing first would briefly show the whole earlier list as
  // the result. If the query throws, the old filter stays in force.
  ref.read(closureFilterStateProvider).set(next);
  if (self) showSnackBar(QStringLiteral("Filtros aplicados"), SnackBarRole::info, 2000);
}

namespace {
// A free function with its own Ref, so the reload does not depend on the panel still being there.
QCoro::Task<void> reloadAllClosures(Ref ref) {
  auto loading = ref.read(fiscalClosureProvider).loadClosures();
  co_await std::move(loading);
  // The providers may have gone during the wait, hence the test. Publishing an empty state drops
  // the details that belonged to the filtered closings.
  if (ref.isValid()) ref.read(fiscalClosureDetailProvider).publish({});
}
}  // namespace

void PreviousClosureFilter::clearFilters() {
  start_.reset();
  end_.reset();
  status_->setCurrentIndex(-1);
  number_->clear();
  // Cleared before the reload, the reverse of applyFilters(): the screen returns to its seven-day
  // view at once, cut from the list still held, until the reload replaces that list.
  ref_.read(closureFilterStateProvider).set(ClosureFilterState{});
  refresh();
  detach(reloadAllClosures(ref_), QStringLiteral("PreviousClosureFilter::clear"));
  showSnackBar(QStringLiteral("Filtros limpiados"), SnackBarRole::info, 2000);
}

// ---- card

PreviousClosureCard::PreviousClosureCard(Ref ref, FiscalClosureModel closure, int index, QWidget* parent)
    : QFrame(parent), ref_(ref), closure_(std::move(closure)) {
  setObjectName(QStringLiteral("PreviousClosureCard"));
  setCursor(Qt::PointingHandCursor);
  const AppTheme& t = AppTheme::current();
  // `index` is the position in the shown list, not the closing number: cards 0, 2, 4 get the
  // raised colour and 1, 3, 5 the plain surface.
  const QColor background = index % 2 == 0 ? t.semantic.surfaceRaised : t.scheme.surface;
  setStyleSheet(QStringLiteral("#PreviousClosureCard { background: %1; border: 1px solid %2; border-radius: 14px; }")
                    .arg(background.name(QColor::HexArgb), t.semantic.hairline.name(QColor::HexArgb)));
  // One view supplies the sentence, the colour, the icon and the tooltip, so they cannot disagree
  // about the balance.
  const BalanceStatusView view = balanceStatusView(closure_.balanceStatus);
  const QColor color = roleColor(view.role);
  tooltip_ = view.tooltip;
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(18, 14, 18, 14);
  auto* column = new QVBoxLayout;
  auto* first = new QHBoxLayout;
  first->addWidget(registerLabel(QStringLiteral("Cierre #") + QString::number(closure_.id), "titleMedium", this, {}, true));
  auto* when = registerLabel(closure_.endDateTime ? formatDateTime(*closure_.endDateTime, u"dd/MM/yyyy - hh:mm a")
                                                  : QStringLiteral("Sin fecha"),
                             "labelSmall", this, t.semantic.muted);
  when->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 6px; padding: 2px 8px; }")
                          .arg(t.semantic.subtleFill.name(QColor::HexArgb)));
  first->addWidget(when);
  first->addStretch(1);
  column->addLayout(first);
  auto* second = new QHBoxLayout;
  auto* notes = new QLabel(this);
  notes->setPixmap(appIconPixmap(AppIcon::edit, t.semantic.muted, 14, devicePixelRatioF()));
  second->addWidget(notes);
  second->addWidget(registerLabel(view.sentence, "bodySmall", this, t.semantic.muted), 1);
  column->addLayout(second);
  row->addLayout(column, 1);
  auto* badge = new QLabel(this);
  const AppIcon icon = view.role == BalanceStatusView::Role::error     ? AppIcon::error
                       : view.role == BalanceStatusView::Role::warning ? AppIcon::info
                                                                       : AppIcon::checkCircle;
  badge->setPixmap(appIconPixmap(icon, color, 22, devicePixelRatioF()));
  badge->setAlignment(Qt::AlignCenter);
  badge->setFixedSize(40, 40);
  // A radius of 20 is half of the fixed 40 by 40 size, which makes the badge a circle; change both
  // together.
  badge->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 20px; }").arg(tint(color, 36).name(QColor::HexArgb)));
  badge->setToolTip(view.tooltip);
  row->addWidget(badge);
}

QStringList PreviousClosureCard::texts() const { return labelTexts(this); }
QString PreviousClosureCard::tooltip() const { return tooltip_; }
void PreviousClosureCard::open() { openPreviousClosureDetail(ref_, closure_); }

void PreviousClosureCard::mouseReleaseEvent(QMouseEvent* event) {
  QFrame::mouseReleaseEvent(event);
  // Letting go outside the card cancels the click, since the release still arrives at the card
  // that was pressed.
  if (event->button() == Qt::LeftButton && rect().contains(event->pos())) open();
}

// ---- screen

FiscalClosurePreviousScreen::FiscalClosurePreviousScreen(Ref ref, QWidget* parent) : QWidget(parent), ref_(ref) {
  setObjectName(QStringLiteral("FiscalClosurePreviousScreen"));
  const AppTheme& t = AppTheme::current();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(kRegisterGap);
  column->addWidget(new FiscalClosureHeader(ref_, this));
  // Checked once, while the screen is built; a permission granted later needs a new screen.
  if (!ref_.read(authProvider).state().can(QStringLiteral("caja.ver_cierres"))) {
    denied_ = new QWidget(this);
    auto* c = new QVBoxLayout(denied_);
    c->addStretch(1);
    auto* lock = new QLabel(denied_);
    lock->setPixmap(appIconPixmap(AppIcon::lock, t.semantic.muted, 48, devicePixelRatioF()));
    c->addWidget(lock, 0, Qt::AlignHCenter);
    c->addWidget(registerLabel(QStringLiteral("No tienes permiso para ver el historial."), "bodyLarge", denied_, t.semantic.muted),
                 0, Qt::AlignHCenter);
    c->addStretch(1);
    column->addWidget(denied_, 1);
    // Leaves before the list, the filter and the listeners exist, so rebuild() never runs for a
    // denied user. This is why subtitle() and emptyText() test their pointers.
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
  auto* list = new QWidget;
  cardsColumn_ = new QVBoxLayout(list);
  cardsColumn_->setContentsMargins(0, 0, 8, 0);
  cardsColumn_->setSpacing(16);
  QScrollArea* area = verticalScrollArea(listPanel, list);
  scroll_ = area;
  listColumn->addWidget(area, 1);
  body->addWidget(listPanel, 3);
  filter_ = new PreviousClosureFilter(ref_, this);
  body->addWidget(filter_, 2);
  column->addLayout(body, 1);

  // One handler serves all three: the closings give the list, the filter decides the cut and the
  // texts, and the details decide between spinner and cards.
  const auto again = [this](auto&) { rebuild(); };
  subscriptions_.push_back(ref_.listen<FiscalClosureNotifier>(fiscalClosureProvider, again));
  subscriptions_.push_back(ref_.listen<FiscalClosureDetailNotifier>(fiscalClosureDetailProvider, again));
  subscriptions_.push_back(ref_.listen<StateController<ClosureFilterState>>(closureFilterStateProvider, again));
  rebuild();
}

// Makes the list anew from the three provider states instead of patching it. It can run many times
// in a row, so the preload it may schedule is guarded further down.
void FiscalClosurePreviousScreen::rebuild() {
  const AppTheme& t = AppTheme::current();
  const ClosureFilterState filter = ref_.read(closureFilterStateProvider).state();
  // A reference into the provider's state; `shown` is a list of its own, which the rest of the
  // method works on.
  const QList<FiscalClosureModel>& held = ref_.read(fiscalClosureProvider).state().closures;
  // A filtered list stays in the holder's (the repository's) order.
  const QList<FiscalClosureModel> shown =
      filter.isApplied() ? held : lastSevenDays(held, TimeSource::current().localNow());
  subtitle_->setText(previousClosuresSubtitle(filter));
  subtitleIcon_->setPixmap(appIconPixmap(filter.isApplied() ? AppIcon::tune : AppIcon::calendar, t.scheme.primary, 20,
                                         devicePixelRatioF()));
  const bool detailLoading = ref_.read(fiscalClosureDetailProvider).state().isLoading;
  clearLayout(cardsColumn_);
  // Must go together with the layout's contents, or cards() would hand out cards that have been
  // removed.
  cards_.clear();
  if (shown.isEmpty()) {
    empty_->setText(filter.isApplied() ? QStringLiteral("No hay cierres para los filtros aplicados 🔍")
                                       : QStringLiteral("No hay cierres registrados en los últimos 7 días 📅"));
  } else if (!detailLoading) {
    for (int i = 0; i < shown.size(); ++i) {
      // `i` follows the shown order, so the alternating backgrounds start afresh on every rebuild.
      auto* card = new PreviousClosureCard(ref_, shown[i], i, cardsColumn_->parentWidget());
      cards_ << card;
      cardsColumn_->addWidget(card);
    }
    cardsColumn_->addStretch(1);
  }
  // The three conditions exclude one another, so exactly one of empty text, spinner and list is
  // visible.
  empty_->setVisible(shown.isEmpty());
  spinner_->setVisible(!shown.isEmpty() && detailLoading);
  scroll_->setVisible(!shown.isEmpty() && !detailLoading);

  std::vector<qint64> ids;
  for (const FiscalClosureModel& c : shown) ids.push_back(c.id);
  // Sorted so that order does not matter in the comparison: 12, 10, 11 and 10, 11, 12 are the same
  // set and are not asked for twice.
  std::sort(ids.begin(), ids.end());
  // Asks only when no preload is pending or running, the details are not loading, and the set
  // differs from the last one requested.
  if (!busy_ && !detailLoading && !ids.empty() && ids != loadedIds_) {
    // Set here and not in preload(), because another rebuild may come before the timer fires and
    // would schedule a second load.
    busy_ = true;
    // rebuild() usually runs inside a provider's notification; the zero timer lets that finish
    // before the details provider is changed. `ids` is copied into the lambda because the local is
    // gone by then.
    QTimer::singleShot(0, this, [this, ids] { detach(preload(ids), QStringLiteral("FiscalClosurePreviousScreen::preload")); });
  } else if (ids.empty() && !loadedIds_.empty()) {
    // With nothing shown the last request is forgotten, so if 10 and 11 disappear and come back,
    // their details are asked for again.
    loadedIds_.clear();
  }
}

QCoro::Task<void> FiscalClosurePreviousScreen::preload(std::vector<qint64> ids) {
  QPointer<FiscalClosurePreviousScreen> self(this);
  // Recorded before the load starts, so the rebuilds set off by the load itself find the same set
  // and do not ask again.
  loadedIds_ = ids;
  auto loading = ref_.read(fiscalClosureDetailProvider).loadDetailsForClosures(ids);
  co_await std::move(loading);
  if (!self) co_return;
  busy_ = false;
  // Catches changes that came while `busy_` held requests back. If 10 and 11 were loading when the
  // list became just 12, that rebuild asked for nothing; this one sees 12 against 10 and 11 and
  // schedules the next load.
  rebuild();
}

QString FiscalClosurePreviousScreen::subtitle() const { return subtitle_ ? subtitle_->text() : QString(); }
QString FiscalClosurePreviousScreen::emptyText() const {
  // The label keeps its last text while hidden, so its visibility has to be tested as well.
  return empty_ && empty_->isVisibleTo(this) ? empty_->text() : QString();
}
QList<PreviousClosureCard*> FiscalClosurePreviousScreen::cards() const { return cards_; }

void FiscalClosurePreviousScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The background is read from the current theme at each paint, so a changed theme shows with the
  // next repaint.
  p.fillRect(rect(), AppTheme::current().pageBackground());
}

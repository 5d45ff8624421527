/*
 * Shows the current register closing as a card with a heading, close buttons, figures and money
 * actions. rebuild() throws the content away and makes it again from the providers and the inputs
 * of setInputs(); provider changes reach it through scheduleRebuild(), which merges them. In the
 * shift view the figures arrive later, through loadBreakdown() and showBreakdown(), and
 * generation_ tells a late answer from a current one. The buttons read rights and closing at the
 * moment of the click and then start the close flow or the money modal.
 */
#include "ui/register/current_closure_card.h"

#include "base/async/detach.h"
#include "domain/sale/payment_method_kind.h"
#include "ui/design/app_theme.h"
#include "state/access/auth_provider.h"
#include "state/register/cash_movement_provider.h"
#include "state/register/fiscal_closure_provider.h"
#include "state/register/work_shift_providers.h"
#include "state/settings/general_settings_provider.h"
#include "ui/register/add_withdraw_by_method_modal.h"
#include "ui/register/register_close_ui.h"
#include "ui/register/register_widgets.h"
#include "ui/shell/snack_bar_host.h"
#include "state/shell/format_currency.h"
#include "ui/widgets/app_icons.h"
#include "ui/tour/tour_target.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The disabled state needs its own rule: a background set for QPushButton alone would look the
// same after setEnabled(false).
QPushButton* cardButton(const QString& label, AppIcon icon, QColor color, QWidget* parent) {
  auto* b = new QPushButton(appIcon(icon, Qt::white, 18), label, parent);
  b->setCursor(Qt::PointingHandCursor);
  b->setMinimumHeight(44);
  b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; font-weight: 700; border: none;"
                                  " border-radius: 10px; padding: 0 18px; }"
                                  " QPushButton:disabled { background: %2; }")
                       .arg(color.name(), tint(color, 90).name(QColor::HexArgb)));
  return b;
}

// Takes the place of figures the current visibility withholds. The style is tied to the object
// name so that the icon and the label do not get the border too, and the stretch on both sides
// keeps them centred.
QWidget* hiddenPlaceholder(const QString& label, bool compact, QWidget* parent) {
  const QColor warning = AppTheme::current().semantic.warning;
  auto* box = new QWidget(parent);
  box->setObjectName(QStringLiteral("hiddenPlaceholder"));
  box->setStyleSheet(QStringLiteral("#hiddenPlaceholder { background: %1; border: 1px solid %2; border-radius: 12px; }")
                         .arg(tint(warning, 24).name(QColor::HexArgb), warning.name()));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(12, compact ? 10 : 16, 12, compact ? 10 : 16);
  row->addStretch(1);
  auto* glyph = new QLabel(box);
  glyph->setPixmap(appIconPixmap(AppIcon::lock, warning, compact ? 16 : 20));
  row->addWidget(glyph);
  row->addWidget(registerLabel(label, "titleSmall", box, warning, true));
  row->addStretch(1);
  return box;
}

// Two figures per row; a last single one takes the left half.
QWidget* gridItems(const AmountsByMethod& amounts, const QString& symbol, bool compact, QWidget* parent) {
  auto* grid = new QWidget(parent);
  auto* layout = new QGridLayout(grid);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(compact ? 6 : 10);
  // Both columns stretch equally even when the second one is empty in the last row; this is what
  // holds a single last figure to half the width.
  layout->setColumnStretch(0, 1);
  layout->setColumnStretch(1, 1);
  int i = 0;
  for (const auto& [name, amount] : amounts) {
    const AppIcon icon =
        nameAnswers(name, MethodNameMatch::within, showsCardIcon) ? AppIcon::wallet : AppIcon::payments;
    ClosureFieldItem::Style style;
    style.compact = compact;
    // Fills row by row: item 3 goes to row 1, column 1, and the last of five items, index 4, to
    // row 2, column 0.
    layout->addWidget(new ClosureFieldItem(icon, name, symbol + cardAmount(amount), style, grid), i / 2, i % 2);
    ++i;
  }
  return grid;
}

// Withdrawals are summed as a negative number, additions as a positive one. With neither there is
// no row at all, so callers must test for null before adding it to a layout.
QWidget* movementRow(const MovementTotals& totals, const QString& symbol, bool compact, QWidget* parent) {
  if (!(totals.additions > 0) && !(totals.withdrawals < 0)) return nullptr;
  const AppTheme& t = AppTheme::current();
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  if (totals.additions > 0) {
    ClosureFieldItem::Style s;
    s.compact = compact;
    s.accent = t.semantic.success;
    s.background = tint(t.semantic.success, 20);
    layout->addWidget(new ClosureFieldItem(AppIcon::arrowUpward, QStringLiteral("Ingresos"),
                                           QLatin1Char('+') + symbol + cardAmount(totals.additions), s, row),
                      1);
  }
  if (totals.withdrawals < 0) {
    ClosureFieldItem::Style s;
    s.compact = compact;
    s.accent = t.scheme.error;
    s.background = tint(t.scheme.error, 20);
    // The sign is written by hand before the symbol and the total is negated, so withdrawals of
    // -20 are formatted as 20 after one minus and not with a second one.
    layout->addWidget(new ClosureFieldItem(AppIcon::arrowDownward, QStringLiteral("Retiros"),
                                           QLatin1Char('-') + symbol + cardAmount(-totals.withdrawals), s, row),
                      1);
  }
  return row;
}

}  // namespace

// Only sets up the empty layout and the subscriptions; the content comes with the first rebuild().
// That outer layout lives as long as the card, and rebuild() relies on it being a QVBoxLayout.
CurrentClosureCard::CurrentClosureCard(Ref ref, QWidget* parent) : QWidget(parent), ref_(ref) {
  setObjectName(QStringLiteral("CurrentClosureCard"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(20, 18, 20, 18);
  // The sources change in bursts (an opening loads several at once): their
  // changes are built once, on the next turn of the event loop.
  const auto again = [this](auto&) { scheduleRebuild(); };
  subscriptions_.push_back(ref_.listen<FutureNotifier<ClosureSummary>>(currentClosureProvider, again));
  subscriptions_.push_back(ref_.listen<AuthNotifier>(authProvider, again));
  subscriptions_.push_back(ref_.listen<GeneralSettingsNotifier>(generalSettingsProvider, again));
  subscriptions_.push_back(ref_.listen<FutureNotifier<std::optional<WorkShiftModel>>>(currentWorkShiftProvider, again));
}

// At most one request is open at a time: three changes in the same turn of the event loop lead to
// one rebuild. With the card as the context object, Qt drops the queued call if the card is
// destroyed first.
void CurrentClosureCard::scheduleRebuild() {
  if (rebuildPending_) return;
  rebuildPending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // A direct rebuild(), from new inputs or a resize, clears the flag in the meantime; the
        // queued call then finds nothing left to do.
        if (rebuildPending_) rebuild();
      },
      Qt::QueuedConnection);
}

// The first call always builds, because closure_ is still empty. After that a difference in either
// the closing or the movements is enough.
void CurrentClosureCard::setInputs(FiscalClosureModel closure, std::vector<CashMovementModel> movements) {
  // The screen passes its inputs again at each of its own changes; the card
  // follows its other sources itself, so the same inputs change nothing.
  if (closure_ && *closure_ == closure && movements_ == movements) return;
  closure_ = std::move(closure);
  movements_ = std::move(movements);
  rebuild();
}

// Measured on the top-level window, not on the card: a window 699 high is compact, one of 700 is
// not.
bool CurrentClosureCard::isCompact() const { return window() && window()->height() < 700; }

// Rebuilds only when the limit is crossed. Going from 720 to 690 does, going on from 690 to 650
// does not. rebuild() stores the new value in lastCompact_, so a resize that follows from the
// rebuild itself does not start another.
void CurrentClosureCard::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (isCompact() != lastCompact_) rebuild();
}

void CurrentClosureCard::rebuild() {
  rebuildPending_ = false;
  const AppTheme& t = AppTheme::current();
  // From here on a breakdown still being read for the earlier content is out of date;
  // loadBreakdown() compares its number with this one and drops the result.
  ++generation_;
  auto* outer = static_cast<QVBoxLayout*>(layout());
  clearLayout(outer);
  // These pointed into the content just cleared. They are reset before the early returns below,
  // since the loading, error and no-closing cases leave without making new ones.
  closeBox_ = closeShift_ = addMoney_ = withdrawMoney_ = nullptr;
  shiftBody_ = nullptr;
  const bool compact = isCompact();
  lastCompact_ = compact;

  const AsyncValue<ClosureSummary>& summaryValue = ref_.read(currentClosureProvider).state();
  if (summaryValue.isLoading()) {
    outer->addWidget(registerLabel(QStringLiteral("Cargando..."), "bodyMedium", this, t.semantic.muted), 1,
                     Qt::AlignCenter);
    return;
  }
  if (summaryValue.hasError()) {
    outer->addWidget(registerLabel(QStringLiteral("Error al cargar el cierre"), "bodyLarge", this, t.scheme.error), 1,
                     Qt::AlignCenter);
    return;
  }
  const ClosureSummary& summary = summaryValue.value();
  // The provider's closing comes first and the one from setInputs() is the fallback; with neither
  // the card stays empty. The click handlers choose in the same order, so they act on the closing
  // that is shown.
  std::optional<FiscalClosureModel> shown = summary.closure ? summary.closure : closure_;
  if (!shown) return;
  const bool closed = shown->status == ClosureStatus::closed;
  const AuthState& auth = ref_.read(authProvider).state();
  const GeneralSettingsModel* settings = ref_.read(generalSettingsProvider).record();
  // Without a settings record shifts count as off.
  const bool shiftsOn = settings && settings->enableShifts;
  const AmountVisibility visibility = currentVisibility(ref_, false);
  const auto* shiftValue = ref_.read(currentWorkShiftProvider).state().valueOrNull();
  // Two kinds of absence end up the same here: a null pointer when the provider has no value, and
  // an empty optional when it has answered that there is no shift. The copy in shift_ serves
  // showBreakdown() and the click handlers after this method has returned.
  shift_ = shiftValue ? *shiftValue : std::nullopt;
  // A closed register gets the global view even when a shift is still reported.
  const bool shiftView = shiftsOn && shift_ && !closed;

  // Heading.
  auto* heading = new QHBoxLayout;
  auto* accent = new QWidget(this);
  accent->setFixedSize(4, compact ? 22 : 28);
  accent->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(t.scheme.primary.name()));
  heading->addWidget(accent);
  title_ = shiftView ? QStringLiteral("Turno Actual #%1").arg(shift_->id) : QStringLiteral("Cierre Global");
  auto* titleLabel = registerLabel(title_, compact ? "titleLarge" : "headlineSmall", this, {}, true);
  titleLabel->setObjectName(QStringLiteral("cardTitle"));
  heading->addWidget(titleLabel, 1);
  const QColor chipColor = closed ? t.scheme.error : t.semantic.success;
  auto* chip = registerLabel(closed ? QStringLiteral("Cerrado") : QStringLiteral("Abierto"), "labelLarge", this,
                             chipColor, true);
  // Appended to the label's style and not set in its place, so what registerLabel() put there
  // stays.
  chip->setStyleSheet(chip->styleSheet() + QStringLiteral("background: %1; border-radius: 10px; padding: 2px 10px;")
                                               .arg(tint(chipColor, 30).name(QColor::HexArgb)));
  heading->addWidget(chip);
  outer->addLayout(heading);
  if (shiftView) {
    outer->addWidget(registerLabel(QStringLiteral("Usuario: ") +
                                       (auth.currentUser ? auth.currentUser->username : QStringLiteral("Desconocido")),
                                   "bodyMedium", this));
  }
  outer->addWidget(registerLabel(shiftView ? QStringLiteral("Inició: ") + cardTime(shift_->startTime)
                                           : QStringLiteral("Cierre #%1").arg(shown->id),
                                 "bodyMedium", this, t.semantic.muted));

  // Buttons.
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  // Only the shift view has this button; closing the register is offered next to it in both views
  // and is merely disabled once the closing is closed.
  if (shiftView) {
    closeShift_ = cardButton(QStringLiteral("CERRAR TURNO"), AppIcon::close, t.semantic.warning, this);
    connect(closeShift_, &QPushButton::clicked, this, [this] { onCloseShift(); });
    buttons->addWidget(closeShift_);
  }
  closeBox_ = cardButton(QStringLiteral("CERRAR CAJA"), AppIcon::lock, t.scheme.primary, this);
  closeBox_->setEnabled(!closed);
  connect(closeBox_, &QPushButton::clicked, this, [this] { onCloseBox(); });
  new TourTarget(QStringLiteral("closeBox"), closeBox_);
  buttons->addWidget(closeBox_);
  buttons->addStretch(1);
  outer->addLayout(buttons);
  auto* divider = new QWidget(this);
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("background: %1;").arg(t.semantic.hairline.name(QColor::HexArgb)));
  outer->addWidget(divider);

  // Body.
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* bodyWidget = new QWidget(scroll);
  auto* body = new QVBoxLayout(bodyWidget);
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(compact ? 6 : 10);
  if (shiftView) {
    shiftBody_ = new QWidget(bodyWidget);
    auto* shiftLayout = new QVBoxLayout(shiftBody_);
    shiftLayout->setContentsMargins(0, 0, 0, 0);
    shiftLayout->addWidget(registerLabel(QStringLiteral("Cargando..."), "bodyMedium", shiftBody_, t.semantic.muted));
    body->addWidget(shiftBody_);
    // shiftBody_ and shift_ must be set before this call: a QCoro task runs at once up to its
    // first real wait, so showBreakdown() may already need them. Until the figures come, the body
    // holds the loading text.
    detach(loadBreakdown(shift_->id, generation_), QStringLiteral("CurrentClosureCard::loadBreakdown"));
  } else {
    // A hidden summary leaves a placeholder here, while hidden movements are simply left out; the
    // shift view shows a placeholder for each.
    if (visibility.hideSummary) {
      body->addWidget(hiddenPlaceholder(QStringLiteral("Resumen oculto"), compact, bodyWidget));
    } else {
      AmountsByMethod sales;
      for (const auto& [name, amount] : summary.salesTotals) sales.set(name, amount);
      if (!sales.isEmpty()) body->addWidget(gridItems(sales, currencySymbol(ref_), compact, bodyWidget));
    }
    if (!visibility.hideMovements) {
      // No shift id is passed here, whereas showBreakdown() passes that of its shift.
      if (QWidget* row =
              movementRow(movementTotals(movements_, std::nullopt), currencySymbol(ref_), compact, bodyWidget))
        body->addWidget(row);
    }
    if (!visibility.hideSummary) {
      ClosureFieldItem::Style s;
      s.highlighted = true;
      s.compact = compact;
      body->addWidget(new ClosureFieldItem(AppIcon::payments, QStringLiteral("Total General"),
                                           currencySymbol(ref_) + cardAmount(summary.totalGeneral), s, bodyWidget));
    }
  }
  body->addStretch(1);
  scroll->setWidget(bodyWidget);
  outer->addWidget(scroll, 1);

  // Money actions: not for a user without a shift while shifts are on.
  if (!shiftsOn || shift_) {
    auto* actions = new QHBoxLayout;
    // The rights change only the colour and the icon. A box without the right can still be
    // clicked, and onMoney() answers with the access message.
    const bool mayAdd = auth.can(QStringLiteral("caja.agregar"));
    const bool mayWithdraw = auth.can(QStringLiteral("caja.retirar"));
    addMoney_ = new ClosureActionBox(
        mayAdd ? t.semantic.success : t.semantic.muted, mayAdd ? AppIcon::add : AppIcon::lock,
        QStringLiteral("Agregar dinero"), [this] { onMoney(true); }, compact, this);
    withdrawMoney_ = new ClosureActionBox(
        mayWithdraw ? t.scheme.error : t.semantic.muted, mayWithdraw ? AppIcon::remove : AppIcon::lock,
        QStringLiteral("Retirar dinero"), [this] { onMoney(false); }, compact, this);
    actions->addWidget(addMoney_, 1);
    actions->addWidget(withdrawMoney_, 1);
    outer->addLayout(actions);
  }
}

// Any exception from the read becomes an empty optional and is shown as an error, so nothing is
// thrown on to the detached caller. After the wait the card itself is checked first, because
// generation_ is one of its members. If the read began as generation 4 and the card is now at 5,
// the result is dropped: another rebuild has replaced the body it was meant for.
QCoro::Task<void> CurrentClosureCard::loadBreakdown(qint64 shiftId, quint64 generation) {
  QPointer<CurrentClosureCard> self(this);
  std::optional<AmountsByMethod> breakdown;
  try {
    auto reading = readShiftTotalsBreakdown(ref_, shiftId);
    breakdown = co_await std::move(reading);
  } catch (...) {
    breakdown.reset();
  }
  if (!self || generation != self->generation_) co_return;
  showBreakdown(breakdown ? &*breakdown : nullptr, !breakdown);
}

// breakdown may be null only when failed is true, as it is dereferenced further down. Returns
// without a change when the content on screen has no shift body.
void CurrentClosureCard::showBreakdown(const AmountsByMethod* breakdown, bool failed) {
  if (!shiftBody_ || !shift_) return;
  const AppTheme& t = AppTheme::current();
  // Takes out the loading text; the layout itself stays and is filled again.
  clearLayout(shiftBody_->layout());
  auto* layout = static_cast<QVBoxLayout*>(shiftBody_->layout());
  layout->setSpacing(isCompact() ? 6 : 10);
  if (failed) {
    layout->addWidget(registerLabel(QStringLiteral("Error"), "bodyLarge", shiftBody_, t.scheme.error));
    return;
  }
  const bool compact = isCompact();
  // Read again here and not handed over from rebuild(), so the figures follow the visibility at
  // the time they arrive.
  const AmountVisibility visibility = currentVisibility(ref_, false);
  if (visibility.hideSummary)
    layout->addWidget(hiddenPlaceholder(QStringLiteral("Resumen de turno oculto"), compact, shiftBody_));
  else
    layout->addWidget(gridItems(*breakdown, currencySymbol(ref_), compact, shiftBody_));
  if (visibility.hideMovements) {
    layout->addWidget(hiddenPlaceholder(QStringLiteral("Movimientos ocultos"), compact, shiftBody_));
  } else if (QWidget* row =
                 movementRow(movementTotals(movements_, shift_->id), currencySymbol(ref_), compact, shiftBody_)) {
    layout->addWidget(row);
  }
  if (!visibility.hideSummary) {
    // Adds up the breakdown alone: 100 and 50.5 give 150.5. The additions and withdrawals in the
    // row above are not added on top.
    double sum = 0;
    for (const auto& [name, amount] : *breakdown) sum += amount;
    ClosureFieldItem::Style s;
    s.highlighted = true;
    s.compact = compact;
    layout->addWidget(new ClosureFieldItem(AppIcon::payments, QStringLiteral("Total en Caja (Turno)"),
                                           currencySymbol(ref_) + cardAmount(sum), s, shiftBody_));
  }
}

// The right is checked at the click, from the current sign-in state. Earlier messages are cleared
// first, so repeated presses do not line up one notice behind another.
void CurrentClosureCard::onCloseBox() {
  const AuthState& auth = ref_.read(authProvider).state();
  if (!auth.can(QStringLiteral("caja.cerrar"))) {
    if (SnackBarHost* host = SnackBarHost::of(this)) host->clear();
    showSnackBar(this, accessDeniedText(QStringLiteral("cerrar caja")), SnackBarRole::error, 2000);
    return;
  }
  const AsyncValue<ClosureSummary>& value = ref_.read(currentClosureProvider).state();
  // Begins with the closing from setInputs() and lets the provider's replace it, which gives the
  // same choice as rebuild().
  std::optional<FiscalClosureModel> shown = closure_;
  if (const ClosureSummary* s = value.valueOrNull(); s && s->closure) shown = s->closure;
  if (!shown) return;
  const GeneralSettingsModel* settings = ref_.read(generalSettingsProvider).record();
  // The flow goes on after this method has returned, so the UI object is shared with it and not
  // owned by this scope.
  auto ui = std::make_shared<RegisterCloseUi>(ref_, this);
  detach(RegisterCloseFlow::handleGlobalClose(ref_, ui, shown->id, settings && settings->enableShifts, shift_),
         QStringLiteral("RegisterCloseFlow::handleGlobalClose"));
}

// Acts on the shift stored by the last rebuild(), the one the heading names; without a shift
// nothing happens.
void CurrentClosureCard::onCloseShift() {
  if (!shift_) return;
  auto ui = std::make_shared<RegisterCloseUi>(ref_, this);
  detach(RegisterCloseFlow::confirmAndCloseShift(ref_, ui, *shift_),
         QStringLiteral("RegisterCloseFlow::confirmAndCloseShift"));
}

// Serves both boxes: add selects the right to check, the wording of the refusal and the type given
// to the modal. The check belongs here because the boxes stay clickable without the right.
void CurrentClosureCard::onMoney(bool add) {
  const AuthState& auth = ref_.read(authProvider).state();
  if (!auth.can(add ? QStringLiteral("caja.agregar") : QStringLiteral("caja.retirar"))) {
    if (SnackBarHost* host = SnackBarHost::of(this)) host->clear();
    showSnackBar(this, accessDeniedText(add ? QStringLiteral("agregar dinero") : QStringLiteral("retirar dinero")),
                 SnackBarRole::error, 2000);
    return;
  }
  std::optional<FiscalClosureModel> shown = closure_;
  if (const ClosureSummary* s = ref_.read(currentClosureProvider).state().valueOrNull(); s && s->closure)
    shown = s->closure;
  if (!shown) return;
  detach(AddWithdrawByMethodModal::show(ref_, shown->id, add ? QStringLiteral("add") : QStringLiteral("withdraw")),
         QStringLiteral("CurrentClosureCard::money"));
}

void CurrentClosureCard::paintEvent(QPaintEvent*) {
  const AppTheme& t = AppTheme::current();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  // The half-pixel inset keeps the one-pixel outline inside the widget: at a width of 100 its
  // centre runs from 0.5 to 99.5, so the line covers whole pixels and is not cut off at the edge.
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), AppRadius::brCard, AppRadius::brCard);
  p.fillPath(path, t.semantic.surfaceRaised);
  p.setPen(t.semantic.hairline);
  p.drawPath(path);
}

#include "moc_current_closure_card.cpp"

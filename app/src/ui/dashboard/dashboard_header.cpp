/*
 * Runs the dashboard's title row with its main button, and the summary of the day's sales.
 * Providers call refresh when they change; DashboardHeader gathers their values in readInputs,
 * lets headerStateFor turn them into one state_, and paints from that. The main button acts on the
 * same state_, starting one of the coroutines that open the register, start a shift or explain a
 * block. These keep a copy of the ref and a guarded pointer to the header, because their dialogs
 * and waits can outlive it. SummarySection shows an error, a loading view or two cards from
 * today's invoices in the same listen-and-refresh way.
 */
#include "ui/dashboard/dashboard_header.h"
#include "ui/widgets/css_color.h"
#include "services/log/user_error_text.h"

#include "ui/shell/app_router.h"
#include "ui/shell/post_login_action.h"
#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "base/time/time_source.h"
#include "domain/settings/general_settings_model.h"
#include "services/log/local_log_service.h"
#include "state/access/auth_provider.h"
#include "state/notifications/notification_center_provider.h"
#include "state/register/fiscal_closure_provider.h"
#include "state/register/work_shift_providers.h"
#include "state/sale/invoice_provider.h"
#include "state/settings/general_settings_provider.h"
#include "ui/dashboard/opening_amount_dialog.h"
#include "ui/access/login_dialog.h"
#include "ui/access/admin_unlock_dialog.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/snack_bar_host.h"
#include "state/shell/format_currency.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/app_card.h"
#include "ui/widgets/app_dialog.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/async_page.h"
#include "ui/widgets/icon_badge.h"
#include "ui/tour/tour_target.h"
#include "ui/notifications/notification_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

// Held as UTF-8 bytes because of the emoji and accents; the places that log them convert with
// fromUtf8.
const char* const DashboardHeader::kOpenFailedLog = "❌ Error al abrir la caja";
const char* const DashboardHeader::kShiftFailedLog = "❌ Error al abrir el turno";

namespace {

QColor headerColor(HeaderColor c) {
  const AppTheme& t = AppTheme::current();
  switch (c) {
    case HeaderColor::muted:
      return t.semantic.muted;
    case HeaderColor::primary:
      return t.scheme.primary;
    case HeaderColor::warning:
      return t.semantic.warning;
    case HeaderColor::success:
      return t.semantic.success;
  }
  // Reached only by a value outside the four cases. The switch has no default, so a compiler can
  // warn when a new colour is not handled.
  return t.scheme.primary;
}

void goTo(QWidget* from, const QString& location) {
  // The router around the widget goes first, then the application's own. With neither, the call
  // does nothing.
  Router* router = from ? Router::of(from) : nullptr;
  if (!router) router = appRouter();
  if (router) router->go(location);
}

// "Acceso Restringido": why another cashier's shift keeps this one from selling.
class ShiftConflictDialog : public QFrame {
public:
  ShiftConflictDialog() {
    setObjectName(QStringLiteral("ShiftConflictDialog"));
    setFixedWidth(360);
    const AppTheme& t = AppTheme::current();
    // The selector names this object, so the background and round corners stay off the labels and
    // the button inside.
    setStyleSheet(QStringLiteral("#ShiftConflictDialog { background: %1; border-radius: 20px; }")
                      .arg(cssColor(t.semantic.surfaceRaised)));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(12);
    column->addWidget(new IconBadge(AppIcon::personOff, t.scheme.error, 32, 14, this, 0.12), 0, Qt::AlignHCenter);
    auto* title = new QLabel(QStringLiteral("Acceso Restringido"), this);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700; color: %1;").arg(cssColor(t.scheme.error)));
    column->addWidget(title);
    auto* text =
        new QLabel(QStringLiteral("Existe un turno abierto que no corresponde a tu usuario. El usuario anterior "
                                  "debe cerrar su turno o debes cerrar la caja global."),
                   this);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    auto* ok = new QPushButton(QStringLiteral("Entendido"), this);
    ok->setObjectName(QStringLiteral("shiftConflictOk"));
    ok->setMinimumHeight(44);
    ok->setCursor(Qt::PointingHandCursor);
    ok->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 10px; "
                                     "font-weight: 700; }")
                          .arg(cssColor(t.scheme.error)));
    // Closes without handing over a result; showShiftConflictDialog ignores the answer anyway.
    connect(ok, &QPushButton::clicked, this, [this] { closeDialog(this); });
    column->addWidget(ok);
  }
};

}  // namespace

// ---- header ---------------------------------------------------------------------

DashboardHeader::DashboardHeader(Ref ref, QWidget* parent) : QWidget(parent), ref_(ref) {
  // Widgets are made once here, without their changing texts and colours; refresh fills those in.
  // A new widget that refresh touches must be made before the subscriptions and the first refresh
  // at the end.
  setObjectName(QStringLiteral("DashboardHeader"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  banners_ = new DashboardNotificationsRow(ref_, this);
  column->addWidget(banners_);

  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(12);
  accent_ = new QWidget(this);
  accent_->setFixedSize(5, 30);
  titleRow->addWidget(accent_);
  title_ = new QLabel(this);
  title_->setObjectName(QStringLiteral("dashboardTitle"));
  titleRow->addWidget(title_);
  warning_ = new QLabel(this);
  warning_->setPixmap(appIconPixmap(AppIcon::warning, AppTheme::current().scheme.error, 24, devicePixelRatioF()));
  titleRow->addWidget(warning_);
  titleRow->addStretch(1);
  bell_ = new NotificationBell(ref_, this);
  titleRow->addWidget(bell_);
  column->addLayout(titleRow);

  auto* buttonRow = new QHBoxLayout;
  buttonRow->setSpacing(14);
  button_ = new QPushButton(this);
  button_->setObjectName(QStringLiteral("dashboardMainButton"));
  button_->setCursor(Qt::PointingHandCursor);
  button_->setMinimumHeight(52);
  button_->setIconSize(QSize(22, 22));
  // Connected once for the life of the header. What a click does is looked up in state_ at that
  // moment, so refresh needs no reconnecting.
  connect(button_, &QPushButton::clicked, this, [this] { onMainButton(); });
  new TourTarget(QStringLiteral("dashboardMain"), button_);
  buttonRow->addWidget(button_);
  lockBox_ = new QFrame(this);
  lockBox_->setObjectName(QStringLiteral("dashboardLock"));
  auto* lockRow = new QHBoxLayout(lockBox_);
  lockRow->setContentsMargins(12, 8, 14, 8);
  lockRow->setSpacing(8);
  auto* info = new QLabel(lockBox_);
  info->setPixmap(appIconPixmap(AppIcon::info, AppTheme::current().scheme.error, 18, devicePixelRatioF()));
  lockRow->addWidget(info);
  lockText_ = new QLabel(lockBox_);
  lockRow->addWidget(lockText_);
  buttonRow->addWidget(lockBox_);
  buttonRow->addStretch(1);
  column->addLayout(buttonRow);

  // Takes auto& because the providers below pass different types; the argument is not used, as
  // refresh reads everything afresh.
  auto again = [this](auto&) { refresh(); };
  // Each provider that readInputs or refresh reads has its listener here. A new read needs one
  // too, or the header would keep an old state until something else changes. The subscriptions are
  // kept in a member so that they last as long as the header.
  subscriptions_.push_back(ref_.listen<FiscalClosureNotifier>(fiscalClosureProvider, again));
  subscriptions_.push_back(ref_.listen<GeneralSettingsNotifier>(generalSettingsProvider, again));
  subscriptions_.push_back(ref_.listen<StreamNotifier<bool>>(anyActiveShiftProvider, again));
  subscriptions_.push_back(ref_.listen<FutureNotifier<std::optional<WorkShiftModel>>>(currentWorkShiftProvider, again));
  subscriptions_.push_back(ref_.listen<AuthNotifier>(authProvider, again));
  subscriptions_.push_back(ref_.listen<QList<AppNotificationModel>>(visibleNotificationsProvider, again));
  subscriptions_.push_back(ref_.listen<StateController<QSet<QString>>>(bannerDismissedIdsProvider, again));
  refresh();
}

// Collects plain yes-or-no facts for headerStateFor. A value that is not there yet, or failed to
// load, counts as no.
HeaderInputs DashboardHeader::readInputs() const {
  HeaderInputs in;
  in.adminSession = ref_.read(authProvider).state().adminSessionUntil.has_value();
  in.openClosure = ref_.read(fiscalClosureProvider).state().openClosure.has_value();
  const GeneralSettingsModel* settings = ref_.read(generalSettingsProvider).record();
  // Settings without a record count as shifts switched off.
  in.shiftsEnabled = settings && settings->enableShifts;
  const bool* any = ref_.read(anyActiveShiftProvider).state().valueOrNull();
  in.anyShiftOpen = any && *any;
  const auto* own = ref_.read(currentWorkShiftProvider).state().valueOrNull();
  // Two levels must hold: the provider has a value, and that value contains a shift. A finished
  // lookup that found none gives a value with an empty optional, so ownShift is false.
  in.ownShift = own && own->has_value();
  return in;
}

// isVisible also depends on the parents: in a header that is not on screen this returns an empty
// string even when a lock message is set.
QString DashboardHeader::lockMessageText() const { return lockBox_->isVisible() ? lockText_->text() : QString(); }

void DashboardHeader::refresh() {
  // Kept as a member because onMainButton reads it later; label, colour and action thus come from
  // the same evaluation.
  state_ = headerStateFor(readInputs());
  const AppTheme& t = AppTheme::current();
  const QColor color = headerColor(state_.color);

  // Banners when one is left to show; else the bell sits at the title's end.
  const QSet<QString>& closed = ref_.read(bannerDismissedIdsProvider).state();
  // One notification not yet dismissed is enough: with three visible and two dismissed, the
  // banners show and the bell is hidden. Exactly one of the two is set visible each time.
  bool anyBanner = false;
  for (const AppNotificationModel& n : ref_.read(visibleNotificationsProvider))
    if (!closed.contains(n.id)) anyBanner = true;
  banners_->setVisible(anyBanner);
  bell_->setVisible(!anyBanner);

  // A lock turns the accent, and the title below, to the error colour; the button keeps the colour
  // that the state chose.
  const QColor accent = state_.locked ? t.scheme.error : color;
  accent_->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(cssColor(accent)));
  title_->setText(state_.title);
  title_->setStyleSheet(QStringLiteral("font-size: 28px; font-weight: 700; color: %1;")
                            .arg(state_.locked ? cssColor(t.scheme.error) : cssColor(t.scheme.onSurface)));
  warning_->setVisible(state_.locked);

  button_->setText(state_.buttonLabel);
  button_->setIcon(appIcon(state_.icon, Qt::white, 22));
  button_->setStyleSheet(
      QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 12px; "
                     "font-size: 16px; font-weight: 700; padding: 0 22px; }")
          .arg(cssColor(color)));
  lockBox_->setVisible(state_.lockMessage.has_value());
  // Without a message the box is just hidden and its old text stays in the label, which is why
  // lockMessageText looks at the visibility first.
  if (state_.lockMessage) {
    lockText_->setText(*state_.lockMessage);
    QColor tint = t.scheme.error;
    // 0.08 becomes an alpha of 20 out of 255, the scale a Qt style sheet takes in rgba(). The
    // parts are written one by one because the plain #rrggbb form would lose the alpha.
    tint.setAlphaF(0.08f);
    lockBox_->setStyleSheet(QStringLiteral("#dashboardLock { background: rgba(%1,%2,%3,%4); border-radius: 10px; }")
                                .arg(tint.red())
                                .arg(tint.green())
                                .arg(tint.blue())
                                .arg(tint.alpha()));
    lockText_->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(cssColor(t.scheme.error)));
  }
}

// Follows the state of the last refresh, so the click does what the label promises. The dialogs
// run detached: the click handler returns while they are still open.
void DashboardHeader::onMainButton() {
  switch (state_.action) {
    case HeaderAction::salesBlocked:
      detach(showAdminSessionSalesBlocked(ref_), QStringLiteral("DashboardHeader::salesBlocked"));
      return;
    case HeaderAction::openRegister:
      detach(handleOpenBox(), QStringLiteral("DashboardHeader::handleOpenBox"));
      return;
    case HeaderAction::newShift:
      detach(confirmAndReloginForShift(), QStringLiteral("DashboardHeader::confirmAndReloginForShift"));
      return;
    case HeaderAction::shiftConflict:
      detach(showShiftConflictDialog(), QStringLiteral("DashboardHeader::showShiftConflictDialog"));
      return;
    case HeaderAction::goToSales:
      goTo(this, QStringLiteral("/ventas"));
      return;
  }
}

QCoro::Task<void> DashboardHeader::handleOpenBox() {
  // The guarded pointer turns null if the header is destroyed during a wait. The ref is copied for
  // the same reason, as ref_ would go with the header.
  QPointer<DashboardHeader> self(this);
  Ref ref = ref_;
  auto asked = OpeningAmountDialog::show(ref);
  const std::optional<double> amount = co_await std::move(asked);
  // A dismissed dialog gives no amount and ends the flow with nothing opened. An amount of 0 is
  // still an answer and goes on.
  if (!amount || !ref.isValid()) co_return;
  QString failure;
  QString shownFailure;
  try {
    auto opening = ref.read(fiscalClosureProvider).openClosure(*amount);
    co_await std::move(opening);
  } catch (...) {
    // Two texts are taken from the one exception: the raw one for the log and a readable one for
    // the cashier. Both need the exception in flight, so they are read inside the handler.
    failure = currentExceptionText();
    shownFailure = userErrorText(std::current_exception());
  }
  // An empty failure text is the sign of success. The failure is logged even when the header has
  // gone; only the snack bar needs it.
  if (!failure.isEmpty()) {
    // The header keeps its state; the cashier reads why.
    LocalLogService::log(QString::fromUtf8(kOpenFailedLog), failure);
    if (self) showSnackBar(this, QStringLiteral("Error: ") + shownFailure, SnackBarRole::red);
    co_return;
  }
  if (!ref.isValid()) co_return;
  // Both shift providers are made to read again before the header is checked, since other screens
  // may use them even after it has gone.
  ref.invalidate(anyActiveShiftProvider);
  ref.invalidate(currentWorkShiftProvider);
  if (!self) co_return;
  showSnackBar(this, openingAnnouncement(*amount), SnackBarRole::success);
  // Opening the register leads straight on to sales, without the delay that the shift flow puts
  // in.
  goTo(self, QStringLiteral("/ventas"));
}

// Starts a shift under a fresh sign-in: ask, sign out, sign in, ask for the amount, start the
// shift, go to sales. Backing out of a dialog ends the flow at that step; the steps already done,
// such as the sign-out, are not undone.
QCoro::Task<void> DashboardHeader::confirmAndReloginForShift() {
  QPointer<DashboardHeader> self(this);
  Ref ref = ref_;
  AppDialog::Options question;
  question.title = QStringLiteral("¿Abrir nuevo turno?");
  question.message = QStringLiteral("Para abrir un nuevo turno, es necesario iniciar una nueva sesión.");
  question.confirmLabel = QStringLiteral("Continuar");
  question.icon = AppIcon::switchAccount;
  question.iconColor = AppTheme::current().semantic.warning;
  auto asking = AppDialog::confirm(ref, question);
  const std::optional<bool> go = co_await std::move(asking);
  if (go != true || !ref.isValid()) co_return;

  // Noted before the sign-out, so that the intention is already in place when the session changes
  // and the sign-in dialog opens.
  ref.read(postLoginActionProvider).set(PostLoginAction::openShift);
  ref.read(authProvider).logout();
  PopupOptions options = loginDialogOptions(LoginBackdrop::dimmed);
  options.barrierColor = QColor(0, 0, 0, 102);  // black at 40 %
  auto signIn = showDialog<bool>(ref, new LoginDialog(ref), options);
  const std::optional<bool> signedIn = co_await std::move(signIn);
  // Both a failed sign-in and a dialog closed without an answer end here; the ref is tested again
  // because the wait may have been long.
  if (signedIn != true || !ref.isValid()) co_return;
  // If the note is no longer openShift, something else has taken or changed it during the sign-in,
  // and this flow gives way so the amount is not asked for twice. Otherwise it is cleared at once,
  // so it is used a single time.
  if (ref.read(postLoginActionProvider).state() != PostLoginAction::openShift) co_return;
  ref.read(postLoginActionProvider).set(PostLoginAction::none);

  co_await TimeSource::current().sleep(kReloginPauseMs);
  // The change of session may have replaced the dashboard during the pause; without the header no
  // amount is asked for.
  if (!self) co_return;
  auto askAmount = OpeningAmountDialog::show(ref);
  const std::optional<double> amount = co_await std::move(askAmount);
  if (!amount || !ref.isValid()) co_return;
  QString failure;
  QString shownFailure;
  try {
    // As in handleOpenBox, the task is awaited inside the try and the outcome is judged after it,
    // by whether a failure text was taken.
    auto starting = ref.read(fiscalClosureProvider).startNewShift(*amount);
    co_await std::move(starting);
  } catch (...) {
    failure = currentExceptionText();
    shownFailure = userErrorText(std::current_exception());
  }
  if (!failure.isEmpty()) {
    LocalLogService::log(QString::fromUtf8(kShiftFailedLog), failure);
    if (self) showSnackBar(this, QStringLiteral("Error: ") + shownFailure, SnackBarRole::red);
    co_return;
  }
  // The shift is open by now, even if the header has gone; only the message and the move to sales
  // are dropped.
  if (!self) co_return;
  showSnackBar(this, QStringLiteral("Turno abierto exitosamente"), SnackBarRole::success);
  co_await TimeSource::current().sleep(kSalesDelayMs);
  // Checked a second time because the delay is another wait in which the header can be destroyed,
  // for instance when the user moves to another page.
  if (self) goTo(self, QStringLiteral("/ventas"));
}

QCoro::Task<void> DashboardHeader::showShiftConflictDialog() {
  auto shown = showDialog<bool>(ref_, new ShiftConflictDialog);
  co_await std::move(shown);
}

// ---- summary ----------------------------------------------------------------------

SummarySection::SummarySection(Ref ref, QWidget* parent) : QWidget(parent), ref_(ref) {
  // The page stack must exist before the cards, since buildCard uses it as their parent, and both
  // value labels must be set before the first refresh writes to them.
  setObjectName(QStringLiteral("SummarySection"));
  const AppTheme& t = AppTheme::current();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 8, 0, 0);
  column->setSpacing(10);
  auto* heading = new QLabel(QStringLiteral("Resumen de hoy"), this);
  heading->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
  column->addWidget(heading);

  stack_ = new AsyncPage(32, 3, this);
  // The stack's message label is used for errors alone in this section, so its colour can be fixed
  // once.
  stack_->messageLabel()->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(t.scheme.error)));
  auto* cards = new QWidget(stack_);
  auto* cardRow = new QHBoxLayout(cards);
  cardRow->setContentsMargins(0, 0, 0, 0);
  cardRow->setSpacing(16);
  // Both cards get a stretch of 1 and so share the width equally.
  cardRow->addWidget(buildCard(t.semantic.success, AppIcon::payments, QStringLiteral("Ventas del día"), &sales_), 1);
  cardRow->addWidget(buildCard(t.scheme.primary, AppIcon::receiptLong, QStringLiteral("Facturas emitidas"), &count_),
                     1);
  stack_->setContent(cards);
  column->addWidget(stack_);
  auto* tickets = new QLabel(QStringLiteral("Tickets del día:"), this);
  tickets->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700;"));
  column->addWidget(tickets);

  auto again = [this](auto&) { refresh(); };
  // The open closure decides which id the summary is given, so opening or closing the register
  // must recount even when no invoice changed.
  subscriptions_.push_back(ref_.listen<FiscalClosureNotifier>(fiscalClosureProvider, again));
  subscriptions_.push_back(ref_.listen<StreamNotifier<std::vector<InvoiceModel>>>(todayInvoicesStreamProvider, again));
  subscriptions_.push_back(ref_.listen<GeneralSettingsNotifier>(generalSettingsProvider, again));
  refresh();
}

// Builds one card and hands its value label back through the last argument, so that refresh can
// change the number later. The caption stays fixed; the label belongs to the card.
QWidget* SummarySection::buildCard(const QColor& color, AppIcon icon, const QString& label, QLabel** value) {
  auto* card = new AppCard(stack_);
  auto* row = new QHBoxLayout;
  row->setSpacing(14);
  row->addWidget(new IconBadge(icon, color, 24, 10, card, 0.12));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* caption = new QLabel(label, card);
  caption->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(AppTheme::current().semantic.muted)));
  texts->addWidget(caption);
  *value = new QLabel(card);
  (*value)->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: 700; color: %1;").arg(cssColor(color)));
  texts->addWidget(*value);
  row->addLayout(texts, 1);
  card->setContentLayout(row);
  return card;
}

QString SummarySection::salesText() const { return sales_->text(); }
QString SummarySection::countText() const { return count_->text(); }
QString SummarySection::errorText() const { return stack_->messageLabel()->text(); }

// The error is tested before the value, so a failed stream shows its message and not an endless
// loading view. mode_ records which of the three views was chosen.
void SummarySection::refresh() {
  const auto& stream = ref_.read(todayInvoicesStreamProvider).state();
  if (const AsyncError* e = stream.errorOrNull()) {
    mode_ = QStringLiteral("error");
    stack_->showMessage(QStringLiteral("Error al cargar las facturas: ") + userErrorText(*e));
    return;
  }
  const std::vector<InvoiceModel>* invoices = stream.valueOrNull();
  // No list at all means that nothing has arrived yet. An empty list is a real answer and goes on
  // to the cards.
  if (!invoices) {
    mode_ = QStringLiteral("loading");
    stack_->showLoading();
    return;
  }
  const auto& open = ref_.read(fiscalClosureProvider).state().openClosure;
  // With no closure open the summary gets no id, rather than a made-up one such as 0.
  const DaySummary day = summarizeDay(*invoices, open ? std::optional<qint64>(open->id) : std::nullopt);
  mode_ = QStringLiteral("cards");
  sales_->setText(formatCurrency(ref_, day.salesTotal));
  count_->setText(QString::number(day.invoiceCount));
  stack_->showContent();
}

#include "moc_dashboard_header.cpp"

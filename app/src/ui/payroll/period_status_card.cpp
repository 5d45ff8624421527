/*
 * Shows whether a payroll period is active and opens or closes one through a dialog. The card
 * redraws itself whole in refresh() when the period or login provider reports a change, and
 * onAction() reads both again on a click to pick the dialog. Each dialog's confirm() is a
 * coroutine that marks itself busy, asks currentPeriodProvider to do the work and closes only on
 * success. The card drops the dialog's result and learns of the new state through its own
 * subscription. A dialog can be destroyed during a wait, so confirm() checks a QPointer after each
 * one before it touches a member.
 */
#include "ui/payroll/period_status_card.h"

#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "base/format/date_format.h"
#include "base/time/time_source.h"
#include "state/access/auth_provider.h"
#include "state/payroll/payroll_form_rules.h"
#include "state/payroll/payroll_providers.h"
#include "ui/access/admin_unlock_dialog.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/snack_bar_host.h"
#include "ui/widgets/app_icons.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace payroll_card_parts {

// Day and month carry no leading zero: 5 March 2025 gives "5/3/2025". An invalid date gives
// "0/0/0", since QDate returns 0 for each part.
QString payDayMonthYear(const QDateTime& at) {
  return QStringLiteral("%1/%2/%3").arg(at.date().day()).arg(at.date().month()).arg(at.date().year());
}

// Does nothing when no SnackBarHost is found for the widget.
void payClearBars(const QWidget* from) {
  if (SnackBarHost* host = SnackBarHost::of(from)) host->clear();
}

// The size is in pixels, not points, so it does not follow the screen's DPI setting. Word wrap
// lets long texts grow downwards within the dialogs' maximum widths.
QLabel* payLabel(const QString& text, int size, bool bold, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  QFont f = l->font();
  f.setPixelSize(size);
  f.setBold(bold);
  l->setFont(f);
  l->setWordWrap(true);
  return l;
}

// HexArgb keeps the alpha channel, which a plain name() would drop: opaque white becomes
// "#ffffffff". Qt style sheets read the first pair as alpha.
QString payCss(const QColor& c) { return c.name(QColor::HexArgb); }

}  // namespace payroll_card_parts

PeriodStatusCard::PeriodStatusCard(Ref ref, QWidget* parent) : QFrame(parent), ref_(ref) {
  using namespace payroll_card_parts;
  setObjectName(QStringLiteral("PeriodStatusCard"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(20, 16, 20, 16);
  row->setSpacing(16);
  icon_ = payLabel(QString(), 28, true, this);
  icon_->setFixedWidth(40);
  auto* texts = new QVBoxLayout;
  title_ = payLabel(QString(), 18, true, this);
  line_ = payLabel(QString(), 13, false, this);
  texts->addWidget(title_);
  texts->addWidget(line_);
  button_ = new QPushButton(this);
  button_->setCursor(Qt::PointingHandCursor);
  button_->setMinimumHeight(44);
  row->addWidget(icon_);
  row->addLayout(texts, 1);
  row->addWidget(button_);
  connect(button_, &QPushButton::clicked, this, &PeriodStatusCard::onAction);
  // Both callbacks end in refresh(), which writes to the icon, the labels and the button, so the
  // subscriptions come after these are built.
  period_ = ref_.listen<CurrentPeriodNotifier>(currentPeriodProvider, [this](CurrentPeriodNotifier&) { refresh(); });
  auth_ = ref_.listen<AuthNotifier>(authProvider, [this](AuthNotifier&) { refresh(); });
  // The labels and the button were created without text; this call fills them from the current
  // state instead of waiting for the first change.
  refresh();
}

QString PeriodStatusCard::titleText() const { return title_->text(); }
QString PeriodStatusCard::lineText() const { return line_->text(); }

// Works out the whole look from the two providers each time and keeps no state of its own, so the
// order in which period and login change does not matter.
void PeriodStatusCard::refresh() {
  using namespace payroll_card_parts;
  const AppTheme& theme = AppTheme::current();
  const auto& period = ref_.read(currentPeriodProvider);
  const AuthState& auth = ref_.read(authProvider).state();
  const bool active = period.state().has_value();
  // Opening and closing are separate permissions, so a user may hold one and lack the other. The
  // one checked is for the action the button offers now.
  const bool allowed =
      auth.can(active ? QStringLiteral("planilla.cerrarperiodo") : QStringLiteral("planilla.abrirperiodo"));
  icon_->setPixmap(appIconPixmap(active ? AppIcon::checkCircle : AppIcon::history,
                                 active ? theme.semantic.success : theme.scheme.primary, 30));
  title_->setText(active ? QStringLiteral("Periodo Activo") : QStringLiteral("Sin Periodo Activo"));
  line_->setText(active ? QStringLiteral("Desde: ") + payDayMonthYear(period.state()->startDate)
                        : QStringLiteral("Abre un periodo para registrar."));
  button_->setText(active ? QStringLiteral("Cerrar Periodo") : QStringLiteral("Abrir Periodo"));
  // A missing permission shows a lock but does not disable the button: the click must still reach
  // onAction(), which tells the user why it is refused.
  button_->setIcon(allowed ? QIcon() : appIcon(AppIcon::lock, theme.semantic.muted, 18));
  // Without the permission the button is grey whatever the period's state. With it, an active
  // period gives the error colour (closing) and no period the primary colour (opening), both with
  // white text.
  const QColor fill = !allowed ? theme.semantic.hairline : (active ? theme.scheme.error : theme.scheme.primary);
  const QColor ink = !allowed ? theme.semantic.muted : QColor(Qt::white);
  button_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 10px; "
                                        "padding: 0 18px; font-weight: bold; } QPushButton:disabled { color: %3; }")
                             .arg(payCss(fill), payCss(ink), payCss(theme.semantic.muted)));
  // Until the first read it is not known whether a period is active.
  button_->setEnabled(active || period.loaded());
  // The selector names this one object, so the border and background do not spread to the labels
  // inside the card.
  setStyleSheet(QStringLiteral("#PeriodStatusCard { background: %1; border: 1px solid %2; border-radius: 16px; }")
                    .arg(payCss(theme.semantic.surfaceRaised), payCss(theme.semantic.hairline)));
}

// Bars already showing are cleared first, so repeated clicks on a locked button do not leave old
// messages ahead of this one.
void PeriodStatusCard::showAccessDenied(const QString& action) {
  payroll_card_parts::payClearBars(this);
  showSnackBar(this, QStringLiteral("Acceso denegado: No tienes permiso para ") + action + QStringLiteral("."),
               SnackBarRole::error, 2000);
}

// Decides from the providers at the moment of the click, not from the button's text, and checks
// the permission again. The slot cannot wait for a coroutine, so the dialog's task is detached.
void PeriodStatusCard::onAction() {
  const bool active = ref_.read(currentPeriodProvider).state().has_value();
  const AuthState& auth = ref_.read(authProvider).state();
  if (active) {
    if (!auth.can(QStringLiteral("planilla.cerrarperiodo"))) return showAccessDenied(QStringLiteral("cerrar periodos"));
    // The print permission is read once here and stays fixed for the life of the dialog. Lacking
    // it does not stop the closing; it only makes printing ask for an administrator password.
    detach(showModernCloseDialog(auth.can(QStringLiteral("planilla.imprimirreporte"))), "PeriodStatusCard::close");
  } else {
    if (!auth.can(QStringLiteral("planilla.abrirperiodo"))) return showAccessDenied(QStringLiteral("abrir periodos"));
    detach(showModernOpenDialog(), "PeriodStatusCard::open");
  }
}

// Dismissal through the barrier is turned off, so the choice is made with the dialog's own
// buttons. The bool result is not used.
QCoro::Task<void> PeriodStatusCard::showModernOpenDialog() {
  PopupOptions options = dialogOptions();
  options.barrierDismissible = false;
  auto showing = showDialog<bool>(ref_, new OpenPeriodDialog(ref_), options);
  co_await std::move(showing);
}

QCoro::Task<void> PeriodStatusCard::showModernCloseDialog(bool canPrint) {
  PopupOptions options = dialogOptions();
  options.barrierDismissible = false;
  auto showing = showDialog<bool>(ref_, new ClosePeriodDialog(ref_, canPrint), options);
  co_await std::move(showing);
}

// ---- open dialog --------------------------------------------------------------

OpenPeriodDialog::OpenPeriodDialog(Ref ref, QWidget* parent)
    : QFrame(parent), ref_(ref), dateText_(payroll_card_parts::payDayMonthYear(TimeSource::current().localNow())) {
  using namespace payroll_card_parts;
  const AppTheme& theme = AppTheme::current();
  setObjectName(QStringLiteral("OpenPeriodDialog"));
  setMaximumWidth(400);
  setMinimumWidth(360);
  setStyleSheet(QStringLiteral("#OpenPeriodDialog { background: %1; border-radius: 20px; }")
                    .arg(payCss(theme.semantic.surfaceRaised)));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(24, 24, 24, 24);
  col->setSpacing(10);
  auto* icon = payLabel(QString(), 32, false, this);
  icon->setPixmap(appIconPixmap(AppIcon::history, theme.scheme.primary, 36));
  icon->setAlignment(Qt::AlignCenter);
  col->addWidget(icon);
  auto* title = payLabel(QStringLiteral("Abrir Nuevo Periodo"), 20, true, this);
  title->setAlignment(Qt::AlignCenter);
  col->addWidget(title);
  auto* caption = payLabel(QStringLiteral("Se iniciará el registro con fecha:"), 14, false, this);
  caption->setAlignment(Qt::AlignCenter);
  col->addWidget(caption);
  // The text was fixed when the dialog was built. confirm() puts the same string in the period's
  // name, so the two agree even if midnight passes while the dialog is open.
  auto* date = payLabel(dateText_, 26, true, this);
  date->setAlignment(Qt::AlignCenter);
  date->setStyleSheet(QStringLiteral("color: %1;").arg(payCss(theme.scheme.primary)));
  col->addWidget(date);
  auto* buttons = new QHBoxLayout;
  cancel_ = new QPushButton(QStringLiteral("Cancelar"), this);
  confirm_ = new QPushButton(QStringLiteral("Confirmar"), this);
  confirm_->setDefault(true);
  for (QPushButton* b : {cancel_, confirm_}) {
    b->setMinimumHeight(40);
    buttons->addWidget(b);
  }
  confirm_->setStyleSheet(
      QStringLiteral("QPushButton { background: %1; color: white; border-radius: 10px; font-weight: bold; }")
          .arg(payCss(theme.scheme.primary)));
  col->addLayout(buttons);
  connect(cancel_, &QPushButton::clicked, this, [this] { closeDialog(this); });
  connect(confirm_, &QPushButton::clicked, this, [this] { detach(confirm(), "OpenPeriodDialog::confirm"); });
}

// The flag and the disabled buttons work together: the buttons stop clicks, and the flag stops a
// direct call of confirm(), which is public.
void OpenPeriodDialog::setBusy(bool busy) {
  busy_ = busy;
  confirm_->setEnabled(!busy);
  cancel_->setEnabled(!busy);
  confirm_->setText(busy ? QStringLiteral("…") : QStringLiteral("Confirmar"));
}

QCoro::Task<void> OpenPeriodDialog::confirm() {
  if (busy_) co_return;
  // The coroutine may outlive the dialog. QPointer turns null when the dialog is destroyed, and
  // each wait below is followed by a check of it.
  QPointer<OpenPeriodDialog> self(this);
  setBusy(true);
  // Nothing has been opened yet during this pause, so a dialog destroyed within it leaves the
  // periods untouched.
  auto pause = TimeSource::current().sleep(1000);
  co_await std::move(pause);
  if (!self) co_return;
  bool failed = false;
  try {
    // On 5 March 2025 the new period is named "Periodo del 5/3/2025".
    auto opening = ref_.read(currentPeriodProvider).openPeriod(QStringLiteral("Periodo del ") + dateText_);
    co_await std::move(opening);
  } catch (...) {
    // Only notes the failure, so the single check below guards both outcomes before any member is
    // used.
    failed = true;
  }
  if (!self) co_return;
  if (failed) {
    // After a failure the dialog stays open and usable for another try. On success busy is left
    // on, so a late second call cannot open another period.
    setBusy(false);
    showSnackBar(this, QStringLiteral("No se pudo abrir el periodo."), SnackBarRole::error, 4000);
    co_return;
  }
  closeDialog(this, true);
  showSnackBar(this, QStringLiteral("Periodo abierto correctamente"), SnackBarRole::success, 4000);
}

// ---- close dialog -------------------------------------------------------------

ClosePeriodDialog::ClosePeriodDialog(Ref ref, bool canPrint, QWidget* parent)
    : QFrame(parent), ref_(ref), canPrint_(canPrint) {
  using namespace payroll_card_parts;
  const AppTheme& theme = AppTheme::current();
  setObjectName(QStringLiteral("ClosePeriodDialog"));
  setMaximumWidth(420);
  setMinimumWidth(380);
  setStyleSheet(QStringLiteral("#ClosePeriodDialog { background: %1; border-radius: 20px; }")
                    .arg(payCss(theme.semantic.surfaceRaised)));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(24, 24, 24, 24);
  col->setSpacing(10);
  auto* icon = payLabel(QString(), 32, false, this);
  icon->setPixmap(appIconPixmap(AppIcon::warning, theme.semantic.warning, 36));
  icon->setAlignment(Qt::AlignCenter);
  icon->setStyleSheet(QStringLiteral("color: %1;").arg(payCss(theme.semantic.warning)));
  col->addWidget(icon);
  auto* title = payLabel(QStringLiteral("Cerrar Periodo Actual"), 20, true, this);
  title->setAlignment(Qt::AlignCenter);
  col->addWidget(title);
  auto* text = payLabel(QStringLiteral("Esto cerrará el registro de movimientos de planilla del periodo actual."), 14,
                        false, this);
  text->setAlignment(Qt::AlignCenter);
  col->addWidget(text);
  // E-mail starts ticked and printing does not, so confirming straight away closes the period,
  // sends the report and asks for no password.
  email_ = new QCheckBox(QStringLiteral("Enviar al correo"), this);
  email_->setChecked(true);
  print_ = new QCheckBox(QStringLiteral("Imprimir"), this);
  col->addWidget(email_);
  col->addWidget(print_);
  // The print box stays usable without the permission; this note warns that ticking it leads to
  // the password request in confirm().
  if (!canPrint_) {
    auto* note = payLabel(QStringLiteral("El reporte impreso muestra los salarios de todos los empleados — se pedirá "
                                         "contraseña de administrador."),
                          12, false, this);
    note->setStyleSheet(QStringLiteral("color: %1;").arg(payCss(theme.semantic.muted)));
    col->addWidget(note);
  }
  auto* buttons = new QHBoxLayout;
  cancel_ = new QPushButton(QStringLiteral("Cancelar"), this);
  confirm_ = new QPushButton(QStringLiteral("Confirmar"), this);
  for (QPushButton* b : {cancel_, confirm_}) {
    b->setMinimumHeight(40);
    buttons->addWidget(b);
  }
  confirm_->setStyleSheet(
      QStringLiteral("QPushButton { background: %1; color: white; border-radius: 10px; font-weight: bold; }")
          .arg(payCss(theme.scheme.error)));
  col->addLayout(buttons);
  connect(cancel_, &QPushButton::clicked, this, [this] { closeDialog(this); });
  connect(confirm_, &QPushButton::clicked, this, [this] { detach(confirm(), "ClosePeriodDialog::confirm"); });
}

void ClosePeriodDialog::setBusy(bool busy) {
  busy_ = busy;
  // The boxes are locked too, because confirm() reads the e-mail box only after the password
  // request; its tick must still be the one present at the click. The list's type is spelled out
  // since the pointers have different classes.
  for (QWidget* w : std::initializer_list<QWidget*>{email_, print_, confirm_, cancel_}) w->setEnabled(!busy);
  confirm_->setText(busy ? QStringLiteral("…") : QStringLiteral("Confirmar"));
}

// Settles the print choice first, then closes the period. With both boxes ticked, no print
// permission and a refused password, closePeriod() gets print false and email true, so the period
// is still closed and mailed.
QCoro::Task<void> ClosePeriodDialog::confirm() {
  if (busy_) co_return;
  QPointer<ClosePeriodDialog> self(this);
  setBusy(true);
  bool print = print_->isChecked();
  // The password is asked for only when printing is ticked and the permission is missing.
  if (print && !canPrint_) {
    auto asking = AdminUnlockDialog::show(ref_);
    const bool accepted = co_await std::move(asking);
    if (!self) co_return;
    // A refused password only drops the print.
    if (!accepted) print = false;
  }
  const bool email = email_->isChecked();
  PrintContext context = PrintContext::of(this, snackBarSink(this, SnackBarRole::red, 4000));
  auto closing = ref_.read(currentPeriodProvider).closePeriod(context, print, email);
  const std::optional<PayrollCloseResult> result = co_await std::move(closing);
  if (!self) co_return;
  // An empty result means the period was not closed. The dialog becomes usable again with its
  // ticks as they were, ready for another try.
  if (!result) {
    setBusy(false);
    showSnackBar(this, QStringLiteral("No se pudo cerrar el periodo. Intenta de nuevo."), SnackBarRole::error, 4000);
    co_return;
  }
  closeDialog(this, true);
  // A closed period can still have problems to report; closeSummary() supplies the wording and how
  // long the message stays.
  const payroll::CloseSummary summary = payroll::closeSummary(*result);
  showSnackBar(this, summary.text, summary.hasProblems ? SnackBarRole::warning : SnackBarRole::error,
               summary.durationMs);
}

#include "moc_period_status_card.cpp"

/*
 * Lists the closed payroll periods as cards that can reprint a period's report or send it by mail.
 * The screen listens to the stream of closed periods; when the ids are unchanged it hands the new
 * rows to the existing cards, otherwise it builds the list anew. Each card runs its two jobs as
 * coroutines that share one busy state and finish with a snack bar message. Since a card can be
 * deleted while a job is suspended, the jobs work on local copies and check a guarded pointer
 * before they touch the card again.
 */
#include "presentation/screens/payroll/payroll_history_screen.h"

#include <engine/outside_json.h>
#include "config/app_router.h"
#include "core/async/detach.h"
#include "core/design/app_theme.h"
#include "core/format/date_format.h"
#include "presentation/providers/auth/auth_provider.h"
#include "presentation/providers/employees/payroll_providers.h"
#include "presentation/screens/security/admin_unlock_dialog.h"
#include "presentation/ui/navigator.h"
#include "presentation/ui/snack_bar_host.h"
#include "presentation/usecases/payroll/payroll_report_service.h"
#include "presentation/utils/format_currency.h"
#include "presentation/widgets/common/app_icons.h"
#include "presentation/screens/payroll/employees_screen.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

namespace payroll_history_parts {

// HexArgb keeps the alpha channel, without which the chips' 10% tint would come out as a solid
// fill.
QString histCss(const QColor& c) { return c.name(QColor::HexArgb); }

QString dateOrDash(const std::optional<QDateTime>& at) {
  return at ? formatDateTime(*at, u"dd/MM/yyyy") : QStringLiteral("—");
}

QString withTime(const QString& label, const std::optional<QDateTime>& at) {
  // A missing time leaves the bare label, so "Impreso" stands alone instead of being followed by
  // an empty date.
  return at ? label + QStringLiteral(" · ") + formatDateTime(*at, u"dd/MM/yyyy HH:mm") : label;
}

}  // namespace payroll_history_parts

// The plain label is stored apart from the displayed text, which may carry an icon in front.
StatusChip::StatusChip(const QString& icon, const QString& label, const QColor& color, const QString& detail,
                       QWidget* parent)
    : QLabel(icon.isEmpty() ? label : icon + QStringLiteral(" ") + label, parent), label_(label) {
  using namespace payroll_history_parts;
  QColor tint = color;
  tint.setAlphaF(0.1);
  setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %1; border-radius: 12px; "
                               "padding: 4px 10px; font-size: 12px; font-weight: bold; }")
                    .arg(histCss(color), histCss(tint)));
  if (!detail.isEmpty()) setToolTip(detail);
}

bool PayrollPeriodCard::needsSnapshotNote(const PayrollPeriod& period) {
  // True when the stored report cannot be used: absent, empty, not valid JSON, or JSON that
  // fromJson() rejects by throwing. The parsed report is thrown away, as only the success of
  // parsing matters here.
  if (!period.reportJson || period.reportJson->isEmpty()) return true;
  try {
    PayrollReportData::fromJson(outside_json::parse(period.reportJson->toStdString()));
    return false;
  } catch (...) {
    return true;
  }
}

PayrollPeriodCard::PayrollPeriodCard(Ref ref, PayrollPeriod period, QWidget* parent)
    : QFrame(parent), ref_(ref), period_(std::move(period)) {
  using namespace payroll_history_parts;
  const AppTheme& theme = AppTheme::current();
  setObjectName(QStringLiteral("PayrollPeriodCard"));
  setStyleSheet(QStringLiteral("#PayrollPeriodCard { background: %1; border: 1px solid %2; border-radius: 16px; }")
                    .arg(histCss(theme.semantic.surfaceRaised), histCss(theme.semantic.hairline)));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(18, 16, 18, 14);
  col->setSpacing(10);

  auto* head = new QHBoxLayout;
  auto* icon = new QLabel(this);
  icon->setPixmap(appIconPixmap(AppIcon::receiptLong, theme.scheme.primary, 26));
  head->addWidget(icon, 0, Qt::AlignTop);
  auto* names = new QVBoxLayout;
  QString title = QStringLiteral("Periodo #") + QString::number(period_.id);
  // A name of nothing but spaces counts as none. Period 12 named "Marzo" reads "Periodo #12 ·
  // Marzo", without a name just "Periodo #12".
  if (period_.name && !period_.name->trimmed().isEmpty()) title += QStringLiteral(" · ") + *period_.name;
  title_ = new QLabel(title, this);
  title_->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold;"));
  auto* dates = new QLabel(formatDateTime(period_.startDate, u"dd/MM/yyyy") + QStringLiteral(" — ") +
                               dateOrDash(period_.endDate),
                           this);
  dates->setStyleSheet(QStringLiteral("color: %1;").arg(histCss(theme.semantic.muted)));
  names->addWidget(title_);
  names->addWidget(dates);
  head->addLayout(names, 1);
  auto* totals = new QVBoxLayout;
  auto* totalCaption = new QLabel(QStringLiteral("Total"), this);
  totalCaption->setAlignment(Qt::AlignRight);
  totalCaption->setStyleSheet(QStringLiteral("color: %1;").arg(histCss(theme.semantic.muted)));
  auto* total = new QLabel(formatCurrency(ref_, period_.totalAmount), this);
  total->setAlignment(Qt::AlignRight);
  total->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
  totals->addWidget(totalCaption);
  totals->addWidget(total);
  head->addLayout(totals);
  col->addLayout(head);

  chips_ = new QHBoxLayout;
  col->addLayout(chips_);

  // Decided once, when the card is built; showsSnapshotNote() only asks whether the label was
  // made.
  if (needsSnapshotNote(period_)) {
    note_ = new QLabel(QStringLiteral("Cerrado antes del historial: el reporte se arma con los salarios actuales."), this);
    note_->setWordWrap(true);
    note_->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(histCss(theme.semantic.muted)));
    col->addWidget(note_);
  }
  auto* divider = new QFrame(this);
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("background: %1;").arg(histCss(theme.semantic.hairline)));
  col->addWidget(divider);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  reprint_ = new QPushButton(appIcon(AppIcon::print, theme.scheme.primary, 18), QStringLiteral("Reimprimir"), this);
  email_ = new QPushButton(this);
  email_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 8px; padding: 6px 14px; }")
                            .arg(histCss(theme.scheme.primary)));
  for (QPushButton* b : {reprint_, email_}) {
    b->setMinimumHeight(34);
    buttons->addWidget(b);
  }
  col->addLayout(buttons);
  // Must come after the chip row and the mail button exist, since it fills the one and names the
  // other.
  applyStatus();
  connect(reprint_, &QPushButton::clicked, this, [this] { detach(_reprint(), "PayrollPeriodCard::reprint"); });
  connect(email_, &QPushButton::clicked, this, [this] { detach(_resendEmail(), "PayrollPeriodCard::email"); });
}

// Redraws only the chips and the mail button's text. Title, dates, total and note stay as the
// constructor drew them, and the busy flags are left alone, so a running job is not disturbed.
void PayrollPeriodCard::setPeriod(PayrollPeriod period) {
  period_ = std::move(period);
  applyStatus();
}

void PayrollPeriodCard::applyStatus() {
  using namespace payroll_history_parts;
  const AppTheme& theme = AppTheme::current();
  // takeAt() hands over the layout item but not its widget, so the two are freed separately; the
  // trailing stretch has no widget. Without emptying the row, each update would add another pair
  // of chips.
  while (QLayoutItem* item = chips_->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  // A missing status becomes an empty string and ends in the last branch, as does any value other
  // than "sent" or "failed".
  const QString emailStatus = period_.emailStatus.value_or(QString());
  if (emailStatus == u"sent")
    emailChip_ = new StatusChip(QString(), withTime(QStringLiteral("Correo enviado"), period_.emailSentAt),
                                theme.semantic.success, {}, this);
  else if (emailStatus == u"failed")
    emailChip_ = new StatusChip(QString(), QStringLiteral("Correo no enviado"), theme.scheme.error,
                                period_.emailError.value_or(QString()), this);
  else
    emailChip_ = new StatusChip(QString(), QStringLiteral("Correo no solicitado"), theme.semantic.muted, {}, this);
  const QString printStatus = period_.printStatus.value_or(QString());
  if (printStatus == u"printed")
    printChip_ = new StatusChip(QString(), withTime(QStringLiteral("Impreso"), period_.printedAt),
                                theme.semantic.success, {}, this);
  else if (printStatus == u"failed")
    printChip_ = new StatusChip(QString(), QStringLiteral("Impresión fallida"), theme.scheme.error, {}, this);
  else
    printChip_ = new StatusChip(QString(), QStringLiteral("Sin imprimir"), theme.semantic.muted, {}, this);
  chips_->addWidget(emailChip_);
  chips_->addWidget(printChip_);
  chips_->addStretch();
  // Asks whether a status is stored at all, not which one, so after a failed attempt the button
  // also offers to send again.
  email_->setText(period_.emailStatus ? QStringLiteral("Reenviar correo") : QStringLiteral("Enviar correo"));
}

QString PayrollPeriodCard::titleText() const { return title_->text(); }
QString PayrollPeriodCard::emailChipText() const { return emailChip_->label(); }
QString PayrollPeriodCard::emailChipTooltip() const { return emailChip_->toolTip(); }
QString PayrollPeriodCard::printChipText() const { return printChip_->label(); }
bool PayrollPeriodCard::showsSnapshotNote() const { return note_ != nullptr; }

void PayrollPeriodCard::setRunning() {
  // Either job disables both buttons, so printing and mailing do not overlap on one card. It has
  // to be called after each change of the two flags.
  const bool running = reprinting_ || sending_;
  reprint_->setEnabled(!running);
  email_->setEnabled(!running);
}

void PayrollPeriodCard::_showResult(const QString& text, bool isError) {
  // Clears what is showing, so the outcome does not wait behind an older message.
  if (SnackBarHost* host = SnackBarHost::current()) host->clear();
  showSnackBar(text,
               isError ? SnackBarRole::error : SnackBarRole::success, 4000);
}

// Checks permission, fetches the closed period's report, prints it and shows the outcome. An empty
// error means success, both from printReport() and at the end.
QCoro::Task<void> PayrollPeriodCard::_reprint() {
  if (reprinting_ || sending_) co_return;
  // The screen may delete this card during any co_await. The QPointer then turns null, so it is
  // tested after each wait that is followed by use of a member or of this.
  QPointer<PayrollPeriodCard> self(this);
  // Without the permission an administrator may unlock this one print; a refusal ends here with no
  // message.
  if (!ref_.read(authProvider).state().can(QStringLiteral("planilla.imprimirreporte"))) {
    auto asking = AdminUnlockDialog::show(ref_);
    const bool accepted = co_await std::move(asking);
    if (!self || !accepted) co_return;
  }
  // Set only once the unlock is settled, so a refused dialog leaves no flag to reset.
  reprinting_ = true;
  setRunning();
  Ref ref = ref_;
  // A copy, because setPeriod() can replace period_ while the job is suspended, and the card may
  // be gone altogether.
  const PayrollPeriod period = period_;
  std::optional<QString> error;
  try {
    PayrollReportService& service = ref.read(payrollReportServiceProvider);
    auto reading = service.forClosedPeriod(period);
    ClosedPayrollReport report = co_await std::move(reading);
    // Checked inside the try as well, because the print context below is built from this widget.
    if (!self) co_return;
    PrintContext context = PrintContext::of(this, [](const QString& m) { showSnackBar(m, SnackBarRole::red, 4000); });
    auto printing = service.printReport(report.data, context, true, report.rebuilt);
    error = co_await std::move(printing);
  } catch (...) {
    // Whatever is thrown while reading or printing ends as this text, and the code below still
    // runs, so the buttons are enabled again after a failure.
    error = QStringLiteral("No se pudo armar el reporte.");
  }
  if (!self) co_return;
  reprinting_ = false;
  setRunning();
  _showResult(error.value_or(QStringLiteral("Reporte enviado a imprimir")), error.has_value());
}

// Follows the same pattern as _reprint(), with its own flag and the shared busy check.
QCoro::Task<void> PayrollPeriodCard::_resendEmail() {
  if (reprinting_ || sending_) co_return;
  QPointer<PayrollPeriodCard> self(this);
  sending_ = true;
  setRunning();
  Ref ref = ref_;
  const PayrollPeriod period = period_;
  std::optional<QString> error;
  try {
    PayrollReportService& service = ref.read(payrollReportServiceProvider);
    auto reading = service.forClosedPeriod(period);
    ClosedPayrollReport report = co_await std::move(reading);
    // No check of the card is needed between the two waits: only locals are used, so the mail
    // still goes out when the card is gone, and just the message is dropped.
    auto sending = service.sendEmail(report.data, true, report.rebuilt);
    error = co_await std::move(sending);
  } catch (...) {
    error = QStringLiteral("No se pudo armar el reporte.");
  }
  if (!self) co_return;
  sending_ = false;
  setRunning();
  _showResult(error.value_or(QStringLiteral("Correo enviado correctamente")), error.has_value());
}

// ---- screen --------------------------------------------------------------------

PayrollHistoryScreen::PayrollHistoryScreen(Ref ref, QWidget* parent) : QWidget(parent), ref_(ref) {
  setObjectName(QStringLiteral("PayrollHistoryScreen"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(24, 16, 24, 16);
  col->addLayout(payrollTopBar(this, QStringLiteral("Historial de planillas"), 22));
  state_ = new QLabel(this);
  state_->setAlignment(Qt::AlignCenter);
  col->addWidget(state_, 1);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget;
  list_ = new QVBoxLayout(content);
  list_->setSpacing(14);
  // The stretch stays last and pushes the cards to the top; rebuild() inserts the cards in front
  // of it.
  list_->addStretch();
  scroll->setWidget(content);
  col->addWidget(scroll, 1);
  periods_ = ref_.listen<StreamNotifier<std::vector<PayrollPeriod>>>(
      closedPayrollPeriodsProvider, [this](StreamNotifier<std::vector<PayrollPeriod>>&) { rebuild(); });
  rebuild();
}

std::vector<PayrollPeriodCard*> PayrollHistoryScreen::cards() const {
  std::vector<PayrollPeriodCard*> out;
  // The stretch item has no widget, so the cast yields null and it is skipped.
  for (int i = 0; i < list_->count(); ++i)
    if (auto* c = qobject_cast<PayrollPeriodCard*>(list_->itemAt(i)->widget())) out.push_back(c);
  return out;
}

// Empty while cards are shown, because rebuild() clears the label's text as well as hiding it.
QString PayrollHistoryScreen::stateText() const { return state_->isVisible() || !state_->text().isEmpty() ? state_->text() : QString(); }

void PayrollHistoryScreen::rebuild() {
  const auto& value = ref_.read(closedPayrollPeriodsProvider).state();
  const auto* rows = value.valueOrNull();
  if (rows && !rows->empty()) {
    // The same periods: only statuses changed; cards keep their running work.
    const std::vector<PayrollPeriodCard*> current = cards();
    // Same means equal ids in equal order. Rows 7, 6, 5 over cards 7, 6, 5 are updated in place,
    // while a new period 8 in front changes the count and rebuilds all cards. The sizes are
    // compared first, which keeps current[i] in range.
    bool same = current.size() == rows->size();
    for (size_t i = 0; same && i < rows->size(); ++i) same = current[i]->periodId() == (*rows)[i].id;
    if (same) {
      for (size_t i = 0; i < rows->size(); ++i) current[i]->setPeriod((*rows)[i]);
      return;
    }
  }
  // Reached when there are no rows, or other ones than the cards show, so the old cards go in
  // either case.
  for (PayrollPeriodCard* c : cards()) {
    list_->removeWidget(c);
    c->deleteLater();
  }
  // No value yet means loading or an error; an empty list is a real answer and gets its own text
  // below.
  if (!rows) {
    state_->setText(value.hasError() ? QStringLiteral("Error: ") + value.errorOrNull()->message : QStringLiteral("Cargando…"));
    state_->show();
    return;
  }
  if (rows->empty()) {
    state_->setText(QStringLiteral("Aún no hay planillas cerradas"));
    state_->show();
    return;
  }
  state_->clear();
  state_->hide();
  int at = 0;
  // Counting up from 0 keeps the order of the rows and leaves the stretch behind the last card.
  for (const PayrollPeriod& p : *rows) list_->insertWidget(at++, new PayrollPeriodCard(ref_, p));
}

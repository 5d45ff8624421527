/*
 * Lets the user pick the dates and figures of the custom sales report, then prints it or sends it
 * by e-mail. The choices live in customReportFiltersProvider: the date row and the cards write to
 * it, and its listener calls refresh(), which draws the state back onto the widgets. Both footer
 * buttons go through run(), which marks the panel busy, awaits the action held in a static slot
 * and frees the panel again. The default actions are free coroutines that copy the panel's Ref and
 * watch the panel through a QPointer, because it may be closed while they are suspended.
 */
#include "ui/reports/sales_report_filters_panel.h"
#include "state/cloud/cloud_sync_providers.h"
#include "base/io/file_bytes.h"

#include "services/log/user_error_text.h"
#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "base/time/time_source.h"
#include "services/reports/custom_report_printer_helper.h"
#include "state/reports/custom_report_data.h"
#include "base/platform/path_provider.h"
#include "services/email/email_service.h"
#include "services/printing/layout/pdf_renderer.h"
#include "state/register/closing_settings_provider.h"
#include "state/settings/general_settings_provider.h"
#include "state/printing/print_output_provider.h"
#include "ui/shell/dialogs.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/spinner.h"
#include "ui/shell/snack_bar_host.h"
#include "ui/reports/report_panel_widgets.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedLayout>
#include <QDir>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <iostream>

namespace {

// An unset date becomes today by TimeSource's local clock. The fifth of March 2024 gives
// "05/03/2024".
QString dayText(const std::optional<QDateTime>& d) {
  return (d ? d->date() : TimeSource::current().localNow().date()).toString(QStringLiteral("dd/MM/yyyy"));
}

// Returned by value, so a caller may change the result without touching the provider's record.
// Before the settings are loaded the result is a default-constructed model.
ClosingPreviewModel currentClosingSettings(Ref ref) {
  const ClosingPreviewModel* record = ref.read(closingSettingsProvider).record();
  return record ? *record : ClosingPreviewModel{};
}


// The default print action. The output is read before the first suspension, so a later change of
// it does not redirect this job; filters and settings are read once the report data has arrived. A
// std::exception ends here as a log line and a message, and run() then sees a normal finish.
QCoro::Task<void> handlePrint(SalesReportFiltersPanel* panel) {
  QPointer<SalesReportFiltersPanel> self(panel);
  const Ref ref = panel->ref();
  const PrintOutput output = ref.read(printOutputProvider);
  // The wait gives control back to the event loop, so the disabled buttons and the "…" set by
  // run() can be painted before the report work begins.
  auto pause = TimeSource::current().sleep(100);
  co_await std::move(pause);
  try {
    auto data = customReportData(ref);
    const CustomReportLines lines = co_await std::move(data);
    const CustomReportFilters f = ref.read(customReportFiltersProvider).state();
    const ClosingPreviewModel settings = customReportPrintSettings(currentClosingSettings(ref));
    // The print context needs a live widget. If the panel was closed while the data was being
    // computed, the job ends here without printing and without a message.
    if (!self) co_return;
    // The end date comes before the settings and the start date last. Both are plain strings, so
    // swapping them would still compile and print the period the wrong way round.
    auto print = CustomReportPrinterHelper::printReport(
        PrintContext::of(self.data(), snackBarSink(self.data(), SnackBarRole::error)).to(output), lines,
        dayText(f.toDate), settings, dayText(f.fromDate));
    co_await std::move(print);
  } catch (const std::exception& e) {
    // The exception's own text goes to stderr, while the user sees what userErrorTextLogged
    // returns. That call gets no exception argument, so keep it inside the handler, where the
    // current exception is still available.
    std::cerr << "❌ Error al imprimir: " << e.what() << std::endl;
    const QString shown = userErrorTextLogged(QStringLiteral("❌ [Reportes] Error al imprimir"));
    if (self) showSnackBar(self, QStringLiteral("Error: ") + shown, SnackBarRole::error);
  }
}

// Renders the report, stores it as a file and sends that file. Unlike handlePrint, it does not
// stop when the panel is closed: self guards the messages only, so a confirmed mail still goes
// out. Exceptions of whatever type end in the error message and do not reach run().
QCoro::Task<void> processAndSendEmail(SalesReportFiltersPanel* panel, QString recipient) {
  QPointer<SalesReportFiltersPanel> self(panel);
  const Ref ref = panel->ref();
  try {
    auto data = customReportData(ref);
    const CustomReportLines lines = co_await std::move(data);
    const CustomReportFilters f = ref.read(customReportFiltersProvider).state();
    const QString start = dayText(f.fromDate), end = dayText(f.toDate);
    // A separate, changeable value: the two changes below hold for this mail, and the stored
    // closing settings keep their paper size and printer.
    ClosingPreviewModel settings = customReportPrintSettings(currentClosingSettings(ref));
    settings.paperSize = QStringLiteral("A4");  // always the page, whatever the register prints on
    settings.printerMacAddress.reset();
    // As in handlePrint, the end date precedes the start date here. The period text of the mail
    // below reads the other way, as in "01/03/2024 - 31/03/2024".
    const QByteArray pdf = doc::renderPdf(PdfGeneratorService::generate(lines, end, settings, start));
    auto folder = PathProvider().getTemporaryDirectory();
    const QString path = QDir(co_await std::move(folder)).filePath(QStringLiteral("reporte_ventas_temp.pdf"));
    // The mail service is given the path and not the bytes, so the file has to be written before
    // the send begins. The path is the same for every send.
    writeFileBytes(path, pdf);
    auto send =
        EmailService::sendCustomReportEmail(ref.read(cloudClientsProvider).functions, path, settings.businessName,
                                            start + QStringLiteral(" - ") + end, recipient);
    co_await std::move(send);
    if (self) showSnackBar(self, QStringLiteral("Reporte enviado exitosamente"), SnackBarRole::success, 4000);
  } catch (...) {
    const QString shown = userErrorTextLogged(QStringLiteral("❌ [Reportes] Error al enviar el reporte por correo"));
    if (self) showSnackBar(self, QStringLiteral("Error al enviar correo: ") + shown, SnackBarRole::error);
  }
}

// "Enviar Reporte": Enter sends, once.
class SendReportDialog : public QFrame {
public:
  // Asks for a yes or no and sends nothing itself. "Enviar" closes with true and "Cancelar" with
  // false, matching the showDialog<bool> in handleEmailClick, which does the work after the
  // answer.
  explicit SendReportDialog(const QString& recipient) {
    const AppTheme& t = AppTheme::current();
    setObjectName(QStringLiteral("sendReportDialog"));
    setFixedWidth(380);
    setFocusPolicy(Qt::StrongFocus);
    setStyleSheet(QStringLiteral("#sendReportDialog{background:%1;border-radius:16px;}").arg(t.scheme.surface.name()));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(24, 20, 24, 20);
    auto* title = new QLabel(QStringLiteral("Enviar Reporte"));
    QFont tf = title->font();
    tf.setPointSize(16);
    tf.setBold(true);
    title->setFont(tf);
    col->addWidget(title);
    col->addWidget(new QLabel(QStringLiteral("Se enviará a:")));
    auto* address = new QLabel(recipient);
    address->setObjectName(QStringLiteral("recipient"));
    address->setStyleSheet(QStringLiteral("font-weight:bold;border:1px solid %1;border-radius:8px;padding:8px;")
                               .arg(t.semantic.hairline.name()));
    col->addWidget(address);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancelar"));
    auto* send = new QPushButton(appIcon(AppIcon::arrowUpward, t.scheme.primary, 16), QStringLiteral("Enviar"));
    send->setObjectName(QStringLiteral("send"));
    row->addWidget(cancel);
    row->addWidget(send);
    col->addLayout(row);
    connect(cancel, &QPushButton::clicked, this, [this] { closeDialog(this, false); });
    connect(send, &QPushButton::clicked, this, [this] { closeDialog(this, true); });
  }

protected:
  void showEvent(QShowEvent* e) override {
    QFrame::showEvent(e);
    // The frame takes the focus itself, so Enter works as soon as the dialog appears, without a
    // click first.
    setFocus();
  }
  void keyPressEvent(QKeyEvent* e) override {
    // Both the main and the keypad Enter answer true. Other keys are not passed on to the base
    // class, so they end at this widget.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) closeDialog(this, true);
  }
};

// The default e-mail action: checks the address, asks, then sends. If the general settings are not
// loaded, or their address is blank after trimming, it warns and finishes without opening the
// dialog.
QCoro::Task<void> handleEmailClick(SalesReportFiltersPanel* panel) {
  QPointer<SalesReportFiltersPanel> self(panel);
  const GeneralSettingsModel* general = panel->ref().read(generalSettingsProvider).record();
  // Copied into a string before the first suspension, because general points into provider state
  // that may change while the dialog is open.
  const QString recipient = general ? general->businessEmail.value_or(QString()).trimmed() : QString();
  if (recipient.isEmpty()) {
    showSnackBar(panel, QStringLiteral("No hay un correo registrado en Configuración General"), SnackBarRole::warning);
    co_return;
  }
  auto dialog = showDialog<bool>(panel->ref(), new SendReportDialog(recipient));
  const std::optional<bool> answer = co_await std::move(dialog);
  // An empty optional also differs from true, so a dialog closed without an answer stops here just
  // like "Cancelar".
  if (!self || answer != true) co_return;
  auto send = processAndSendEmail(self.data(), recipient);
  co_await std::move(send);
}

// A function-local static is built with its default on first use, so setPrintAction() works
// however early it is called. One slot serves all panels.
SalesReportFiltersPanel::Action& printSlot() {
  static SalesReportFiltersPanel::Action a = handlePrint;
  return a;
}
SalesReportFiltersPanel::Action& emailSlot() {
  static SalesReportFiltersPanel::Action a = handleEmailClick;
  return a;
}

}  // namespace

// Takes effect for open panels too, from their next click. An empty Action turns the button into a
// no-op, since run() returns at once.
void SalesReportFiltersPanel::setPrintAction(Action action) { printSlot() = std::move(action); }
void SalesReportFiltersPanel::setEmailAction(Action action) { emailSlot() = std::move(action); }

SalesReportFiltersPanel::SalesReportFiltersPanel(Ref ref, QString reportId, QWidget* parent)
    : QWidget(parent), ref_(ref) {
  setObjectName(reportId);
  const AppTheme& t = AppTheme::current();
  // The panel stands only over loaded closing settings (its print reads them).
  auto* stack = new QStackedLayout(this);
  auto* loading = new QWidget;
  auto* loadingLayout = new QVBoxLayout(loading);
  loadingLayout->addWidget(new Spinner(36, 4, t.scheme.primary, loading), 0, Qt::AlignCenter);
  settingsError_ = new QLabel;
  settingsError_->setAlignment(Qt::AlignCenter);
  settingsError_->setStyleSheet(QStringLiteral("color:%1;").arg(t.scheme.error.name()));
  content_ = new QWidget;
  // The first page added becomes the current one, so the panel starts on the spinner. Adding the
  // pages also makes the panel their parent.
  stack->addWidget(loading);
  stack->addWidget(settingsError_);
  stack->addWidget(content_);
  auto* outer = new QVBoxLayout(content_);
  outer->setContentsMargins(32, 24, 32, 24);
  outer->setSpacing(12);
  title_ = new QLabel(QStringLiteral("Reporte Personalizado"));
  outer->addWidget(title_);
  auto* sub = reportMutedText(QStringLiteral("Selecciona las métricas a incluir en el PDF."));
  outer->addWidget(sub);

  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget;
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(0, 8, 0, 8);
  col->setSpacing(12);
  col->addWidget(new FilterSectionLabel(QStringLiteral("Rango de Fechas:")));
  // Both ends are stored as 00:00 of the picked day, so setToDate receives the start of the last
  // day, not its end.
  range_ = new CompactDateRangeRow(
      [this](QDate d) { ref_.read(customReportFiltersProvider).setFromDate(QDateTime(d, QTime(0, 0))); },
      [this](QDate d) { ref_.read(customReportFiltersProvider).setToDate(QDateTime(d, QTime(0, 0))); });
  col->addWidget(range_);
  col->addWidget(new FilterSectionLabel(QStringLiteral("Contenido del Reporte:")));
  auto* grid = new QGridLayout;
  grid->setSpacing(10);
  // This order is repeated by the switch below and by on[] in refresh(). Moving an entry in one
  // place alone would make a card show or toggle another figure.
  const std::pair<QString, AppIcon> kinds[] = {{QStringLiteral("Ventas Totales"), AppIcon::payments},
                                               {QStringLiteral("Total Facturas"), AppIcon::receiptLong},
                                               {QStringLiteral("Métodos Pago"), AppIcon::wallet},
                                               {QStringLiteral("Sobrantes"), AppIcon::arrowUpward},
                                               {QStringLiteral("Faltantes"), AppIcon::arrowDownward}};
  for (int i = 0; i < 5; ++i) {
    auto* card = new SelectableChoiceCard(kinds[i].first, kinds[i].second);
    cards_ << card;
    // Three cards to a row: cards 0 to 2 fill row 0, and card 3 opens row 1 (3 / 3 = 1, 3 % 3 =
    // 0).
    grid->addWidget(card, i / 3, i % 3);
    // A click writes the opposite of the stored flag and leaves the card alone; the card changes
    // when the provider's listener runs refresh().
    connect(card, &QPushButton::clicked, this, [this, i] {
      auto& n = ref_.read(customReportFiltersProvider);
      const CustomReportFilters f = n.state();
      switch (i) {
        case 0:
          n.toggleTotalSales(!f.showTotalSales);
          break;
        case 1:
          n.toggleTotalInvoices(!f.showTotalInvoices);
          break;
        case 2:
          n.togglePaymentMethods(!f.showPaymentMethods);
          break;
        case 3:
          n.toggleOverage(!f.showOverage);
          break;
        default:
          n.toggleShortage(!f.showShortage);
          break;
      }
    });
  }
  col->addLayout(grid);
  col->addStretch();
  scroll->setWidget(body);
  outer->addWidget(scroll, 1);

  auto* footer = new QHBoxLayout;
  footer->setSpacing(12);
  email_ = new QPushButton(QStringLiteral("CORREO"));
  print_ = new QPushButton(QStringLiteral("IMPRIMIR"));
  for (QPushButton* b : {email_, print_}) {
    b->setMinimumHeight(48);
    b->setCursor(Qt::PointingHandCursor);
    footer->addWidget(b, 1);
  }
  email_->setStyleSheet(
      QStringLiteral("QPushButton{border:1.5px solid %1;color:%1;border-radius:12px;font-weight:bold;}"
                     "QPushButton:disabled{border-color:%2;color:%3;}")
          .arg(t.scheme.primary.name(), t.semantic.hairline.name(), t.semantic.muted.name()));
  print_->setStyleSheet(
      QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:12px;font-weight:bold;}"
                     "QPushButton:disabled{background:%3;color:%4;}")
          .arg(t.scheme.primary.name(), t.scheme.onPrimary.name(), t.semantic.subtleFill.name(QColor::HexArgb),
               t.semantic.muted.name()));
  outer->addLayout(footer);
  // A slot cannot await, so the task is handed to detach with a name. An exception rethrown by
  // run() ends up there.
  connect(print_, &QPushButton::clicked, this,
          [this] { detach(run(true), QStringLiteral("SalesReportFiltersPanel::print")); });
  connect(email_, &QPushButton::clicked, this,
          [this] { detach(run(false), QStringLiteral("SalesReportFiltersPanel::email")); });

  QFont f;
  f.setPointSize(22);
  f.setWeight(QFont::ExtraBold);
  title_->setFont(f);
  // The listeners are registered last because refresh() uses the date row, the cards and both
  // buttons, which must exist by then.
  filters_ = ref_.listen<CustomReportFiltersNotifier>(
      customReportFiltersProvider, [this](auto&) { refresh(); }, true);
  settings_ = ref_.listen<ClosingSettingsNotifier>(
      closingSettingsProvider,
      [stack, loading, this](ClosingSettingsNotifier& n) {
        // The value is asked for first, so a state that has one shows the content even if it
        // carries an error as well.
        const auto& v = n.state();
        if (v.hasValue()) {
          stack->setCurrentWidget(content_);
        } else if (const AsyncError* e = v.errorOrNull()) {
          settingsError_->setText(QStringLiteral("Error: ") + userErrorText(*e));
          stack->setCurrentWidget(settingsError_);
        } else {
          stack->setCurrentWidget(loading);
        }
      },
      true);
}

// Below 800 px of its own width the panel uses side margins of 20 instead of 32 and a 20 pt title
// instead of 22 pt. At exactly 800 px it keeps the wide form that the constructor sets up.
void SalesReportFiltersPanel::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  const bool compact = e->size().width() < 800;
  const int m = compact ? 20 : 32;
  content_->layout()->setContentsMargins(m, 24, m, 24);
  QFont f = title_->font();
  f.setPointSize(compact ? 20 : 22);
  title_->setFont(f);
}

void SalesReportFiltersPanel::refresh() {
  const CustomReportFilters f = ref_.read(customReportFiltersProvider).state();
  range_->setDates(f.fromDate, f.toDate);
  const bool on[] = {f.showTotalSales, f.showTotalInvoices, f.showPaymentMethods, f.showOverage, f.showShortage};
  for (int i = 0; i < cards_.size(); ++i) cards_[i]->setSelected(on[i]);
  // Both buttons share one condition: a running print also blocks the e-mail and the reverse, and
  // a missing start or end date disables both.
  const bool ready = f.fromDate && f.toDate && !printing_ && !emailing_;
  print_->setEnabled(ready);
  email_->setEnabled(ready);
  print_->setText(printing_ ? QStringLiteral("…") : QStringLiteral("IMPRIMIR"));
  email_->setText(emailing_ ? QStringLiteral("…") : QStringLiteral("CORREO"));
}

// Holds the busy flag for the length of one action. A call made while either job runs returns
// without effect, so print and e-mail cannot overlap in one panel.
QCoro::Task<void> SalesReportFiltersPanel::run(bool print) {
  QPointer<SalesReportFiltersPanel> self(this);
  // A copy in the coroutine's own frame: replacing the slot meanwhile leaves this job alone, and
  // what a lambda action captured lives until its task is done.
  const Action action = print ? printSlot() : emailSlot();
  if (!action || printing_ || emailing_) co_return;
  (print ? printing_ : emailing_) = true;
  refresh();
  // The flag is cleared at the end of every run, failed or not.
  std::exception_ptr failure;
  try {
    auto task = action(this);
    co_await std::move(task);
  } catch (...) {
    // Kept rather than handled, so that the flag is cleared on this path too before the exception
    // goes on to the caller.
    failure = std::current_exception();
  }
  // The panel may have been destroyed during the action, so from here its members are reached
  // through self only.
  if (self) {
    (print ? self->printing_ : self->emailing_) = false;
    self->refresh();
  }
  if (failure) std::rethrow_exception(failure);
}

#include "moc_sales_report_filters_panel.cpp"

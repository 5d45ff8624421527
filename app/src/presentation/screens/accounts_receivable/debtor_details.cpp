/*
 * Builds the dialog with a debtor's open invoices and past payments, and lets the user pay an
 * invoice or print a payment's receipt again. A database watch on the invoices drives it: each
 * result rebuilds the invoice cards, and each one after the first also reloads the history. So a
 * payment made from a card comes back through the database, and the card is replaced and not
 * updated. Cards load their product lines only when opened. The coroutines here can outlast the
 * widgets, so they work on copies and guarded pointers.
 */
#include "presentation/screens/accounts_receivable/debtor_details.h"

#include "core/async/detach.h"
#include "core/console/console.h"
#include "core/design/app_theme.h"
#include "core/format/app_currencies.h"
#include "domain/models/general_settings_model.h"
#include "infrastructure/database/app_database.h"
#include "infrastructure/database/tables/credits/credit_payments_table.h"
#include "infrastructure/services/printer/helpers/payment_pdf.h"
#include "presentation/providers/app_database_provider.h"
#include "presentation/providers/receivables/receivables_rules.h"
#include "presentation/providers/sales/invoice_item_provider.h"
#include "infrastructure/database/watch.h"
#include "infrastructure/domain/repositories/invoice_repository.h"
#include "presentation/providers/sales/payment_method_provider.h"
#include "presentation/providers/settings/billing_preview_provider.h"
#include "presentation/providers/settings/general_settings_provider.h"
#include "presentation/screens/accounts_receivable/invoice_payment_dialog.h"
#include "presentation/screens/products/catalogue_widgets.h"
#include "presentation/ui/dialogs.h"
#include "presentation/ui/snack_bar_host.h"
#include "presentation/usecases/receivables/debt_payment.h"
#include "presentation/widgets/common/app_icons.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>
#include <stdexcept>

namespace receivables {

namespace {

// The English locale is fixed so that AP gives AM or PM whatever the system language is; 15:05 on
// 9 March 2024 becomes "09/03/2024 03:05 PM".
QString dateText(const QDateTime& at) { return QLocale(QLocale::English).toString(at, QStringLiteral("dd/MM/yyyy hh:mm AP")); }

// A radius of half the size makes the square label a circle; the letter takes the same number as
// its font size, so 48 gives a radius of 24 and 24 pixel text.
QLabel* roundAvatar(const QString& name, int size, QWidget* parent) {
  const AppTheme& t = AppTheme::current();
  auto* avatar = new QLabel(avatarLetter(name), parent);
  avatar->setFixedSize(size, size);
  avatar->setAlignment(Qt::AlignCenter);
  avatar->setStyleSheet(QStringLiteral("background:%1;color:%2;border-radius:%3px;font-weight:bold;font-size:%4px;")
                            .arg(t.scheme.primaryContainer.name(), t.scheme.onPrimaryContainer.name())
                            .arg(size / 2)
                            .arg(size / 2));
  return avatar;
}

// The scroll area takes ownership of inner, and being resizable it stretches inner to the
// viewport's width instead of leaving it at its size hint.
QScrollArea* scrolled(QWidget* inner, QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(inner);
  return scroll;
}

// Invoice and name come by value because the card may vanish while the payment dialog is open: a
// write to the invoices makes rebuildPending delete it.
QCoro::Task<void> payInvoice(Ref ref, InvoiceModel invoice, QString name) {
  auto task = InvoicePaymentDialog::open(ref, std::move(invoice), std::move(name));
  co_await std::move(task);
}

}  // namespace

// The card keeps its own copy of the invoice and shows the figures of that moment; newer ones
// arrive as a new card. setExpanded(false) comes last because it sets the toggle's text and icon
// and the frame's style, and needs toggle_ and details_ to exist.
ExpandableInvoiceCard::ExpandableInvoiceCard(Ref ref, InvoiceModel invoice, QString customerName, QWidget* parent)
    : QFrame(parent), ref_(ref), invoice_(std::move(invoice)), customerName_(std::move(customerName)) {
  const AppTheme& t = AppTheme::current();
  setObjectName(QStringLiteral("invoiceCard"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 12, 16, 12);
  auto* top = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  auto* number = new QLabel(QStringLiteral("Factura #") + QString::number(invoice_.id), this);
  number->setStyleSheet(QStringLiteral("font-weight:bold;"));
  left->addWidget(number);
  auto* date = new QLabel(dateText(invoice_.date), this);
  date->setStyleSheet(QStringLiteral("color:%1;").arg(t.semantic.muted.name()));
  left->addWidget(date);
  left->addWidget(new QLabel(QStringLiteral("Total original: ") + colonAmount(invoice_.total), this));
  top->addLayout(left, 1);
  auto* right = new QVBoxLayout;
  auto* owedTitle = new QLabel(QStringLiteral("Saldo actual"), this);
  owedTitle->setAlignment(Qt::AlignRight);
  right->addWidget(owedTitle);
  auto* owed = new QLabel(colonAmount(invoice_.balance), this);
  owed->setAlignment(Qt::AlignRight);
  owed->setStyleSheet(QStringLiteral("color:%1;font-weight:bold;font-size:16px;").arg(t.scheme.error.name()));
  right->addWidget(owed);
  top->addLayout(right);
  column->addLayout(top);

  details_ = new QWidget(this);
  auto* detailColumn = new QVBoxLayout(details_);
  detailColumn->setContentsMargins(0, 4, 0, 4);
  auto* divider = new QFrame(details_);
  divider->setFrameShape(QFrame::HLine);
  detailColumn->addWidget(divider);
  detailColumn->addWidget(new QLabel(QStringLiteral("Detalle de productos:"), details_));
  // Stays empty until the card is first opened; fillItems() owns its content and clears it on each
  // call.
  items_ = new QVBoxLayout;
  detailColumn->addLayout(items_);
  details_->hide();
  column->addWidget(details_);

  auto* actions = new QHBoxLayout;
  toggle_ = new QPushButton(this);
  toggle_->setFlat(true);
  toggle_->setCursor(Qt::PointingHandCursor);
  connect(toggle_, &QPushButton::clicked, this, [this] { setExpanded(!expanded_); });
  actions->addWidget(toggle_);
  actions->addStretch();
  pay_ = new QPushButton(appIcon(AppIcon::payments, Qt::white, 18), QStringLiteral("ABONAR"), this);
  pay_->setCursor(Qt::PointingHandCursor);
  pay_->setMinimumHeight(38);
  pay_->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;font-weight:bold;border:none;border-radius:10px;padding:0 16px;}")
                          .arg(t.semantic.success.name()));
  connect(pay_, &QPushButton::clicked, this,
          [this] { detach(payInvoice(ref_, invoice_, customerName_), QStringLiteral("ExpandableInvoiceCard::abonar")); });
  actions->addWidget(pay_);
  column->addLayout(actions);
  setExpanded(false);
}

// Sets text, icon, border and visibility together, so the card's look cannot drift from expanded_.
// An open card gets a border of 2 pixels in the primary colour, a closed one a hairline of 1.
void ExpandableInvoiceCard::setExpanded(bool expanded) {
  expanded_ = expanded;
  const AppTheme& t = AppTheme::current();
  toggle_->setText(expanded ? QStringLiteral("Ocultar detalle") : QStringLiteral("Ver detalle"));
  toggle_->setIcon(appIcon(expanded ? AppIcon::visibilityOff : AppIcon::visibility, t.scheme.primary, 18));
  setStyleSheet(QStringLiteral("#invoiceCard{background:%1;border:%2px solid %3;border-radius:14px;}")
                    .arg(t.scheme.surface.name())
                    .arg(expanded ? 2 : 1)
                    .arg(expanded ? t.scheme.primary.name() : t.semantic.hairline.name()));
  details_->setVisible(expanded);
  // The product lines are requested on the first opening only, which spares a query per invoice
  // when the dialog appears. The subscription stays after closing, so opening the card again
  // neither subscribes twice nor clears the lines.
  if (expanded && !itemsSub_.isActive()) {
    itemsSub_ = ref_.listen<FutureNotifier<std::vector<InvoiceItemWithProduct>>>(
        invoiceItemWithProductProvider(invoice_.id), [this](auto&) { fillItems(); }, true);
  }
}

// Redraws the lines from the provider's present state, whichever change caused the call.
void ExpandableInvoiceCard::fillItems() {
  catalogue::clearLayout(items_);
  const AppTheme& t = AppTheme::current();
  const auto& value = ref_.read(invoiceItemWithProductProvider(invoice_.id)).state();
  // Loading has to be ruled out first: below, a missing value is taken as a failure and
  // errorOrNull() is dereferenced without a test.
  if (value.isLoading()) {
    items_->addWidget(new QLabel(QStringLiteral("Cargando..."), details_));
    return;
  }
  const auto* items = value.valueOrNull();
  if (!items) {
    auto* error = new QLabel(QStringLiteral("Error al cargar: ") + value.errorOrNull()->message, details_);
    error->setStyleSheet(QStringLiteral("color:%1;").arg(t.scheme.error.name()));
    items_->addWidget(error);
    return;
  }
  // No return is needed here, as the loop below does nothing for an empty list.
  if (items->empty()) items_->addWidget(new QLabel(QStringLiteral("No hay productos."), details_));
  for (const InvoiceItemWithProduct& item : *items) {
    auto* line = new QWidget(details_);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QString::number(item.quantity) + QStringLiteral("x ") + item.productName, line), 1);
    row->addWidget(new QLabel(colonAmount(item.total), line));
    items_->addWidget(line);
  }
}

// Builds both tabs empty and then starts the two reads that fill them. The watch is set up last
// because its listener writes into pending_, pendingEmpty_ and the history widgets.
DebtorDetailsDialog::DebtorDetailsDialog(Ref ref, qint64 customerId, QString name, double amount, QWidget* parent)
    : QFrame(parent), ref_(ref), customerId_(customerId), name_(std::move(name)) {
  const AppTheme& t = AppTheme::current();
  setObjectName(QStringLiteral("DebtorDetailsDialog"));
  setStyleSheet(QStringLiteral("#DebtorDetailsDialog{background:%1;border-radius:20px;}").arg(t.scheme.surface.name()));
  setMaximumSize(600, 700);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 20, 20, 20);
  auto* head = new QHBoxLayout;
  head->addWidget(roundAvatar(name_, 48, this));
  auto* who = new QVBoxLayout;
  auto* nameLabel = new QLabel(this);
  nameLabel->setStyleSheet(QStringLiteral("font-weight:bold;font-size:18px;"));
  // Cut to 380 pixels with an ellipsis, so a long name cannot push the close button out of the
  // dialog.
  nameLabel->setText(nameLabel->fontMetrics().elidedText(name_, Qt::ElideRight, 380));
  who->addWidget(nameLabel);
  QColor tint = t.scheme.error;
  tint.setAlphaF(0.12);
  auto* total = new QLabel(QStringLiteral("Deuda Total: ") + colonAmount(amount), this);
  total->setStyleSheet(QStringLiteral("color:%1;background:%2;border-radius:8px;padding:3px 8px;font-weight:bold;")
                           .arg(t.scheme.error.name(), tint.name(QColor::HexArgb)));
  who->addWidget(total, 0, Qt::AlignLeft);
  head->addLayout(who, 1);
  auto* close = new QPushButton(this);
  close->setIcon(appIcon(AppIcon::close, t.scheme.onSurface, 20));
  close->setFixedSize(32, 32);
  close->setFlat(true);
  connect(close, &QPushButton::clicked, this, [this] { closeDialog(this); });
  head->addWidget(close, 0, Qt::AlignTop);
  column->addLayout(head);

  tabs_ = new QTabWidget(this);
  // Each tab has the same structure: a message label, a layout for the rows and a stretch that
  // keeps the rows at the top when there are few. Only the inner layout is ever cleared, so the
  // message label survives every reload.
  auto* pendingPage = new QWidget;
  auto* pendingColumn = new QVBoxLayout(pendingPage);
  pendingEmpty_ = new QLabel(QStringLiteral("No hay facturas pendientes."), pendingPage);
  pendingEmpty_->setAlignment(Qt::AlignCenter);
  pendingColumn->addWidget(pendingEmpty_);
  pending_ = new QVBoxLayout;
  pending_->setSpacing(12);
  pendingColumn->addLayout(pending_);
  pendingColumn->addStretch();
  tabs_->addTab(scrolled(pendingPage, tabs_), QStringLiteral("Facturas Pendientes"));
  auto* historyPage = new QWidget;
  auto* historyColumn = new QVBoxLayout(historyPage);
  historyMessage_ = new QLabel(historyPage);
  historyMessage_->setAlignment(Qt::AlignCenter);
  historyColumn->addWidget(historyMessage_);
  history_ = new QVBoxLayout;
  history_->setSpacing(12);
  historyColumn->addLayout(history_);
  historyColumn->addStretch();
  tabs_->addTab(scrolled(historyPage, tabs_), QStringLiteral("Historial de Abonos"));
  column->addWidget(tabs_, 1);

  // The pending invoices follow every write to the invoices; the history is
  // read again with them (a payment writes both).
  pendingEmpty_->hide();
  // Copied into a local so that the query captures the id and not the dialog, which it must not
  // touch while it runs in the database.
  const qint64 customer = customerId_;
  pendingWatch_ = ref_.read(appDatabaseProvider)
                      .watch<std::vector<InvoiceModel>>({QStringLiteral("invoices")}, [customer](AppDatabase& d) {
                        return pendingInvoicesFor(d, customer);
                      });
  pendingWatch_->setListener([this](const std::vector<InvoiceModel>& open) {
    // The first result only fills the invoice list, because the constructor starts the history
    // itself just below. Without this test the history would be read twice on opening.
    const bool first = pendingWatch_->emissions() == 1;
    rebuildPending(open);
    if (!first) detach(loadHistory(), QStringLiteral("DebtorDetailsDialog::history"));
  });
  detach(loadHistory(), QStringLiteral("DebtorDetailsDialog::history"));
}

// Equal to the maximum size set in the constructor, so the dialog asks for all the room it may
// take.
QSize DebtorDetailsDialog::sizeHint() const { return QSize(600, 700); }

QList<ExpandableInvoiceCard*> DebtorDetailsDialog::invoiceCards() const {
  QList<ExpandableInvoiceCard*> out;
  for (int i = 0; i < pending_->count(); ++i)
    if (auto* c = qobject_cast<ExpandableInvoiceCard*>(pending_->itemAt(i)->widget())) out.append(c);
  return out;
}

// Finds each button by the object name "reprint" that loadHistory() gives it; the two names must
// stay the same, or the list would hold null pointers.
QList<QPushButton*> DebtorDetailsDialog::reprintButtons() const {
  QList<QPushButton*> out;
  for (int i = 0; i < history_->count(); ++i)
    if (QWidget* row = history_->itemAt(i)->widget()) out.append(row->findChild<QPushButton*>(QStringLiteral("reprint")));
  return out;
}

// Replaces all cards, so one that was open is closed again after any write to the invoices. The
// empty message is hidden until the first result arrives, which keeps "no invoices" from flashing
// up before the answer is known.
void DebtorDetailsDialog::rebuildPending(const std::vector<InvoiceModel>& open) {
  catalogue::clearLayout(pending_);
  pendingEmpty_->setVisible(open.empty());
  for (const InvoiceModel& inv : open) pending_->addWidget(new ExpandableInvoiceCard(ref_, inv, name_, this));
}

// Reloads may overlap, as a payment can be written while an earlier read is still under way. Each
// call takes a new round number, and only the latest may draw: if round 2 starts while round 1
// waits, the rows of round 1 are dropped on arrival and do not appear twice.
QCoro::Task<void> DebtorDetailsDialog::loadHistory() {
  QPointer<DebtorDetailsDialog> self(this);
  const quint64 round = ++historyRound_;
  catalogue::clearLayout(history_);
  // Removes the error colour that a failed round may have left on the label.
  historyMessage_->setStyleSheet(QString());
  historyMessage_->setText(QStringLiteral("Cargando..."));
  historyMessage_->show();
  AppDatabase* db = &ref_.read(appDatabaseProvider);
  const qint64 customer = customerId_;
  std::vector<CreditPayment> rows;
  bool failed = false;
  try {
    auto task = db->run([customer](AppDatabase& d) { return creditPaymentsOf(d, customer); });
    rows = co_await std::move(task);
  } catch (...) {
    // Only noted here, and shown after the check below, so that an outdated round cannot put its
    // error over a newer one.
    failed = true;
  }
  // The order of the two tests matters: historyRound_ is a member and may be read only once the
  // dialog is known to exist.
  if (!self || round != historyRound_) co_return;
  const AppTheme& t = AppTheme::current();
  if (failed) {
    historyMessage_->setText(QStringLiteral("Error al cargar historial"));
    historyMessage_->setStyleSheet(QStringLiteral("color:%1;").arg(t.scheme.error.name()));
    co_return;
  }
  if (rows.empty()) {
    historyMessage_->setText(QStringLiteral("Aún no hay abonos registrados."));
    co_return;
  }
  historyMessage_->hide();
  for (const CreditPayment& p : rows) {
    auto* row = new QFrame(this);
    row->setObjectName(QStringLiteral("paymentRow"));
    row->setStyleSheet(QStringLiteral("#paymentRow{background:%1;border-radius:12px;}").arg(t.semantic.surfaceRaised.name()));
    auto* cells = new QHBoxLayout(row);
    auto* icon = new QLabel(row);
    icon->setPixmap(appIconPixmap(AppIcon::checkCircle, t.semantic.success, 22));
    cells->addWidget(icon);
    auto* texts = new QVBoxLayout;
    // A payment without a note, or with an empty one, is titled "Abono".
    auto* note = new QLabel(p.note && !p.note->isEmpty() ? *p.note : QStringLiteral("Abono"), row);
    note->setStyleSheet(QStringLiteral("font-weight:bold;"));
    texts->addWidget(note);
    texts->addWidget(new QLabel(QStringLiteral("Abono a Factura #") + QString::number(p.invoiceId), row));
    auto* date = new QLabel(dateText(p.date), row);
    date->setStyleSheet(QStringLiteral("color:%1;").arg(t.semantic.muted.name()));
    texts->addWidget(date);
    cells->addLayout(texts, 1);
    auto* right = new QVBoxLayout;
    auto* amount = new QLabel(QStringLiteral("+ ") + colonAmount(p.amount), row);
    amount->setStyleSheet(QStringLiteral("color:%1;font-weight:bold;").arg(t.semantic.success.name()));
    amount->setAlignment(Qt::AlignRight);
    right->addWidget(amount);
    auto* reprintButton = new QPushButton(QStringLiteral("REIMPRIMIR"), row);
    reprintButton->setObjectName(QStringLiteral("reprint"));
    reprintButton->setIcon(appIcon(AppIcon::print, t.scheme.primary, 16));
    reprintButton->setFlat(true);
    connect(reprintButton, &QPushButton::clicked, this,
            [this, p] { detach(reprint(p), QStringLiteral("DebtorDetailsDialog::reprint")); });
    right->addWidget(reprintButton);
    cells->addLayout(right);
    history_->addWidget(row);
  }
}

// Gathers what the receipt needs from the held providers and the stored invoice, then prints it.
// Every failure inside the block, including the two thrown here, ends in the one handler below.
QCoro::Task<void> DebtorDetailsDialog::reprint(CreditPayment payment) {
  QPointer<DebtorDetailsDialog> self(this);
  try {
    const BillingPreviewModel* held = ref_.read(billingPreviewProvider).record();
    // Until a receipt design is held, the built-in defaults are used, so printing does not depend
    // on it.
    const BillingPreviewModel design = held ? *held : BillingPreviewModel::defaults();
    const QList<PaymentMethodModel>& methods = ref_.read(paymentMethodProvider).state().methods;
    // Tested before front(), which is undefined on an empty list.
    if (methods.isEmpty()) throw std::runtime_error("no hay métodos de pago");
    // The first method stands in when the payment's own is no longer in the list; otherwise the
    // loop replaces it. It is copied because methods refers to provider state, which may change
    // during the wait below.
    PaymentMethodModel method = methods.front();
    for (const PaymentMethodModel& m : methods)
      if (m.id == payment.methodId) method = m;
    AppDatabase* db = &ref_.read(appDatabaseProvider);
    const qint64 invoiceId = payment.invoiceId;
    // The invoice is read from the database by id and not taken from the cards: a paid invoice may
    // have no card any more, though its payments are still listed.
    auto read = db->run([invoiceId](AppDatabase& d) { return InvoiceRepository(d).getInvoiceById(invoiceId); });
    const std::optional<InvoiceModel> invoice = co_await std::move(read);
    // From here on name_ and this are used, the latter for the print context, so a closed dialog
    // ends the reprint quietly.
    if (!self) co_return;
    if (!invoice) throw std::runtime_error("la factura no está en la lista");
    const GeneralSettingsModel* settings = ref_.read(generalSettingsProvider).record();
    PaymentReceiptInput in;
    // Falls back to the code CRC while no general settings are held.
    in.currencySymbol = AppCurrencies::byCode(settings ? settings->currencyCode : QStringLiteral("CRC")).symbol;
    in.customerName = name_;
    in.invoiceId = payment.invoiceId;
    in.paymentMethod = method.name;
    in.remainingBalance = invoice->balance;
    in.amountPaid = payment.amount;
    in.previousBalance = invoice->balance + payment.amount;
    auto task = PaymentPrinterHelper::printPayment(
        PrintContext::of(this, [](const QString& m) { showSnackBar(m, SnackBarRole::red); }), in, design);
    co_await std::move(task);
  } catch (const std::exception& e) {
    // The detailed reason goes to the console, the user gets a general message, and that only
    // while the dialog is still open.
    Console::print(QStringLiteral("Error al reimprimir abono: ") + QString::fromUtf8(e.what()));
    if (self) showSnackBar(QStringLiteral("Error al reimprimir."), SnackBarRole::error);
    co_return;
  }
  if (self) showSnackBar(QStringLiteral("Reimprimiendo comprobante..."), SnackBarRole::info);
}

// Waits until the dialog is closed and drops its result; the dialog closes itself through
// closeDialog, and a payment reaches the screens behind it through the data, not through this
// call.
QCoro::Task<void> showDebtorDetails(Ref ref, qint64 customerId, QString name, double amount) {
  auto task = showDialog<bool>(ref, new DebtorDetailsDialog(ref, customerId, std::move(name), amount));
  co_await std::move(task);
}

}  // namespace receivables

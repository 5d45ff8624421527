/*
 * Builds the side sheet that shows one invoice and lets the user reprint or void it. showEditModal
 * sizes the sheet from the window and opens EditModalContent, which stacks header, product list,
 * payment summary and action button, each with its own copy of the invoice or its id. The product
 * list follows its provider by itself, while payments are loaded by the panel after its first show
 * and handed to the summary through setPayments. Voiding runs through unlockConfirmAndVoid, which
 * closes nothing itself: the caller acts on its result. Coroutines recheck their widget after each
 * wait before using it again.
 */
#include "ui/dashboard/invoice_detail_view.h"
#include "ui/widgets/css_color.h"
#include "services/log/user_error_text.h"

#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "state/access/auth_provider.h"
#include "state/dashboard/dashboard_rules.h"
#include "state/sale/invoice_item_provider.h"
#include "state/sale/payment_method_provider.h"
#include "state/sale/payment_provider.h"
#include "state/settings/general_settings_provider.h"
#include "ui/access/admin_unlock_dialog.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/snack_bar_host.h"
#include "state/dashboard/dashboard_void.h"
#include "state/sale/invoice_reprint_service.h"
#include "state/shell/format_currency.h"
#include "ui/widgets/app_dialog.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/async_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kCanVoid = QStringLiteral("ventas.cancelar");

// Draws the icon at the parent's pixel ratio and fixes the label to the logical size. The parent
// is dereferenced here, so it must not be null.
QLabel* detailIcon(AppIcon icon, const QColor& color, int size, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setPixmap(appIconPixmap(icon, color, size, parent->devicePixelRatioF()));
  l->setFixedSize(size, size);
  return l;
}

// The colour lives in the widget's own style sheet, so a caller can recolour the line later by
// setting a new one, as the change divider does.
QWidget* hairline(QWidget* parent, const QColor& color, int thickness = 1) {
  auto* line = new QWidget(parent);
  line->setFixedHeight(thickness);
  line->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(color)));
  return line;
}

// Deletion waits for the event loop, so the old widgets still exist while the caller builds the
// new ones. Emptying the list at once keeps the next rebuild from touching pointers to widgets
// deleted in the meantime.
void clearWidgets(QList<QWidget*>& widgets) {
  for (QWidget* w : widgets) w->deleteLater();
  widgets.clear();
}

}  // namespace

// Runs unlock, question and void in that order and stops at the first step that does not succeed.
// True means the void went through; a refused unlock, a declined question, a vanished guard and a
// failed void all give false. The guard is the widget the flow belongs to, and it also anchors the
// error message.
QCoro::Task<bool> unlockConfirmAndVoid(Ref ref, QPointer<QWidget> guard, qint64 invoiceId, bool canVoid,
                                       QString titlePrefix) {
  if (!canVoid) {
    // The unlock admits this one void; the session stays as it is.
    auto unlocking = AdminUnlockDialog::show(ref);
    const bool unlocked = co_await std::move(unlocking);
    // The guard turns null if its widget was destroyed while the unlock dialog was open; the
    // question is then not asked.
    if (!unlocked || !guard) co_return false;
  }
  AppDialog::Options question;
  // The prefix brings the opening mark and the number sign: "¿Anular Factura #" with id 42 becomes
  // "¿Anular Factura #42?".
  question.title = titlePrefix + QString::number(invoiceId) + u'?';
  question.message = QStringLiteral("Se revertirán caja y stock. Esta acción no se puede deshacer.");
  question.confirmLabel = QStringLiteral("Anular");
  question.icon = AppIcon::block;
  question.iconColor = AppTheme::current().scheme.error;
  auto asking = AppDialog::confirm(ref, question);
  const std::optional<bool> confirmed = co_await std::move(asking);
  // An empty optional compares unequal to true, so a dialog closed without an answer counts as a
  // no. The ref is tested as well, because the void is about to use it after a wait of unknown
  // length.
  if (confirmed != true || !guard || !ref.isValid()) co_return false;
  auto voiding = DashboardVoid::run(ref, invoiceId);
  const std::optional<QString> error = co_await std::move(voiding);
  // A value here is the failure text; an empty optional means success. The guard is tested again
  // because the void was awaited too, and the result is false whether or not the message could be
  // shown.
  if (error) {
    if (guard) showSnackBar(guard, *error, SnackBarRole::red);
    co_return false;
  }
  co_return true;
}

// ---- header -----------------------------------------------------------------------

InvoiceDetailHeader::InvoiceDetailHeader(Ref ref, const InvoiceModel& invoice, QWidget* parent)
    : QWidget(parent), ref_(ref), invoiceId_(invoice.id) {
  // The labels are filled once from the invoice passed in, and nothing here listens for changes.
  // Of the invoice itself only the id is kept, for reprinting.
  const AppTheme& t = AppTheme::current();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 20, 16, 8);
  column->setSpacing(10);

  auto* top = new QHBoxLayout;
  top->setSpacing(8);
  title_ = new QLabel(QStringLiteral("Venta #") + QString::number(invoice.id), this);
  title_->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: 700;"));
  top->addWidget(title_, 1);
  reprint_ = new QPushButton(appIcon(AppIcon::print, t.scheme.secondary, 18), QStringLiteral("Reimprimir"), this);
  reprint_->setObjectName(QStringLiteral("reprintButton"));
  reprint_->setCursor(Qt::PointingHandCursor);
  reprint_->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %1; border-radius: 8px; "
                                         "padding: 6px 12px; font-weight: 600; background: transparent; }")
                              .arg(cssColor(t.scheme.secondary)));
  // The slot cannot await, so the coroutine is detached and carries a name for it.
  connect(reprint_, &QPushButton::clicked, this,
          [this] { detach(reprint(), QStringLiteral("InvoiceDetailHeader::reprint")); });
  top->addWidget(reprint_);
  close_ = new QPushButton(this);
  close_->setObjectName(QStringLiteral("detailClose"));
  close_->setIcon(appIcon(AppIcon::close, t.scheme.onSurface, 20));
  close_->setToolTip(QStringLiteral("Cerrar"));
  close_->setFlat(true);
  close_->setCursor(Qt::PointingHandCursor);
  close_->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; padding: 6px; }"));
  connect(close_, &QPushButton::clicked, this, [this] { closeDialog(this); });
  top->addWidget(close_);
  column->addLayout(top);

  auto* facts = new QHBoxLayout;
  facts->setSpacing(6);
  const QColor muted = t.semantic.muted;
  // Captures by reference, which is fine because it is called only while the constructor runs.
  auto dot = [&] {
    auto* d = new QLabel(QStringLiteral("•"), this);
    d->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(muted)));
    return d;
  };
  facts->addWidget(detailIcon(AppIcon::calendar, muted, 16, this));
  date_ = new QLabel(invoice.date.toString(QStringLiteral("dd/MM/yyyy")), this);
  facts->addWidget(date_);
  facts->addWidget(dot());
  facts->addWidget(detailIcon(AppIcon::schedule, muted, 16, this));
  // A 12-hour clock with the AM/PM marker of the default ("en_US") locale.
  time_ = new QLabel(
      QLocale(QLocale::English, QLocale::UnitedStates).toString(invoice.date.time(), QStringLiteral("hh:mm AP")), this);
  facts->addWidget(time_);
  facts->addWidget(dot());
  auto* chip = new QFrame(this);
  chip->setObjectName(QStringLiteral("customerChip"));
  chip->setStyleSheet(
      QStringLiteral("#customerChip { background: %1; border-radius: 10px; }").arg(cssColor(t.semantic.subtleFill)));
  auto* chipRow = new QHBoxLayout(chip);
  chipRow->setContentsMargins(8, 3, 10, 3);
  chipRow->setSpacing(4);
  chipRow->addWidget(detailIcon(AppIcon::person, muted, 14, chip));
  // The customer name is optional; a sale without one shows the general customer text in place of
  // the prefixed name.
  customer_ = new QLabel(invoice.customerName ? QStringLiteral("Cliente: ") + *invoice.customerName
                                              : QStringLiteral("Cliente General"),
                         chip);
  chipRow->addWidget(customer_);
  facts->addWidget(chip);
  facts->addStretch(1);
  column->addLayout(facts);

  auto* heading = new QLabel(QStringLiteral("Detalle de productos"), this);
  heading->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 700; padding-top: 8px;"));
  column->addWidget(heading);
}

QString InvoiceDetailHeader::titleText() const { return title_->text(); }
QString InvoiceDetailHeader::dateText() const { return date_->text(); }
QString InvoiceDetailHeader::timeText() const { return time_->text(); }
QString InvoiceDetailHeader::customerText() const { return customer_->text(); }

QCoro::Task<void> InvoiceDetailHeader::reprint() {
  QPointer<InvoiceDetailHeader> self(this);
  showSnackBar(this, QStringLiteral("Reimprimiendo..."), SnackBarRole::info, 1000);
  // A refusal or failure is said even when the header is gone by then.
  auto printing =
      InvoiceReprintService::reprint(QPointer<QObject>(this), invoiceId_, ref_,
                                     [host = QPointer<SnackBarHost>(SnackBarHost::of(this))](QString message) {
                                       // The host is looked up while the header still exists and
                                       // captured by itself, so the callback does not reach
                                       // through the header. The QPointer turns null if the host
                                       // is destroyed first.
                                       showSnackBar(host, message, SnackBarRole::red);
                                     });
  // Nothing follows the wait, so no member is touched after the header may have gone.
  co_await std::move(printing);
}

// ---- products ---------------------------------------------------------------------

InvoiceProductList::InvoiceProductList(Ref ref, qint64 invoiceId, QWidget* parent)
    : QWidget(parent), ref_(ref), invoiceId_(invoiceId) {
  const AppTheme& t = AppTheme::current();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 0, 24, 0);
  column->setSpacing(6);
  auto* titles = new QHBoxLayout;
  const QString titleStyle =
      QStringLiteral("color: %1; font-size: 12px; font-weight: 700;").arg(cssColor(t.semantic.muted));
  auto addTitle = [&](const QString& text, int stretch, Qt::Alignment align) {
    auto* l = new QLabel(text, this);
    l->setStyleSheet(titleStyle);
    l->setAlignment(align | Qt::AlignVCenter);
    titles->addWidget(l, stretch);
  };
  // The stretches 2, 5 and 3 are repeated by the cells of each row in refresh. They share out the
  // width as roughly 20, 50 and 30 percent, and both places must change together or the titles
  // drift off their columns.
  addTitle(QStringLiteral("CANT."), 2, Qt::AlignHCenter);
  addTitle(QStringLiteral("DESCRIPCIÓN"), 5, Qt::AlignLeft);
  addTitle(QStringLiteral("TOTAL"), 3, Qt::AlignRight);
  column->addLayout(titles);
  column->addWidget(hairline(this, t.semantic.hairline));

  stack_ = new AsyncPage(28, 3, this);
  stack_->messageLabel()->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(t.scheme.error)));
  // An extra page in the stack for an invoice that loaded without lines, kept apart from the
  // message page, whose label is styled in the error colour.
  empty_ = new QWidget(stack_);
  auto* emptyColumn = new QVBoxLayout(empty_);
  emptyColumn->addStretch(1);
  emptyColumn->addWidget(detailIcon(AppIcon::receiptLong, t.semantic.muted, 40, empty_), 0, Qt::AlignHCenter);
  auto* emptyText = new QLabel(QStringLiteral("Sin productos"), empty_);
  emptyText->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(t.semantic.muted)));
  emptyColumn->addWidget(emptyText, 0, Qt::AlignHCenter);
  emptyColumn->addStretch(1);
  stack_->addWidget(empty_);
  auto* scroll = new QScrollArea(stack_);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* list = new QWidget(scroll);
  auto* listColumn = new QVBoxLayout(list);
  listColumn->setContentsMargins(0, 0, 0, 0);
  listColumn->setSpacing(0);
  // Rows go into a nested layout of their own, with the stretch after it in the outer one. Refresh
  // can then append freely while the stretch stays last and keeps a short list at the top.
  rows_ = new QVBoxLayout;
  rows_->setSpacing(0);
  listColumn->addLayout(rows_);
  listColumn->addStretch(1);
  scroll->setWidget(list);
  stack_->setContent(scroll);
  column->addWidget(stack_, 1);

  items_ = ref_.listen<FutureNotifier<std::vector<InvoiceItemWithProduct>>>(invoiceItemWithProductProvider(invoiceId_),
                                                                            [this](auto&) { refresh(); });
  // Shows the state the provider already holds, without waiting for its next change.
  refresh();
}

// Empty outside the error state, so a text left in the label by an earlier failure is not
// reported.
QString InvoiceProductList::messageText() const {
  return mode_ == QLatin1String("error") ? stack_->messageLabel()->text() : QString();
}

void InvoiceProductList::refresh() {
  const AppTheme& t = AppTheme::current();
  const auto& state = ref_.read(invoiceItemWithProductProvider(invoiceId_)).state();
  // Cleared before the state is examined, so the error, loading and empty branches leave no rows
  // or line texts from an earlier result.
  clearWidgets(rowWidgets_);
  lines_.clear();
  // Tested before the value, so an error is shown even if the state still holds earlier items.
  if (const AsyncError* e = state.errorOrNull()) {
    mode_ = QStringLiteral("error");
    stack_->showMessage(QStringLiteral("Error: ") + userErrorText(*e));
    return;
  }
  const auto* items = state.valueOrNull();
  // Neither an error nor a value means the items are still on their way. An empty list is a value
  // and is handled separately below.
  if (!items) {
    mode_ = QStringLiteral("loading");
    stack_->showLoading();
    return;
  }
  if (items->empty()) {
    mode_ = QStringLiteral("empty");
    stack_->setCurrentWidget(empty_);
    return;
  }
  mode_ = QStringLiteral("list");
  // A nested layout reports the widget that its outermost layout is set on, so this is the widget
  // inside the scroll area.
  QWidget* host = rows_->parentWidget();
  QColor tint = t.scheme.primary;
  // One tenth opacity, about 26 on the 0 to 255 scale that alpha() returns. The channels are
  // written out as rgba below so that the style sheet receives the opacity too.
  tint.setAlphaF(0.10f);
  for (const InvoiceItemWithProduct& item : *items) {
    auto* row = new QWidget(host);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 10, 0, 10);
    auto* qty = new QLabel(QString::number(item.quantity), row);
    qty->setAlignment(Qt::AlignCenter);
    qty->setMinimumWidth(36);
    qty->setStyleSheet(QStringLiteral("background: rgba(%1,%2,%3,%4); color: %5; border-radius: 6px; padding: 4px; "
                                      "font-weight: 700;")
                           .arg(tint.red())
                           .arg(tint.green())
                           .arg(tint.blue())
                           .arg(tint.alpha())
                           .arg(cssColor(t.scheme.primary)));
    // Stretches on both sides centre the badge and keep its tinted background close to the number
    // instead of filling the whole column.
    auto* qtyBox = new QHBoxLayout;
    qtyBox->addStretch(1);
    qtyBox->addWidget(qty);
    qtyBox->addStretch(1);
    line->addLayout(qtyBox, 2);
    auto* name = new QLabel(item.productName, row);
    name->setWordWrap(true);
    // Allows two wrapped lines plus two spare pixels: with a line spacing of 16 the limit is 16 *
    // 2 + 2 = 34. Longer names are cut off there.
    name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 2);
    line->addWidget(name, 5);
    const QString total = formatCurrency(ref_, item.total);
    auto* amount = new QLabel(total, row);
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    amount->setStyleSheet(QStringLiteral("font-weight: 700;"));
    line->addWidget(amount, 3);
    rows_->addWidget(row);
    rowWidgets_.append(row);
    auto* sep = hairline(host, t.semantic.hairline);
    rows_->addWidget(sep);
    // Separators are recorded like rows, otherwise they would survive clearWidgets and pile up
    // with each refresh.
    rowWidgets_.append(sep);
    // A plain-text copy of the row, with quantity, name and formatted total joined by bars, so 2
    // of "Pan" starts with "2|Pan|". The total is the same string the label shows.
    lines_ << QString::number(item.quantity) + u'|' + item.productName + u'|' + total;
  }
  stack_->showContent();
}

// ---- payments -----------------------------------------------------------------------

InvoicePaymentSummary::InvoicePaymentSummary(Ref ref, const InvoiceModel& invoice, QWidget* parent)
    : QWidget(parent), ref_(ref), invoice_(invoice) {
  const AppTheme& t = AppTheme::current();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 14, 24, 6);
  column->setSpacing(8);
  auto* totalRow = new QHBoxLayout;
  auto* totalLabel = new QLabel(QStringLiteral("Total Venta"), this);
  totalLabel->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700;"));
  totalRow->addWidget(totalLabel, 1);
  total_ = new QLabel(this);
  total_->setStyleSheet(
      QStringLiteral("font-size: 24px; font-weight: 800; color: %1;").arg(cssColor(t.scheme.primary)));
  totalRow->addWidget(total_);
  column->addLayout(totalRow);
  column->addWidget(hairline(this, t.semantic.hairline));
  rows_ = new QVBoxLayout;
  rows_->setSpacing(4);
  column->addLayout(rows_);
  changeDivider_ = hairline(this, t.semantic.hairline);
  column->addWidget(changeDivider_);
  auto* changeRow = new QHBoxLayout;
  changeLabel_ = new QLabel(QStringLiteral("Cambio"), this);
  changeRow->addWidget(changeLabel_, 1);
  change_ = new QLabel(this);
  changeRow->addWidget(change_);
  column->addLayout(changeRow);

  // Method names and money texts are resolved during refresh, so a change in either provider
  // rebuilds the rows instead of leaving old texts on screen.
  methods_ = ref_.listen<PaymentMethodNotifier>(paymentMethodProvider, [this](auto&) { refresh(); });
  settings_ = ref_.listen<GeneralSettingsNotifier>(generalSettingsProvider, [this](auto&) { refresh(); });
  // Until setPayments is called the list is empty, so this first pass shows the total and the text
  // for no payments.
  refresh();
}

// Replaces the whole list rather than adding to it, so calling it again does not duplicate rows.
void InvoicePaymentSummary::setPayments(const QList<PaymentModel>& payments) {
  payments_ = payments;
  refresh();
}

QString InvoicePaymentSummary::totalText() const { return total_->text(); }
QString InvoicePaymentSummary::changeText() const { return change_->text(); }

// Rebuilds everything from the invoice copy and the current payments. It may run often, since both
// listeners and setPayments end up here, so it has to leave the same result when repeated.
void InvoicePaymentSummary::refresh() {
  const AppTheme& t = AppTheme::current();
  total_->setText(formatCurrency(ref_, invoice_.total));
  clearWidgets(rowWidgets_);
  paymentTexts_.clear();
  const PaymentMethodNotifier& methods = ref_.read(paymentMethodProvider);
  // Also the state before the payments have arrived. The placeholder joins rowWidgets_ so that the
  // next refresh removes it when real rows come.
  if (payments_.isEmpty()) {
    auto* none = new QLabel(QStringLiteral("Sin pagos registrados"), this);
    none->setStyleSheet(QStringLiteral("color: %1; font-style: italic;").arg(cssColor(t.semantic.muted)));
    rows_->addWidget(none);
    rowWidgets_.append(none);
    paymentTexts_ << none->text();
  }
  for (const PaymentModel& p : payments_) {
    // A method the provider cannot name falls back to its id, so id 7 shows as "Método 7" and the
    // payment is still listed.
    const QString name = methods.nameOf(p.methodId).value_or(QStringLiteral("Método ") + QString::number(p.methodId));
    const QString amount = formatCurrency(ref_, p.amount);
    auto* row = new QWidget(this);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(new QLabel(name, row), 1);
    line->addWidget(new QLabel(amount, row));
    rows_->addWidget(row);
    rowWidgets_.append(row);
    paymentTexts_ << name + u'|' + amount;
  }
  const double change = changeGiven(payments_);
  // Strictly greater than zero: exact payment leaves the change row muted and the divider in its
  // usual colour, while any positive change turns label, amount and divider to the success colour.
  changeHighlighted_ = change > 0;
  const QColor color = changeHighlighted_ ? t.semantic.success : t.semantic.muted;
  QColor divider = changeHighlighted_ ? t.semantic.success : t.semantic.hairline;
  changeDivider_->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(divider)));
  change_->setText(formatCurrency(ref_, change));
  const QString style = QStringLiteral("font-size: 16px; font-weight: 700; color: %1;").arg(cssColor(color));
  change_->setStyleSheet(style);
  changeLabel_->setStyleSheet(style);
}

// ---- actions ----------------------------------------------------------------------

InvoiceActionButtons::InvoiceActionButtons(Ref ref, const InvoiceModel& invoice, QWidget* parent)
    : QWidget(parent), ref_(ref), invoice_(invoice) {
  const AppTheme& t = AppTheme::current();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 6, 24, 20);
  // A voided invoice gets a notice in place of the button. The early return also skips the auth
  // listener, leaving nothing to refresh. The check is made once, on the copy taken at
  // construction.
  if (invoice_.isVoided()) {
    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("voidedBox"));
    box->setStyleSheet(
        QStringLiteral("#voidedBox { background: %1; border-radius: 12px; }").arg(cssColor(t.semantic.subtleFill)));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(14, 12, 14, 12);
    row->addStretch(1);
    row->addWidget(detailIcon(AppIcon::block, t.semantic.muted, 20, box));
    auto* text = new QLabel(QStringLiteral("Venta anulada"), box);
    text->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(cssColor(t.semantic.muted)));
    row->addWidget(text);
    row->addStretch(1);
    column->addWidget(box);
    return;
  }
  void_ = new QPushButton(QStringLiteral("Anular Factura"), this);
  void_->setObjectName(QStringLiteral("voidInvoiceButton"));
  void_->setMinimumHeight(48);
  void_->setCursor(Qt::PointingHandCursor);
  connect(void_, &QPushButton::clicked, this,
          [this] { detach(onVoidTap(), QStringLiteral("InvoiceActionButtons::onVoidTap")); });
  column->addWidget(void_);
  // Signing in or out while the sheet is open can change the permission, so the button's look and
  // locked_ follow the session.
  auth_ = ref_.listen<AuthNotifier>(authProvider, [this](auto&) { refresh(); });
  refresh();
}

void InvoiceActionButtons::refresh() {
  // No button was built for a voided invoice.
  if (!void_) return;
  const AppTheme& t = AppTheme::current();
  // The button stays clickable when locked. The flag changes its look and tells onVoidTap to go
  // through the unlock dialog first.
  locked_ = !ref_.read(authProvider).state().can(kCanVoid);
  if (locked_) {
    void_->setIcon(appIcon(AppIcon::lock, t.semantic.muted, 20));
    void_->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; "
                       "border-radius: 12px; font-weight: 700; }")
            .arg(cssColor(t.semantic.subtleFill), cssColor(t.semantic.muted), cssColor(t.semantic.hairline)));
  } else {
    QColor tint = t.scheme.error;
    tint.setAlphaF(0.10f);
    void_->setIcon(appIcon(AppIcon::block, t.scheme.error, 20));
    // The marker %5 appears twice, and a single arg call fills both, so text and border share the
    // colour.
    void_->setStyleSheet(QStringLiteral("QPushButton { background: rgba(%1,%2,%3,%4); color: %5; border: 1px solid %5; "
                                        "border-radius: 12px; font-weight: 700; }")
                             .arg(tint.red())
                             .arg(tint.green())
                             .arg(tint.blue())
                             .arg(tint.alpha())
                             .arg(cssColor(t.scheme.error)));
  }
}

QCoro::Task<void> InvoiceActionButtons::onVoidTap() {
  QPointer<InvoiceActionButtons> self(this);
  // The permission is passed as it stands at the tap; a session change during the dialogs does not
  // alter this run.
  auto flow =
      unlockConfirmAndVoid(ref_, QPointer<QWidget>(this), invoice_.id, !locked_, QStringLiteral("¿Anular Factura #"));
  const bool voided = co_await std::move(flow);
  // The sheet stays open after a refusal or failure, so the user can try again. The self check
  // comes before any use of this, since the sheet may have been closed during the flow.
  if (!voided || !self) co_return;
  closeDialog(this);
  showSnackBar(this, QStringLiteral("Venta anulada correctamente"), SnackBarRole::error);
}

// ---- panel ------------------------------------------------------------------------------

EditModalContent::EditModalContent(Ref ref, const InvoiceModel& invoice, double widthFactor, QWidget* parent)
    : QFrame(parent), ref_(ref), invoice_(invoice), widthFactor_(widthFactor) {
  setObjectName(QStringLiteral("EditModalContent"));
  const AppTheme& t = AppTheme::current();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The sections are built from the panel's own copy of the invoice, so the one passed in need not
  // outlive the constructor.
  header_ = new InvoiceDetailHeader(ref_, invoice_, this);
  column->addWidget(header_);
  products_ = new InvoiceProductList(ref_, invoice_.id, this);
  // The only section with a stretch: it takes the height the others leave and scrolls inside it,
  // which keeps total and action button in view.
  column->addWidget(products_, 1);
  column->addWidget(hairline(this, t.semantic.hairline, 3));
  summary_ = new InvoicePaymentSummary(ref_, invoice_, this);
  column->addWidget(summary_);
  column->addWidget(hairline(this, t.semantic.hairline));
  actions_ = new InvoiceActionButtons(ref_, invoice_, this);
  column->addWidget(actions_);
}

// Takes the host's full height and a share of its width: 1200 wide with a factor of 0.5 gives 600,
// and fractions are cut off. Without a parent, 1440 by 900 stands in for the host.
QSize EditModalContent::sizeHint() const {
  const QWidget* host = parentWidget();
  const int width = host ? host->width() : 1440;
  return {int(width * widthFactor_), host ? host->height() : 900};
}

void EditModalContent::showEvent(QShowEvent* event) {
  QFrame::showEvent(event);
  // A later show event must not start a second load.
  if (loadStarted_) return;
  loadStarted_ = true;
  QPointer<EditModalContent> self(this);
  // A zero timer lets the show event finish before loading starts. The sheet may be closed before
  // it fires, hence the check inside.
  QTimer::singleShot(0, this, [self] {
    if (self) detach(self->loadPayments(), QStringLiteral("EditModalContent::loadPayments"));
  });
}

QCoro::Task<void> EditModalContent::loadPayments() {
  QPointer<EditModalContent> self(this);
  // Ref and id are copied into the coroutine, so neither has to be read through this after the
  // wait.
  Ref ref = ref_;
  const qint64 id = invoice_.id;
  auto loading = ref.read(paymentProvider).loadPaymentsByInvoice(id);
  co_await std::move(loading);
  if (!self || !ref.isValid()) co_return;
  // The load leaves its result in the provider's state, keyed by invoice, so it is picked up from
  // there. An id without an entry yields an empty list, which the summary shows as no payments.
  payments_ = ref.read(paymentProvider).state().paymentsByInvoice.value(id);
  paymentsLoaded_ = true;
  summary_->setPayments(payments_);
}

void EditModalContent::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // As a QRectF, right() and bottom() are the true edges, whereas those of a QRect fall one pixel
  // short.
  const QRectF r = rect();
  QPainterPath path;
  const qreal radius = 20;
  // Rounded on the left only: the right edge meets the window's.
  path.moveTo(r.right(), r.top());
  path.lineTo(r.left() + radius, r.top());
  // The control point is the corner itself, so the curve starts 20 points along one edge and ends
  // 20 points along the other. The area outside it is left unpainted.
  path.quadTo(r.left(), r.top(), r.left(), r.top() + radius);
  path.lineTo(r.left(), r.bottom() - radius);
  path.quadTo(r.left(), r.bottom(), r.left() + radius, r.bottom());
  path.lineTo(r.right(), r.bottom());
  path.closeSubpath();
  p.fillPath(path, AppTheme::current().semantic.surfaceRaised);
}

PopupOptions editModalOptions() {
  // Starts from the shared side sheet settings and overrides just the fields below, so changes to
  // the others carry over to this sheet.
  PopupOptions o = sideSheetOptions();
  o.barrierColor = QColor(0, 0, 0, 102);  // black at 40 %
  o.name = QStringLiteral("Editar venta");
  o.entranceMs = 350;
  o.slideFromEnd = true;
  return o;
}

void showEditModal(Ref ref, const InvoiceModel& invoice) {
  Navigator* root = appNavigatorKey.currentState();
  // The factor is fixed when the sheet opens. The panel applies it to its host's width in
  // sizeHint, so a later resize changes the width but not the proportion.
  const double factor = editModalWidthFactor(root ? root->width() : 1440);
  QCoro::Task<std::any> shown = showPopup(nullptr, new EditModalContent(ref, invoice, factor), editModalOptions());
  // Returns without waiting for the sheet to close; the popup's result is not used.
  detach(std::move(shown), QStringLiteral("showEditModal"));
}

#include "moc_invoice_detail_view.cpp"

/*
 * Shows a dialog that records a payment against one open credit invoice. The amount typed, the
 * list of payment methods and the state of the register all feed one refresh step, which
 * recomputes what is visible and enabled. That step runs on each edit of the amount, on each
 * notification from the two subscribed providers, and around a payment. Confirming starts a
 * coroutine that hands the raw text, the chosen method and a receipt callback to
 * processDebtPayment, then closes the dialog or re-enables it according to the outcome. Callers
 * await the static open function, which yields true once a payment was recorded.
 */
#include "ui/receivables/invoice_payment_dialog.h"

#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "services/receivables/payment_pdf.h"
#include "state/register/fiscal_closure_provider.h"
#include "state/sale/payment_method_provider.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/snack_bar_host.h"
#include "state/receivables/debt_payment.h"
#include "state/shell/format_currency.h"
#include "state/printing/print_output_provider.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/key_focus.h"
#include "ui/widgets/keyboard_floating_field.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace receivables {

namespace {

// All parameters are taken by value, so they live in the coroutine's frame and stay valid across
// the await, even once the dialog and the callback that started it are gone. The window is held as
// a QPointer because it too may be destroyed while printing.
QCoro::Task<void> printReceipt(QPointer<QWidget> owner, PrintOutput output, PaymentReceiptInput input,
                               BillingPreviewModel design) {
  auto task = PaymentPrinterHelper::printPayment(
      PrintContext::of(owner, snackBarSink(owner, SnackBarRole::red)).to(std::move(output)), std::move(input),
      std::move(design));
  co_await std::move(task);
}

}  // namespace

// Order matters here: refresh() dereferences the warning, amount, method and confirm widgets, so
// the subscriptions and the first refresh come after all of them are built.
InvoicePaymentDialog::InvoicePaymentDialog(Ref ref, InvoiceModel invoice, QString customerName, QWidget* parent)
    : QWidget(parent), ref_(ref), invoice_(std::move(invoice)), customerName_(std::move(customerName)) {
  setObjectName(QStringLiteral("InvoicePaymentDialog"));
  setAttribute(Qt::WA_StyledBackground);
  const AppTheme& t = AppTheme::current();
  setStyleSheet(
      QStringLiteral("#InvoicePaymentDialog{background:%1;border-radius:20px;}").arg(t.scheme.surface.name()));
  setFixedWidth(400);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 20, 24, 24);
  column->setSpacing(12);

  auto* head = new QHBoxLayout;
  auto* title = new QLabel(QStringLiteral("Registrar Abono"), this);
  title->setProperty("textRole", "titleLarge");
  head->addWidget(title, 1);
  auto* close = new QPushButton(this);
  close->setIcon(appIcon(AppIcon::close, t.scheme.onSurface, 20));
  close->setFixedSize(32, 32);
  close->setFlat(true);
  // Closes without a value, unlike the recorded branch of processPayment, which passes true.
  connect(close, &QPushButton::clicked, this, [this] { closeDialog(this); });
  head->addWidget(close);
  column->addLayout(head);

  warning_ = new QFrame(this);
  warning_->setObjectName(QStringLiteral("noRegister"));
  // The warning colour gets an alpha of 40 out of 255 for a faint tint. HexArgb is needed because
  // the default name() drops the alpha and would give a solid background.
  warning_->setStyleSheet(
      QStringLiteral("#noRegister{background:%1;border-radius:10px;}")
          .arg(QColor(t.semantic.warning.red(), t.semantic.warning.green(), t.semantic.warning.blue(), 40)
                   .name(QColor::HexArgb)));
  auto* warningRow = new QHBoxLayout(warning_);
  auto* warningIcon = new QLabel(warning_);
  warningIcon->setPixmap(appIconPixmap(AppIcon::warning, t.semantic.warning, 20));
  warningRow->addWidget(warningIcon);
  auto* warningText =
      new QLabel(QStringLiteral("Debe abrir una caja primero para poder registrar el ingreso de este abono."),
                 warning_);
  warningText->setWordWrap(true);
  warningRow->addWidget(warningText, 1);
  column->addWidget(warning_);

  auto* box = new QFrame(this);
  box->setObjectName(QStringLiteral("invoiceBox"));
  box->setStyleSheet(
      QStringLiteral("#invoiceBox{background:%1;border-radius:12px;}").arg(t.semantic.surfaceRaised.name()));
  auto* boxRow = new QHBoxLayout(box);
  auto* who = new QVBoxLayout;
  auto* number = new QLabel(QStringLiteral("Factura #") + QString::number(invoice_.id), box);
  number->setStyleSheet(QStringLiteral("font-weight:bold;"));
  who->addWidget(number);
  who->addWidget(new QLabel(customerName_, box));
  boxRow->addLayout(who, 1);
  auto* owed = new QVBoxLayout;
  auto* owedTitle = new QLabel(QStringLiteral("Saldo Pendiente"), box);
  owedTitle->setAlignment(Qt::AlignRight);
  owed->addWidget(owedTitle);
  auto* balance = new QLabel(formatCurrency(ref_, invoice_.balance), box);
  balance->setAlignment(Qt::AlignRight);
  balance->setStyleSheet(QStringLiteral("color:%1;font-weight:bold;").arg(t.scheme.error.name()));
  owed->addWidget(balance);
  boxRow->addLayout(owed);
  column->addWidget(box);

  column->addWidget(new QLabel(QStringLiteral("Monto a abonar:"), this));
  // The builder may make more than one editor. The first becomes amount_, the one the rest of the
  // dialog reads; a later one only copies its text into amount_, whose own textChanged then runs
  // refresh(). The builder must have run once before the end of the constructor, since refresh()
  // uses amount_ unchecked.
  auto* field = new KeyboardFloatingField(
      ref_,
      [this](QWidget* p) {
        auto* edit = new QLineEdit(p);
        edit->setPlaceholderText(QStringLiteral("Monto a abonar"));
        edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        edit->setMinimumHeight(44);
        edit->addAction(appIcon(AppIcon::payments, AppTheme::current().semantic.muted, 20), QLineEdit::LeadingPosition);
        if (!amount_) {
          amount_ = edit;
          connect(edit, &QLineEdit::textChanged, this, [this] { refresh(); });
        } else {
          QPointer<QLineEdit> main = amount_;
          // With the main editor as context object, Qt drops this connection when that editor is
          // destroyed. The comparison avoids a needless setText, which would move the cursor to
          // the end.
          connect(edit, &QLineEdit::textChanged, main, [main](const QString& t) {
            if (main && main->text() != t) main->setText(t);
          });
        }
        return edit;
      },
      QStringLiteral("Monto a abonar"), false, this);
  column->addWidget(field);
  exceeds_ = new QLabel(QStringLiteral("El abono supera el saldo pendiente."), this);
  exceeds_->setStyleSheet(QStringLiteral("color:%1;").arg(t.scheme.error.name()));
  column->addWidget(exceeds_);

  column->addWidget(new QLabel(QStringLiteral("Método de pago:"), this));
  method_ = new QComboBox(this);
  method_->setMinimumHeight(44);
  method_->setPlaceholderText(QStringLiteral("Seleccione..."));
  column->addWidget(method_);
  methodsLoading_ = new QLabel(QStringLiteral("Cargando métodos de pago..."), this);
  column->addWidget(methodsLoading_);

  confirm_ = new QPushButton(QStringLiteral("CONFIRMAR ABONO"), this);
  confirm_->setFixedHeight(50);
  confirm_->setCursor(Qt::PointingHandCursor);
  confirm_->setStyleSheet(
      QStringLiteral("QPushButton{background:%1;color:white;font-weight:bold;border:none;border-radius:12px;}"
                     "QPushButton:disabled{background:%2;color:%3;}")
          .arg(t.semantic.success.name(), t.semantic.success.lighter(150).name(),
               QColor(255, 255, 255, 150).name(QColor::HexArgb)));
  connect(confirm_, &QPushButton::clicked, this,
          [this] { detach(processPayment(), QStringLiteral("InvoicePaymentDialog::processPayment")); });
  column->addWidget(confirm_);

  // Both callbacks capture this, so the subscriptions are kept as members of the dialog.
  closures_ = ref_.listen<FiscalClosureNotifier>(fiscalClosureProvider, [this](FiscalClosureNotifier&) { refresh(); });
  methods_ = ref_.listen<PaymentMethodNotifier>(paymentMethodProvider, [this](PaymentMethodNotifier&) { refresh(); });
  refresh();
  startTypingIn(this, amount_);
}

// A closure with id 0 counts as no open register, just like an absent one.
bool InvoicePaymentDialog::registerOpen() const {
  const auto& open = ref_.read(fiscalClosureProvider).state().openClosure;
  return open && open->id != 0;
}

QList<PaymentMethodModel> InvoicePaymentDialog::offered() const {
  return offeredMethods(ref_.read(paymentMethodProvider).state().methods);
}

// Derives the whole display from current state, so it can be called at any time and repeatedly.
// With a balance of 1000, typing 1000 is valid, 1000.01 shows the excess message, and 0 shows no
// message but keeps the confirm button disabled.
void InvoicePaymentDialog::refresh() {
  const bool open = registerOpen();
  warning_->setVisible(!open);
  amount_->setEnabled(open);
  const double amount = typedAmount(amount_->text());
  const bool exceeds = amount > invoice_.balance;
  const bool valid = amount > 0 && amount <= invoice_.balance;
  exceeds_->setVisible(exceeds);
  const AppTheme& t = AppTheme::current();
  amount_->setStyleSheet(
      exceeds ? QStringLiteral("QLineEdit{color:%1;border:2px solid %1;border-radius:10px;padding:0 8px;}")
                    .arg(t.scheme.error.name())
              : QString());
  // The list of methods, kept when it did not change (the choice stays).
  const QList<PaymentMethodModel> methods = offered();
  QList<qint64> shown;
  for (int i = 0; i < method_->count(); ++i) shown << method_->itemData(i).toLongLong();
  QList<qint64> wanted;
  for (const PaymentMethodModel& m : methods) wanted << m.id;
  // Ids are compared in order. On a difference the choice is saved before clear() discards it,
  // then looked up by id: with 1, 2 listed and 2 chosen, a new list 2, 3 selects index 0. If the
  // chosen id is gone, findData gives -1 and nothing is selected.
  if (shown != wanted) {
    const QVariant chosen = method_->currentData();
    method_->clear();
    for (const PaymentMethodModel& m : methods) method_->addItem(m.name, QVariant::fromValue<qint64>(m.id));
    method_->setCurrentIndex(chosen.isValid() ? method_->findData(chosen) : -1);
  }
  const bool loading = ref_.read(paymentMethodProvider).state().isLoading;
  methodsLoading_->setVisible(loading);
  method_->setVisible(!loading);
  method_->setEnabled(open);
  // A missing payment method does not disable the button; pressing it then leads to
  // processDebtPayment with an empty methodId.
  confirm_->setEnabled(open && !processing_ && valid);
  confirm_->setText(processing_ ? QStringLiteral("Procesando...") : QStringLiteral("CONFIRMAR ABONO"));
}

QCoro::Task<void> InvoicePaymentDialog::processPayment() {
  // Stops a second press from starting another payment while one is awaited.
  if (processing_) co_return;
  QPointer<InvoicePaymentDialog> self(this);
  const QVariant chosen = method_->currentData();
  std::optional<qint64> methodId;
  if (chosen.isValid()) methodId = chosen.toLongLong();
  const QList<PaymentMethodModel> methods = offered();
  // Checked again inside; set only once a write can start.
  const bool ready = registerOpen() && roundedCents(typedAmount(amount_->text())) > 0 && methodId;
  // When not ready, processDebtPayment is still called, so that its outcome tells what was
  // lacking; the button just never shows the busy text.
  if (ready) {
    processing_ = true;
    refresh();
  }
  // The receipt finishes after the dialog closed: its failure is said over the window.
  QPointer<QWidget> owner(window());
  auto task = processDebtPayment(ref_, invoice_, customerName_, amount_->text(), methodId, methods,
                                 [owner, output = ref_.read(printOutputProvider)](PaymentReceiptInput in,
                                                                                  BillingPreviewModel design) {
                                   // The lambda is not a coroutine itself: it passes its captures
                                   // by value into printReceipt, so the print does not depend on
                                   // the lambda's lifetime. The output was read when the payment
                                   // started, so printing needs no ref_ later.
                                   return printReceipt(owner, output, std::move(in), std::move(design));
                                 });
  const DebtPaymentOutcome outcome = co_await std::move(task);
  // The dialog may have been destroyed during the await; no member may be touched before this
  // check.
  if (!self) co_return;
  processing_ = false;
  switch (outcome.kind) {
    case DebtPaymentOutcome::Kind::recorded:
      closeDialog(this, true);
      showSnackBar(this, outcome.message, SnackBarRole::success);
      co_return;
    case DebtPaymentOutcome::Kind::noMethod:
    case DebtPaymentOutcome::Kind::stale:
    case DebtPaymentOutcome::Kind::failed:
      showSnackBar(this, outcome.message, SnackBarRole::error);
      break;
    // No snack bar for these two: the refresh below updates the register warning and the excess
    // message in the dialog itself.
    case DebtPaymentOutcome::Kind::noRegister:
    case DebtPaymentOutcome::Kind::invalidAmount:
      break;
  }
  refresh();
}

QCoro::Task<std::optional<bool>> InvoicePaymentDialog::open(Ref ref, InvoiceModel invoice, QString customerName) {
  PopupOptions options = dialogOptions();
  // A click outside does not dismiss the dialog, so a half-entered payment is not lost that way.
  options.barrierDismissible = false;
  options.name = QStringLiteral("invoice-payment");
  auto task =
      showDialog<bool>(ref, new InvoicePaymentDialog(ref, std::move(invoice), std::move(customerName)), options);
  const std::optional<bool> result = co_await std::move(task);
  co_return result;
}

}  // namespace receivables

#include "moc_invoice_payment_dialog.cpp"

/*
 * Runs one form for both a new invoice and an edit of a listed one: editing_ decides which, and
 * refreshMode() redraws the form and the list from it. The list is taken from the provider of the
 * closing and rebuilt whole by rebuildList(). save() and remove() are coroutines that can outlive
 * the dialog, so they test a guarded pointer after a wait before they touch it. While saving_ is
 * set, the form, the row actions and Escape are out of use. Code that changes editing_ has to call
 * refreshMode() afterwards, or the screen keeps the old mode.
 */
#include "ui/register/accumulated_invoice_dialog.h"

#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "base/format/date_format.h"
#include "state/register/accumulated_invoices_provider.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/snack_bar_host.h"
#include "state/shell/format_currency.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/app_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using Invoices = std::vector<AccumulatedInvoice>;

// Read once, not followed (the settings do not change while it shows).
QString amountRead(Ref ref, double amount) { return formatCurrency(ref, amount); }

// A small square icon action; disabled without an action.
QToolButton* rowAction(const QString& label, AppIcon icon, QColor color, std::function<void()> action,
                       QWidget* parent) {
  // An empty function means "not now": the button keeps its place in the row, but it is faded,
  // disabled and left unconnected.
  auto* b = new QToolButton(parent);
  b->setToolTip(label);
  b->setAccessibleName(label);
  const bool on = static_cast<bool>(action);
  QColor faded = color;
  if (!on) faded.setAlphaF(0.4);
  b->setIcon(appIcon(icon, faded, 18));
  b->setFixedSize(32, 32);
  b->setEnabled(on);
  // HexArgb keeps the alpha of the tinted color; the plain name() gives only #rrggbb and would
  // paint a solid background.
  b->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 8px; }")
                       .arg(tint(color, on ? 26 : 12).name(QColor::HexArgb)));
  if (on) QObject::connect(b, &QToolButton::clicked, parent, [action] { action(); });
  return b;
}

}  // namespace

AccumulatedInvoiceDialog::AccumulatedInvoiceDialog(Ref ref, qint64 closureId, QWidget* parent)
    : RegisterDialogFrame(520, parent), ref_(ref), closureId_(closureId) {
  setObjectName(QStringLiteral("AccumulatedInvoiceDialog"));
  const AppTheme& t = AppTheme::current();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(22, 20, 22, 18);
  column->setSpacing(12);
  auto* head = new QHBoxLayout;
  auto* icon = new QLabel(this);
  icon->setPixmap(appIconPixmap(AppIcon::receiptLong, t.semantic.warning, 26, devicePixelRatioF()));
  head->addWidget(icon);
  head->addWidget(registerLabel(QStringLiteral("Facturas acumuladas"), "titleLarge", this, {}, true), 1);
  column->addLayout(head);
  auto* about =
      registerLabel(QStringLiteral("Facturas que se pagaron con dinero de un día anterior. No se restan de la caja: "
                                   "solo aparecen en el resumen mensual."),
                    "bodySmall", this, t.semantic.muted);
  about->setWordWrap(true);
  column->addWidget(about);
  listBox_ = new QWidget(this);
  listColumn_ = new QVBoxLayout(listBox_);
  listColumn_->setContentsMargins(0, 0, 0, 0);
  listColumn_->setSpacing(0);
  column->addWidget(listBox_);

  form_ = new QFrame(this);
  form_->setObjectName(QStringLiteral("accumulatedForm"));
  auto* formColumn = new QVBoxLayout(form_);
  formColumn->setContentsMargins(14, 12, 14, 12);
  heading_ = registerLabel(QString(), "titleSmall", form_, {}, true);
  // Set explicitly because refreshMode() puts a styled span in this label. Text taken from an
  // invoice must therefore be escaped before it goes in.
  heading_->setTextFormat(Qt::RichText);
  formColumn->addWidget(heading_);
  formColumn->addWidget(registerLabel(QStringLiteral("Monto"), "labelMedium", form_, t.semantic.muted));
  amount_ = new QLineEdit(form_);
  amount_->setPlaceholderText(QStringLiteral("0.00"));
  // The pattern limits the characters only: "1,50", "1.2.3" and an empty field all pass. Whether
  // the text is an amount is decided by readAccumulatedAmount() in save().
  amount_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,]*")), amount_));
  // textEdited fires for typing but not for setText(), so startEdit() and cancelEdit() clear the
  // error themselves.
  connect(amount_, &QLineEdit::textEdited, this, [this] { setError(QString()); });
  connect(amount_, &QLineEdit::returnPressed, this, [this] { description_->setFocus(); });
  formColumn->addWidget(amount_);
  formColumn->addWidget(
      registerLabel(QStringLiteral("Descripción (opcional)"), "labelMedium", form_, t.semantic.muted));
  description_ = new QLineEdit(form_);
  description_->setPlaceholderText(QStringLiteral("Ej: proveedor de pan"));
  description_->setMaxLength(120);
  connect(description_, &QLineEdit::returnPressed, this,
          [this] { detach(save(), QStringLiteral("AccumulatedInvoiceDialog::save")); });
  formColumn->addWidget(description_);
  error_ = registerLabel(QString(), "bodySmall", form_, t.scheme.error);
  error_->hide();
  formColumn->addWidget(error_);
  column->addWidget(form_);

  auto* buttons = new QHBoxLayout;
  left_ = new AppButton(QStringLiteral("Cerrar"), AppButtonVariant::secondary, this);
  // The mode is tested at the press, so nothing has to be reconnected when an edit starts or ends.
  left_->setOnPressed([this] {
    if (editing_)
      cancelEdit();
    else
      closeDialog(this);
  });
  save_ = new AppButton(QStringLiteral("Registrar"), AppButtonVariant::primary,
                        appIcon(AppIcon::check, t.scheme.onPrimary, 18), this);
  save_->setOnPressed([this] { detach(save(), QStringLiteral("AccumulatedInvoiceDialog::save")); });
  buttons->addWidget(left_, 1);
  buttons->addWidget(save_, 1);
  column->addLayout(buttons);

  // The callback ignores its argument: rebuildList() reads the provider itself, because it also
  // runs when only the mode has changed.
  subscription_ = ref_.listen<FutureNotifier<Invoices>>(
      accumulatedInvoicesProvider(closureId_), [this](auto&) { rebuildList(); }, true);
  refreshMode();
  // Waits one turn of the event loop, so the focus is set after the code that opens the dialog has
  // run. With amount_ as context the call is dropped if the field is gone by then.
  QTimer::singleShot(0, amount_, [this] { amount_->setFocus(); });
}

QCoro::Task<void> AccumulatedInvoiceDialog::show(Ref ref, qint64 closureId) {
  PopupOptions options = dialogOptions();
  options.escapeDismissible = false;  // Escape first leaves an edit
  options.name = QStringLiteral("accumulated-invoices");
  auto shown = showDialog<bool>(ref, new AccumulatedInvoiceDialog(ref, closureId), options);
  co_await std::move(shown);
}

// The rows hold no input of their own, so they can be thrown away at any change; what the user is
// typing lives in form_, which is not touched here.
void AccumulatedInvoiceDialog::rebuildList() {
  const AppTheme& t = AppTheme::current();
  clearLayout(listColumn_);
  listed_.clear();
  // The old label goes away with the layout. Without the reset, listHeaderText() would follow a
  // stale pointer when the list turns out empty and the function returns early.
  listHeader_ = nullptr;
  Invoices invoices;
  // When the provider holds no value, the list counts as empty and its box is hidden.
  if (const Invoices* held = ref_.read(accumulatedInvoicesProvider(closureId_)).state().valueOrNull()) invoices = *held;
  listBox_->setVisible(!invoices.empty());
  if (invoices.empty()) return;
  auto* header = new QWidget(listBox_);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(0, 0, 0, 6);
  headerRow->addWidget(registerLabel(QStringLiteral("Registradas en esta caja"), "labelLarge", header, {}, true), 1);
  // Invoices of 10, 20.5 and 4.5 give the header "3 · " followed by the formatted 35.
  double sum = 0;
  for (const auto& i : invoices) sum += i.amount;
  listHeader_ = registerLabel(QString::number(invoices.size()) + QStringLiteral(" · ") + formatCurrency(ref_, sum),
                              "labelMedium", header, t.semantic.muted);
  headerRow->addWidget(listHeader_);
  listColumn_->addWidget(header);
  for (const AccumulatedInvoice& invoice : invoices) {
    // Compared by id, so a second invoice with the same amount and description is not marked as
    // well.
    const bool edited = editing_ && editing_->id == invoice.id;
    auto* line = new QFrame(listBox_);
    line->setObjectName(QStringLiteral("accumulatedLine"));
    line->setStyleSheet(edited ? QStringLiteral("#accumulatedLine { background: %1; border-left: 3px solid %2; }")
                                     .arg(tint(t.semantic.warning, 26).name(QColor::HexArgb), t.semantic.warning.name())
                               : QStringLiteral("#accumulatedLine { border-top: 1px solid %1; }")
                                     .arg(t.semantic.hairline.name(QColor::HexArgb)));
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(8, 6, 4, 6);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    const QString description = invoice.description.value_or(QString()).trimmed();
    auto* d = registerLabel(description.isEmpty() ? QStringLiteral("Sin descripción") : description, "bodyMedium", line,
                            description.isEmpty() ? t.semantic.muted : QColor());
    texts->addWidget(d);
    listed_ << d->text();
    texts->addWidget(
        edited ? registerLabel(QStringLiteral("Editando…"), "bodySmall", line, t.semantic.warning, true)
               : registerLabel(formatDateTime(invoice.createdAt, u"h:mm a"), "bodySmall", line, t.semantic.muted));
    row->addLayout(texts, 1);
    row->addWidget(registerLabel(formatCurrency(ref_, invoice.amount), "bodyMedium", line, {}, true));
    // The actions run after this loop has ended and its vector is gone, so each one captures a
    // copy.
    const AccumulatedInvoice copy = invoice;
    std::function<void()> edit, drop;
    // During a save both functions stay empty, which rowAction() turns into disabled buttons: no
    // other edit or deletion can be started from the list while save() waits.
    if (!saving_) {
      edit = [this, copy] { startEdit(copy); };
      drop = [this, copy] { detach(remove(copy), QStringLiteral("AccumulatedInvoiceDialog::remove")); };
    }
    row->addWidget(rowAction(QStringLiteral("Editar"), AppIcon::edit, t.scheme.primary, edit, line));
    row->addWidget(rowAction(QStringLiteral("Eliminar"), AppIcon::trash, t.scheme.error, drop, line));
    listColumn_->addWidget(line);
  }
}

void AccumulatedInvoiceDialog::refreshMode() {
  const AppTheme& t = AppTheme::current();
  if (editing_) {
    form_->setStyleSheet(
        QStringLiteral("#accumulatedForm { background: %1; border: 2px solid %2; border-radius: 12px; }")
            .arg(tint(t.semantic.warning, 20).name(QColor::HexArgb), t.semantic.warning.name()));
    // This is HTML, so the amount and the description are escaped; a description such as "Pan <2>"
    // would otherwise be read as markup.
    QString text =
        QStringLiteral("<span style='background:%1; color:white; font-weight:700'>&nbsp;EDITANDO&nbsp;</span> "
                       "Factura de %2")
            .arg(t.semantic.warning.name(), formatCurrency(ref_, editing_->amount).toHtmlEscaped());
    const QString d = editing_->description.value_or(QString()).trimmed();
    if (!d.isEmpty()) text += QStringLiteral(" · ") + d.toHtmlEscaped();
    heading_->setText(text);
    left_->setText(QStringLiteral("Cancelar edición"));
    save_->setText(saving_ ? QStringLiteral("Guardando…") : QStringLiteral("Guardar cambios"));
  } else {
    form_->setStyleSheet(QStringLiteral("#accumulatedForm { border: 1px solid %1; border-radius: 12px; }")
                             .arg(t.semantic.hairline.name(QColor::HexArgb)));
    heading_->setText(QStringLiteral("Nueva factura"));
    left_->setText(QStringLiteral("Cerrar"));
    save_->setText(saving_ ? QStringLiteral("Guardando…") : QStringLiteral("Registrar"));
  }
  // The pointers have different types, so the element type of the list must be written out. A
  // disabled field cannot take the focus, which is why callers set the focus after this function
  // and not before.
  for (QWidget* w : std::initializer_list<QWidget*>{left_, save_, amount_, description_}) w->setEnabled(!saving_);
  rebuildList();
}

void AccumulatedInvoiceDialog::setError(const QString& text) {
  error_->setText(text);
  error_->setVisible(!text.isEmpty());
}

// isVisibleTo() asks whether the label would show along with the dialog, so the answer also holds
// before the dialog is on screen, where isVisible() is false.
QString AccumulatedInvoiceDialog::errorText() const { return error_->isVisibleTo(this) ? error_->text() : QString(); }
QString AccumulatedInvoiceDialog::heading() const {
  // Passing the label's HTML through a document gives the text as the user reads it: the tags
  // disappear and each &nbsp; becomes an ordinary space.
  QTextDocument doc;
  doc.setHtml(heading_->text());
  return doc.toPlainText();
}
QStringList AccumulatedInvoiceDialog::listedDescriptions() const { return listed_; }
QString AccumulatedInvoiceDialog::listHeaderText() const { return listHeader_ ? listHeader_->text() : QString(); }

// An update leaves the dialog open and returns it to a new invoice; an addition closes it with
// true. After a failure the fields and the mode stay, so the same save can be tried again.
QCoro::Task<void> AccumulatedInvoiceDialog::save() {
  // The button and Return in the description both lead here; a second call during the wait ends at
  // once.
  if (saving_) co_return;
  QPointer<AccumulatedInvoiceDialog> self(this);
  const Ref ref = ref_;
  // Read before saving_ is set, so a refused text leaves the form unlocked and ready for a
  // correction.
  const std::optional<double> amount = readAccumulatedAmount(amount_->text());
  if (!amount) {
    setError(QStringLiteral("Escriba el monto de la factura."));
    amount_->setFocus();
    co_return;
  }
  saving_ = true;
  setError(QString());
  refreshMode();
  const QString description = description_->text();
  try {
    if (editing_) {
      auto updating = updateAccumulatedInvoice(ref, *editing_, *amount, description);
      co_await std::move(updating);
      if (!self) co_return;
      // Must come before cancelEdit(), whose refreshMode() enables the form according to saving_
      // and which then gives amount_ the focus.
      saving_ = false;
      cancelEdit();
      showSnackBar(this, QStringLiteral("Factura acumulada actualizada."), SnackBarRole::success, 4000);
    } else {
      auto adding = addAccumulatedInvoice(ref, closureId_, description, *amount);
      co_await std::move(adding);
      if (!self) co_return;
      // saving_ stays set on this path, so the form remains locked while the dialog goes away.
      closeDialog(this, true);
      showSnackBar(this,
                   QStringLiteral("Factura acumulada de ") + amountRead(ref, *amount) + QStringLiteral(" registrada."),
                   SnackBarRole::success, 4000);
    }
  } catch (...) {
    if (self) {
      saving_ = false;
      refreshMode();
      setError(QStringLiteral("No se pudo guardar la factura acumulada."));
    }
  }
}

void AccumulatedInvoiceDialog::startEdit(const AccumulatedInvoice& invoice) {
  editing_ = invoice;
  setError(QString());
  // Two decimals with a point whatever the system locale: 1234.5 is shown as "1234.50". It is
  // selected below, so typing replaces it.
  amount_->setText(QString::number(invoice.amount, 'f', 2));
  description_->setText(invoice.description.value_or(QString()));
  refreshMode();
  amount_->setFocus();
  amount_->selectAll();
}

// Also ends a successful update and the removal of the invoice being edited, so it empties the
// fields as well as the mode.
void AccumulatedInvoiceDialog::cancelEdit() {
  editing_.reset();
  setError(QString());
  amount_->clear();
  description_->clear();
  refreshMode();
  amount_->setFocus();
}

// The invoice is taken by value because the row that started the removal may be rebuilt, and its
// copy lost, while this coroutine waits. With confirmed set, the question is skipped.
QCoro::Task<void> AccumulatedInvoiceDialog::remove(AccumulatedInvoice invoice, bool confirmed) {
  QPointer<AccumulatedInvoiceDialog> self(this);
  const Ref ref = ref_;
  if (!confirmed) {
    AppDialog::Options o;
    o.title = QStringLiteral("¿Eliminar factura acumulada?");
    const QString d = invoice.description.value_or(QString()).trimmed();
    o.message = QStringLiteral("Se eliminará la factura de ") + amountRead(ref, invoice.amount) +
                (d.isEmpty() ? QString() : QStringLiteral(" (") + d + QStringLiteral(")")) + QStringLiteral(".");
    o.confirmLabel = QStringLiteral("Eliminar");
    o.icon = AppIcon::trash;
    o.iconColor = AppTheme::current().scheme.error;
    auto asking = AppDialog::confirm(ref, o);
    const std::optional<bool> yes = co_await std::move(asking);
    // The optional is empty when the question gave no answer; comparing with true treats that like
    // a refusal.
    if (yes != true || !self) co_return;
  }
  auto removing = deleteAccumulatedInvoice(ref, invoice);
  co_await std::move(removing);
  if (!self) co_return;
  // Otherwise the form would still offer to save changes to a deleted invoice. An edit of another
  // invoice goes on with its typed text.
  if (editing_ && editing_->id == invoice.id) cancelEdit();
  showSnackBar(this, QStringLiteral("Factura acumulada eliminada."), SnackBarRole::success, 4000);
}

void AccumulatedInvoiceDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // Returning without the base class leaves the event accepted, so Escape is swallowed and the
    // dialog does not close under a running save.
    if (saving_) return;
    if (editing_)
      cancelEdit();
    else
      closeDialog(this);
    return;
  }
  RegisterDialogFrame::keyPressEvent(event);
}

#include "moc_accumulated_invoice_dialog.cpp"

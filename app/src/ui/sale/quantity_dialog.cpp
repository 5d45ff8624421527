/*
 * Asks how many units of one product to sell and, on acceptance, puts them in the cart. The field
 * holds the number: typing, the steppers and the floating copy write to it, quantity() reads it
 * back, and changes are passed on to the caller's text holder. Accept and cancel close the popup
 * through the dialog's own methods, while a click outside ends it directly; showQuantityDialog
 * waits for the end and runs the close callback if it has not run yet. Text typed while the dialog
 * was opening enters the field one turn of the event loop after the first show.
 */
#include "ui/sale/quantity_dialog.h"

#include "ui/design/app_theme.h"
#include "state/sale/cart_provider.h"
#include "state/sale/sale_key_buffer.h"
#include "ui/sale/ventas_widgets.h"
#include "ui/shell/dialogs.h"
#include "ui/widgets/key_focus.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include "ui/widgets/keyboard_floating_field.h"
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

namespace {

// Typing stops at four digits; the steppers may go beyond (9999 + 1).
class QuantityKeyFilter : public QObject {
public:
  using QObject::QObject;
  // Returning true swallows the key before the field sees it. Keys without printable text, such as
  // Backspace, the arrows or Enter, pass, so editing and the dialog's shortcuts keep working.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    auto* field = qobject_cast<QLineEdit*>(watched);
    const QString text = key->text();
    if (!field || text.isEmpty() || !text.at(0).isPrint()) return false;
    // isDigit also holds for the digits of other scripts; the upper bound leaves 0 to 9, the same
    // set the pattern and firstFrame accept.
    if (!text.at(0).isDigit() || text.at(0).unicode() > '9') return true;
    // A typed digit replaces the selection, so selected characters do not count: 1234 with 34
    // selected keeps 2 and takes the digit, 1234 with nothing selected keeps 4 and refuses it.
    const qsizetype kept = field->text().size() - field->selectedText().size();
    return kept >= QuantityDialog::kMaxDigits;
  }
};


// The empty text matches too, so the field can be cleared while typing; quantity() reads it as 1.
const QRegularExpression& quantityPattern() {
  static const QRegularExpression pattern(QStringLiteral("^[0-9]{0,%1}$").arg(QuantityDialog::kMaxDigits));
  return pattern;
}

}  // namespace

// The holders stay the caller's and may be null: without a text holder the field starts at 1,
// without a focus holder the field is not handed out.
QuantityDialog::QuantityDialog(Ref ref, domain::Product product, QuantityText* text, QuantityFocus* focus,
                               std::function<void()> onClose, QWidget* parent)
    : QFrame(parent), ref_(ref), product_(std::move(product)), text_(text), onClose_(std::move(onClose)) {
  setObjectName(QStringLiteral("QuantityDialog"));
  setAccessibleName(QStringLiteral("Cantidad"));
  const AppTheme& theme = AppTheme::current();
  setStyleSheet(QStringLiteral("#QuantityDialog{background:%1;border-radius:16px;}").arg(theme.scheme.surface.name()));
  setMinimumWidth(320);
  setMaximumWidth(420);
  setFocusPolicy(Qt::StrongFocus);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 20, 24, 20);
  column->setSpacing(16);
  auto* titleRow = new QHBoxLayout;
  auto* title = new QLabel(QStringLiteral("Cantidad"), this);
  title->setStyleSheet(QStringLiteral("font-size:20px;font-weight:700;"));
  QPushButton* close = roundGlyphButton(QStringLiteral("×"), theme.semantic.muted, this, 32);
  close->setObjectName(QStringLiteral("QuantityClose"));
  titleRow->addWidget(title, 1);
  titleRow->addWidget(close);
  column->addLayout(titleRow);
  auto* name = new QLabel(product_.name, this);
  name->setWordWrap(true);
  name->setStyleSheet(QStringLiteral("color:%1;").arg(theme.semantic.muted.name()));
  column->addWidget(name);

  auto* stepper = new QHBoxLayout;
  minus_ = roundGlyphButton(QStringLiteral("−"), theme.scheme.error, this, 52);
  plus_ = roundGlyphButton(QStringLiteral("+"), theme.semantic.success, this, 52);
  // Built through the floating-field wrapper: over an on-screen keyboard a
  // copy labelled "Cantidad" floats above it; both edit the caller's text.
  field_ = nullptr;
  // The first widget the builder makes becomes field_; later ones are copies. It tells them apart
  // by field_ being null, so field_ is cleared before this call, and the connections below need it
  // set after it.
  floating_ = new KeyboardFloatingField(
      ref_,
      [this](QWidget* parent) {
        auto* edit = new QLineEdit(text_ ? text_->text() : QStringLiteral("1"), parent);
        edit->setFixedWidth(90);
        edit->setAlignment(Qt::AlignCenter);
        edit->setInputMethodHints(Qt::ImhDigitsOnly);
        edit->setStyleSheet(QStringLiteral("font-size:28px;font-weight:700;"));
        edit->installEventFilter(new QuantityKeyFilter(edit));
        // The same rule for paste, drop and input methods, which bypass the key filter.
        edit->setValidator(new QRegularExpressionValidator(quantityPattern(), edit));
        if (!field_) {
          edit->setObjectName(QStringLiteral("QuantityField"));
          field_ = edit;
          return edit;
        }
        // A copy writes to field_ and not to the holder, so quantity() and the steppers work on
        // one text. The comparison spares a setText that would change nothing but the caret.
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& t) {
          if (field_->text() != t) field_->setText(t);
        });
        return edit;
      },
      QStringLiteral("Cantidad"), false, this);
  floating_->setOnShown([](QWidget* copy) {
    if (auto* e = qobject_cast<QLineEdit*>(copy)) e->selectAll();
  });
  if (focus) focus->field = field_;
  stepper->addStretch();
  stepper->addWidget(minus_);
  stepper->addWidget(floating_);
  stepper->addWidget(plus_);
  stepper->addStretch();
  column->addLayout(stepper);

  auto* actions = new QHBoxLayout;
  auto* cancel = new QPushButton(QStringLiteral("Cancelar"), this);
  cancel->setObjectName(QStringLiteral("QuantityCancel"));
  auto* add = new QPushButton(QStringLiteral("Agregar   F2 / ENTER"), this);
  add->setObjectName(QStringLiteral("QuantityAdd"));
  add->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;font-weight:700;padding:8px 14px;"
                                    "border-radius:10px;}")
                         .arg(theme.scheme.primary.name()));
  cancel->setFocusPolicy(Qt::NoFocus);
  add->setFocusPolicy(Qt::NoFocus);
  actions->addStretch();
  actions->addWidget(cancel);
  actions->addWidget(add);
  column->addLayout(actions);

  // text_ is a guarded pointer: if the caller's holder is gone, the field keeps working and the
  // text is simply not passed on.
  connect(field_, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (text_) text_->setText(t);
  });
  connect(minus_, &QPushButton::clicked, this, [this] {
    // Stops at 1. A refused text counts as 0, so minus leaves it alone while plus turns it into 1.
    const qint64 q = quantity();
    if (q > 1) updateQuantity(q - 1);
  });
  connect(plus_, &QPushButton::clicked, this, [this] { updateQuantity(quantity() + 1); });
  connect(close, &QPushButton::clicked, this, &QuantityDialog::closeDialog);
  connect(cancel, &QPushButton::clicked, this, &QuantityDialog::closeDialog);
  connect(add, &QPushButton::clicked, this, &QuantityDialog::addProductAndClose);
}

// With 9999 in the field, plus writes 10000: five digits fail the pattern, but the text equals
// stepped_ and is read as 10000. The text 0 matches and gives 0, which addProductAndClose refuses.
qint64 QuantityDialog::quantity() const {
  const QString text = field_->text();
  if (text.isEmpty()) return 1;
  // Digits only, at most four unless the steppers went past them; anything
  // else is refused as 0.
  if (!quantityPattern().match(text).hasMatch() && text != stepped_) return 0;
  bool ok = false;
  const qint64 q = text.toLongLong(&ok);
  return ok ? q : 0;
}

// stepped_ is set before the field because setText runs the textChanged handlers, and a listener
// asking quantity() there must already get the new number. setText is not held back by the
// validator, so 10000 gets in. With the text selected, the next typed digit replaces it.
void QuantityDialog::updateQuantity(qint64 quantity) {
  stepped_ = QString::number(quantity);
  field_->setText(stepped_);
  field_->selectAll();
}

void QuantityDialog::notifyClose() {
  if (onClose_) onClose_();
}

// closed_ is raised after the quantity is accepted, so a 0 leaves the dialog open for another try,
// and before the popup closes, so a second Enter or click adds nothing.
void QuantityDialog::addProductAndClose() {
  if (closed_) return;
  const qint64 q = quantity();
  if (q <= 0) return;
  closed_ = true;
  // Copies for the steps after the popup closes: the dialog may be destroyed by then, so no member
  // is touched from there on.
  Ref ref = ref_;
  const domain::Product product = product_;
  auto onClose = onClose_;
  ::closeDialog(this);
  ref.read(cartProvider).addProductMultiple(product, q);
  ref.read(searchQueryProvider).set(QString());
  if (onClose) onClose();
}

// Keeps the order of addProductAndClose without the cart: flag, copies, popup, search text,
// callback.
void QuantityDialog::closeDialog() {
  if (closed_) return;
  closed_ = true;
  Ref ref = ref_;
  auto onClose = onClose_;
  ::closeDialog(this);
  ref.read(searchQueryProvider).set(QString());
  if (onClose) onClose();
}

// For a close that neither accept nor cancel began; unlike those two it leaves the search text as
// it is.
void QuantityDialog::dismissed() {
  if (closed_) return;
  closed_ = true;
  notifyClose();
}

// Shows that come before the timer fires queue several calls; firstFrame checks the flag again and
// lets one through.
void QuantityDialog::showEvent(QShowEvent* event) {
  QFrame::showEvent(event);
  if (firstFrameDone_) return;
  QPointer<QuantityDialog> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self) self->firstFrame();
  });
}

void QuantityDialog::firstFrame() {
  if (firstFrameDone_ || closed_) return;
  firstFrameDone_ = true;
  // The typed text is the second part of the pair. 12a3 gives 123, and 12345 is cut to 1234 below,
  // since setText does not pass the key filter.
  const QString typed = ref_.read(saleKeyBufferProvider).take().second;
  QString digits;
  for (QChar c : typed)
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits.append(c);
  if (!holdsKeyFocus(field_)) field_->setFocus(Qt::OtherFocusReason);
  // Kept digits leave the caret at the end, so typing goes on from them; with none, the starting
  // number is selected and the next digit replaces it.
  if (!digits.isEmpty()) {
    field_->setText(digits.left(kMaxDigits));
    field_->setCursorPosition(int(field_->text().size()));
  } else if (!field_->text().isEmpty()) {
    field_->selectAll();
  }
}

// Gets the keys the field leaves unhandled. Repeats are swallowed, so an Enter held down since
// before the dialog opened does not add the product.
void QuantityDialog::keyPressEvent(QKeyEvent* event) {
  if (event->isAutoRepeat()) {
    event->accept();
    return;
  }
  switch (event->key()) {
    case Qt::Key_Escape:
      closeDialog();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F2:
      addProductAndClose();
      return;
    default:
      QFrame::keyPressEvent(event);
  }
}

QCoro::Task<void> showQuantityDialog(QPointer<QWidget> context, Ref ref, domain::Product product, QuantityText* text,
                                     QuantityFocus* focus, std::function<void()> onClose) {
  // The close callback runs once, whoever closes the dialog.
  auto once = std::make_shared<bool>(false);
  // The flag is shared by the copies of this callback and does not live in the dialog, which may
  // be gone when the last line here calls it. After accept or cancel that call finds the flag set
  // and does nothing.
  auto callback = [once, onClose] {
    if (*once) return;
    *once = true;
    if (onClose) onClose();
  };
  auto* dialog = new QuantityDialog(ref, std::move(product), text, focus, callback);
  Navigator* navigator = context ? Navigator::rootOf(context) : nullptr;
  PopupOptions options = dialogOptions();
  options.barrierColor = QColor(0, 0, 0, 138);  // 54 %
  options.escapeDismissible = false;            // Esc cancels through the dialog itself
  options.name = QStringLiteral("Cantidad");
  auto shown = showPopup(navigator, dialog, options);
  co_await std::move(shown);
  // Gone without accept or cancel: a click outside.
  callback();
}

// The objects are freed once control is back in the event loop, so signal handlers of theirs still
// running can finish. Null holders are skipped.
void disposeQuantityDialogResources(QuantityText* text, QuantityFocus* focus) {
  if (text) text->deleteLater();
  if (focus) focus->deleteLater();
}

#include "moc_quantity_dialog.cpp"

/*
 * Shows the checkout dialog and turns keys, clicks and typed amounts into calls on a
 * PaymentSession. The session holds the amounts and the progress: widgets call it, it emits
 * changed, and PaymentDialogContent::sync() redraws both detail panes from it. The container
 * creates the session, waits for the payment methods before it builds the content, and closes the
 * dialog when the session emits finished. The credit customer and the method of the advance are
 * kept by the content and handed to the session on confirmation. Keys pressed before the dialog is
 * ready go to the counter's key buffer, which the content takes over once.
 */
#include "ui/sale/payment_dialog.h"

#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "base/format/currency_symbols.h"
#include "base/format/number_format.h"
#include "domain/settings/billing_settings_model.h"
#include "domain/customers/customer_model.h"
#include "domain/settings/general_settings_model.h"
#include "state/customers/customer_providers.h"
#include "state/sale/cart_provider.h"
#include "state/sale/payment_method_provider.h"
#include "state/sale/sale_key_buffer.h"
#include "state/settings/billing_settings_provider.h"
#include "state/settings/general_settings_provider.h"
#include "ui/sale/select_customer_dialog.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/snack_bar_host.h"
#include "state/shell/format_currency.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/clear_layout.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/keyboard_floating_field.h"
#include "ui/widgets/spinner.h"
#include "ui/tour/tour_target.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const AppTheme& payTheme() { return AppTheme::current(); }

// The colour is taken by value, so the theme's own stays as it is. Alpha runs from 0 to 1.
QColor tinted(QColor c, qreal alpha) {
  c.setAlphaF(alpha);
  return c;
}

// Writes #AARRGGBB. Plain name() leaves the alpha out, so a tint written with it would come out
// opaque in a style sheet.
QString argbName(const QColor& c) { return c.name(QColor::HexArgb); }

QLabel* payLabel(const QString& text, const QString& css, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setStyleSheet(css);
  return l;
}

QFrame* payHairline(QWidget* parent, bool vertical) {
  auto* line = new QFrame(parent);
  if (vertical)
    line->setFixedWidth(1);
  else
    line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("background:%1;").arg(argbName(payTheme().semantic.hairline)));
  return line;
}

// The "Imprimir" switch; its label follows its state.
QCheckBox* printSwitch(QWidget* parent) {
  auto* box = new QCheckBox(QStringLiteral("Imprimir"), parent);
  box->setObjectName(QStringLiteral("PrintSwitch"));
  // A click on the switch must not take the keyboard focus from the amount field, whose key
  // presses the content filters.
  box->setFocusPolicy(Qt::NoFocus);
  return box;
}

// Signals are blocked because this is called from sync(): otherwise toggled would call
// setPrintReceipt() on the session in the middle of a redraw.
void syncPrintSwitch(QCheckBox* box, bool on) {
  const QSignalBlocker block(box);
  box->setChecked(on);
  box->setStyleSheet(QStringLiteral("QCheckBox{color:%1;font-weight:600;}")
                         .arg((on ? payTheme().scheme.primary : payTheme().semantic.muted).name()));
}

QLabel* badgeLabel(const QString& text, const QColor& colour, QWidget* parent) {
  auto* badge = new QLabel(text, parent);
  badge->setStyleSheet(QStringLiteral("color:%1;background:%2;border-radius:8px;padding:4px 10px;font-weight:700;"
                                      "font-size:13px;")
                           .arg(colour.name(), argbName(tinted(colour, 0.12))));
  return badge;
}

bool isArrowKey(int key) { return key == Qt::Key_Up || key == Qt::Key_Down; }
// F3 is accepted whenever F2 and Enter are, although the button names it only for a partial
// payment.
bool isConfirmKey(int key) {
  return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F2 || key == Qt::Key_F3;
}

}  // namespace

// ---------------------------------------------------------------- small parts

KeycapBadge::KeycapBadge(const QString& key, QWidget* parent) : QLabel(key, parent) {
  // The badge lies on top of a button, so the mouse has to act on the button beneath it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  QFont f = font();
  f.setPixelSize(13);
  f.setWeight(QFont::ExtraBold);
  f.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
  setFont(f);
}

// Leaves 8 px on either side of the text and 3 px above and below; paintEvent() centres the text
// in that space.
QSize KeycapBadge::sizeHint() const {
  const QFontMetrics fm(font());
  return {fm.horizontalAdvance(text()) + 16, fm.height() + 6};
}

void KeycapBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(255, 255, 255, 160), 1));
  p.setBrush(QColor(255, 255, 255, 50));
  // The half pixel on each side puts the 1 px outline on whole pixels and keeps it from being cut
  // off at the widget's edge.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  p.setPen(Qt::white);
  p.setFont(font());
  p.drawText(rect(), Qt::AlignCenter, text());
}

PaymentOptionButton::PaymentOptionButton(Ref ref, const QString& label, QWidget* parent)
    : QPushButton(label, parent), ref_(ref) {
  setFocusPolicy(Qt::NoFocus);
  setFixedHeight(60);
  setCursor(Qt::PointingHandCursor);
}

// sync() calls this for each option at every redraw, so an unchanged state returns without a
// repaint.
void PaymentOptionButton::setState(bool selected, double paidAmount) {
  if (selected == selected_ && paidAmount == paid_) return;
  selected_ = selected;
  paid_ = paidAmount;
  update();
}

// Empty under the same condition that denies paintEvent() its paid look: the method is selected,
// or nothing has been paid with it.
QString PaymentOptionButton::paidText() const {
  if (selected_ || paid_ <= 0) return {};
  return QStringLiteral("Abonado: ") + formatCurrency(ref_, paid_);
}

// Draws one of three looks: selected (2 px border), paid with but not selected (1.5 px border and
// a second text line), or plain. Selection wins, so a selected method that already has payments
// shows no "Abonado" line.
void PaymentOptionButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppTheme& t = payTheme();
  QColor border = t.semantic.hairline, fill = t.semantic.surfaceRaised, text = t.scheme.onSurface;
  qreal stroke = 1.0;
  const bool paid = !selected_ && paid_ > 0;
  if (selected_) {
    border = t.scheme.primary;
    fill = tinted(t.scheme.primary, 0.10);
    text = t.scheme.primary;
    stroke = 2.0;
  } else if (paid) {
    border = tinted(t.semantic.success, 0.5);
    fill = tinted(t.semantic.success, 0.08);
    stroke = 1.5;
  }
  p.setPen(QPen(border, stroke));
  p.setBrush(fill);
  // Inset by half the stroke, so the whole border lies inside the widget. The 2 px stroke moves in
  // by 1 px on each side.
  p.drawRoundedRect(QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2), 12, 12);
  QFont f = font();
  f.setPixelSize(16);
  f.setBold(selected_);
  p.setFont(f);
  p.setPen(text);
  // The right inset of 44 keeps the text clear of the check mark, whose circle begins 34 px from
  // the edge. A long name is elided 10 px before it.
  QRect textRect = rect().adjusted(16, 0, -44, 0);
  // At the fixed height of 60 the name is aligned to a bottom of 32, and the paid text begins at
  // 34, so the two lines do not overlap.
  if (paid) textRect.setBottom(height() / 2 + 2);
  const int flags = Qt::AlignLeft | (paid ? Qt::AlignBottom : Qt::AlignVCenter);
  p.drawText(textRect, flags, QFontMetrics(f).elidedText(this->text(), Qt::ElideRight, textRect.width()));
  if (paid) {
    QFont small = font();
    small.setPixelSize(12);
    p.setFont(small);
    p.setPen(t.semantic.success);
    p.drawText(rect().adjusted(16, height() / 2 + 4, -44, 0), Qt::AlignLeft | Qt::AlignTop, paidText());
  }
  if (selected_ || paid) {
    // The check mark: filled when selected, outlined when paid.
    const QRectF circle(width() - 34, height() / 2.0 - 10, 20, 20);
    const QColor c = selected_ ? t.scheme.primary : t.semantic.success;
    p.setPen(QPen(c, 1.6));
    p.setBrush(selected_ ? c : Qt::transparent);
    p.drawEllipse(circle);
    p.setPen(QPen(selected_ ? QColor(Qt::white) : c, 2));
    QPainterPath tick;
    tick.moveTo(circle.left() + 5, circle.center().y());
    tick.lineTo(circle.left() + 9, circle.bottom() - 6);
    tick.lineTo(circle.right() - 5, circle.top() + 6);
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
  }
}

// ---------------------------------------------------------------- amount field

PaymentInput::PaymentInput(Ref ref, QWidget* parent) : QWidget(parent), ref_(ref) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  column->addWidget(payLabel(QStringLiteral("Paga con:"),
                             QStringLiteral("color:%1;font-weight:700;").arg(payTheme().semantic.muted.name()), this));
  box_ = new QFrame(this);
  box_->setObjectName(QStringLiteral("PaymentInputBox"));
  box_->setFixedHeight(60);
  auto* row = new QHBoxLayout(box_);
  row->setContentsMargins(14, 4, 14, 4);
  // CRC stands in when the general settings are not loaded or name no currency. The symbol is read
  // once, while the input is built.
  QString code = QStringLiteral("CRC");
  if (const GeneralSettingsModel* g = ref_.read(generalSettingsProvider).record())
    if (!g->currencyCode.isEmpty()) code = g->currencyCode;
  auto* prefix =
      payLabel(currencySymbolFor(code) + QLatin1Char(' '), QStringLiteral("font-size:24px;font-weight:700;"), box_);
  row->addWidget(prefix);
  floating_ = new KeyboardFloatingField(
      ref_,
      [this](QWidget* parent) {
        auto* edit = new QLineEdit(parent);
        edit->setPlaceholderText(QStringLiteral("0.00"));
        edit->setStyleSheet(
            QStringLiteral("QLineEdit{border:none;background:transparent;font-size:26px;font-weight:700;}"));
        edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // The factory may be called more than once. Its first editor becomes field_, the real one;
        // a later editor is a floating copy tied to it. This relies on field_ being null before
        // the first call.
        if (!field_) {
          field_ = edit;
          return edit;
        }
        // The floating copy edits the same text; its Enter only leaves it.
        edit->setText(field_->text());
        // Text flows from the copy to the main field, whose own textChanged then informs the
        // session. The connection ends with the main field, and equal text is not set again.
        connect(edit, &QLineEdit::textChanged, field_, [main = QPointer<QLineEdit>(field_)](const QString& t) {
          if (main && main->text() != t) main->setText(t);
        });
        connect(edit, &QLineEdit::returnPressed, edit, [edit] { edit->clearFocus(); });
        return edit;
      },
      QStringLiteral("Paga con"), false, box_);
  // With everything selected, the first key typed into the floating copy replaces the old amount.
  floating_->setOnShown([](QWidget* copy) {
    if (auto* e = qobject_cast<QLineEdit*>(copy)) e->selectAll();
  });
  row->addWidget(floating_, 1);
  column->addWidget(box_);
  // Needs field_, so KeyboardFloatingField has to call the factory while it is being constructed.
  // syncing_ holds back changes made by sync(); without it the session would be sent its own text
  // as if the user had typed it.
  connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (!syncing_) emit textEdited(text);
  });
  statusBox_ = new QFrame(this);
  statusBox_->setObjectName(QStringLiteral("PaymentStatus"));
  auto* statusRow = new QHBoxLayout(statusBox_);
  statusRow->setContentsMargins(12, 8, 12, 8);
  statusIcon_ = new QLabel(statusBox_);
  status_ = new QLabel(statusBox_);
  status_->setObjectName(QStringLiteral("PaymentStatusText"));
  statusRow->addWidget(statusIcon_);
  statusRow->addWidget(status_, 1);
  column->addWidget(statusBox_);
  new TourTarget(QStringLiteral("paymentAmount"), this);
}

// Brings the field and the status line in line with the session. The text is written only when it
// differs, because setText() drops the selection, the undo history and the caret position, which
// would disturb someone typing.
void PaymentInput::sync(const PaymentSession& session, bool moveCaret) {
  const AppTheme& t = payTheme();
  if (field_->text() != session.amountText()) {
    syncing_ = true;
    field_->setText(session.amountText());
    syncing_ = false;
    if (moveCaret) field_->setCursorPosition(int(field_->text().size()));
  }
  // The amount cannot be edited while the payment is being processed.
  field_->setReadOnly(session.isProcessing());
  const bool noted = session.adjustNote().has_value();
  box_->setStyleSheet(QStringLiteral("#PaymentInputBox{border:%1px solid %2;border-radius:12px;background:%3;}")
                          .arg(noted ? 2 : 1)
                          .arg((noted ? t.semantic.warning : tinted(t.scheme.primary, 0.35)).name(QColor::HexArgb),
                               t.semantic.surfaceRaised.name()));
  // The comparison is made in whole cents, so rounding of doubles cannot decide between change and
  // shortfall. Paying 500000 against 423050 leaves 76950 cents, shown as a CAMBIO of 769.50.
  const std::int64_t paid = session.currentPaidCents();
  const std::int64_t remaining = session.remainingCents();
  AppIcon icon = AppIcon::info;
  QString text;
  QColor colour;
  Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
  // The order of the cases matters: a note from the session hides the other messages, then comes
  // an empty or zero amount, then enough money. An exact payment falls in the third case, with a
  // change of 0.
  if (noted) {
    text = *session.adjustNote();
    colour = t.semantic.warning;
    align = Qt::AlignCenter;
  } else if (paid <= 0) {
    text = QStringLiteral("Ingrese un monto");
    colour = t.semantic.warning;
  } else if (paid >= remaining) {
    icon = AppIcon::checkCircle;
    text = QStringLiteral("CAMBIO: ") + formatCurrency(ref_, centsToDouble(paid - remaining));
    colour = t.semantic.success;
  } else {
    icon = AppIcon::warning;
    text = QStringLiteral("FALTA: ") + formatCurrency(ref_, centsToDouble(remaining - paid));
    colour = t.scheme.error;
  }
  statusIcon_->setPixmap(appIconPixmap(icon, colour, 20, devicePixelRatioF()));
  status_->setText(text);
  status_->setAlignment(align);
  const QString css =
      QStringLiteral("color:%1;font-weight:700;font-size:16px;background:transparent;").arg(colour.name());
  statusIcon_->setStyleSheet(css);
  status_->setStyleSheet(css);
  statusBox_->setStyleSheet(QStringLiteral("#PaymentStatus{background:%1;border:1px solid %2;border-radius:10px;}")
                                .arg(argbName(tinted(colour, 0.10)), argbName(tinted(colour, 0.4))));
}

// ---------------------------------------------------------------- actions

PaymentDialogActions::PaymentDialogActions(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 12, 0, 0);
  row->setSpacing(12);
  // Returns the button and hands its label and keycap back through the reference parameters. The
  // confirm button's pair is kept in members because setState() rewrites them; the cancel button's
  // pair is not needed afterwards.
  auto makeButton = [this](QLabel*& text, KeycapBadge*& key, const QString& label, const QString& keycap) {
    auto* b = new QPushButton(this);
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedHeight(56);
    auto* inner = new QHBoxLayout(b);
    inner->setContentsMargins(12, 0, 12, 0);
    inner->addStretch();
    text = new QLabel(label, b);
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    text->setStyleSheet(QStringLiteral("color:white;font-weight:700;font-size:18px;background:transparent;"));
    inner->addWidget(text);
    inner->addSpacing(12);
    key = new KeycapBadge(keycap, b);
    inner->addWidget(key);
    inner->addStretch();
    return b;
  };
  QLabel* cancelText = nullptr;
  KeycapBadge* cancelKey = nullptr;
  cancel_ = makeButton(cancelText, cancelKey, QStringLiteral("CANCELAR"), QStringLiteral("ESC"));
  cancel_->setObjectName(QStringLiteral("PaymentCancel"));
  cancel_->setStyleSheet(
      QStringLiteral("QPushButton{background:%1;border:none;border-radius:12px;}").arg(payTheme().scheme.error.name()));
  confirm_ = makeButton(confirmText_, confirmKey_, QStringLiteral("CONFIRMAR"), QStringLiteral("F2 / Enter"));
  confirm_->setObjectName(QStringLiteral("PaymentConfirm"));
  spinner_ = new Spinner(24, 3, Qt::white, confirm_);
  done_ = payLabel(QStringLiteral("✓"),
                   QStringLiteral("color:white;font-size:26px;font-weight:800;background:transparent;"), confirm_);
  done_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Index 0 is the leading stretch, so the spinner and the check mark go between it and the text.
  // Whichever of them setState() leaves visible is held near the middle by the two stretches.
  static_cast<QHBoxLayout*>(confirm_->layout())->insertWidget(1, spinner_);
  static_cast<QHBoxLayout*>(confirm_->layout())->insertWidget(2, done_);
  row->addWidget(cancel_, 1);
  row->addWidget(confirm_, 1);
  new TourTarget(QStringLiteral("paymentConfirm"), confirm_);
  connect(cancel_, &QPushButton::clicked, this, &PaymentDialogActions::cancelRequested);
  connect(confirm_, &QPushButton::clicked, this, &PaymentDialogActions::confirmRequested);
  // Confirm starts disabled and without spinner or check mark, until the first sync() gives it the
  // session's state.
  setState(false, false, false, false);
}

// The confirm button shows a spinner while processing, a check mark on success, which wins over
// the spinner, and otherwise its text and keycap. Disabling it stops clicks only: the confirm keys
// go to safeConfirm() without passing the button, so that method makes checks of its own.
void PaymentDialogActions::setState(bool processing, bool success, bool confirmEnabled, bool partial) {
  const AppTheme& t = payTheme();
  confirm_->setEnabled(confirmEnabled);
  const QColor colour = !confirmEnabled ? t.semantic.hairline : partial ? t.scheme.primary : t.semantic.success;
  confirm_->setStyleSheet(
      QStringLiteral("QPushButton{background:%1;border:none;border-radius:12px;}").arg(argbName(colour)));
  spinner_->setVisible(processing && !success);
  done_->setVisible(success);
  const bool plain = !processing && !success;
  confirmText_->setVisible(plain);
  confirmKey_->setVisible(plain);
  confirmText_->setText(partial ? QStringLiteral("AGREGAR PAGO") : QStringLiteral("CONFIRMAR"));
  confirmKey_->setText(partial ? QStringLiteral("F3") : QStringLiteral("F2 / Enter"));
}

// ---------------------------------------------------------------- credit panel

PaymentCreditPanel::PaymentCreditPanel(Ref ref, PaymentDialogContent* body, QWidget* parent)
    : QWidget(parent), ref_(ref), body_(body) {
  // This constructor runs inside the content's own constructor, before credit_ is assigned there.
  // The body is therefore only stored and captured here, and first used when a signal or sync()
  // arrives.
  const AppTheme& t = payTheme();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 20, 24, 20);
  column->setSpacing(12);
  auto* head = new QHBoxLayout;
  head->addWidget(payLabel(PaymentSession::kCreditChoiceName,
                           QStringLiteral("color:%1;font-size:22px;font-weight:700;").arg(t.semantic.warning.name()),
                           this));
  head->addStretch();
  print_ = printSwitch(this);
  head->addWidget(print_);
  head->addWidget(badgeLabel(QStringLiteral("Crédito"), t.semantic.warning, this));
  column->addLayout(head);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* middle = new QWidget(scroll);
  auto* inner = new QVBoxLayout(middle);
  inner->setContentsMargins(0, 0, 0, 0);
  inner->setSpacing(12);
  auto* debtBox = new QFrame(middle);
  debtBox->setObjectName(QStringLiteral("DebtBox"));
  debtBox->setStyleSheet(QStringLiteral("#DebtBox{background:%1;border:1px solid %2;border-radius:12px;}")
                             .arg(argbName(tinted(t.semantic.warning, 0.10)), t.semantic.warning.name()));
  auto* debtColumn = new QVBoxLayout(debtBox);
  debtColumn->addWidget(payLabel(QStringLiteral("Deuda a registrar"),
                                 QStringLiteral("color:%1;background:transparent;").arg(t.semantic.muted.name()),
                                 debtBox));
  debt_ = payLabel(
      QString(),
      QStringLiteral("color:%1;font-size:28px;font-weight:800;background:transparent;").arg(t.semantic.warning.name()),
      debtBox);
  debt_->setObjectName(QStringLiteral("CreditDebt"));
  debtColumn->addWidget(debt_);
  inner->addWidget(debtBox);

  customerBox_ = new QFrame(middle);
  customerBox_->setObjectName(QStringLiteral("CreditCustomerBox"));
  auto* customerColumn = new QVBoxLayout(customerBox_);
  auto* titleRow = new QHBoxLayout;
  customerIcon_ = new QLabel(customerBox_);
  customerTitle_ = new QLabel(QStringLiteral("Seleccionar Cliente (Requerido)"), customerBox_);
  titleRow->addWidget(customerIcon_);
  titleRow->addWidget(customerTitle_, 1);
  customerColumn->addLayout(titleRow);
  customerButton_ = new QPushButton(customerBox_);
  customerButton_->setObjectName(QStringLiteral("CreditCustomerButton"));
  customerButton_->setFocusPolicy(Qt::NoFocus);
  customerButton_->setFixedHeight(44);
  auto* searchRow = new QHBoxLayout(customerButton_);
  searchRow->setContentsMargins(0, 0, 12, 0);
  searchRow->addStretch();
  auto* searchIcon = new QLabel(customerButton_);
  searchIcon->setPixmap(appIconPixmap(AppIcon::search, payTheme().semantic.muted, 20, devicePixelRatioF()));
  searchIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
  searchRow->addWidget(searchIcon);
  customerColumn->addWidget(customerButton_);
  inner->addWidget(customerBox_);
  connect(customerButton_, &QPushButton::clicked, this,
          [this] { detach(openCustomerSearch(), QStringLiteral("PaymentCreditPanel::openCustomerSearch")); });

  auto* row = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  left->addWidget(payLabel(QStringLiteral("¿Deja algún adelanto?"), QStringLiteral("font-weight:700;"), middle));
  input_ = new PaymentInput(ref_, middle);
  left->addWidget(input_);
  left->addStretch();
  row->addLayout(left, 1);
  chipsBox_ = new QWidget(middle);
  auto* chipsColumn = new QVBoxLayout(chipsBox_);
  chipsColumn->setContentsMargins(0, 0, 0, 0);
  chipsColumn->addWidget(
      payLabel(QStringLiteral("¿Método del adelanto?"), QStringLiteral("font-weight:700;"), chipsBox_));
  chipsRow_ = new FlowLayout(8, 8);
  chipsColumn->addLayout(chipsRow_);
  chipsColumn->addStretch();
  row->addWidget(chipsBox_, 1);
  inner->addLayout(row);
  inner->addStretch();
  scroll->setWidget(middle);
  column->addWidget(scroll, 1);
  column->addWidget(payHairline(this, false));
  actions_ = new PaymentDialogActions(this);
  column->addWidget(actions_);
  // syncPrintSwitch() blocks signals, so a redraw does not come through here; a toggle by the user
  // does.
  connect(print_, &QCheckBox::toggled, this, [this](bool on) { body_->session()->setPrintReceipt(on); });
}

// Returns nothing while the chips are hidden, although the buttons still exist. isVisibleTo(this)
// looks no further up than this panel, so the answer is right even when the panel itself is not on
// screen.
QList<QPushButton*> PaymentCreditPanel::methodChips() const {
  QList<QPushButton*> out;
  if (!chipsBox_->isVisibleTo(this)) return out;
  for (int i = 0; i < chipsRow_->count(); ++i)
    if (auto* b = qobject_cast<QPushButton*>(chipsRow_->itemAt(i)->widget())) out << b;
  return out;
}

// The colours follow the customer id and the button text follows customerName_. A customer taken
// over from the sale has an id before fetchInitialCustomerName() has found the name, and until
// then the search prompt stands in the chosen colours.
void PaymentCreditPanel::refreshCustomerBox() {
  const AppTheme& t = payTheme();
  const bool chosen = body_->creditCustomerId().has_value();
  const QColor colour = chosen ? t.semantic.warning : t.scheme.error;
  customerBox_->setStyleSheet(QStringLiteral("#CreditCustomerBox{border:%1px solid %2;border-radius:12px;}")
                                  .arg(chosen ? 1 : 2)
                                  .arg(chosen ? argbName(tinted(colour, 0.5)) : colour.name()));
  customerTitle_->setStyleSheet(QStringLiteral("color:%1;font-weight:700;").arg(colour.name()));
  customerIcon_->setPixmap(appIconPixmap(AppIcon::person, colour, 20, devicePixelRatioF()));
  customerButton_->setText(customerName_ ? *customerName_ : QStringLiteral("Buscar por nombre, correo o teléfono..."));
  customerButton_->setStyleSheet(QStringLiteral("QPushButton{text-align:left;padding:0 12px;border:1px solid %1;"
                                                "border-radius:10px;color:%2;font-weight:%3;}")
                                     .arg(argbName(t.semantic.hairline),
                                          (chosen ? t.scheme.onSurface : t.semantic.muted).name(),
                                          chosen ? QStringLiteral("700") : QStringLiteral("400")));
}

// The content calls this on every redraw, also while the normal page is in front, so the panel is
// up to date when it appears.
void PaymentCreditPanel::sync(const PaymentSession& session, bool moveCaret) {
  debt_->setText(formatCurrency(ref_, session.remainingAmount()));
  syncPrintSwitch(print_, session.printReceipt());
  input_->sync(session, moveCaret);
  refreshCustomerBox();
  const std::int64_t down = session.currentPaidCents();
  // The method of the advance matters only for a part payment. With a debt of 100.00, entering 0
  // or 100.00 hides the chips and 40.00 shows them.
  chipsBox_->setVisible(down > 0 && down < session.remainingCents());
  const QList<PaymentMethodModel> visible = session.visibleMethods();
  QList<qint64> ids;
  for (const PaymentMethodModel& m : visible) ids << m.id;
  // Rebuilt only when the ids or their order change. A click on a chip leads back here through
  // setAdvanceMethod(), and an unconditional rebuild would replace the chip in the middle of its
  // own click.
  if (ids != chipIds_) {
    clearLayout(chipsRow_);
    for (const PaymentMethodModel& m : visible) {
      auto* chip = new QPushButton(m.name, chipsBox_);
      chip->setFocusPolicy(Qt::NoFocus);
      connect(chip, &QPushButton::clicked, this, [this, m] {
        body_->setAdvanceMethod(PaymentChoice{m.id, m.name, false});
      });
      chipsRow_->addWidget(chip);
    }
    chipIds_ = ids;
  }
  const std::optional<PaymentChoice> advance = body_->advanceMethod();
  const AppTheme& t = payTheme();
  // Chip i belongs to chipIds_[i], since both were filled from the same list in the same order.
  // Hidden chips are not in this list; they are styled by the sync() that shows them, as
  // setVisible() comes first.
  const QList<QPushButton*> chips = methodChips();
  for (int i = 0; i < chips.size(); ++i) {
    QPushButton* chip = chips[i];
    const bool on = advance && advance->id == chipIds_.value(i);
    chip->setStyleSheet(QStringLiteral("QPushButton{border:1px solid %1;color:%2;background:%3;border-radius:16px;"
                                       "padding:6px 14px;font-weight:%4;}")
                            .arg(argbName(on ? t.scheme.primary : t.semantic.hairline),
                                 (on ? t.scheme.primary : t.scheme.onSurface).name(),
                                 on ? argbName(tinted(t.scheme.primary, 0.10)) : t.semantic.surfaceRaised.name(),
                                 on ? QStringLiteral("700") : QStringLiteral("400")));
  }
  // Credit can be confirmed without an advance, so unlike the normal page this asks for no amount
  // above zero, only for one that is not unreadable. The last argument is fixed to false: the
  // button keeps the word "CONFIRMAR" even when the advance is below the debt.
  actions_->setState(session.isProcessing(), session.showSuccess(),
                     body_->isReady() && body_->creditCustomerId() && !session.amountUnreadable(), false);
}

// Searches only the customers the provider has at this moment. If the id is not among them, the
// button text stays as it is and the id remains chosen. Id 1 is the "Consumidor final" that credit
// sales refuse, so it is not looked up.
void PaymentCreditPanel::fetchInitialCustomerName() {
  const std::optional<qint64> id = body_->creditCustomerId();
  if (!id || *id == 1) return;
  const CustomerList* loaded = ref_.read(paginatedCustomersProvider).state().valueOrNull();
  if (!loaded) return;
  for (const CustomerModel& c : *loaded) {
    if (c.id == *id) {
      customerName_ = c.name;
      refreshCustomerBox();
      return;
    }
  }
}

// Closing the search without a choice, or picking id 1, leaves the earlier customer in place. The
// panel may be gone when the dialog returns, so self is checked before a member is used.
QCoro::Task<void> PaymentCreditPanel::openCustomerSearch() {
  QPointer<PaymentCreditPanel> self(this);
  Ref ref = ref_;
  auto shown = showDialog<CustomerModel>(Navigator::rootOf(this), new SelectCustomerDialog(ref), dialogOptions());
  const std::optional<CustomerModel> picked = co_await std::move(shown);
  if (!picked || !self) co_return;
  if (picked->id == 1) {
    showSnackBar(this, QStringLiteral("No puede dar crédito al \"Consumidor final\". Elija un cliente específico."),
                 SnackBarRole::error);
    co_return;
  }
  // The name has to be set first: setCreditCustomer() runs sync(), which draws the customer box
  // with it.
  customerName_ = picked->name;
  body_->setCreditCustomer(picked->id);
  // The focus request waits, and it is dropped if the panel has been destroyed or is no longer
  // visible by then.
  TimeSource::current().singleShot(100, this, [self] {
    if (self && self->isVisible()) self->body_->maybeRequestInputFocus();
  });
}

// ---------------------------------------------------------------- body

const QString PaymentDialogContent::kCreditCustomerRefusal =
    QStringLiteral("Debe seleccionar un cliente registrado (No se permite Consumidor Final en ventas a crédito)");

// Builds both detail pages once, the normal one at index 0 of detail_ and the credit panel after
// it. Switching methods later changes the page in front and creates neither anew. The session must
// already have its methods, because the default advance and the options are read from it here.
PaymentDialogContent::PaymentDialogContent(Ref ref, PaymentSession* session,
                                           std::optional<qint64> initialCreditCustomer, QWidget* parent)
    : QWidget(parent), ref_(ref), session_(session), creditCustomer_(initialCreditCustomer) {
  setFocusPolicy(Qt::StrongFocus);
  advance_ = session_->defaultAdvanceMethod();
  const AppTheme& t = payTheme();
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  auto* methods = new QWidget(this);
  auto* methodsColumn = new QVBoxLayout(methods);
  methodsColumn->setContentsMargins(20, 20, 20, 20);
  methodsColumn->addWidget(
      payLabel(QStringLiteral("Métodos de Pago"), QStringLiteral("font-size:18px;font-weight:700;"), methods));
  methodsColumn->addWidget(
      payLabel(QStringLiteral("Use flechas ↑ ↓"), QStringLiteral("color:%1;").arg(t.semantic.muted.name()), methods));
  auto* scroll = new QScrollArea(methods);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* list = new QWidget(scroll);
  optionsColumn_ = new QVBoxLayout(list);
  optionsColumn_->setContentsMargins(0, 0, 0, 0);
  optionsColumn_->setSpacing(8);
  // This stretch has to stay last in the column; rebuildOptions() inserts its buttons by index in
  // front of it.
  optionsColumn_->addStretch();
  scroll->setWidget(list);
  methodsColumn->addWidget(scroll, 1);
  row->addWidget(methods, 35);
  row->addWidget(payHairline(this, true));

  detail_ = new QStackedWidget(this);
  auto* page = new QWidget(detail_);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(24, 20, 24, 20);
  column->setSpacing(12);
  auto* head = new QHBoxLayout;
  head->addWidget(payLabel(QStringLiteral("Detalle de Cobro"),
                           QStringLiteral("color:%1;font-size:22px;font-weight:700;").arg(t.scheme.primary.name()),
                           page));
  head->addStretch();
  print_ = printSwitch(page);
  head->addWidget(print_);
  badge_ = badgeLabel(QString(), t.scheme.primary, page);
  badge_->setObjectName(QStringLiteral("ChoiceBadge"));
  head->addWidget(badge_);
  column->addLayout(head);
  totalCaption_ = new QLabel(page);
  totalAmount_ = new QLabel(page);
  totalAmount_->setObjectName(QStringLiteral("PaymentTotal"));
  totalOf_ = new QLabel(page);
  column->addWidget(totalCaption_);
  auto* totalRow = new QHBoxLayout;
  totalRow->addWidget(totalAmount_);
  totalRow->addWidget(totalOf_, 0, Qt::AlignBottom);
  totalRow->addStretch();
  column->addLayout(totalRow);
  paymentsBox_ = new QWidget(page);
  auto* paymentsColumn = new QVBoxLayout(paymentsBox_);
  paymentsColumn->setContentsMargins(0, 0, 0, 0);
  paymentsColumn->addWidget(
      payLabel(QStringLiteral("Pagos agregados:"),
               QStringLiteral("color:%1;font-size:12px;font-weight:700;").arg(t.semantic.muted.name()), paymentsBox_));
  auto* strip = new QWidget(paymentsBox_);
  strip->setFixedHeight(36);
  chipsRow_ = new QHBoxLayout(strip);
  chipsRow_->setContentsMargins(0, 0, 0, 0);
  chipsRow_->setSpacing(8);
  paymentsColumn->addWidget(strip);
  column->addWidget(paymentsBox_);
  input_ = new PaymentInput(ref_, page);
  column->addWidget(input_);
  column->addStretch();
  column->addWidget(payHairline(page, false));
  actions_ = new PaymentDialogActions(page);
  column->addWidget(actions_);
  detail_->addWidget(page);
  credit_ = new PaymentCreditPanel(ref_, this, detail_);
  detail_->addWidget(credit_);
  row->addWidget(detail_, 65);

  // Both amount fields get the same wiring and write to the same session text, so an amount typed
  // in one pane is also there after a switch to the other.
  for (PaymentInput* in : {input_, credit_->input()}) {
    // The filter sees a key press before the line edit does, so arrows, Enter, F2, F3 and Escape
    // steer the dialog while digits still reach the field.
    in->field()->installEventFilter(this);
    connect(in, &PaymentInput::textEdited, this, [this](const QString& text) { session_->setAmountText(text); });
    connect(in->field(), &QLineEdit::returnPressed, this, [] {});  // Enter is taken by the key filter
  }
  for (PaymentDialogActions* a : {actions_, credit_->actions()}) {
    connect(a, &PaymentDialogActions::cancelRequested, this, [this] { session_->cancel(); });
    connect(a, &PaymentDialogActions::confirmRequested, this, [this] { safeConfirm(); });
  }
  connect(print_, &QCheckBox::toggled, this, [this](bool on) { session_->setPrintReceipt(on); });
  // This only leaves a mark, which the next sync() uses up, so the caret is moved once for an
  // amount set by the session and not while the user types. It relies on amountTextSet being
  // emitted before changed.
  connect(session_, &PaymentSession::amountTextSet, this, [this] { moveCaret_ = true; });
  connect(session_, &PaymentSession::changed, this, [this] { sync(); });
  sync();
}

// Starts the ready timer at the first show only; showing the page again later does not restart it.
// Until the timer fires, safeConfirm() does nothing and the confirm buttons stay disabled.
void PaymentDialogContent::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (readyStarted_) return;
  readyStarted_ = true;
  QPointer<PaymentDialogContent> self(this);
  // The keys typed while the dialog could not yet confirm are the counter's
  // buffer's: a burst typed right after F2 is taken over whole, however the
  // first frame and the keys interleave.
  TimeSource::current().singleShot(kReadyMs, this, [self] {
    if (!self) return;
    self->ready_ = true;
    self->takeOverKeptKeys();
    // Needed even when no keys were kept: the confirm buttons depend on ready_, and without this
    // redraw they would stay disabled until the next change of the session.
    self->sync();
  });
}

// Takes whatever id it is given; safeConfirm() is where id 1 is refused. sync() is called directly
// because this choice is not stored in the session, which therefore emits no changed for it.
void PaymentDialogContent::setCreditCustomer(qint64 id) {
  creditCustomer_ = id;
  sync();
}

void PaymentDialogContent::setAdvanceMethod(PaymentChoice method) {
  advance_ = std::move(method);
  sync();
}

// Follows the session's selection and not the page in front. The two can differ for a moment,
// between a new choice and the sync() that switches the page.
QLineEdit* PaymentDialogContent::amountField() const {
  return session_->isCreditSelected() ? credit_->input()->field() : input_->field();
}

// Does nothing while the settings keep fields clear of the on-screen keyboard. The content then
// still gets keys through its own keyPressEvent() when it has the focus.
void PaymentDialogContent::maybeRequestInputFocus() {
  const GeneralSettingsModel* g = ref_.read(generalSettingsProvider).record();
  if (keepsFieldsClearOfKeyboard(g)) return;
  amountField()->setFocus();
}

void PaymentDialogContent::rebuildOptions() {
  // Deleted later rather than at once, so a button stays valid if the rebuild happens while it is
  // still delivering its click.
  for (PaymentOptionButton* b : options_) b->deleteLater();
  options_.clear();
  shownChoices_ = session_->choices();
  for (int i = 0; i < shownChoices_.size(); ++i) {
    const PaymentChoice choice = shownChoices_[i];
    auto* b = new PaymentOptionButton(ref_, choice.name, optionsColumn_->parentWidget());
    optionsColumn_->insertWidget(i, b);
    options_ << b;
    // The choice is captured by value, because the next rebuild replaces shownChoices_.
    connect(b, &QPushButton::clicked, this, [this, choice] {
      session_->selectMethod(choice.id, choice.name, choice.isCredit);
      QPointer<PaymentDialogContent> self(this);
      // The focus moves on the next turn of the event loop, when the click is over and sync() has
      // had its chance to switch the page.
      QTimer::singleShot(0, this, [self] {
        if (self) self->maybeRequestInputFocus();
      });
    });
  }
}

void PaymentDialogContent::rebuildChips() {
  // sync() comes here on every redraw, so an unchanged list must leave the chips alone.
  if (session_->payments() == shownPayments_) return;
  shownPayments_ = session_->payments();
  // Later: the remove button that was clicked is still delivering its signal.
  clearLayout(chipsRow_);
  removeButtons_.clear();
  chipLabels_.clear();
  const AppTheme& t = payTheme();
  for (const PaymentEntry& e : session_->payments()) {
    auto* chip = new QFrame(paymentsBox_);
    chip->setObjectName(QStringLiteral("PaymentChip"));
    chip->setStyleSheet(QStringLiteral("#PaymentChip{border:1px solid %1;border-radius:16px;background:%2;}")
                            .arg(argbName(t.semantic.hairline), t.semantic.surfaceRaised.name()));
    auto* inner = new QHBoxLayout(chip);
    inner->setContentsMargins(10, 0, 4, 0);
    // The label is rich text, so the method name is escaped; otherwise a name such as "A<b>" would
    // be read as markup. All values go into one arg() call, which keeps a "%2" inside a name from
    // being replaced in its turn.
    auto* text =
        new QLabel(QStringLiteral("%1: <span style='color:%2;font-weight:700'>%3</span>")
                       .arg(e.methodName.toHtmlEscaped(), t.semantic.success.name(), formatCurrency(ref_, e.amount)),
                   chip);
    auto* remove = new QPushButton(appIcon(AppIcon::close, t.scheme.error, 16), QString(), chip);
    remove->setFocusPolicy(Qt::NoFocus);
    remove->setFixedSize(24, 24);
    remove->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:none;background:transparent;font-weight:700;"
                                         "min-width:24px;max-width:24px;min-height:24px;max-height:24px;padding:0;}")
                              .arg(t.scheme.error.name()));
    // An entry without a method id is removed under id 0. The id is copied because the entry
    // itself may be gone when the button is clicked.
    const qint64 id = e.methodId.value_or(0);
    connect(remove, &QPushButton::clicked, this, [this, id] { session_->removePayment(id); });
    inner->addWidget(text);
    inner->addWidget(remove);
    chipsRow_->addWidget(chip);
    chip->show();
    removeButtons_ << remove;
    chipLabels_ << text;
  }
  chipsRow_->addStretch();
}

// The common redraw path for session changes, the ready timer and the two credit setters. It may
// run at any time and repeatedly, so it must not feed the session: the amount fields are covered
// by syncing_ and the print switches by blocked signals.
void PaymentDialogContent::sync() {
  const AppTheme& t = payTheme();
  const bool moveCaret = std::exchange(moveCaret_, false);
  // Must come before the loop, which uses one index for both options_ and shownChoices_.
  if (session_->choices() != shownChoices_) rebuildOptions();
  for (int i = 0; i < options_.size(); ++i) {
    const PaymentChoice& c = shownChoices_[i];
    // The credit choice is given 0.0, so it does not take on the paid look with its "Abonado"
    // line.
    options_[i]->setState(session_->selectedMethodId() == c.id, c.isCredit ? 0.0 : session_->paidWith(c.id));
  }
  const bool credit = session_->isCreditSelected();
  const bool wasCredit = detail_->currentWidget() == credit_;
  // Compares with the page in front, so the work of a switch is done on entering or leaving credit
  // and not at every redraw.
  if (credit != wasCredit) {
    detail_->setCurrentWidget(credit ? static_cast<QWidget*>(credit_) : detail_->widget(0));
    if (credit) {
      // The panel starts over each time it is shown: its name is looked up again.
      QPointer<PaymentDialogContent> self(this);
      QTimer::singleShot(0, this, [self] {
        // The selection is checked again because an arrow key may have moved on to another method
        // before this runs.
        if (!self || !self->session_->isCreditSelected()) return;
        self->maybeRequestInputFocus();
        self->credit_->fetchInitialCustomerName();
      });
    }
  }
  syncPrintSwitch(print_, session_->printReceipt());
  badge_->setVisible(session_->selectedMethodId().has_value());
  badge_->setText(session_->selectedMethodName());
  // Once payments have been added, the large figure is what is still due, with the invoice total
  // beside it. A total of 100.00 with 60.00 added shows 40.00 under "Falta por cobrar".
  const bool hasEntries = !session_->payments().isEmpty();
  totalCaption_->setText(hasEntries ? QStringLiteral("Falta por cobrar") : QStringLiteral("Total a pagar"));
  totalCaption_->setStyleSheet(QStringLiteral("color:%1;").arg(t.semantic.muted.name()));
  totalAmount_->setText(formatCurrency(ref_, session_->remainingAmount()));
  totalAmount_->setStyleSheet(QStringLiteral("color:%1;font-size:36px;font-weight:900;")
                                  .arg((hasEntries ? t.semantic.warning : t.scheme.primary).name()));
  totalOf_->setVisible(hasEntries);
  totalOf_->setText(QStringLiteral("(Total factura: ") + formatCurrency(ref_, session_->totalOriginal()) +
                    QLatin1Char(')'));
  totalOf_->setStyleSheet(QStringLiteral("color:%1;font-size:12px;").arg(t.semantic.muted.name()));
  paymentsBox_->setVisible(hasEntries);
  rebuildChips();
  input_->sync(*session_, moveCaret);
  // Needs a method, an amount above zero and a ready dialog. isPartial() blocks nothing; it
  // changes the button to "AGREGAR PAGO", which adds the payment and leaves the rest due.
  actions_->setState(session_->isProcessing(), session_->showSuccess(),
                     session_->selectedMethodId() && session_->currentPaidCents() > 0 && ready_, session_->isPartial());
  credit_->sync(*session_, moveCaret);
}

// Both the confirm buttons and the confirm keys end here, so these checks hold for either way in.
// A credit sale without a customer, or with id 1, gets a message and the session is not called.
void PaymentDialogContent::safeConfirm() {
  if (!ready_) return;
  if (session_->isCreditSelected()) {
    if (!creditCustomer_ || *creditCustomer_ == 1) {
      showSnackBar(this, kCreditCustomerRefusal, SnackBarRole::error);
      return;
    }
    // A copy, passed along whether or not an advance was typed. When there is no advance method,
    // both optionals stay empty.
    const std::optional<PaymentChoice> advance = advance_;
    session_->handlePaymentAction(creditCustomer_, advance ? std::optional<qint64>(advance->id) : std::nullopt,
                                  advance ? std::optional<QString>(advance->name) : std::nullopt);
    return;
  }
  session_->handlePaymentAction();
}

// Runs once, when the ready timer fires. Clearing handingOver_ first also makes handleKey() stop
// offering keys to the buffer, so later presses act directly on the dialog.
void PaymentDialogContent::takeOverKeptKeys() {
  if (!handingOver_) return;
  handingOver_ = false;
  const auto [moves, typed] = ref_.read(saleKeyBufferProvider).take();
  // The moves are applied together with the text, and only if a method is selected by now, since
  // they start from the current selection.
  if (session_->selectedMethodId()) session_->takeOver(moves, typed);
  // Without kept text the next key replaces what the field shows.
  if (!typed.isEmpty()) return;
  const GeneralSettingsModel* g = ref_.read(generalSettingsProvider).record();
  if (keepsFieldsClearOfKeyboard(g)) return;
  amountField()->selectAll();
}

// Returns true when the key has been used up. It is reached from the filter on the amount fields,
// from keyPressEvent() and from the container, so the dialog's keys work wherever the focus is
// among them.
bool PaymentDialogContent::handleKey(QKeyEvent* event) {
  // Until the dialog is ready, what the counter's buffer keeps is taken over
  // then: arrows first, then the text into the field of the method reached.
  if (handingOver_ && ref_.read(saleKeyBufferProvider).handle(*event)) return true;
  // Keypad keys carry KeypadModifier. If it were not masked out, the keypad Enter would count as a
  // key combination and be passed over. Combinations with Shift, Ctrl or Alt are left to the
  // field.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  if (mods != Qt::NoModifier) return false;
  const int key = event->key();
  if (isArrowKey(key)) {
    // Auto-repeat is allowed here, so holding an arrow walks through the methods; Down is +1 and
    // Up is -1.
    session_->handleNavigation(key == Qt::Key_Down ? 1 : -1);
    return true;
  }
  if (isConfirmKey(key)) {
    // A held key sends repeats. They are used up without acting, so one long press of Enter cannot
    // confirm a partial payment and then the next one too.
    if (!event->isAutoRepeat()) safeConfirm();
    return true;
  }
  if (key == Qt::Key_Escape) {
    if (!event->isAutoRepeat()) session_->cancel();
    return true;
  }
  return false;
}

// Returning true keeps the press from the line edit. Returning false lets digits, Backspace and
// the like edit the amount as usual.
bool PaymentDialogContent::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    if (handleKey(static_cast<QKeyEvent*>(event))) return true;
  }
  return QWidget::eventFilter(watched, event);
}

// Serves the time when the content itself has the focus, for example when maybeRequestInputFocus()
// has left the field alone.
void PaymentDialogContent::keyPressEvent(QKeyEvent* event) {
  if (!handleKey(event)) QWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------- success view

SuccessPaymentView::SuccessPaymentView(QWidget* parent) : QWidget(parent) {}

void SuccessPaymentView::setFadingOut(bool fading) {
  // The container calls this on every session change during success, so a repeated value must
  // return before fadeStart_ is set again; otherwise the fade would keep starting over.
  if (fading == fading_) return;
  fading_ = fading;
  if (!fading) return;
  fadeStart_ = TimeSource::current().monotonicMs();
  tick_ = TimeSource::current().repeating(16, this, [this] {
    const qint64 elapsed = TimeSource::current().monotonicMs() - fadeStart_;
    // Computed from the elapsed time and not from the number of ticks, so late ticks do not
    // lengthen the fade. Halfway through kFadeMs the opacity is 0.5. The cast to qreal avoids an
    // integer division, which would give 0 until the very end.
    opacity_ = std::max(0.0, 1.0 - qreal(elapsed) / PaymentSession::kFadeMs);
    // The timer stops itself at zero, and the update() after it still draws the last, fully
    // transparent frame.
    if (opacity_ <= 0) tick_.cancel();
    update();
  });
}

void SuccessPaymentView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Set before anything is drawn, so the background, the tick and the texts fade together.
  p.setOpacity(opacity_);
  p.setPen(Qt::NoPen);
  p.setBrush(payTheme().semantic.success);
  p.drawRoundedRect(rect(), 20, 20);
  // The other positions hang on this point. At a height of 600 it lies at 230, the title begins at
  // 320 and the line below it at 368.
  const QPointF centre(width() / 2.0, height() / 2.0 - 70);
  p.setBrush(QColor(255, 255, 255, 60));
  p.drawEllipse(centre, 70, 70);
  p.setPen(QPen(Qt::white, 10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  QPainterPath tick;
  tick.moveTo(centre + QPointF(-32, 0));
  tick.lineTo(centre + QPointF(-8, 24));
  tick.lineTo(centre + QPointF(34, -22));
  p.setBrush(Qt::NoBrush);
  p.drawPath(tick);
  QFont title = font();
  title.setPixelSize(32);
  title.setWeight(QFont::Black);
  p.setFont(title);
  p.setPen(Qt::white);
  p.drawText(QRectF(0, centre.y() + 90, width(), 44), Qt::AlignCenter, QStringLiteral("¡Venta Completada!"));
  QFont line = font();
  line.setPixelSize(16);
  p.setFont(line);
  p.setPen(QColor(255, 255, 255, 230));
  p.drawText(QRectF(0, centre.y() + 138, width(), 24), Qt::AlignCenter, QStringLiteral("Procesando factura..."));
}

// ---------------------------------------------------------------- container

PaymentDialogContainer::PaymentDialogContainer(Ref ref, QWidget* parent) : QFrame(parent), ref_(ref) {
  setObjectName(QStringLiteral("PaymentDialogContainer"));
  setMinimumSize(800, 500);
  setMaximumSize(950, 600);
  setFocusPolicy(Qt::StrongFocus);
  // Read once for the whole dialog: the session works with this figure, and a later change of the
  // cart does not reach it.
  const double total = ref_.read(cartTotalProvider);
  const BillingSettingsModel* billing = ref_.read(billingSettingsProvider).record();
  // While the billing settings are not loaded, credit sales and automatic printing both count as
  // off.
  session_ = new PaymentSession(total, billing && billing->enableCreditSales, billing && billing->autoPrint, this);
  const std::optional<CustomerModel>& selected = ref_.read(selectedCustomerProvider).state();
  // Id 1 is the "Consumidor final", which a credit sale refuses, so it is not offered as the
  // initial credit customer.
  if (selected && selected->id != 1) initialCreditCustomer_ = selected->id;

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  stack_ = new QStackedWidget(this);
  auto* loadingPage = new QWidget(stack_);
  auto* loadingColumn = new QVBoxLayout(loadingPage);
  loading_ = new Spinner(40, 4, payTheme().scheme.primary, loadingPage);
  loadingColumn->addWidget(loading_, 0, Qt::AlignCenter);
  stack_->addWidget(loadingPage);
  success_ = new SuccessPaymentView(stack_);
  // This page has index 1 until onMethods() inserts the content there and moves it to 2, so it is
  // brought up by pointer and not by index.
  stack_->addWidget(success_);
  column->addWidget(stack_);

  QPointer<PaymentDialogContainer> self(this);
  connect(session_, &PaymentSession::finished, this, [self](const PaymentDialogResult& result) {
    if (self) ::closeDialog(self.data(), result);
  });
  connect(session_, &PaymentSession::focusRequested, this, [this] { requestFocus(); });
  connect(session_, &PaymentSession::changed, this, [this] {
    if (session_->showSuccess()) {
      stack_->setCurrentWidget(success_);
      success_->setFadingOut(session_->isFadingOut());
    }
    // Covers a change that leaves no method selected: the first one is then chosen again. Before
    // the content exists, onMethods() takes care of this.
    if (content_ && !session_->selectedMethodId()) scheduleFirstChoice();
  });
  methods_ = ref_.listen<PaymentMethodNotifier>(paymentMethodProvider, [this](auto&) { onMethods(); });
  // Called directly as well, because the methods may already be loaded, and then no change would
  // come to start the dialog.
  onMethods();
}

bool PaymentDialogContainer::floatingFieldsEnabled() const {
  const GeneralSettingsModel* g = ref_.read(generalSettingsProvider).record();
  return keepsFieldsClearOfKeyboard(g);
}

// The spinner shows only until the first load is over. Once the content exists, a reload passes
// its methods to the session and the page stays in front.
void PaymentDialogContainer::onMethods() {
  const PaymentMethodState& state = ref_.read(paymentMethodProvider).state();
  if (!content_ && state.isLoading) {
    stack_->setCurrentIndex(0);
    return;
  }
  // Has to come before the content is built, whose constructor reads the choices and the default
  // advance method from the session.
  session_->setMethods(state.methods);
  if (!content_) {
    content_ = new PaymentDialogContent(ref_, session_, initialCreditCustomer_, stack_);
    stack_->insertWidget(1, content_);
    if (!session_->showSuccess()) stack_->setCurrentWidget(content_);
    setFocusProxy(content_->amountField());
  }
  scheduleFirstChoice();
}

// Queues at most one first choice at a time. It can be called from the handler of changed, where
// choosing at once would start a new change inside the current one. The selection is checked again
// later, as a key or click may have chosen a method meanwhile.
void PaymentDialogContainer::scheduleFirstChoice() {
  if (firstChoiceQueued_ || session_->selectedMethodId() || session_->visibleMethods().isEmpty()) return;
  firstChoiceQueued_ = true;
  QPointer<PaymentDialogContainer> self(this);
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    self->firstChoiceQueued_ = false;
    if (!self->session_->selectedMethodId()) self->session_->chooseFirst();
  });
}

// Sets the focus twice: at once, so that the next keys reach the field, and again on the next turn
// of the event loop, when pending redraws have run.
void PaymentDialogContainer::requestFocus() {
  if (!content_ || floatingFieldsEnabled()) return;
  QPointer<QLineEdit> field(content_->amountField());
  field->setFocus();
  // The text the field is about to show: a choice that changes the pane (the
  // credit panel's "0.00") is drawn after this request.
  const QString text = session_->amountText();
  QPointer<PaymentDialogContainer> self(this);
  QTimer::singleShot(0, this, [self, field, text] {
    if (!self || !field) return;
    field->setFocus();
    // Selecting everything lets the next key replace the amount. If the field no longer shows the
    // text it had at the request, the user may have begun to type, and a selection would make the
    // next digit wipe out the first.
    if (field->text() == text) field->selectAll();
  });
}

// Before the content exists, keys go to the counter's buffer, so what is typed while the methods
// load is kept for takeOverKeptKeys(). Escape still cancels at that stage, unless the buffer takes
// it.
void PaymentDialogContainer::keyPressEvent(QKeyEvent* event) {
  if (content_ && content_->handleKey(event)) return;
  if (!content_ && ref_.read(saleKeyBufferProvider).handle(*event)) return;
  if (event->key() == Qt::Key_Escape && !event->isAutoRepeat()) {
    session_->cancel();
    return;
  }
  QFrame::keyPressEvent(event);
}

void PaymentDialogContainer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(payTheme().semantic.hairline, 1));
  p.setBrush(payTheme().semantic.surfaceRaised);
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
}

// Finishes when the dialog closes. A dialog closed without a result yields a default-constructed
// PaymentDialogResult, so callers have no empty case to handle.
QCoro::Task<PaymentDialogResult> showPaymentDialog(QWidget* context, Ref ref) {
  PopupOptions options = dialogOptions();
  // A click outside must not end a payment half way; closing is left to the session's finished
  // signal.
  options.barrierDismissible = false;
  options.escapeDismissible = false;  // Esc is the dialog's own cancel, refused while it confirms
  options.name = QStringLiteral("PaymentDialog");
  Navigator* navigator = context ? Navigator::rootOf(context) : nullptr;
  auto shown = showDialog<PaymentDialogResult>(navigator, new PaymentDialogContainer(ref), options);
  const std::optional<PaymentDialogResult> result = co_await std::move(shown);
  if (result) co_return *result;
  co_return PaymentDialogResult{};
}

#include "moc_payment_dialog.cpp"

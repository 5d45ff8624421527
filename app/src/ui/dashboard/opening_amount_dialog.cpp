/*
 * Builds the modal that asks for the opening cash and hands the amount back to whoever awaits
 * `show`. Each edit of the field is first filtered and then parsed, and the outcome goes through
 * `setInvalid`, which colours the field, shows the error and enables or disables the accept button
 * together. Enter and the accept button share `accept`, which parses once more before closing with
 * a value, while the cancel button closes without one.
 */
#include "ui/dashboard/opening_amount_dialog.h"
#include "ui/widgets/css_color.h"

#include "ui/design/app_theme.h"
#include "state/dashboard/dashboard_rules.h"
#include "ui/shell/dialogs.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/icon_badge.h"
#include "ui/tour/tour_target.h"

#include <QHBoxLayout>
#include <algorithm>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

OpeningAmountDialog::OpeningAmountDialog(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("OpeningAmountDialog"));
  setFixedWidth(kWidth);
  const AppTheme& t = AppTheme::current();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(28, 28, 28, 24);
  column->setSpacing(12);

  column->addWidget(new IconBadge(AppIcon::lockOpen, QColor(0x1E, 0x88, 0xE5), 32, 14, this, 0.12), 0,
                    Qt::AlignHCenter);
  auto* title = new QLabel(QStringLiteral("Apertura de Caja/Turno"), this);
  title->setAlignment(Qt::AlignCenter);
  title->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: 700; color: #37474F;"));
  column->addWidget(title);
  auto* prompt = new QLabel(QStringLiteral("Ingrese el monto inicial en efectivo"), this);
  prompt->setAlignment(Qt::AlignCenter);
  prompt->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(t.semantic.muted)));
  column->addWidget(prompt);

  // The text is set here, before `textChanged` is connected, so the starting "0" runs through
  // neither the filter nor `validate`.
  field_ = new QLineEdit(QStringLiteral("0"), this);
  field_->setObjectName(QStringLiteral("openingAmountField"));
  field_->setAlignment(Qt::AlignCenter);
  field_->setPlaceholderText(QStringLiteral("0.00"));
  field_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  field_->setMinimumHeight(56);
  column->addWidget(field_);
  error_ = new QLabel(QStringLiteral("Monto inválido"), this);
  error_->setObjectName(QStringLiteral("openingAmountError"));
  error_->setAlignment(Qt::AlignCenter);
  error_->setStyleSheet(QStringLiteral("color: #D32F2F; font-weight: 700;"));
  error_->hide();
  column->addWidget(error_);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(12);
  cancel_ = new AppButton(QStringLiteral("Cancelar"), AppButtonVariant::secondary, this);
  accept_ = new AppButton(QStringLiteral("Aceptar"), AppButtonVariant::primary, this);
  accept_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; font-weight: 700; }"
                                        "QPushButton:disabled { background: %2; }")
                             .arg(cssColor(t.semantic.success), cssColor(t.semantic.hairline)));
  buttons->addWidget(cancel_, 1);
  buttons->addWidget(accept_, 1);
  column->addSpacing(8);
  column->addLayout(buttons);

  cancel_->setOnPressed([this] { closeDialog(this); });
  accept_->setOnPressed([this] { accept(); });
  connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) {
    // Only digits and points pass, whatever was typed or pasted.
    const QString kept = openingAmountFilter(text);
    // `setText` emits `textChanged` again, so the nested call validates the kept text and this one
    // returns without judging the unfiltered one.
    if (kept != text) {
      // The cursor is read before `setText`, which moves it to the end, and steps back by the
      // number of dropped characters. Typing "a" inside "12" gives "1a2" with the cursor at 2; one
      // character is dropped, so it lands at 1, between the digits.
      const int cursor = field_->cursorPosition() - int(text.size() - kept.size());
      field_->setText(kept);
      // Characters dropped from behind the cursor count as well, so the difference can fall below
      // zero.
      field_->setCursorPosition(std::max(0, cursor));
      return;
    }
    validate(text);
  });
  connect(field_, &QLineEdit::returnPressed, this, [this] { accept(); });

  new TourTarget(QStringLiteral("openingAmount"), field_,
                 [field = QPointer<QLineEdit>(field_)]() -> std::optional<bool> {
                   // The `QPointer` lets the check answer "unknown" once the field is gone,
                   // instead of reading a dead widget.
                   if (!field) return std::nullopt;
                   return !field->text().trimmed().isEmpty();
                 });
  new TourTarget(QStringLiteral("openingConfirm"), accept_);
  // Gives the field its first style. It has to come after the field, the error label and the
  // accept button exist, because it touches all three.
  setInvalid(false);
}

PopupOptions OpeningAmountDialog::popupOptions() {
  PopupOptions o = dialogOptions();
  o.barrierDismissible = false;
  o.escapeDismissible = false;
  o.name = QStringLiteral("opening-amount");
  return o;
}

QCoro::Task<std::optional<double>> OpeningAmountDialog::show(Ref ref) {
  auto shown = showDialog<double>(ref, new OpeningAmountDialog, popupOptions());
  co_return co_await std::move(shown);
}

void OpeningAmountDialog::validate(const QString& text) { setInvalid(!readOpeningAmount(text)); }

// Enter arrives here even while the accept button is disabled, so the text is parsed again and bad
// input keeps the dialog open.
void OpeningAmountDialog::accept() {
  const std::optional<double> amount = readOpeningAmount(field_->text());
  if (!amount) {
    // No haptic pulse on a desktop: the red state says it.
    setInvalid(true);
    return;
  }
  closeDialog(this, *amount);
}

void OpeningAmountDialog::setInvalid(bool invalid) {
  invalid_ = invalid;
  const AppTheme& t = AppTheme::current();
  field_->setStyleSheet(QStringLiteral("QLineEdit { background: #F5F5F5; border: 2px solid %1; border-radius: 12px; "
                                       "font-size: 28px; font-weight: 700; padding: 6px; }")
                            .arg(invalid ? QStringLiteral("#D32F2F") : cssColor(t.semantic.hairline)));
  error_->setVisible(invalid);
  accept_->setEnabled(!invalid);
}

void OpeningAmountDialog::showEvent(QShowEvent* event) {
  QFrame::showEvent(event);
  // A dialog can be shown more than once; the flag keeps a later show from selecting an amount
  // already typed.
  if (firstFrameDone_) return;
  firstFrameDone_ = true;
  // After the first frame: the first digit typed replaces the "0".
  QPointer<OpeningAmountDialog> self(this);
  QTimer::singleShot(0, this, [self] {
    // The dialog may have been closed or hidden between the show and this timer.
    if (!self || !self->isVisible()) return;
    self->field_->setFocus(Qt::OtherFocusReason);
    self->field_->selectAll();
  });
}

// Fills only the rounded shape; the corners outside the path stay unpainted.
void OpeningAmountDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 20, 20);
  p.fillPath(path, Qt::white);
}

#include "moc_opening_amount_dialog.cpp"

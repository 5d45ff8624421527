/*
 * Builds the dialogs that question, warn or inform the user while a shift or the register is being
 * closed, and the section that holds the closing note. The confirmations share
 * DelayedConfirmDialog, which lays out badge, texts, extra area and buttons; each subclass fills
 * these in and the dialog closes with true or false. Wording and colour come from a case worked
 * out from the difference, from the settings or from the shifts still open. The note travels from
 * CloseObservationSection into AddObservationDialog and back as an optional, where no value means
 * the user cancelled.
 */
#include "ui/register/closing_dialogs.h"

#include "base/async/detach.h"
#include "base/console/console.h"
#include "ui/design/app_theme.h"
#include "base/time/time_source.h"
#include "state/access/auth_provider.h"
#include "state/register/work_shift_providers.h"
#include "state/settings/general_settings_provider.h"
#include "ui/shell/dialogs.h"
#include "state/shell/format_currency.h"
#include "ui/widgets/app_button.h"
#include "ui/widgets/clear_layout.h"
#include "ui/widgets/icon_badge.h"
#include "ui/tour/tour_target.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The lock case leaves the switch and shares the final return, so a value outside the enumerators
// still gets an icon. Without a default label, compilers can warn when a new enumerator is not
// handled.
AppIcon confirmIcon(ConfirmIcon icon) {
  switch (icon) {
    case ConfirmIcon::money:
      return AppIcon::payments;
    case ConfirmIcon::warning:
      return AppIcon::warning;
    case ConfirmIcon::check:
      return AppIcon::checkCircle;
    case ConfirmIcon::plus:
      return AppIcon::add;
    case ConfirmIcon::lock:
      break;
  }
  return AppIcon::lock;
}

// Sets a complete style sheet, so a later call replaces the earlier colour. The disabled shade is
// written as HexArgb because the plain name() would drop its alpha channel.
void colourButton(AppButton* button, QColor color) {
  button->setStyleSheet(
      QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 12px; }"
                     " QPushButton:disabled { background: %2; }")
          .arg(color.name(), tint(color, 110).name(QColor::HexArgb)));
}

}  // namespace

// With the outside click and Escape both switched off, the user can end such a dialog only through
// its own buttons, so a stray key is not taken for an answer.
PopupOptions lockedDialogOptions(const QString& name) {
  PopupOptions o = dialogOptions();
  o.barrierDismissible = false;
  o.escapeDismissible = false;
  o.name = name;
  return o;
}

// ---- DelayedConfirmDialog

DelayedConfirmDialog::DelayedConfirmDialog(int width, int delayMs, QWidget* parent)
    : RegisterDialogFrame(width, parent), delayMs_(delayMs) {
  // Title, message and badge start empty here; a subclass must call setHead() and setButtons()
  // before the dialog makes sense to a user.
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(24, 28, 24, 20);
  column_->setSpacing(10);
  // The badge has a slot of its own so that setHead() can replace it without disturbing the order
  // of the widgets below.
  badgeSlot_ = new QWidget(this);
  auto* slotLayout = new QHBoxLayout(badgeSlot_);
  slotLayout->setContentsMargins(0, 0, 0, 0);
  column_->addWidget(badgeSlot_, 0, Qt::AlignHCenter);
  title_ = registerLabel(QString(), "titleLarge", this, {}, true);
  title_->setAlignment(Qt::AlignCenter);
  title_->setWordWrap(true);
  column_->addWidget(title_);
  message_ = registerLabel(QString(), "bodyMedium", this);
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  // AutoText lets a message containing tags such as <b> appear formatted, while one without tags
  // is shown as plain text.
  message_->setTextFormat(Qt::AutoText);
  column_->addWidget(message_);
  // Kept between the message and the buttons; what subclasses add through extraArea() lands here,
  // whenever they add it.
  extra_ = new QVBoxLayout;
  extra_->setSpacing(8);
  column_->addLayout(extra_);
  column_->addSpacing(12);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  cancel_ = new AppButton(QStringLiteral("Cancelar"), AppButtonVariant::secondary, this);
  cancel_->setOnPressed([this] {
    // Once the confirmation is under way its answer is settled, so a late cancel must not close
    // the dialog with false during the delay.
    if (!confirming_) closeDialog(this, false);
  });
  confirm_ = new AppButton(QStringLiteral("Confirmar"), AppButtonVariant::primary, this);
  confirm_->setOnPressed([this] { confirm(); });
  buttons->addWidget(cancel_, 1);
  buttons->addWidget(confirm_, 1);
  column_->addLayout(buttons);
}

// Can be called again on an open dialog, as the refresh() methods of subclasses do. The old badge
// is deleted at once, before the new one is added, so that two never stand side by side.
void DelayedConfirmDialog::setHead(AppIcon icon, QColor color, const QString& title, const QString& message) {
  QLayout* slot = badgeSlot_->layout();
  clearLayout(slot, ClearedWidgets::deleteNow);
  slot->addWidget(new IconBadge(icon, color, 32, 14, badgeSlot_));
  title_->setText(title);
  title_->setStyleSheet(QStringLiteral("font-weight: 700;"));
  message_->setText(message);
}

// Only the confirm button takes the colour of the case; the cancel button keeps its secondary
// look.
void DelayedConfirmDialog::setButtons(const QString& cancel, const QString& confirmLabel, QColor confirmColor) {
  cancel_->setText(cancel);
  confirm_->setText(confirmLabel);
  colourButton(confirm_, confirmColor);
}

// The first call wins: confirming_ is set before anything else, so a second press cannot start a
// second timer. The buttons are disabled and the label becomes "…" to show that the press was
// received, and the dialog closes with true after delayMs_.
void DelayedConfirmDialog::confirm() {
  if (confirming_) return;
  confirming_ = true;
  cancel_->setEnabled(false);
  confirm_->setEnabled(false);
  confirm_->setText(QStringLiteral("…"));
  QPointer<DelayedConfirmDialog> self(this);
  // The dialog can be destroyed before the time is up, so the callback goes through the QPointer
  // and does nothing if it is gone.
  TimeSource::current().singleShot(delayMs_, this, [self] {
    if (self) closeDialog(self, true);
  });
}

// ---- ConfirmFiscalClosureDialog

ConfirmFiscalClosureDialog::ConfirmFiscalClosureDialog(Ref ref, bool revealed, std::int64_t differenceCents,
                                                       QWidget* parent)
    : DelayedConfirmDialog(420, kDelayMs, parent) {
  setObjectName(QStringLiteral("ConfirmFiscalClosureDialog"));
  // Worked out once. This dialog subscribes to nothing, so a change of user or settings while it
  // is open does not alter its text, unlike ShiftClosureSummaryDialog.
  const ConfirmCase c = closingConfirmCase(differenceCents, currentVisibility(ref, revealed), currencySymbol(ref));
  const QColor color = toneColor(c.tone);
  setHead(confirmIcon(c.icon), color, c.title, c.message);
  // The line is created only for a case that asks for it, and showsHiddenAmountLine() goes by
  // whether the pointer was set.
  if (c.showsHiddenAmountLine) {
    hiddenLine_ = registerLabel(QStringLiteral("Monto exacto oculto por seguridad"), "bodySmall", this,
                                AppTheme::current().semantic.warning);
    hiddenLine_->setAlignment(Qt::AlignCenter);
    extraArea()->addWidget(hiddenLine_);
  }
  setButtons(QStringLiteral("Cancelar"), QStringLiteral("Confirmar"), color);
  new TourTarget(QStringLiteral("closureFinalConfirm"), confirmButton());
}

bool ConfirmFiscalClosureDialog::showsHiddenAmountLine() const { return hiddenLine_ != nullptr; }

QCoro::Task<bool> showConfirmFiscalClosureDialog(Ref ref, bool revealed, std::int64_t differenceCents) {
  auto shown = showDialog<bool>(ref, new ConfirmFiscalClosureDialog(ref, revealed, differenceCents),
                                lockedDialogOptions(QStringLiteral("confirm-fiscal-closure")));
  const std::optional<bool> answer = co_await std::move(shown);
  // An optional without a value is not equal to true, so a dialog that ends unanswered counts as a
  // refusal, just like Cancel.
  co_return answer == true;
}

// ---- AddObservationDialog

AddObservationDialog::AddObservationDialog(std::optional<QString> initialObservation, QWidget* parent)
    : RegisterDialogFrame(480, parent) {
  setObjectName(QStringLiteral("AddObservationDialog"));
  const AppTheme& t = AppTheme::current();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 20);
  column->setSpacing(10);
  column->addWidget(new IconBadge(AppIcon::info, t.scheme.primary, 24, 10, this), 0, Qt::AlignHCenter);
  auto* title = registerLabel(QStringLiteral("Agregar observación"), "titleLarge", this, {}, true);
  title->setAlignment(Qt::AlignCenter);
  column->addWidget(title);
  column->addWidget(registerLabel(QStringLiteral("Observación"), "labelMedium", this, t.semantic.muted));
  field_ = new QPlainTextEdit(this);
  field_->setPlaceholderText(QStringLiteral("Escribe una observación..."));
  // A longer initial note is cut before it enters the field, so the dialog opens within the limit.
  field_->setPlainText(initialObservation.value_or(QString()).left(kObservationMaxChars));
  const int line = field_->fontMetrics().lineSpacing();
  // Keeps the field between three and five lines high with 16 pixels to spare: a line spacing of
  // 20 gives 76 to 116 pixels.
  field_->setMinimumHeight(line * 3 + 16);
  field_->setMaximumHeight(line * 5 + 16);
  column->addWidget(field_);
  // The note of every closing row holds 150 characters: the field stops there.
  counter_ = registerLabel(QString(), "bodySmall", this, t.semantic.muted);
  counter_->setAlignment(Qt::AlignRight);
  column->addWidget(counter_);
  // Connected after the initial text is set, so that text does not trigger limit(); the direct
  // call below fills the counter for the first time. Both need counter_ to exist already.
  connect(field_, &QPlainTextEdit::textChanged, this, [this] { limit(); });
  limit();
  auto* buttons = new QHBoxLayout;
  auto* cancel = new AppButton(QStringLiteral("Cancelar"), AppButtonVariant::secondary, this);
  // Closing without a value is how a cancel is told from saving an emptied field, which answers
  // with an empty string. CloseObservationSection::edit() depends on that difference.
  cancel->setOnPressed([this] { closeDialog(this); });
  save_ = new AppButton(QStringLiteral("Guardar"), AppButtonVariant::primary, this);
  save_->setOnPressed([this] { closeDialog(this, field_->toPlainText().trimmed()); });
  buttons->addWidget(cancel, 1);
  buttons->addWidget(save_, 1);
  column->addLayout(buttons);
}

// Cuts from the end of the whole text, wherever the typing took place. Ten characters pasted into
// a note of 145 make 155; the last five go and the counter reads 150/150.
void AddObservationDialog::limit() {
  QString text = field_->toPlainText();
  if (text.size() > kObservationMaxChars) {
    text.truncate(kObservationMaxChars);
    // setPlainText() would emit textChanged and enter limit() again from within itself; the
    // blocker holds the signal back until the end of this block.
    const QSignalBlocker block(field_);
    field_->setPlainText(text);
    // Replacing the text sends the cursor to the start, so it is put at the end to let the user go
    // on from there.
    QTextCursor cursor = field_->textCursor();
    cursor.movePosition(QTextCursor::End);
    field_->setTextCursor(cursor);
  }
  counter_->setText(QStringLiteral("%1/%2").arg(text.size()).arg(kObservationMaxChars));
}

QCoro::Task<std::optional<QString>> AddObservationDialog::show(Ref ref, std::optional<QString> initialObservation) {
  auto shown = showDialog<QString>(ref, new AddObservationDialog(std::move(initialObservation)));
  std::optional<QString> answer = co_await std::move(shown);
  co_return answer;
}

// ---- ShiftClosureSummaryDialog

ShiftClosureSummaryDialog::ShiftClosureSummaryDialog(Ref ref, std::int64_t differenceCents, bool revealed,
                                                     Unlock onUnlock, QWidget* parent)
    : DelayedConfirmDialog(420, 0, parent),
      ref_(ref),
      difference_(differenceCents),
      revealed_(revealed),
      onUnlock_(std::move(onUnlock)) {
  setObjectName(QStringLiteral("ShiftClosureSummaryDialog"));
  // Both handlers replace those of the base class: a press closes the dialog at once with its
  // answer, and confirm() with its delay is not used.
  cancelButton()->setOnPressed([this] { closeDialog(this, false); });
  confirmButton()->setOnPressed([this] { closeDialog(this, true); });
  // What the user may see can change with the signed-in user or the settings, so either change
  // redraws the summary while it is open.
  auth_ = ref_.listen<AuthNotifier>(authProvider, [this](AuthNotifier&) { refresh(); });
  settings_ =
      ref_.listen<GeneralSettingsNotifier>(generalSettingsProvider, [this](GeneralSettingsNotifier&) { refresh(); });
  refresh();
}

// Works out the case afresh on each call and rebuilds the box, because an unlock can turn a locked
// button into a plain amount.
void ShiftClosureSummaryDialog::refresh() {
  const ShiftSummaryCase c = shiftSummaryCase(difference_, currentVisibility(ref_, revealed_), currencySymbol(ref_));
  const QColor color = toneColor(c.tone);
  setHead(confirmIcon(c.icon), color, c.title, c.message);
  // Deleting a null pointer does nothing, so the first call needs no test. The reset matters when
  // the new case has no box: the next refresh would otherwise delete the same widget twice.
  delete box_;
  box_ = nullptr;
  if (c.showsBox) {
    // A locked text is made a button, since clicking it is the way to ask for the unlock; an
    // amount that may be seen is only a label.
    if (!c.lockedText.isEmpty()) {
      auto* locked = new QPushButton(c.lockedText, this);
      locked->setObjectName(QStringLiteral("summaryLockedBox"));
      locked->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %1;"
                                           " border-radius: 10px; padding: 10px; font-weight: 700; }")
                                .arg(color.name(), tint(color, 25).name(QColor::HexArgb)));
      connect(locked, &QPushButton::clicked, this,
              [this] { detach(requestUnlock(), QStringLiteral("ShiftClosureSummaryDialog::requestUnlock")); });
      box_ = locked;
    } else {
      auto* amount = registerLabel(c.amountText, "headlineSmall", this, color, true);
      amount->setObjectName(QStringLiteral("summaryAmount"));
      amount->setAlignment(Qt::AlignCenter);
      box_ = amount;
    }
    extraArea()->addWidget(box_);
  }
  setButtons(QStringLiteral("Revisar"), QStringLiteral("Confirmar Cierre"), color);
}

// Without a callback the click has no effect. The dialog does not judge the unlock itself: it
// trusts the returned bool, and only true sets revealed_ and redraws.
QCoro::Task<void> ShiftClosureSummaryDialog::requestUnlock() {
  QPointer<ShiftClosureSummaryDialog> self(this);
  if (!onUnlock_) co_return;
  auto asking = onUnlock_();
  const bool ok = co_await std::move(asking);
  if (!self || !ok) co_return;
  revealed_ = true;
  refresh();
}

// ---- ConfirmShiftClosureDialog

ConfirmShiftClosureDialog::ConfirmShiftClosureDialog(QWidget* parent) : DelayedConfirmDialog(420, kDelayMs, parent) {
  // Reads no state, so the wording is the same each time; the buttons and the delay are those of
  // the base class.
  setObjectName(QStringLiteral("ConfirmShiftClosureDialog"));
  const AppTheme& t = AppTheme::current();
  setHead(AppIcon::logout, t.semantic.warning, QStringLiteral("¿Finalizar turno operativo?"),
          QStringLiteral("Estás a punto de cerrar tu sesión. La <b style=\"color:%1\">Caja Global permanecerá "
                         "ABIERTA</b> para que el siguiente cajero pueda continuar operando.")
              .arg(t.semantic.warning.name()));
  setButtons(QStringLiteral("Cancelar"), QStringLiteral("Continuar"), t.semantic.warning);
}

// ---- SecurityWarningDialog

SecurityWarningDialog::SecurityWarningDialog(Ref ref, QWidget* parent) : DelayedConfirmDialog(420, kDelayMs, parent) {
  setObjectName(QStringLiteral("SecurityWarningDialog"));
  const AppTheme& t = AppTheme::current();
  const GeneralSettingsModel* s = ref.read(generalSettingsProvider).record();
  // A missing settings record counts as not blocking, which gives the general warning in the error
  // colour. Only an active blockClosingExit announces that the exit will be locked. The setting is
  // read once, when the dialog is built.
  const bool block = s && s->blockClosingExit;
  const QColor accent = block ? t.semantic.warning : t.scheme.error;
  const QString message =
      block ? QStringLiteral(
                  "Al confirmar, entrará al modo de cierre y <b style=\"color:%1\">se bloqueará la salida</b>. "
                  "No podrá registrar nuevas ventas hasta que finalice el proceso.")
                  .arg(t.semantic.warning.name())
            : QStringLiteral("Una vez cerrada no podrás registrar más ventas hasta abrir una nueva caja.");
  setHead(AppIcon::lock, accent, QStringLiteral("¿Iniciar cierre de caja?"), message);
  setButtons(QStringLiteral("Cancelar"), QStringLiteral("Sí, continuar"), accent);
  new TourTarget(QStringLiteral("closureStart"), confirmButton());
}

// ---- ConfirmGlobalClosureDialog

namespace {

// One line of the status box.
QWidget* statusRow(const QString& label, const QString& value, bool success, bool warning, QWidget* parent) {
  const AppTheme& t = AppTheme::current();
  auto* row = new QWidget(parent);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->addWidget(registerLabel(label, "bodyMedium", row, t.semantic.muted), 1);
  // A warning takes precedence over success in both colour and glyph; with neither, the value is
  // drawn in the normal text colour without a glyph.
  const QColor color = warning ? t.semantic.warning : success ? t.semantic.success : t.scheme.onSurface;
  if (success || warning) {
    auto* glyph = new QLabel(row);
    glyph->setPixmap(appIconPixmap(warning ? AppIcon::warning : AppIcon::checkCircle, color, 16));
    h->addWidget(glyph);
  }
  h->addWidget(registerLabel(value, "bodyMedium", row, color, true));
  return row;
}

}  // namespace

ConfirmGlobalClosureDialog::ConfirmGlobalClosureDialog(Ref ref, qint64 closureId, QWidget* parent)
    : DelayedConfirmDialog(420, kDelayMs, parent) {
  setObjectName(QStringLiteral("ConfirmGlobalClosureDialog"));
  // Called before the query starts, so that the texts and buttons are hidden while loading_ holds
  // and nobody can confirm before the open shifts have been looked up.
  refresh();
  detach(checkPendingShifts(ref, closureId), QStringLiteral("ConfirmGlobalClosureDialog::checkPendingShifts"));
}

QCoro::Task<void> ConfirmGlobalClosureDialog::checkPendingShifts(Ref ref, qint64 closureId) {
  QPointer<ConfirmGlobalClosureDialog> self(this);
  std::vector<WorkShiftModel> open;
  try {
    auto reading = readOpenShiftsOfClosure(ref, closureId);
    open = co_await std::move(reading);
  } catch (...) {
    Console::print(QStringLiteral("Error buscando turnos pendientes: ") + currentExceptionText());
  }
  // The result is kept in a local until here, because the dialog may have been destroyed during
  // the query; its members are written only after this test.
  if (!self) co_return;
  pending_ = std::move(open);
  loading_ = false;
  refresh();
}

void ConfirmGlobalClosureDialog::refresh() {
  const AppTheme& t = AppTheme::current();
  // The casts give the list a single element type, as labels and buttons are different classes.
  // Loading hides all four, and the same loop brings them back afterwards.
  for (QWidget* w : {static_cast<QWidget*>(titleLabel()), static_cast<QWidget*>(messageLabel()),
                     static_cast<QWidget*>(cancelButton()), static_cast<QWidget*>(confirmButton())})
    w->setVisible(!loading_);
  if (loading_) {
    titleLabel()->setText(QString());
    return;
  }
  // The count decides everything below: two open shifts give the warning colour, a message naming
  // 2 and the automatic closing, while zero gives the error colour and the plain global closing.
  const int n = int(pending_.size());
  const QColor accent = n > 0 ? t.semantic.warning : t.scheme.error;
  if (n > 0) {
    setHead(AppIcon::warning, accent, QStringLiteral("Turnos Pendientes Detectados"),
            QStringLiteral(
                "Atención: Hay %1 turno(s) abierto(s) de otro(s) usuario(s). Al finalizar el día, el sistema "
                "cerrará estos turnos automáticamente.")
                .arg(n));
  } else {
    setHead(AppIcon::pointOfSale, accent, QStringLiteral("Cierre de Caja Global"),
            QStringLiteral("Todos los turnos operativos han sido cerrados correctamente. El sistema está listo para "
                           "finalizar el día."));
  }
  // The old box goes first, so a repeated refresh replaces it and does not stack another one under
  // the message.
  delete status_;
  status_ = new QWidget(this);
  auto* box = new QVBoxLayout(status_);
  box->setContentsMargins(12, 8, 12, 8);
  // The two conditions exclude each other: 0 shows the check mark, 2 shows the warning sign.
  box->addWidget(statusRow(QStringLiteral("Turnos pendientes:"), QString::number(n), n == 0, n > 0, status_));
  box->addWidget(statusRow(QStringLiteral("Acción:"),
                           n > 0 ? QStringLiteral("Cierre Automático + Global") : QStringLiteral("Cierre Global"), true,
                           false, status_));
  extraArea()->addWidget(status_);
  setButtons(QStringLiteral("Cancelar"), QStringLiteral("FINALIZAR DÍA"), accent);
}

// ---- CloseObservationSection

CloseObservationSection::CloseObservationSection(Ref ref, QString addLabel, QString prefix, QWidget* parent)
    : QWidget(parent), ref_(ref), addLabel_(std::move(addLabel)), prefix_(std::move(prefix)) {
  // The note box and the add button are both built once and stay; refresh() shows one or the
  // other, and both lead to edit().
  const AppTheme& t = AppTheme::current();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  noteBox_ = new QWidget(this);
  noteBox_->setObjectName(QStringLiteral("noteBox"));
  noteBox_->setStyleSheet(QStringLiteral("#noteBox { background: %1; border-radius: 10px; }")
                              .arg(tint(t.semantic.warning, 28).name(QColor::HexArgb)));
  auto* row = new QHBoxLayout(noteBox_);
  row->setContentsMargins(12, 8, 8, 8);
  noteText_ = registerLabel(QString(), "bodyMedium", noteBox_);
  noteText_->setWordWrap(true);
  noteText_->setStyleSheet(QStringLiteral("font-style: italic;"));
  row->addWidget(noteText_, 1);
  auto* editButton = new QPushButton(noteBox_);
  editButton->setObjectName(QStringLiteral("editObservation"));
  editButton->setToolTip(QStringLiteral("Editar observación"));
  editButton->setIcon(appIcon(AppIcon::tune, t.scheme.primary, 18));
  editButton->setFlat(true);
  connect(editButton, &QPushButton::clicked, this,
          [this] { detach(edit(), QStringLiteral("CloseObservationSection::edit")); });
  row->addWidget(editButton);
  column->addWidget(noteBox_);
  addButton_ = new QPushButton(appIcon(AppIcon::add, t.scheme.primary, 18), addLabel_, this);
  addButton_->setObjectName(QStringLiteral("addObservation"));
  addButton_->setFlat(true);
  addButton_->setStyleSheet(
      QStringLiteral(
          "QPushButton { color: %1; font-weight: 600; border: none; background: transparent; padding: 6px 4px; }")
          .arg(t.scheme.primary.name()));
  connect(addButton_, &QPushButton::clicked, this,
          [this] { detach(edit(), QStringLiteral("CloseObservationSection::edit")); });
  column->addWidget(addButton_, 0, Qt::AlignLeft);
  refresh();
}

// Both no value and an empty string count as no note, and bring back the add button.
void CloseObservationSection::setObservation(std::optional<QString> observation) {
  observation_ = std::move(observation);
  refresh();
}

void CloseObservationSection::refresh() {
  const bool has = observation_ && !observation_->isEmpty();
  noteBox_->setVisible(has);
  addButton_->setVisible(!has);
  if (has) {
    const QString text = prefix_ + *observation_;
    // Elides at 840 pixels, about two wrapped lines of 420. Only the label is shortened;
    // observation_ keeps the full note for whoever reads it.
    noteText_->setText(noteText_->fontMetrics().elidedText(text, Qt::ElideRight, 2 * 420));
  }
}

// The dialog opens with the current note, or with none if it is empty. No answer means cancelled
// and leaves the note as it was.
QCoro::Task<void> CloseObservationSection::edit() {
  QPointer<CloseObservationSection> self(this);
  const bool editing = observation_ && !observation_->isEmpty();
  auto asking = AddObservationDialog::show(ref_, editing ? observation_ : std::nullopt);
  const std::optional<QString> answer = co_await std::move(asking);
  if (!self || !answer) co_return;
  // An empty answer clears a note that existed, but is ignored when there was none, so saving a
  // blank field does not turn a missing note into an empty one.
  if (editing || !answer->isEmpty()) setObservation(*answer);
}

#include "moc_closing_dialogs.cpp"

/*
 * Draws a register movement as a row and, for deposits and withdrawals, opens a detail dialog from
 * which the receipt can be printed again. A left click runs showDetailDialog(), which waits for
 * the dialog's result and goes on to reprintMovement() only when that result is true. Row, dialog
 * and personal-expense editor share one MovementEntry, so a mark stored in the editor is what the
 * next dialog opened from that row starts with. The coroutines can outlive their widget, so they
 * take a QPointer before the first wait and test it before touching the widget again.
 */
#include "presentation/screens/fiscal_closure/closure_movements/movement_detail_dialog.h"

#include "core/async/detach.h"
#include "core/console/console.h"
#include "core/design/app_theme.h"
#include "core/format/date_format.h"
#include "presentation/providers/auth/auth_provider.h"
#include "presentation/providers/register/cash_movement_provider.h"
#include "presentation/providers/register/movement_reprint.h"
#include "presentation/providers/settings/general_settings_provider.h"
#include "presentation/ui/dialogs.h"
#include "presentation/ui/snack_bar_host.h"
#include "presentation/utils/format_currency.h"
#include "presentation/widgets/common/app_button.h"
#include "presentation/widgets/common/icon_badge.h"

#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The id selector keeps the border and background on the frame itself; a bare rule would also
// reach the labels inside it. The caller must give the frame this same object name, or nothing is
// drawn.
QString boxStyle(const QString& name) {
  const AppTheme& t = AppTheme::current();
  return QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
      .arg(name, t.semantic.surfaceRaised.name(QColor::HexArgb), t.semantic.hairline.name(QColor::HexArgb));
}

// The personal-expense mark of one withdrawal, stored as it is switched.
class PersonalExpenseEditor : public QWidget {
public:
  // `value_` is read through the member `entry_`, because the parameter has been moved from by
  // then. This relies on `entry_` being declared before `value_`.
  PersonalExpenseEditor(Ref ref, std::shared_ptr<MovementEntry> entry, QWidget* parent)
      : QWidget(parent), ref_(ref), entry_(std::move(entry)), value_(entry_->personalExpense) {
    setObjectName(QStringLiteral("PersonalExpenseEditor"));
    auto* row = new QVBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    toggle_ = new QCheckBox(QStringLiteral("¿ES UN GASTO PERSONAL?"), this);
    toggle_->setAccessibleName(QStringLiteral("Gasto personal"));
    toggle_->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(AppTheme::current().semantic.warning.name()));
    toggle_->setChecked(value_);
    // The toggle shows only what `change` decides.
    connect(toggle_, &QCheckBox::clicked, this, [this](bool wanted) {
      // Qt has already flipped the box when clicked() arrives, so it is put back first. With
      // `value_` false, a click gives wanted = true, this line unchecks the box, and change(true)
      // checks it again only past its guards. setChecked() does not emit clicked(), so there is no
      // recursion.
      toggle_->setChecked(value_);
      detach(change(wanted), QStringLiteral("PersonalExpenseEditor::_change"));
    });
    row->addWidget(toggle_);
    fade_ = new QGraphicsOpacityEffect(this);
    fade_->setOpacity(1.0);
    setGraphicsEffect(fade_);
    subscription_ = ref_.listen<GeneralSettingsNotifier>(generalSettingsProvider, [this](auto&) { refresh(); });
    refresh();
  }
  QCheckBox* toggle() const { return toggle_; }
  bool saving() const { return saving_; }

  // Shows the new value at once, stores it, and then either copies it into the shared entry or, if
  // the store throws, switches back. The two early returns leave the box as it was, since the
  // click handler has already restored it.
  QCoro::Task<void> change(bool wanted) {
    // A click during a running store is dropped, so two stores never overlap and the box keeps
    // showing the value being saved.
    if (saving_) co_return;
    if (!ref_.read(authProvider).state().can(QStringLiteral("caja.retirar"))) {
      showSnackBar(QStringLiteral("No tiene permiso para modificar retiros."), SnackBarRole::error, 4000);
      co_return;
    }
    QPointer<PersonalExpenseEditor> self(this);
    const Ref ref = ref_;
    // A copy held by the coroutine: the entry is still written after the wait, when the editor may
    // have been deleted with its dialog.
    const std::shared_ptr<MovementEntry> entry = entry_;
    setSaving(true);
    value_ = wanted;
    toggle_->setChecked(wanted);
    try {
      CashMovementModel m;
      // The id is always present here, because the dialog creates the editor only for an entry
      // that has one; a missing closing id is sent as 0.
      m.id = entry->id.value_or(0);
      m.closureId = entry->closureId.value_or(0);
      // The sign is turned for the stored model: an entry amount of 50 goes out as -50.
      m.amount = -entry->amount;
      m.type = QStringLiteral("withdraw");
      m.date = entry->date;
      m.personalExpense = wanted;
      auto storing = ref.read(cashMovementProvider).setPersonalExpense(m, ref, wanted);
      co_await std::move(storing);
      // Written only after the store succeeded, and outside the `self` test, so the row's entry is
      // right even if the dialog was closed meanwhile.
      entry->personalExpense = wanted;
      if (self)
        showSnackBar(wanted ? QStringLiteral("Retiro marcado como gasto personal.")
                            : QStringLiteral("Retiro ya no está marcado como gasto personal."),
                     SnackBarRole::neutral, 2000);
    } catch (...) {
      if (self) {
        // The click inverted the box, so the value before it was !wanted.
        value_ = !wanted;
        toggle_->setChecked(value_);
      }
    }
    // Runs after success and failure alike. The refresh() inside it sees the final value: with the
    // option off, a successful unmarking hides the editor here, while a failed one leaves `value_`
    // true and the editor visible.
    if (self) setSaving(false);
  }

private:
  // The box is dimmed but not disabled while saving; it is the `saving_` test in change() that
  // turns clicks away.
  void setSaving(bool on) {
    saving_ = on;
    fade_->setOpacity(on ? 0.6 : 1.0);
    refresh();
  }
  void refresh() {
    // record() may be null, and then the option counts as off.
    const GeneralSettingsModel* s = ref_.read(generalSettingsProvider).record();
    const bool enabled = s && s->personalExpenseEnabled;
    // A marked withdrawal keeps its editor with the option off, to unmark it.
    setVisible(enabled || value_);
  }

  Ref ref_;
  std::shared_ptr<MovementEntry> entry_;
  bool value_;
  bool saving_ = false;
  QCheckBox* toggle_;
  QGraphicsOpacityEffect* fade_;
  ProviderSubscription subscription_;
};

}  // namespace

// ---- row

MovementRow::MovementRow(Ref ref, std::shared_ptr<MovementEntry> entry, Look look, QWidget* parent)
    : QFrame(parent), ref_(ref), entry_(std::move(entry)), look_(look) {
  // Both row subclasses share this object name, and the style sheet below selects by it; renaming
  // one without the other loses the border and the hover colour.
  setObjectName(QStringLiteral("MovementItem"));
  const AppTheme& t = AppTheme::current();
  const QString type = entry_->type;
  const bool panel = look == Look::panel;
  const bool deposit = type == QLatin1String("ingreso"), withdrawal = type == QLatin1String("retiro");
  const bool opening = type == QLatin1String("apertura"), sale = type == QLatin1String("venta");
  // An entry of an unrecognised type keeps these defaults: a neutral icon, the muted colour and
  // the title "Movimiento".
  AppIcon icon = panel ? AppIcon::info : AppIcon::swapHoriz;
  QColor color = t.semantic.muted;
  QString title = QStringLiteral("Movimiento");
  if (opening) {
    icon = panel ? AppIcon::store : AppIcon::lockOpen;
    color = panel ? t.scheme.primary : t.semantic.muted;
    title = panel ? QStringLiteral("Apertura de Caja") : QStringLiteral("Apertura de caja");
  } else if (sale) {
    icon = panel ? AppIcon::receiptLong : AppIcon::pointOfSale;
    color = t.semantic.success;
    title = panel ? QStringLiteral("Venta") : QStringLiteral("Venta registrada");
  } else if (deposit) {
    icon = AppIcon::add;
    color = t.semantic.success;
    title = panel ? QStringLiteral("Ingreso de Dinero") : QStringLiteral("Ingreso de dinero");
  } else if (withdrawal) {
    icon = AppIcon::remove;
    color = t.scheme.error;
    title = panel ? QStringLiteral("Retiro de Dinero") : QStringLiteral("Retiro de dinero");
  }
  // Decides the hover look, the hand cursor, the detail line and the chevron. Clicks are gated by
  // isCashMovement() instead, so both tests have to accept the same types.
  const bool reacts = deposit || withdrawal;
  // Without WA_Hover the frame is not repainted as the mouse enters and leaves, and the :hover
  // rule may not show.
  setAttribute(Qt::WA_Hover, reacts);
  if (reacts) setCursor(Qt::PointingHandCursor);
  setStyleSheet(QStringLiteral("#MovementItem { background: %1; border: 1px solid %2; border-radius: 12px; }%3")
                    .arg(t.semantic.surfaceRaised.name(QColor::HexArgb), t.semantic.hairline.name(QColor::HexArgb),
                         reacts ? QStringLiteral("#MovementItem:hover { background: %1; }")
                                      .arg(tint(t.scheme.primary, 14).name(QColor::HexArgb))
                                : QString()));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 10, 12, 10);
  row->setSpacing(12);
  if (panel) row->addWidget(new IconBadge(icon, color, 20, 8, this, 0.12), 0, Qt::AlignVCenter);
  else row->addWidget(iconLabel(icon, color, 24, this), 0, Qt::AlignVCenter);
  auto* column = new QVBoxLayout;
  column->setSpacing(2);
  title_ = registerLabel(title, "titleSmall", this, {}, true);
  column->addWidget(title_);
  const QString description = rowDescription(*entry_);
  if (reacts && !description.isEmpty()) {
    detail_ = new QLabel(this);
    detail_->setTextFormat(Qt::RichText);
    const QString secondary = t.scheme.onSurfaceVariant.name();
    // The label is rich text, so the description has to be escaped; otherwise a typed "<b>" would
    // be read as markup and vanish from the line.
    detail_->setText(panel ? QStringLiteral("<span style='color:%1'>Detalle: %2</span>").arg(secondary, description.toHtmlEscaped())
                           : QStringLiteral("<b style='color:%1'>Detalle: </b><span style='color:%2'>%3</span>")
                                 .arg(t.scheme.onSurface.name(), secondary, description.toHtmlEscaped()));
    // text() would return the markup, so the readable line is kept as a property for detailText().
    detail_->setProperty("plainText", QStringLiteral("Detalle: ") + description);
    // One line: a long description never widens the list.
    detail_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    detail_->setMinimumWidth(0);
    column->addWidget(detail_);
  }
  // Decided once, when the row is built: a mark changed later in the editor shows on the next row
  // made from the entry.
  if (panel && withdrawal && entry_->personalExpense) {
    auto* tag = registerLabel(QStringLiteral("GASTO PERSONAL"), "labelSmall", this, t.semantic.warning, true);
    tag->setStyleSheet(QStringLiteral("QLabel { color: %1; font-weight: 900; background: %2; border: 1px solid %1;"
                                      " border-radius: 6px; padding: 1px 6px; }")
                           .arg(t.semantic.warning.name(), tint(t.semantic.warning, 26).name(QColor::HexArgb)));
    personalTag_ = tag;
    column->addWidget(tag, 0, Qt::AlignLeft);
  }
  const QString when = formatDateTime(entry_->date, panel ? u"hh:mm a" : u"dd/MM/yyyy - hh:mm a");
  column->addWidget(registerLabel(when, "bodySmall", this, t.semantic.muted));
  row->addLayout(column, 1);
  QString amount;
  QColor amountColor;
  // The panel puts a plus on everything except withdrawals, the opening included. The dialog list
  // leaves an opening, or an unrecognised type, without a sign and in the muted colour.
  if (panel) {
    amount = (withdrawal ? QStringLiteral("- ") : QStringLiteral("+ ")) + dollarAmount(entry_->amount);
    amountColor = withdrawal ? t.scheme.error : t.semantic.success;
  } else {
    const QString sign = (sale || deposit) ? QStringLiteral("+") : withdrawal ? QStringLiteral("-") : QString();
    amount = sign + dollarAmount(entry_->amount);
    amountColor = (sale || deposit) ? t.semantic.success : withdrawal ? t.scheme.error : t.semantic.muted;
  }
  amount_ = registerLabel(amount, "titleMedium", this, amountColor, true);
  row->addWidget(amount_, 0, Qt::AlignVCenter);
  if (reacts) {
    chevron_ = iconLabel(AppIcon::chevronRight, t.semantic.muted, 18, this);
    row->addWidget(chevron_, 0, Qt::AlignVCenter);
  }
}

QString MovementRow::titleText() const { return title_->text(); }
QString MovementRow::amountText() const { return amount_->text(); }
QString MovementRow::detailText() const { return detail_ ? detail_->property("plainText").toString() : QString(); }

void MovementRow::mouseReleaseEvent(QMouseEvent* event) {
  QFrame::mouseReleaseEvent(event);
  // Qt sends the release to the widget that was pressed, even when the pointer has left it, so
  // dragging off the row before letting go cancels the click.
  if (event->button() != Qt::LeftButton || !entry_->isCashMovement() || !rect().contains(event->pos())) return;
  detach(showDetailDialog(), QStringLiteral("MovementItem::_showDetailDialog"));
}

QCoro::Task<void> MovementRow::showDetailDialog() {
  // Repeated from the mouse handler because this method is public and can be called without a
  // click.
  if (!entry_->isCashMovement()) co_return;
  QPointer<MovementRow> self(this);
  // Only rows with the panel look offer the personal-expense editor.
  auto* dialog = new MovementDetailDialog(ref_, entry_, look_ == Look::panel);
  PopupOptions options = dialogOptions();
  options.name = QStringLiteral("movement-detail");
  auto shown = showDialog<bool>(ref_, dialog, options);
  const std::optional<bool> reprint = co_await std::move(shown);
  // No value means the dialog closed without an answer, as opposed to true from the reprint
  // button. The row must still exist, since reprintMovement() is its own member.
  if (!self || !reprint || !*reprint) co_return;
  auto printing = reprintMovement();
  co_await std::move(printing);
}

QCoro::Task<void> MovementRow::reprintMovement() {
  QPointer<MovementRow> self(this);
  const Ref ref = ref_;
  // Copied before the wait, like `ref`, so that nothing is read from the row while the printing
  // runs.
  const std::optional<qint64> id = entry_->id;
  try {
    // The stored movement, as the first print had it (method, user, shift).
    if (!id) throw std::runtime_error("Movimiento no encontrado.");
    auto printing = reprintStoredMovement(ref, *id);
    co_await std::move(printing);
    if (self) showSnackBar(QStringLiteral("Reimprimiendo movimiento..."), SnackBarRole::success, 2000);
  } catch (...) {
    // A missing id and a failed print both end here. The console line is written in either case,
    // the message on screen only while the row exists.
    const QString error = currentExceptionText();
    Console::print(QStringLiteral("Error al reimprimir: ") + error);
    if (self) showSnackBar(QStringLiteral("Error: ") + error, SnackBarRole::error);
  }
}

// ---- detail dialog

MovementDetailDialog::MovementDetailDialog(Ref ref, std::shared_ptr<MovementEntry> entry, bool withEditor,
                                           QWidget* parent)
    : RegisterDialogFrame(420, parent) {
  setObjectName(QStringLiteral("MovementDetailDialog"));
  const AppTheme& t = AppTheme::current();
  // Anything that is not a deposit is drawn as a withdrawal. That holds because showDetailDialog()
  // turns other entries away before it creates the dialog.
  const bool deposit = entry->type == QLatin1String("ingreso");
  const QColor accent = deposit ? t.semantic.success : t.scheme.error;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(22, 20, 22, 20);
  column->setSpacing(12);
  auto* head = new QHBoxLayout;
  head->addWidget(iconLabel(deposit ? AppIcon::add : AppIcon::remove, accent, 26, this));
  head->addWidget(registerLabel(deposit ? QStringLiteral("Ingreso de efectivo") : QStringLiteral("Retiro de efectivo"),
                                "titleLarge", this, {}, true),
                  1);
  head->addWidget(closeIconButton(this));
  column->addLayout(head);

  auto* box = new QFrame(this);
  box->setObjectName(QStringLiteral("movementAmountBox"));
  box->setStyleSheet(boxStyle(QStringLiteral("movementAmountBox")));
  auto* boxColumn = new QVBoxLayout(box);
  boxColumn->setContentsMargins(16, 14, 16, 14);
  // The amount has no sign here, as the colour and the heading tell the direction; 12.5 is written
  // as "12.50" after the currency symbol.
  const QString amount = currencySymbol(ref) + QString::number(entry->amount, 'f', 2);
  boxColumn->addWidget(registerLabel(amount, "headlineMedium", box, accent, true), 0, Qt::AlignHCenter);
  auto* dateRow = new QHBoxLayout;
  dateRow->addStretch(1);
  dateRow->addWidget(iconLabel(AppIcon::calendar, t.semantic.muted, 16, box));
  dateRow->addWidget(registerLabel(formatDateTime(entry->date, u"dd/MM/yyyy - hh:mm a"), "bodySmall", box, t.semantic.muted));
  dateRow->addStretch(1);
  boxColumn->addLayout(dateRow);
  column->addWidget(box);

  column->addWidget(registerLabel(QStringLiteral("Motivo / Descripción:"), "labelLarge", this, t.semantic.muted, true));
  auto* reason = new QFrame(this);
  reason->setObjectName(QStringLiteral("movementReasonBox"));
  reason->setStyleSheet(boxStyle(QStringLiteral("movementReasonBox")));
  auto* reasonColumn = new QVBoxLayout(reason);
  reasonColumn->setContentsMargins(14, 10, 14, 10);
  const QString description = entry->description.isEmpty() ? QStringLiteral("Sin descripción") : entry->description;
  auto* text = registerLabel(description, "bodyMedium", reason);
  text->setWordWrap(true);
  reasonColumn->addWidget(text);
  column->addWidget(reason);

  // The id is required because the editor stores its mark on the movement with that id.
  if (withEditor && entry->type == QLatin1String("retiro") && entry->id) {
    editor_ = new PersonalExpenseEditor(ref, entry, this);
    column->addWidget(editor_);
  }
  auto* reprint = new AppButton(QStringLiteral("Reimprimir Comprobante"), AppButtonVariant::primary,
                                appIcon(AppIcon::print, t.scheme.onPrimary, 20), this);
  // The dialog only answers true; the printing is started by the row that opened it, once the
  // dialog has closed.
  reprint->setOnPressed([this] { closeDialog(this, true); });
  column->addWidget(reprint);
}

QCheckBox* MovementDetailDialog::personalExpenseToggle() const {
  // The header holds a plain QWidget because the editor's class is local to these sources. The
  // cast is valid as long as `editor_` is given nothing but a PersonalExpenseEditor.
  return editor_ ? static_cast<PersonalExpenseEditor*>(editor_)->toggle() : nullptr;
}
// isVisibleTo() tells whether the editor itself was hidden by refresh(), and answers the same
// while the dialog is not on screen.
bool MovementDetailDialog::editorShown() const { return editor_ && editor_->isVisibleTo(this); }
bool MovementDetailDialog::editorSaving() const {
  return editor_ && static_cast<PersonalExpenseEditor*>(editor_)->saving();
}

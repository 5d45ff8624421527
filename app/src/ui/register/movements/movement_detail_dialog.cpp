/*
 * Builds the detail of one cash movement and, for a withdrawal opened with the editor, a switch
 * that stores its mark at once. The dialog's editor works on the caller's shared entry, so a
 * stored mark also reaches the row it came from. Storing is a coroutine: the switch moves first,
 * the store is awaited, and then either the entry is updated or the switch goes back. The reprint
 * button only closes the dialog with true; printing is left to the code awaiting that result.
 */
#include "ui/register/movements/movement_detail_dialog.h"

#include "base/async/detach.h"
#include "base/console/console.h"
#include "ui/design/app_theme.h"
#include "base/format/date_format.h"
#include "state/access/auth_provider.h"
#include "state/register/cash_movement_provider.h"
#include "state/register/movement_reprint.h"
#include "state/settings/general_settings_provider.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/snack_bar_host.h"
#include "state/shell/format_currency.h"
#include "ui/widgets/app_button.h"

#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The selector uses the object name, so the frame must carry the same name, and child labels do
// not get the border.
QString boxStyle(const QString& name) {
  const AppTheme& t = AppTheme::current();
  return QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
      .arg(name, t.semantic.surfaceRaised.name(QColor::HexArgb), t.semantic.hairline.name(QColor::HexArgb));
}

// The personal-expense mark of one withdrawal, stored as it is switched.
class PersonalExpenseEditor : public QWidget {
public:
  PersonalExpenseEditor(Ref ref, std::shared_ptr<MovementEntry> entry, QWidget* parent)
      : QWidget(parent), ref_(ref), entry_(std::move(entry)), value_(entry_->personalExpense) {
    setObjectName(QStringLiteral("PersonalExpenseEditor"));
    auto* row = new QVBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    toggle_ = new QCheckBox(QStringLiteral("¿ES UN GASTO PERSONAL?"), this);
    toggle_->setAccessibleName(QStringLiteral("Gasto personal"));
    toggle_->setStyleSheet(
        QStringLiteral("color: %1; font-weight: 700;").arg(AppTheme::current().semantic.warning.name()));
    toggle_->setChecked(value_);
    // The toggle shows only what `change` decides.
    connect(toggle_, &QCheckBox::clicked, this, [this](bool wanted) {
      // The box has already flipped when clicked arrives, so it is put back to value_ before
      // anything is decided. From off, a click gives wanted = true, the box returns to off, and
      // change(true) turns it on only if it gets past its checks. setChecked() does not emit
      // clicked, so this does not loop.
      toggle_->setChecked(value_);
      detach(change(wanted), QStringLiteral("PersonalExpenseEditor::change"));
    });
    row->addWidget(toggle_);
    fade_ = new QGraphicsOpacityEffect(this);
    fade_->setOpacity(1.0);
    setGraphicsEffect(fade_);
    // Turning the option on or off in the settings shows or hides the editor while the dialog is
    // open.
    subscription_ = ref_.listen<GeneralSettingsNotifier>(generalSettingsProvider, [this](auto&) { refresh(); });
    refresh();
  }
  QCheckBox* toggle() const { return toggle_; }
  bool saving() const { return saving_; }

  QCoro::Task<void> change(bool wanted) {
    // One store at a time: clicks made while one is running are ignored, and the handler has
    // already put the box back.
    if (saving_) co_return;
    // Checked at each click rather than when the editor is built, so a user without the permission
    // sees the switch but cannot move it.
    if (!ref_.read(authProvider).state().can(QStringLiteral("caja.retirar"))) {
      showSnackBar(this, QStringLiteral("No tiene permiso para modificar retiros."), SnackBarRole::error, 4000);
      co_return;
    }
    // The dialog can be closed while the store is awaited. The coroutine therefore keeps its own
    // copies of the ref and the entry, and after the await it touches members only if self is
    // still set.
    QPointer<PersonalExpenseEditor> self(this);
    const Ref ref = ref_;
    const std::shared_ptr<MovementEntry> entry = entry_;
    // Comes before value_ changes on purpose. When a mark is removed with the option off,
    // refresh() still sees value_ as true here and keeps the editor visible during the store; the
    // closing setSaving(false) then hides it, or keeps it if the store failed.
    setSaving(true);
    value_ = wanted;
    toggle_->setChecked(wanted);
    try {
      CashMovementModel m;
      m.id = entry->id.value_or(0);
      m.closureId = entry->closureId.value_or(0);
      // Entries hold withdrawals without a sign, and rows add their own minus; the model takes the
      // negative. An entry of 5000 is sent as -5000.
      m.amount = -entry->amount;
      m.type = QStringLiteral("withdraw");
      m.date = entry->date;
      m.personalExpense = wanted;
      auto storing = ref.read(cashMovementProvider).setPersonalExpense(m, ref, wanted);
      co_await std::move(storing);
      // Written only once the store has succeeded, and even if the editor is gone, because the
      // list shares this entry and would otherwise keep the old mark.
      entry->personalExpense = wanted;
      if (self)
        showSnackBar(this,
                     wanted ? QStringLiteral("Retiro marcado como gasto personal.")
                            : QStringLiteral("Retiro ya no está marcado como gasto personal."),
                     SnackBarRole::neutral, 2000);
    } catch (...) {
      if (self) {
        // A click asks for the opposite of value_, so !wanted is the value from before the store.
        value_ = !wanted;
        toggle_->setChecked(value_);
      }
    }
    // Reached after success and failure alike; without it the editor would stay dimmed and refuse
    // further clicks.
    if (self) setSaving(false);
  }

private:
  void setSaving(bool on) {
    saving_ = on;
    fade_->setOpacity(on ? 0.6 : 1.0);
    refresh();
  }
  void refresh() {
    // record() is null while there are no settings, which counts as the option being off.
    const GeneralSettingsModel* s = ref_.read(generalSettingsProvider).record();
    const bool enabled = s && s->personalExpenseEnabled;
    // A marked withdrawal keeps its editor with the option off, to unmark it.
    setVisible(enabled || value_);
  }

  Ref ref_;
  // Must stay declared before value_, whose initializer reads the mark through this member.
  std::shared_ptr<MovementEntry> entry_;
  // The decided state of the switch; it runs ahead of the entry while a store is pending.
  bool value_;
  bool saving_ = false;
  QCheckBox* toggle_;
  QGraphicsOpacityEffect* fade_;
  ProviderSubscription subscription_;
};

}  // namespace

// ---- detail dialog

MovementDetailDialog::MovementDetailDialog(Ref ref, std::shared_ptr<MovementEntry> entry, bool withEditor,
                                           QWidget* parent)
    : RegisterDialogFrame(420, parent) {
  setObjectName(QStringLiteral("MovementDetailDialog"));
  const AppTheme& t = AppTheme::current();
  // Whatever is not "ingreso" is drawn as a withdrawal, so the caller must pass only cash
  // movements; the list view checks this before opening the dialog.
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
  // Two decimals and no grouping or added sign: 1500 gives the symbol and "1500.00". Direction is
  // told by the icon, the title and the colour.
  const QString amount = currencySymbol(ref) + QString::number(entry->amount, 'f', 2);
  boxColumn->addWidget(registerLabel(amount, "headlineMedium", box, accent, true), 0, Qt::AlignHCenter);
  auto* dateRow = new QHBoxLayout;
  dateRow->addStretch(1);
  dateRow->addWidget(iconLabel(AppIcon::calendar, t.semantic.muted, 16, box));
  dateRow->addWidget(
      registerLabel(formatDateTime(entry->date, u"dd/MM/yyyy - hh:mm a"), "bodySmall", box, t.semantic.muted));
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

  // The editor needs an id because the mark is stored under it; a withdrawal without one is shown
  // without the switch.
  if (withEditor && entry->type == QLatin1String("retiro") && entry->id) {
    editor_ = new PersonalExpenseEditor(ref, entry, this);
    column->addWidget(editor_);
  }
  auto* reprint = new AppButton(QStringLiteral("Reimprimir Comprobante"), AppButtonVariant::primary,
                                appIcon(AppIcon::print, t.scheme.onPrimary, 20), this);
  reprint->setOnPressed([this] { closeDialog(this, true); });
  column->addWidget(reprint);
}

QCheckBox* MovementDetailDialog::personalExpenseToggle() const {
  // The header knows the editor only as a QWidget, since its class is local to this source. The
  // cast holds because the constructor is the one place that sets editor_, with that type.
  return editor_ ? static_cast<PersonalExpenseEditor*>(editor_)->toggle() : nullptr;
}
// The editor can exist and still be hidden, when the option is off and the withdrawal is unmarked.
bool MovementDetailDialog::editorShown() const { return editor_ && editor_->isVisibleTo(this); }
bool MovementDetailDialog::editorSaving() const {
  return editor_ && static_cast<PersonalExpenseEditor*>(editor_)->saving();
}

#include "moc_movement_detail_dialog.cpp"

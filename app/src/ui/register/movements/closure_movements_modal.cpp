/*
 * Shows a fixed set of entries through one filter at a time. A click on a chip goes to
 * selectFilter(), which keeps the label and calls rebuild(); that restyles the chips, filters the
 * full set again and swaps the list with the empty notice. The chip's text is the only key: it
 * marks the chosen button and is also what the filter function receives.
 */
#include "ui/register/movements/closure_movements_modal.h"

#include "ui/design/app_theme.h"
#include "ui/shell/dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

ClosureMovementsModal::ClosureMovementsModal(Ref ref, MovementEntries entries, QWidget* parent)
    : RegisterDialogFrame(600, parent), ref_(ref), entries_(std::move(entries)) {
  setObjectName(QStringLiteral("ClosureMovementsModal"));
  setMaximumHeight(700);
  const AppTheme& t = AppTheme::current();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(22, 20, 22, 20);
  column->setSpacing(12);
  auto* head = new QHBoxLayout;
  head->addWidget(registerLabel(QStringLiteral("Detalle de Movimientos"), "titleLarge", this, {}, true), 1);
  head->addWidget(closeIconButton(this));
  column->addLayout(head);
  column->addWidget(registerLabel(QStringLiteral("Filtrar por tipo:"), "labelLarge", this, t.semantic.muted, true));
  // The chips sit in a scroll area so that a dialog narrower than their row scrolls sideways
  // instead of squeezing them. The fixed 48 px leave 12 px beyond the 36 px chips.
  auto* chipsArea = new QScrollArea(this);
  chipsArea->setFrameShape(QFrame::NoFrame);
  chipsArea->setWidgetResizable(true);
  chipsArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  chipsArea->setFixedHeight(48);
  auto* chipsRow = new QWidget(chipsArea);
  auto* chipsLayout = new QHBoxLayout(chipsRow);
  chipsLayout->setContentsMargins(0, 0, 0, 0);
  chipsLayout->setSpacing(8);
  for (const QString& label : movementFilterChips()) {
    auto* chip = new QPushButton(label, chipsRow);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setFixedHeight(36);
    // The label is captured by value, since the loop's reference is gone by the time of a click.
    connect(chip, &QPushButton::clicked, this, [this, label] { selectFilter(label); });
    chipsLayout->addWidget(chip);
    chips_ << chip;
  }
  chipsLayout->addStretch(1);
  chipsArea->setWidget(chipsRow);
  column->addWidget(chipsArea);
  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  divider->setStyleSheet(QStringLiteral("color: %1;").arg(t.semantic.hairline.name(QColor::HexArgb)));
  column->addWidget(divider);

  auto* box = new QFrame(this);
  // The style sheet selects by this name, so the border stays on the box and does not spread to
  // the frames and labels inside it.
  box->setObjectName(QStringLiteral("movementsBox"));
  box->setStyleSheet(QStringLiteral("#movementsBox { border: 1px solid %1; border-radius: 12px; }")
                         .arg(t.semantic.hairline.name(QColor::HexArgb)));
  // Keeps the box from shrinking when a filter leaves few rows or none.
  box->setMinimumHeight(360);
  auto* boxColumn = new QVBoxLayout(box);
  boxColumn->setContentsMargins(8, 8, 8, 8);
  empty_ = new QWidget(box);
  auto* emptyColumn = new QVBoxLayout(empty_);
  emptyColumn->addStretch(1);
  auto* icon = new QLabel(empty_);
  icon->setPixmap(appIconPixmap(AppIcon::notificationsOff, t.semantic.muted, 40, devicePixelRatioF()));
  emptyColumn->addWidget(icon, 0, Qt::AlignHCenter);
  auto* none =
      registerLabel(QStringLiteral("No hay movimientos en esta categoría"), "bodyMedium", empty_, t.semantic.muted);
  emptyColumn->addWidget(none, 0, Qt::AlignHCenter);
  emptyColumn->addStretch(1);
  boxColumn->addWidget(empty_, 1);
  list_ = new MovementListView(ref_, MovementLook::dialog, box);
  boxColumn->addWidget(list_, 1);
  column->addWidget(box, 1);
  // Runs after the chips and the list exist, and applies the initial value of selected_.
  rebuild();
}

// Expects one of the texts from movementFilterChips(). With other text no chip would be drawn as
// chosen, because the highlight compares texts.
void ClosureMovementsModal::selectFilter(const QString& chip) {
  if (chip == selected_) return;  // a chip cannot be deselected
  selected_ = chip;
  rebuild();
}

// Finds a button by its exact text and gives null when no chip has it, so callers must check.
QPushButton* ClosureMovementsModal::chip(const QString& label) const {
  for (QPushButton* c : chips_)
    if (c->text() == label) return c;
  return nullptr;
}

void ClosureMovementsModal::styleChips() {
  const AppTheme& t = AppTheme::current();
  for (QPushButton* c : chips_) {
    // Each chip is restyled on every pass, because the one just left must lose its filled look as
    // well as the new one gaining it.
    const bool on = c->text() == selected_;
    c->setStyleSheet(on ? QStringLiteral("QPushButton { background: %1; color: %2; font-weight: 700; border: none;"
                                         " border-radius: 16px; padding: 0 14px; min-height: 0; }")
                              .arg(t.scheme.primary.name(), t.scheme.onPrimary.name())
                        : QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3;"
                                         " border-radius: 16px; padding: 0 14px; min-height: 0; }")
                              .arg(t.semantic.surfaceRaised.name(QColor::HexArgb), t.scheme.onSurfaceVariant.name(),
                                   t.semantic.hairline.name(QColor::HexArgb)));
  }
}

void ClosureMovementsModal::rebuild() {
  styleChips();
  // Filters from the complete entries_, not from the rows last shown, so going from one kind to
  // another loses nothing.
  const MovementEntries shown = filterMovementEntries(entries_, selected_);
  list_->setEntries(shown);
  empty_->setVisible(shown.empty());
  list_->setVisible(!shown.empty());
}

// Tells whether the notice would show inside the dialog, even while the dialog itself is still
// hidden.
bool ClosureMovementsModal::showsEmptyText() const { return empty_->isVisibleTo(this); }

#include "moc_closure_movements_modal.cpp"

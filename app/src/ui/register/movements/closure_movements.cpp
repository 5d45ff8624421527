/*
 * Draws the movements card and rebuilds it whole whenever one of its sources changes. The
 * constructor creates the widgets, subscribes to the providers and then runs rebuild() once; after
 * that the listeners call it. rebuild() reads the current state of the providers, merges it into
 * entries_ and passes the result to the list, the title and the empty text. A load queued by
 * rebuild() comes back through the cash movement listener as one more rebuild.
 */
#include "ui/register/movements/closure_movements.h"

#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "state/register/cash_movement_provider.h"
#include "state/register/fiscal_closure_provider.h"
#include "state/register/work_shift_providers.h"
#include "state/sale/invoice_provider.h"
#include "state/settings/general_settings_provider.h"
#include "ui/register/movements/closure_movements_modal.h"
#include "ui/shell/dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

ClosureMovements::ClosureMovements(Ref ref, QWidget* parent) : QWidget(parent), ref_(ref) {
  setObjectName(QStringLiteral("ClosureMovements"));
  const AppTheme& t = AppTheme::current();
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("#ClosureMovements { background: %1; border: 1px solid %2; border-radius: 16px; }")
                    .arg(t.semantic.surfaceRaised.name(QColor::HexArgb), t.semantic.hairline.name(QColor::HexArgb)));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(18, 16, 18, 16);
  column->setSpacing(12);
  auto* head = new QHBoxLayout;
  head->addWidget(accentBar(this));
  title_ = registerLabel(QString(), "titleMedium", this, {}, true);
  title_->setMinimumWidth(40);
  // The Ignored policy lets the title shrink below the width of its text, down to 40 px, so a long
  // title cannot force the panel wider.
  title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  head->addWidget(title_, 1);
  viewAll_ = new QPushButton(QStringLiteral("Ver todos"), this);
  viewAll_->setIcon(appIcon(AppIcon::chevronRight, t.scheme.primary, 18));
  // Right-to-left layout puts the chevron after the words instead of before them.
  viewAll_->setLayoutDirection(Qt::RightToLeft);
  viewAll_->setFlat(true);
  viewAll_->setCursor(Qt::PointingHandCursor);
  viewAll_->setStyleSheet(
      QStringLiteral("QPushButton { color: %1; font-weight: 700; border: none; }").arg(t.scheme.primary.name()));
  connect(viewAll_, &QPushButton::clicked, this, [this] { openFilterModal(); });
  head->addWidget(viewAll_);
  column->addLayout(head);

  empty_ = registerLabel(QStringLiteral("Sin movimientos"), "bodyMedium", this, t.semantic.muted);
  empty_->setAlignment(Qt::AlignCenter);
  QFont italic = empty_->font();
  italic.setItalic(true);
  empty_->setFont(italic);
  column->addWidget(empty_, 1);
  list_ = new MovementListView(ref_, MovementLook::panel, this);
  column->addWidget(list_, 1);

  const auto again = [this](auto&) { rebuild(); };
  // Taken before the listener is added, so a first notification with the same open closing is
  // dropped.
  shownOpen_ = ref_.read(fiscalClosureProvider).state().openClosure;
  subscriptions_.push_back(ref_.listen<FiscalClosureNotifier>(fiscalClosureProvider, [this](FiscalClosureNotifier& n) {
    if (n.state().openClosure == shownOpen_) return;
    shownOpen_ = n.state().openClosure;
    rebuild();
  }));
  subscriptions_.push_back(ref_.listen<StreamNotifier<std::vector<InvoiceModel>>>(todayInvoicesStreamProvider, again));
  subscriptions_.push_back(ref_.listen<CashMovementNotifier>(cashMovementProvider, again));
  subscriptions_.push_back(ref_.listen<GeneralSettingsNotifier>(generalSettingsProvider, again));
  subscriptions_.push_back(ref_.listen<FutureNotifier<std::optional<WorkShiftModel>>>(currentWorkShiftProvider, again));
  // Must come last: rebuild() uses the title, button, empty label and list, and those pointers
  // have no value before they are created above.
  rebuild();
}

void ClosureMovements::rebuild() {
  const std::optional<FiscalClosureModel> open = ref_.read(fiscalClosureProvider).state().openClosure;
  const GeneralSettingsModel* settings = ref_.read(generalSettingsProvider).record();
  std::optional<WorkShiftModel> shift;
  // The shift stays empty while settings are not loaded, when shifts are off, or when the provider
  // has no value yet. The provider's value is itself an optional, so a loaded "no shift" also
  // leaves it empty.
  if (settings && settings->enableShifts)
    if (const auto* current = ref_.read(currentWorkShiftProvider).state().valueOrNull()) shift = *current;
  const bool shiftView = shift.has_value();

  // One request per new open closing, after this turn (never while building).
  if (open && open->id != requested_) {
    // Stored before the timer fires, so rebuilds in between do not queue a second load. With
    // closing 7 open, the first rebuild queues one load and later ones skip it; closing 8 queues
    // another. Having no open closing leaves the id as it was.
    requested_ = open->id;
    const qint64 id = open->id;
    // With this as context the timer is dropped if the panel is destroyed first. The id is copied
    // because open ends with this call.
    QTimer::singleShot(0, this, [this, id] {
      detach(ref_.read(cashMovementProvider).loadMovements(id), QStringLiteral("ClosureMovements::loadMovements"));
    });
  }
  entries_ = buildMovementEntries(open, ref_.read(todayInvoicesStreamProvider).state().valueOrNull(),
                                  ref_.read(cashMovementProvider).state().valueOrNull(), shift);
  title_->setText(movementsPanelTitle(shiftView));

  list_->setEntries(entries_);
  const bool any = !entries_.empty();
  // The list and the empty text take turns in the same space, so exactly one of them is shown.
  viewAll_->setVisible(any);
  empty_->setVisible(!any);
  list_->setVisible(any);
}

QString ClosureMovements::title() const { return title_->text(); }

// isVisibleTo() ignores whether the panel itself is on screen, so the answer is right even before
// it is shown.
bool ClosureMovements::showsEmptyText() const { return empty_->isVisibleTo(this); }

void ClosureMovements::openFilterModal() {
  PopupOptions options = dialogOptions();
  options.name = QStringLiteral("closure-movements");
  detach(showDialog<bool>(ref_, new ClosureMovementsModal(ref_, entries_), options),
         QStringLiteral("ClosureMovements::openFilterModal"));
}

#include "moc_closure_movements.cpp"

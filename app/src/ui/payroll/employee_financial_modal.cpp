/*
 * Shows one employee's payroll movements: on the left a summary and four action buttons, on the
 * right the list. Four provider subscriptions all lead to refresh(), which reads the providers
 * again and rewrites labels, button states and rows, so it does not matter which of them changed.
 * MovementsModel turns rows into texts and colours by role, and MovementDelegate measures and
 * paints them as cards. A click on a card opens a read-only detail dialog. A tap on an action
 * button goes through onAction(), which checks the period, then the permission, and only then
 * opens AddMovementForm.
 */
#include "ui/payroll/employee_financial_modal.h"

#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "base/format/date_format.h"
#include "base/text/avatar_letter.h"
#include "domain/payroll/payroll_money.h"
#include "services/log/user_error_text.h"
#include "state/access/auth_provider.h"
#include "state/payroll/payroll_form_rules.h"
#include "state/payroll/payroll_providers.h"
#include "ui/payroll/add_movement_form.h"
#include "ui/payroll/past_periods_modal.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/snack_bar_host.h"
#include "state/shell/format_currency.h"
#include "ui/widgets/app_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace payroll_modal_parts {

// HexArgb writes the alpha into the style sheet. With plain name() the thinned fills, borders and
// subtitle colours of ActionButton would come out opaque.
QString modalCss(const QColor& c) { return c.name(QColor::HexArgb); }

// The same colours by type as styleFor() in the entry form and the action buttons below; change
// them together, or a movement looks different in the list than in the form that made it. The last
// return serves a value outside the enum's listed ones.
QColor typeColor(MovementType type) {
  const AppTheme& t = AppTheme::current();
  switch (type) {
    case MovementType::vale:
      return t.semantic.warning;
    case MovementType::abono:
      return t.scheme.primary;
    case MovementType::pagoNomina:
      return t.semantic.muted;
    case MovementType::bono:
      return t.semantic.success;
    case MovementType::deduccion:
      return t.scheme.error;
  }
  return t.semantic.muted;
}

// Pads the day to two digits, so day 5 gives "05" followed by the short name of the month.
QString spanishDayMonth(const QDateTime& at) {
  return QStringLiteral("%1 %2")
      .arg(at.date().day(), 2, 10, QLatin1Char('0'))
      .arg(spanishMonthShortName(at.date().month()));
}

// Called before a denial is shown, so that earlier bars do not stay beside the new message. Does
// nothing when no host is found for the widget.
void clearModalBars(const QWidget* from) {
  if (SnackBarHost* host = SnackBarHost::of(from)) host->clear();
}

}  // namespace payroll_modal_parts

namespace payroll {

// The icon, subtitle and colours are left unset here and filled by setState() at the end, which
// therefore has to run after the three labels exist.
ActionButton::ActionButton(QString title, QString subtitle, AppIcon icon, QColor color, QWidget* parent)
    : QFrame(parent), title_(std::move(title)), subtitle_(std::move(subtitle)), icon_(icon), color_(color) {
  setObjectName(QStringLiteral("PayrollActionButton"));
  setMinimumHeight(48);
  setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 8, 14, 8);
  iconLabel_ = new QLabel(this);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  titleLabel_ = new QLabel(title_, this);
  subtitleLabel_ = new QLabel(this);
  texts->addWidget(titleLabel_);
  texts->addWidget(subtitleLabel_);
  row->addWidget(iconLabel_);
  row->addLayout(texts, 1);
  setState(State::ready, false);
}

// Reads the label and not subtitle_, so in a muted state it returns the reason on display.
QString ActionButton::subtitleText() const { return subtitleLabel_->text(); }

// Repaints the whole button for a state: ready uses its own colour and subtitle, the other two
// turn it grey and put the reason in place of the subtitle. Each call sets the icon, both texts'
// styles and the frame anew, so states can follow one another in any order.
void ActionButton::setState(State state, bool permissionMissing) {
  using namespace payroll_modal_parts;
  state_ = state;
  const AppTheme& t = AppTheme::current();
  const bool muted = state != State::ready;
  const QColor fg = muted ? t.semantic.muted : color_;
  QColor bg = muted ? t.semantic.hairline : color_;
  // Only the button's own colour is thinned to a light fill; the hairline colour is used as it
  // comes.
  if (!muted) bg.setAlphaF(0.1);
  QColor border = fg;
  border.setAlphaF(0.25);
  QColor soft = fg;
  soft.setAlphaF(0.7);
  // A missing period hides the missing permission in the subtitle, so the lock icon still tells of
  // it. With noPeriod and permissionMissing the button reads "Requiere periodo activo" beside a
  // lock; with noPeriod alone it keeps its own icon.
  const bool lock = state == State::noPermission || (state == State::noPeriod && permissionMissing);
  iconLabel_->setPixmap(appIconPixmap(lock ? AppIcon::lock : icon_, fg, 24));
  subtitleLabel_->setText(state == State::noPeriod       ? QStringLiteral("Requiere periodo activo")
                          : state == State::noPermission ? QStringLiteral("Sin permiso de acceso")
                                                         : subtitle_);
  titleLabel_->setStyleSheet(QStringLiteral("font-weight: bold; color: %1;").arg(modalCss(fg)));
  subtitleLabel_->setStyleSheet(QStringLiteral("font-size: 10px; color: %1;").arg(modalCss(soft)));
  setStyleSheet(QStringLiteral("#PayrollActionButton { background: %1; border: 1px solid %2; border-radius: 12px; }")
                    .arg(modalCss(bg), modalCss(border)));
}

// Counts as a tap only if the left button is released inside the frame, so a press can be called
// off by dragging away. The base handler runs after tap(), so the tap callback must not delete the
// button directly.
void ActionButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) tap();
  QFrame::mouseReleaseEvent(event);
}

QString MovementsModel::listWhen(const QDateTime& at) { return formatDateTime(at, u"dd MMM • HH:mm"); }

// The hour is on the twelve-hour clock (h), so the day period is needed to tell morning from
// evening; the space ending the pattern separates the two. listWhen() uses HH and needs none.
QString MovementsModel::detailWhen(const QDateTime& at) {
  return formatDateTime(at, u"EEEE d MMMM, yyyy • h:mm ") + spanishDayPeriod(at.time());
}

// Overtime shows its hours when overtimeHoursLabel() finds them in the note, and otherwise falls
// through to the amount. Vales and deductions get "- ", the rest "+ ", so overtime without a label
// reads "+ " and the currency text.
QString MovementsModel::listAmount(Ref ref, const EmployeeMovement& m) {
  if (m.type == MovementType::bono)
    if (const auto hours = overtimeHoursLabel(m.note)) return *hours;
  const bool minus = m.type == MovementType::vale || m.type == MovementType::deduccion;
  return (minus ? QStringLiteral("- ") : QStringLiteral("+ ")) + formatCurrency(ref, m.amount);
}

// The rows must be swapped between the two reset calls. The view then drops its indexes and asks
// again; without the reset it would go on with the old row count and could ask for rows that no
// longer exist.
void MovementsModel::setMovements(std::vector<EmployeeMovement> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

// An invalid index or a row past the end gives an empty QVariant, which is what views expect. The
// texts are made on each request and not stored, so they follow rows_ directly.
QVariant MovementsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const EmployeeMovement& m = rows_[size_t(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case LabelRole:
      return movementItemLabel(m.type);
    case NoteRole:
      return m.note.value_or(QString());
    case WhenRole:
      return listWhen(m.transactionDate);  // Spanish, as every date shown
    case AmountRole:
      return listAmount(ref_, m);
    case AmountColorRole:
      return payroll_modal_parts::typeColor(m.type);
    default:
      return {};
  }
}

namespace {

// Shared by rowHeight() and paint(): a padding or gap changed in only one of them would cut off
// the last line or leave a strip empty.
constexpr int kRowPadX = 12, kRowPadY = 10, kRowGap = 12, kLineGap = 2;

struct RowFonts {
  QFont label, note, when, amount;
};

// The note keeps the size of the view's font, the others get fixed pixel sizes. Measuring and
// painting both take their fonts from here, so the height reserved fits what is drawn.
RowFonts rowFonts(const QFont& base) {
  RowFonts f{base, base, base, base};
  f.label.setPixelSize(14);
  f.label.setBold(true);
  f.when.setPixelSize(11);
  f.amount.setPixelSize(15);
  f.amount.setBold(true);
  return f;
}

// Adds up the lines that paint() draws. With font heights of 17 (label), 13 (when) and 16 (note),
// a row without a note is 17 + 2 + 13 + 20 = 52 pixels high, and one with a note 52 + 2 + 16 = 70.
int rowHeight(const RowFonts& f, bool hasNote) {
  int h = QFontMetrics(f.label).height() + kLineGap + QFontMetrics(f.when).height();
  if (hasNote) h += kLineGap + QFontMetrics(f.note).height();
  return h + 2 * kRowPadY;
}

}  // namespace

// The card is 24 pixels narrower than the list, so a list 560 wide gives 536; without a widget 300
// is assumed, giving 276. The lower bound of 1 keeps the width valid while the list is still tiny.
QSize MovementDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const int width = option.widget ? option.widget->width() : 300;
  const bool hasNote = !index.data(MovementsModel::NoteRole).toString().isEmpty();
  return QSize(std::max(1, width - 24), rowHeight(rowFonts(option.font), hasNote));
}

void MovementDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const AppTheme& t = AppTheme::current();
  const RowFonts f = rowFonts(option.font);
  const QRect row = option.rect;
  // The painter is shared by all rows of the view, so the pen, font and render hint set here must
  // be undone before returning.
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  painted::drawCard(p, row, 12, t.semantic.surfaceRaised, t.semantic.hairline);
  if (option.state & QStyle::State_MouseOver) {
    QColor hover = t.scheme.primary;
    hover.setAlpha(14);
    // A second, almost transparent card over the first one, so the tint follows the same rounded
    // corners.
    painted::drawCard(p, row, 12, hover, Qt::transparent, 0);
  }
  const QRect inner = row.adjusted(kRowPadX, kRowPadY, -kRowPadX, -kRowPadY);
  // The amount whole on the right, then the texts in what is left.
  const QString amount = index.data(MovementsModel::AmountRole).toString();
  p->setFont(f.amount);
  const int amountWidth = QFontMetrics(f.amount).horizontalAdvance(amount);
  // QRect::right() is the last pixel inside, hence the + 1. With inner from 12 to 411 and an
  // amount 90 wide, the left edge is 411 - 90 + 1 = 322 and the right edge falls on 411 again.
  const QRect amountRect(inner.right() - amountWidth + 1, row.top(), amountWidth, row.height());
  p->setPen(index.data(MovementsModel::AmountColorRole).value<QColor>());
  p->drawText(amountRect, Qt::AlignRight | Qt::AlignVCenter, amount);
  // In the same example 322 - 12 - 12 leaves 298 pixels for the texts. A very wide amount would
  // make this negative, so it stops at 0.
  const int width = std::max(0, amountRect.left() - kRowGap - inner.left());
  int y = inner.top();
  // Draws one text at y and moves y down by its height and the gap, so skipping the note pulls the
  // date up. Texts too long for the width are elided and do not run into the amount.
  const auto line = [&](const QFont& font, const QColor& colour, const QString& text) {
    p->setFont(font);
    p->setPen(colour);
    const int h = QFontMetrics(font).height();
    painted::drawElidedText(p, QRect(inner.left(), y, width, h), Qt::AlignLeft | Qt::AlignVCenter, text, 1);
    y += h + kLineGap;
  };
  line(f.label, t.scheme.onSurface, index.data(MovementsModel::LabelRole).toString());
  const QString note = index.data(MovementsModel::NoteRole).toString();
  if (!note.isEmpty()) line(f.note, t.semantic.muted, note);
  line(f.when, t.semantic.muted, index.data(MovementsModel::WhenRole).toString());
  p->restore();
}

// The read-only card of one movement.
class MovementDetailDialog : public QFrame {
public:
  // All that is shown is put into labels here and m is not kept, so a later refresh() that
  // replaces the rows leaves an open dialog as it was.
  MovementDetailDialog(Ref ref, const EmployeeMovement& m, QWidget* parent = nullptr) : QFrame(parent) {
    using namespace payroll_modal_parts;
    const AppTheme& t = AppTheme::current();
    setObjectName(QStringLiteral("MovementDetailDialog"));
    setFixedWidth(400);
    setStyleSheet(QStringLiteral("#MovementDetailDialog { background: %1; border-radius: 20px; }")
                      .arg(modalCss(t.semantic.surfaceRaised)));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(24, 20, 24, 20);
    auto* label = new QLabel(movementItemLabel(m.type).toUpper(), this);
    label->setStyleSheet(
        QStringLiteral("font-size: 12px; font-weight: bold; color: %1;").arg(modalCss(typeColor(m.type))));
    // Follows the rule of listAmount() for overtime, but the amount used otherwise carries no
    // sign; here only the type and its colour tell the direction.
    const std::optional<QString> hours = m.type == MovementType::bono ? overtimeHoursLabel(m.note) : std::nullopt;
    auto* amount = new QLabel(hours.value_or(formatCurrency(ref, m.amount)), this);
    amount->setStyleSheet(QStringLiteral("font-size: 32px; font-weight: bold;"));
    col->addWidget(label);
    col->addWidget(amount);
    col->addWidget(new QLabel(QStringLiteral("Fecha y Hora\n") + MovementsModel::detailWhen(m.transactionDate), this));
    if (m.authorizedBy && !m.authorizedBy->isEmpty())
      col->addWidget(new QLabel(QStringLiteral("Autorizado Por\n") + *m.authorizedBy, this));
    const bool hasNote = m.note && !m.note->isEmpty();
    auto* note = new QLabel(QStringLiteral("Observación / Nota\n") +
                                (hasNote ? *m.note : QStringLiteral("Sin observaciones registradas")),
                            this);
    note->setWordWrap(true);
    if (!hasNote) note->setStyleSheet(QStringLiteral("font-style: italic;"));
    col->addWidget(note);
    auto* ref_id = new QLabel(QStringLiteral("Ref: #") + QString::number(m.id), this);
    ref_id->setAlignment(Qt::AlignRight);
    col->addWidget(ref_id);
    auto* close = new QPushButton(QStringLiteral("Cerrar"), this);
    connect(close, &QPushButton::clicked, this, [this] { closeDialog(this); });
    col->addWidget(close);
  }
};

}  // namespace payroll

EmployeeFinancialModal::EmployeeFinancialModal(Ref ref, Employee employee, QWidget* parent)
    : QFrame(parent), ref_(ref), employee_(std::move(employee)) {
  using namespace payroll_modal_parts;
  const AppTheme& t = AppTheme::current();
  setObjectName(QStringLiteral("EmployeeFinancialModal"));
  setFixedSize(1000, 750);
  setStyleSheet(QStringLiteral("#EmployeeFinancialModal { background: %1; border-radius: 24px; }")
                    .arg(modalCss(t.semantic.surfaceRaised)));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(24, 20, 24, 20);

  auto* head = new QHBoxLayout;
  auto* avatar = new QLabel(avatarLetter(employee_.name), this);
  avatar->setFixedSize(56, 56);
  avatar->setAlignment(Qt::AlignCenter);
  avatar->setStyleSheet(
      QStringLiteral("background: %1; color: white; border-radius: 28px; font-size: 22px; font-weight: bold;")
          .arg(modalCss(t.scheme.primary)));
  auto* names = new QVBoxLayout;
  auto* name = new QLabel(employee_.name, this);
  name->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: bold;"));
  auto* position = new QLabel(employee_.position.value_or(QStringLiteral("Sin cargo asignado")), this);
  position->setStyleSheet(QStringLiteral("font-size: 14px; color: %1;").arg(modalCss(t.semantic.muted)));
  names->addWidget(name);
  names->addWidget(position);
  warning_ = new QLabel(QStringLiteral("Se necesita abrir periodo para registrar movimientos."), this);
  warning_->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(modalCss(t.semantic.warning)));
  auto* close = new QPushButton(QStringLiteral("✕"), this);
  close->setToolTip(QStringLiteral("Cerrar"));
  close->setFlat(true);
  connect(close, &QPushButton::clicked, this, [this] { closeDialog(this); });
  head->addWidget(avatar);
  head->addLayout(names, 1);
  head->addWidget(warning_);
  head->addWidget(close);
  col->addLayout(head);

  auto* body = new QHBoxLayout;
  auto* summary = new QVBoxLayout;
  auto* summaryBox = new QWidget(this);
  summaryBox->setFixedWidth(350);
  summaryBox->setLayout(summary);
  summaryTitle_ = new QLabel(this);
  summaryTitle_->setStyleSheet(QStringLiteral("font-weight: bold;"));
  summaryValue_ = new QLabel(this);
  summaryValue_->setStyleSheet(QStringLiteral("font-size: 28px; font-weight: 800;"));
  summaryValue_->setWordWrap(true);
  summaryChip_ = new QLabel(this);
  summaryBase_ = new QLabel(this);
  summaryBase_->setWordWrap(true);
  for (QLabel* l : {summaryTitle_, summaryValue_, summaryChip_, summaryBase_}) summary->addWidget(l);
  summary->addSpacing(16);
  auto* caption = new QLabel(QStringLiteral("ACCIONES RÁPIDAS"), this);
  caption->setStyleSheet(
      QStringLiteral("font-size: 12px; font-weight: bold; color: %1;").arg(modalCss(t.semantic.muted)));
  summary->addWidget(caption);
  // key is the permission asked for; denied ends the sentence "No tienes permiso para ..." in
  // onAction(), so it has to begin with a verb in the infinitive.
  struct Action {
    const char* title;
    const char* subtitle;
    const char* key;
    MovementType type;
    QColor color;
    AppIcon icon;
    const char* denied;
  };
  // The order matters: refresh() matches the buttons by position with its own list of keys.
  const Action actions[] = {
      {"Registrar Vale", "Adelanto de salario", "gastos.registrarvale", MovementType::vale, t.semantic.warning,
       AppIcon::moneyOff, "registrar vales"},
      {"Registrar Abono", "Reintegro de dinero", "gastos.registrabono", MovementType::abono, t.scheme.primary,
       AppIcon::wallet, "registrar abonos"},
      {"Tiempo extra", "Incentivo positivo", "gastos.registrarextra", MovementType::bono, t.semantic.success,
       AppIcon::add, "registrar extras"},
      {"Deducción", "Rebajo aplicado", "gastos.registrardeduccion", MovementType::deduccion, t.scheme.error,
       AppIcon::remove, "registrar deducciones"},
  };
  for (const Action& a : actions) {
    auto* button =
        new payroll::ActionButton(QString::fromUtf8(a.title), QString::fromUtf8(a.subtitle), a.icon, a.color, this);
    // Copied out because the callback runs long after this array is gone; capturing a by reference
    // would leave it dangling.
    const MovementType type = a.type;
    const QString key = QString::fromUtf8(a.key);
    const QString denied = QString::fromUtf8(a.denied);
    button->setOnTap([this, type, key, denied] { onAction(type, key, denied); });
    actions_.push_back(button);
    summary->addWidget(button);
  }
  summary->addStretch();
  body->addWidget(summaryBox);

  auto* historyCol = new QVBoxLayout;
  auto* historyHead = new QHBoxLayout;
  auto* historyTitle = new QLabel(QStringLiteral("Historial"), this);
  historyTitle->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
  historyChip_ = new QLabel(this);
  historyHead->addWidget(historyTitle);
  auto* earlier = new QPushButton(QStringLiteral("Ver anteriores"), this);
  earlier->setFixedHeight(32);
  connect(earlier, &QPushButton::clicked, this, [this] {
    // Asked at the click, so a permission gained or lost while the modal is open counts at once.
    if (!ref_.read(authProvider).state().can(QStringLiteral("gastos.verhistorial"))) {
      payroll_modal_parts::clearModalBars(this);
      showSnackBar(this, QStringLiteral("Acceso denegado: No tienes permiso para ver el historial."),
                   SnackBarRole::error, 2000);
      return;
    }
    detach(showDialog<bool>(ref_, new PastPeriodsModal(ref_, employee_)), "EmployeeFinancialModal::past");
  });
  historyHead->addWidget(earlier);
  historyHead->addStretch();
  historyHead->addWidget(historyChip_);
  historyCol->addLayout(historyHead);
  listState_ = new QLabel(this);
  listState_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  listState_->hide();
  historyCol->addWidget(listState_);
  // A QListView does not own its model or its delegate, so both are made children of the modal,
  // which deletes them.
  movements_ = new payroll::MovementsModel(ref_, this);
  movementDelegate_ = new payroll::MovementDelegate(this);
  list_ = new QListView(this);
  list_->setModel(movements_);
  list_->setItemDelegate(movementDelegate_);
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Lays the rows out again when the list is resized; sizeHint() depends on the list's width, so
  // the cards would otherwise keep their old one.
  list_->setResizeMode(QListView::Adjust);
  list_->setSpacing(6);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setMouseTracking(true);
  // The delegate tints the row under the pointer through State_MouseOver, which relies on hover
  // events reaching the viewport.
  list_->viewport()->setAttribute(Qt::WA_Hover);
  list_->viewport()->setCursor(Qt::PointingHandCursor);
  list_->setStyleSheet(QStringLiteral("QListView{background:transparent;border:none;}"));
  connect(movementDelegate_, &ClickableItemDelegate::zoneClicked, this,
          [this](const QModelIndex& index, int) { showMovement(index.row()); });
  historyCol->addWidget(list_, 1);
  body->addLayout(historyCol, 1);
  col->addLayout(body, 1);

  // Set up after the widgets, since refresh() writes to nearly all of them. The salary and history
  // providers are keyed by this employee, so the modal serves one employee for its whole life.
  period_ = ref_.listen<CurrentPeriodNotifier>(currentPeriodProvider, [this](CurrentPeriodNotifier&) { refresh(); });
  auth_ = ref_.listen<AuthNotifier>(authProvider, [this](AuthNotifier&) { refresh(); });
  salary_ = ref_.listen<FutureNotifier<double>>(employeeCurrentSalaryProvider(EmployeeKey{employee_}),
                                                [this](FutureNotifier<double>&) { refresh(); });
  history_ = ref_.listen<FutureNotifier<std::vector<EmployeeMovement>>>(
      employeeHistoryProvider(employee_.id), [this](FutureNotifier<std::vector<EmployeeMovement>>&) { refresh(); });
  // Fills the labels, which are still empty, without waiting for a provider to change.
  refresh();
}

// Decides which summary refresh() shows: the salary for an admin or a holder of this permission,
// the sums of the movements for other users.
bool EmployeeFinancialModal::isAdminView() const {
  const AuthState& auth = ref_.read(authProvider).state();
  return auth.isAdmin() || auth.can(QStringLiteral("usuarios.eliminar"));
}

// isHidden() tells only whether the label itself was hidden. isVisible() would also be false while
// the modal is not on screen yet.
bool EmployeeFinancialModal::showsPeriodWarning() const { return !warning_->isHidden(); }
QString EmployeeFinancialModal::summaryTitle() const { return summaryTitle_->text(); }
QString EmployeeFinancialModal::salaryChipText() const { return summaryChip_->text(); }
QString EmployeeFinancialModal::historyChipText() const { return historyChip_->text(); }

QString EmployeeFinancialModal::listStateText() const {
  return listState_->isHidden() ? QString() : listState_->text();
}

// Ignores a row outside the current list, as the rows may have been replaced since the index was
// made.
void EmployeeFinancialModal::showMovement(int row) {
  if (row < 0 || row >= movements_->rowCount()) return;
  detach(showDialog<bool>(ref_, new payroll::MovementDetailDialog(ref_, movements_->movementAt(row))),
         "EmployeeFinancialModal::detail");
}

// Rewrites everything from the current provider states and keeps nothing of its own, so it can run
// at any time after construction and as often as needed.
void EmployeeFinancialModal::refresh() {
  using namespace payroll_modal_parts;
  const AppTheme& t = AppTheme::current();
  const auto& period = ref_.read(currentPeriodProvider).state();
  const AuthState& auth = ref_.read(authProvider).state();
  warning_->setHidden(period.has_value());
  historyChip_->setText(period ? QStringLiteral("Activo desde ") + spanishDayMonth(period->startDate)
                               : QStringLiteral("Periodo Inactivo"));
  historyChip_->setStyleSheet(
      QStringLiteral("color: %1; font-weight: bold;").arg(modalCss(period ? t.semantic.success : t.scheme.error)));
  // Must keep the order of the actions array in the constructor: keys[i] belongs to actions_[i]. A
  // fifth button needs a fifth key, or the loop below reads past the end.
  static const char* const keys[] = {"gastos.registrarvale", "gastos.registrabono", "gastos.registrarextra",
                                     "gastos.registrardeduccion"};
  for (size_t i = 0; i < actions_.size(); ++i) {
    const bool allowed = auth.can(QString::fromUtf8(keys[i]));
    // A missing period comes before a missing permission, the same order as in onAction(); the
    // second argument still passes the permission on for the lock icon.
    actions_[i]->setState(!period    ? payroll::ActionButton::State::noPeriod
                          : !allowed ? payroll::ActionButton::State::noPermission
                                     : payroll::ActionButton::State::ready,
                          !allowed);
  }

  const auto& history = ref_.read(employeeHistoryProvider(employee_.id)).state();
  if (isAdminView()) {
    summaryTitle_->setText(QStringLiteral("Salario Actual"));
    const auto& salary = ref_.read(employeeCurrentSalaryProvider(EmployeeKey{employee_})).state();
    // Without a value the salary is either loading, shown as "…", or has failed, shown with its
    // error. The chip and the base salary are cleared then, so no old figures remain beside it.
    if (const double* current = salary.valueOrNull()) {
      const payroll::SalaryState state = payroll::salaryState(*current, employee_.baseSalary);
      summaryValue_->setText(formatCurrency(ref_, *current));
      summaryChip_->setText(payroll::salaryStateText(state));
      const QColor color = state == payroll::SalaryState::negative  ? t.scheme.error
                           : state == payroll::SalaryState::reduced ? t.semantic.warning
                                                                    : t.semantic.success;
      summaryChip_->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(modalCss(color)));
      summaryBase_->setText(QStringLiteral("Salario base: ") + formatCurrency(ref_, employee_.baseSalary));
    } else {
      summaryValue_->setText(salary.hasError() ? QStringLiteral("Error: ") + userErrorText(*salary.errorOrNull())
                                               : QStringLiteral("…"));
      summaryChip_->clear();
      summaryBase_->clear();
    }
  } else {
    summaryTitle_->setText(QStringLiteral("Monto en Movimientos"));
    // One sum per type, indexed by the enum's number, so the values of MovementType have to stay
    // within 0 to 4. Adding whole cents avoids the rounding drift of adding doubles. Without a
    // loaded history all sums stay 0.
    std::int64_t sums[5] = {0, 0, 0, 0, 0};
    if (const auto* rows = history.valueOrNull())
      for (const EmployeeMovement& m : *rows) sums[int(m.type)] += payroll::toCents(m.amount);
    // The minus appears only with an amount above zero: vales give "Vales: -" and the currency
    // text, while no vales give plain "Vales: " and the text for zero.
    auto item = [this](const char* label, std::int64_t cents, bool minus) {
      return QString::fromUtf8(label) + QStringLiteral(": ") + (minus && cents > 0 ? QStringLiteral("-") : QString()) +
             formatCurrency(ref_, payroll::fromCents(cents));
    };
    summaryValue_->setText(item("Vales", sums[int(MovementType::vale)], true) + QStringLiteral("   ") +
                           item("Abonos", sums[int(MovementType::abono)], false));
    summaryChip_->setText(item("Extras", sums[int(MovementType::bono)], false) + QStringLiteral("   ") +
                          item("Deduc.", sums[int(MovementType::deduccion)], true));
    summaryValue_->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 800;"));
    summaryBase_->clear();
  }

  const auto* rows = history.valueOrNull();
  // While the history loads or after it failed the list is emptied, so rows from before do not
  // stay under the message.
  movements_->setMovements(rows ? *rows : std::vector<EmployeeMovement>{});
  // A value wins over an error: the error is looked at only when there are no rows to show. While
  // loading there is neither, so the text is empty and the label hides itself, leaving its room to
  // the list.
  const AsyncError* error = rows ? nullptr : history.errorOrNull();
  listState_->setText(rows && rows->empty() ? QStringLiteral("Sin movimientos en este periodo")
                      : error               ? QStringLiteral("Error: ") + userErrorText(*error)
                                            : QString());
  listState_->setHidden(listState_->text().isEmpty());
}

// Reads the period and the permission again at the tap and names the one that is missing, which a
// greyed button only hints at. The period is checked first, so a user lacking both is told about
// the period.
void EmployeeFinancialModal::onAction(MovementType type, const QString& key, const QString& denied) {
  if (!ref_.read(currentPeriodProvider).state()) {
    payroll_modal_parts::clearModalBars(this);
    showSnackBar(this, QStringLiteral("⚠️ Debes abrir un periodo de planilla para realizar movimientos."),
                 SnackBarRole::warning, 2000);
    return;
  }
  if (!ref_.read(authProvider).state().can(key)) {
    payroll_modal_parts::clearModalBars(this);
    showSnackBar(this, QStringLiteral("Acceso denegado: No tienes permiso para ") + denied + QStringLiteral("."),
                 SnackBarRole::error, 2000);
    return;
  }
  // Detached because this handler does not wait for the form. Nothing is done with the dialog's
  // result here; new rows arrive through the history subscription, which calls refresh().
  detach(showDialog<bool>(ref_, new AddMovementForm(ref_, employee_, type)), "EmployeeFinancialModal::form");
}

#include "moc_employee_financial_modal.cpp"

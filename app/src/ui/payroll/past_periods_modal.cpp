/*
 * Shows an employee's payroll history in a dialog: periods in a list on the left, the chosen one's
 * heading, movements and paid figures on the right. The history comes from a provider; the
 * constructor builds the widgets, subscribes, then calls refresh(), which also runs on later
 * changes and fills the period model. Taps and arrow keys arrive through select(). Both paths
 * bring selected_ into range and end in showSelected(), which writes the right side. The models
 * hold their own rows and hand ready text, colours and icons to the delegates through roles, so
 * painting never reads the provider.
 */
#include "ui/payroll/past_periods_modal.h"

#include "ui/design/app_theme.h"
#include "base/format/date_format.h"
#include "domain/payroll/payroll_money.h"
#include "services/log/user_error_text.h"
#include "state/payroll/payroll_form_rules.h"
#include "state/payroll/payroll_providers.h"
#include "ui/shell/dialogs.h"
#include "state/shell/format_currency.h"
#include "ui/widgets/app_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace payroll_past_parts {

// The switch has no default label, so a compiler that checks enum switches can point out a kind
// added later; the return after it covers a value outside the listed kinds.
QColor pastTypeColor(MovementType type) {
  const AppTheme& t = AppTheme::current();
  switch (type) {
    case MovementType::vale:
      return t.semantic.warning;
    case MovementType::abono:
      return t.scheme.primary;
    case MovementType::pagoNomina:
      // A theme may leave its tertiary colour unset, which gives an invalid QColor; the secondary
      // colour then stands in.
      return t.scheme.tertiary.isValid() ? t.scheme.tertiary : t.scheme.secondary;
    case MovementType::bono:
      return t.semantic.success;
    case MovementType::deduccion:
      return t.scheme.error;
  }
  return t.semantic.muted;
}

// Money struck through, savings, payments, a plus and a minus.
AppIcon pastTypeIcon(MovementType type) {
  switch (type) {
    case MovementType::vale:
      return AppIcon::moneyOff;
    case MovementType::abono:
      return AppIcon::wallet;
    case MovementType::pagoNomina:
      return AppIcon::payments;
    case MovementType::bono:
      return AppIcon::add;
    case MovementType::deduccion:
      return AppIcon::remove;
  }
  return AppIcon::info;
}

}  // namespace payroll_past_parts

// The rows are swapped between the begin and end of a reset, so an attached view drops its old
// indexes and row count instead of asking for rows that are gone.
void PastMovementsModel::setMovements(std::vector<EmployeeMovement> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

QVariant PastMovementsModel::data(const QModelIndex& index, int role) const {
  // An index kept from a longer list could point past the end after a reset, so it gets an empty
  // value rather than an out-of-range read.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const EmployeeMovement& m = rows_[size_t(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case LabelRole:
      return payroll::pastMovementLabel(m.type);
    case WhenRole:
      return PastPeriodsModal::dayMonth(m.transactionDate) + QStringLiteral(" • ") +
             m.transactionDate.toString(QStringLiteral("HH:mm"));
    case DetailRole: {
      // Blank parts are left out together with their bullet. An empty result is also a signal: the
      // delegate's sizeHint() and paint() both test it to choose between one line and two.
      QStringList detail;
      if (m.note && !m.note->trimmed().isEmpty()) detail << *m.note;
      if (m.authorizedBy && !m.authorizedBy->trimmed().isEmpty())
        detail << QStringLiteral("Autorizado por: ") + *m.authorizedBy;
      return detail.join(QStringLiteral(" • "));
    }
    case AmountRole: {
      // The sign comes from the kind of movement, not from the number, which is formatted as
      // stored.
      const bool minus = m.type == MovementType::vale || m.type == MovementType::deduccion;
      return (minus ? QStringLiteral("- ") : QStringLiteral("+ ")) + formatCurrency(ref_, m.amount);
    }
    case AmountColorRole:
      return payroll_past_parts::pastTypeColor(m.type);
    case IconRole:
      // The icon travels as an int inside the QVariant, and the delegate casts it back to AppIcon.
      return int(payroll_past_parts::pastTypeIcon(m.type));
    default:
      return {};
  }
}

namespace {

// Measuring and painting share these numbers; changing one moves both, which keeps the drawn
// content inside the row height given to the view.
constexpr int kPastPadX = 12, kPastPadY = 8, kPastGap = 12, kPastTile = 36;

QFont pastItalic(const QFont& base) {
  QFont f = base;
  f.setItalic(true);
  return f;
}

}  // namespace

QSize PastMovementDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // The text is elided to one line each, so the width doesn't influence the height. 300 serves
  // when the style option carries no widget.
  const int width = option.widget ? option.widget->width() : 300;
  int h = QFontMetrics(option.font).height();
  if (!index.data(PastMovementsModel::DetailRole).toString().isEmpty())
    h += 2 + QFontMetrics(pastItalic(option.font)).height();
  // The tile sets the least height: with a line height of 16, two lines need 16 + 2 + 16 = 34,
  // less than 36, so the row is 36 + 16 = 52. With 20 they need 42 and the row grows to 58.
  return QSize(std::max(1, width - 8), std::max(h, kPastTile) + 2 * kPastPadY);
}

void PastMovementDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const AppTheme& t = AppTheme::current();
  QRect inner = option.rect.adjusted(kPastPadX, kPastPadY, -kPastPadX, -kPastPadY);
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  painted::drawCard(p, option.rect, 10, t.semantic.surfaceRaised, t.semantic.hairline);
  // The kind's icon on a tile of its colour.
  const QColor kind = index.data(PastMovementsModel::AmountColorRole).value<QColor>();
  // QRect::center() rounds down, hence the + 1. In a row of height 52 starting at 0 the centre is
  // 25, so the tile starts at 25 - 18 + 1 = 8 and leaves 8 pixels above and below.
  const QRect tile(inner.left(), option.rect.center().y() - kPastTile / 2 + 1, kPastTile, kPastTile);
  QColor tint = kind;
  // Transparency goes on the copy; the icon below is drawn with the opaque colour.
  tint.setAlphaF(0.14);
  p->setPen(Qt::NoPen);
  p->setBrush(tint);
  p->drawRoundedRect(tile, 8, 8);
  const int iconSize = 20;
  // The pixmap is rendered for the device's pixel ratio, so it stays sharp on scaled screens; 1.0
  // applies when the painter has no device.
  p->drawPixmap(QRect(tile.center().x() - iconSize / 2 + 1, tile.center().y() - iconSize / 2 + 1, iconSize, iconSize),
                appIconPixmap(AppIcon(index.data(PastMovementsModel::IconRole).toInt()), kind, iconSize,
                              p->device() ? p->device()->devicePixelRatioF() : 1.0));
  // QRect::right() is the last pixel inside the tile, so + 1 steps to the first free one before
  // the gap.
  inner.setLeft(tile.right() + 1 + kPastGap);
  // The lines centred beside the tile.
  const int lines = index.data(PastMovementsModel::DetailRole).toString().isEmpty() ? 1 : 2;
  const int textHeight = QFontMetrics(option.font).height() * lines + (lines - 1) * 2;
  // Both lines are centred as one block: in a row of height 52 with a text height of 34, the first
  // line starts at 25 - 17 + 1 = 9.
  inner.setTop(option.rect.center().y() - textHeight / 2 + 1);
  QFont bold = option.font;
  bold.setBold(true);
  const QString amount = index.data(PastMovementsModel::AmountRole).toString();
  p->setFont(bold);
  // The amount is measured in the bold font it is drawn with and takes its full width first; the
  // label and date share what remains.
  const int amountWidth = QFontMetrics(bold).horizontalAdvance(amount);
  const QRect amountRect(inner.right() - amountWidth + 1, option.rect.top(), amountWidth, option.rect.height());
  p->setPen(index.data(PastMovementsModel::AmountColorRole).value<QColor>());
  p->drawText(amountRect, Qt::AlignRight | Qt::AlignVCenter, amount);
  // With text starting at 60 and an amount starting at 208, 208 - 12 - 60 = 136 pixels are left. A
  // very narrow row would give a negative number, so it stops at 0.
  const int width = std::max(0, amountRect.left() - kPastGap - inner.left());
  // "Label — 07 ene • 14:30": the label bold, its date after it.
  const QString label = index.data(PastMovementsModel::LabelRole).toString();
  const int lineHeight = QFontMetrics(option.font).height();
  // The label has priority over the date: it may use the whole width, and the date then gets a
  // width of 0.
  const int labelWidth = std::min(width, QFontMetrics(bold).horizontalAdvance(label));
  p->setPen(t.scheme.onSurface);
  painted::drawElidedText(p, QRect(inner.left(), inner.top(), labelWidth, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                          label, 1);
  p->setFont(option.font);
  // The space before the dash is room, not text: a drawn line starts at its first letter.
  const int space = QFontMetrics(option.font).horizontalAdvance(QLatin1Char(' '));
  painted::drawElidedText(
      p, QRect(inner.left() + labelWidth + space, inner.top(), std::max(0, width - labelWidth - space), lineHeight),
      Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("— ") + index.data(PastMovementsModel::WhenRole).toString(), 1);
  const QString detail = index.data(PastMovementsModel::DetailRole).toString();
  if (!detail.isEmpty()) {
    const QFont italic = pastItalic(option.font);
    p->setFont(italic);
    p->setPen(t.semantic.muted);
    painted::drawElidedText(p, QRect(inner.left(), inner.top() + lineHeight + 2, width, QFontMetrics(italic).height()),
                            Qt::AlignLeft | Qt::AlignVCenter, detail, 1);
  }
  p->restore();
}

// ---- the periods of the sidebar ------------------------------------------------

void PastPeriodListModel::setPeriods(std::vector<PayrollPeriod> rows, int selected) {
  // Rows and mark change inside one reset, so a view can't pair the new rows with the old mark.
  // The mark isn't range-checked here; one that fits no row simply highlights none.
  beginResetModel();
  rows_ = std::move(rows);
  selected_ = selected;
  endResetModel();
}

void PastPeriodListModel::setSelected(int row) {
  if (row == selected_) return;
  const int before = selected_;
  selected_ = row;
  // Just the row losing the mark and the row gaining it are repainted, with the scroll position
  // untouched. A mark outside the list is skipped, since it has no index to announce.
  for (int r : {before, row})
    if (r >= 0 && r < rowCount()) emit dataChanged(index(r), index(r));
}

QVariant PastPeriodListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const PayrollPeriod& p = rows_[size_t(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case DatesRole:
      // The year is written once, after the end date. A period without an end date reads as
      // running to the present.
      return PastPeriodsModal::dayMonth(p.startDate) + QStringLiteral(" - ") +
             (p.endDate ? PastPeriodsModal::dayMonthYear(*p.endDate) : QStringLiteral("Actualidad"));
    case NameRole:
      // A period without a name is labelled by its id: id 12 gives "Cierre #12".
      return p.name ? *p.name : QStringLiteral("Cierre #") + QString::number(p.id);
    case SelectedRole:
      return index.row() == selected_;
    default:
      return {};
  }
}

namespace {

constexpr int kItemPadX = 12, kItemPadY = 9, kItemIcon = 18, kItemLineGap = 3;

QFont itemFont(const QFont& base, bool bold) {
  QFont f = base;
  f.setBold(bold);
  return f;
}

}  // namespace

QSize PastPeriodItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  const QListView* view = qobject_cast<const QListView*>(option.widget);
  // The view puts its spacing on both sides of an item, so it is taken off twice: a viewport of
  // 240 with spacing 4 leaves 232, and no sideways scrolling is needed.
  const int width = view ? view->viewport()->width() - 2 * view->spacing() : 240;
  // The first line is measured in bold even for an unselected row, so choosing a period doesn't
  // change its height. With both fonts 16 high, the item is 18 + 16 + 3 + 16 = 53.
  const QFontMetrics bold(itemFont(option.font, true)), plain(option.font);
  return QSize(std::max(1, width), 2 * kItemPadY + bold.height() + kItemLineGap + plain.height());
}

void PastPeriodItemDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const AppTheme& t = AppTheme::current();
  const bool selected = index.data(PastPeriodListModel::SelectedRole).toBool();
  const QRect r = option.rect;
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  if (selected) {
    // Raised: a soft shadow under the card, then the primary border.
    QColor shadow = t.scheme.primary;
    shadow.setAlphaF(0.10);
    // The shadow lies 2 pixels lower and is drawn first; the card then covers all but its bottom
    // edge. In the reverse order it would tint the card.
    painted::drawCard(p, QRectF(r).translated(0, 2), 10, shadow, Qt::transparent, 0);
    painted::drawCard(p, r, 10, t.semantic.surfaceRaised, t.scheme.primary, 2);
  } else {
    QColor hover = t.scheme.primary;
    hover.setAlphaF(0.05);
    // The hover state reaches this test because the constructor turns on mouse tracking and the
    // viewport's hover attribute.
    painted::drawCard(p, r, 10, (option.state & QStyle::State_MouseOver) ? hover : t.semantic.surfaceRaised,
                      t.semantic.hairline, 1);
  }
  const QRect inner = r.adjusted(kItemPadX, kItemPadY, -kItemPadX, -kItemPadY);
  const QFont datesFont = itemFont(option.font, selected);
  // Bold metrics again, whatever font is drawn, so the second line stays in place when the
  // selection moves.
  const int datesHeight = QFontMetrics(itemFont(option.font, true)).height();
  // If the icon is taller than the line, the offset turns negative: (16 - 18) / 2 = -1 starts it
  // one pixel higher, still centred.
  const QRect icon(inner.left(), inner.top() + (datesHeight - kItemIcon) / 2, kItemIcon, kItemIcon);
  p->drawPixmap(icon, appIconPixmap(AppIcon::calendar, selected ? t.scheme.primary : t.semantic.muted, kItemIcon,
                                    p->device() ? p->device()->devicePixelRatioF() : 1.0));
  // The icon's right edge is its last pixel, so + 9 leaves a gap of 8.
  const int left = icon.right() + 9;
  p->setFont(datesFont);
  p->setPen(t.scheme.onSurface);
  painted::drawElidedText(p, QRect(left, inner.top(), inner.right() - left + 1, datesHeight),
                          Qt::AlignLeft | Qt::AlignVCenter, index.data(PastPeriodListModel::DatesRole).toString());
  p->setFont(option.font);
  p->setPen(t.semantic.muted);
  painted::drawElidedText(p,
                          QRect(left, inner.top() + datesHeight + kItemLineGap, inner.right() - left + 1,
                                QFontMetrics(option.font).height()),
                          Qt::AlignLeft | Qt::AlignVCenter, index.data(PastPeriodListModel::NameRole).toString());
  p->restore();
}

// ---- the modal ---------------------------------------------------------------------

QString PastPeriodsModal::dayMonth(const QDateTime& at) {
  // The day is padded to two digits with zeros, so 7 becomes "07".
  return QStringLiteral("%1 %2")
      .arg(at.date().day(), 2, 10, QLatin1Char('0'))
      .arg(spanishMonthShortName(at.date().month()));
}

QString PastPeriodsModal::dayMonthYear(const QDateTime& at) {
  return dayMonth(at) + QStringLiteral(" ") + QString::number(at.date().year());
}

QSize PastPeriodsModal::sizeHint() const {
  const QWidget* host = parentWidget() ? parentWidget() : window();
  // Without a parent, window() returns this very widget, whose size can't serve as a measure; a
  // fixed size is used then.
  if (!host || host == this) return QSize(1050, 600);
  // A host 1000 wide gives 950, and one of 1100 gives 1045; above that the width stays at 1050.
  // The minimum size set in the constructor still bounds the result on small hosts.
  const int width = host->width() > 1100 ? 1050 : host->width() * 95 / 100;
  return QSize(width, host->height() * 70 / 100);
}

PastPeriodsModal::PastPeriodsModal(Ref ref, Employee employee, QWidget* parent)
    : QFrame(parent), ref_(ref), employee_(std::move(employee)) {
  const AppTheme& t = AppTheme::current();
  setObjectName(QStringLiteral("PastPeriodsModal"));
  setMinimumSize(600, 400);
  // The rule names this object, so its border and background don't spread to the child widgets.
  setStyleSheet(QStringLiteral("#PastPeriodsModal { background: %1; border: 1px solid %2; border-radius: 20px; }")
                    .arg(t.semantic.surfaceRaised.name(), t.semantic.hairline.name()));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(20, 20, 20, 20);
  auto* left = new QVBoxLayout;
  auto* headingRow = new QHBoxLayout;
  auto* headingIcon = new QLabel(this);
  headingIcon->setPixmap(appIconPixmap(AppIcon::history, t.semantic.muted, 18, devicePixelRatioF()));
  auto* heading = new QLabel(QStringLiteral("HISTORIAL"), this);
  heading->setStyleSheet(QStringLiteral("font-weight: bold; color: %1;").arg(t.semantic.muted.name()));
  headingRow->addWidget(headingIcon);
  headingRow->addWidget(heading, 1);
  left->addLayout(headingRow);
  // The employee: a round avatar with the name's first letter, the name and the position.
  auto* who = new QHBoxLayout;
  // Trimming comes before taking the letter, so leading spaces don't produce a blank avatar; a
  // blank name shows "?".
  const QString initial =
      employee_.name.trimmed().isEmpty() ? QStringLiteral("?") : employee_.name.trimmed().left(1).toUpper();
  auto* avatar = new QLabel(initial, this);
  avatar->setObjectName(QStringLiteral("pastAvatar"));
  avatar->setFixedSize(44, 44);
  avatar->setAlignment(Qt::AlignCenter);
  QColor avatarTint = t.scheme.primary;
  avatarTint.setAlphaF(0.14);
  // The tint is written with its alpha channel, which a plain name() would drop. A radius of 22 on
  // a 44-pixel square makes the circle.
  avatar->setStyleSheet(QStringLiteral("#pastAvatar { background: %1; color: %2; border-radius: 22px; font-size: 20px; "
                                       "font-weight: bold; }")
                            .arg(avatarTint.name(QColor::HexArgb), t.scheme.primary.name()));
  who->addWidget(avatar);
  auto* names = new QVBoxLayout;
  names->setSpacing(0);
  auto* name = new QLabel(employee_.name, this);
  name->setStyleSheet(QStringLiteral("font-weight: bold;"));
  names->addWidget(name);
  if (employee_.position && !employee_.position->isEmpty()) {
    auto* position = new QLabel(*employee_.position, this);
    position->setStyleSheet(QStringLiteral("color: %1;").arg(t.semantic.muted.name()));
    names->addWidget(position);
  }
  who->addLayout(names, 1);
  left->addLayout(who);
  auto* divider = new QFrame(this);
  divider->setProperty("divider", true);
  left->addWidget(divider);
  periodRows_ = new PastPeriodListModel(this);
  periodDelegate_ = new PastPeriodItemDelegate(this);
  periodList_ = new QListView(this);
  periodList_->setObjectName(QStringLiteral("pastPeriodList"));
  // setModel() creates the selection model that is connected further down, so it has to run first;
  // a later setModel() would leave that connection on the old one.
  periodList_->setModel(periodRows_);
  periodList_->setItemDelegate(periodDelegate_);
  // The highlight comes from the model's SelectedRole rather than the view's selection. The
  // current index still moves with the keys.
  periodList_->setSelectionMode(QAbstractItemView::NoSelection);
  periodList_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  periodList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  periodList_->setResizeMode(QListView::Adjust);
  periodList_->setSpacing(4);  // items 8 apart
  periodList_->setFrameShape(QFrame::NoFrame);
  periodList_->setMouseTracking(true);
  periodList_->viewport()->setAttribute(Qt::WA_Hover);
  periodList_->viewport()->setCursor(Qt::PointingHandCursor);
  periodList_->setStyleSheet(QStringLiteral("QListView{background:transparent;border:none;}"));
  left->addWidget(periodList_, 1);
  connect(periodDelegate_, &ClickableItemDelegate::zoneClicked, this,
          [this](const QModelIndex& index, int) { select(index.row()); });
  // The arrow keys walk the periods like taps.
  connect(periodList_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            // select() and refresh() move the current index themselves after setting selected_.
            // The comparison makes those moves end here instead of calling select() again.
            if (current.isValid() && current.row() != selected_) select(current.row());
          });
  auto* leftBox = new QWidget(this);
  leftBox->setLayout(left);
  leftBox->setMinimumWidth(220);
  row->addWidget(leftBox, 30);

  auto* right = new QVBoxLayout;
  auto* head = new QHBoxLayout;
  header_ = new QLabel(this);
  header_->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: bold;"));
  auto* close = new QPushButton(QStringLiteral("✕"), this);
  close->setFlat(true);
  connect(close, &QPushButton::clicked, this, [this] { closeDialog(this); });
  head->addWidget(header_, 1);
  head->addWidget(close);
  right->addLayout(head);
  count_ = new QLabel(this);
  right->addWidget(count_);
  state_ = new QLabel(this);
  state_->setAlignment(Qt::AlignCenter);
  right->addWidget(state_);
  noMovements_ = new QLabel(QStringLiteral("Sin movimientos registrados"), this);
  noMovements_->hide();
  right->addWidget(noMovements_);
  movementRows_ = new PastMovementsModel(ref_, this);
  movementList_ = new QListView(this);
  movementList_->setModel(movementRows_);
  // A view doesn't take ownership of its delegate, so the list is passed as its parent to have it
  // deleted with the list.
  movementList_->setItemDelegate(new PastMovementDelegate(movementList_));
  movementList_->setSelectionMode(QAbstractItemView::NoSelection);
  movementList_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  movementList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  movementList_->setResizeMode(QListView::Adjust);
  movementList_->setSpacing(6);
  movementList_->setFrameShape(QFrame::NoFrame);
  movementList_->setStyleSheet(QStringLiteral("QListView{background:transparent;border:none;}"));
  right->addWidget(movementList_, 1);
  auto* footer = new QHBoxLayout;
  auto* footerTexts = new QVBoxLayout;
  paidTitle_ = new QLabel(QStringLiteral("SALARIO NETO PAGADO"), this);
  paidTitle_->setStyleSheet(QStringLiteral("font-weight: bold; color: %1;").arg(t.semantic.muted.name()));
  footerLine_ = new QLabel(this);
  footerTexts->addWidget(paidTitle_);
  footerTexts->addWidget(footerLine_);
  footerAmount_ = new QLabel(this);
  footer->addLayout(footerTexts, 1);
  footer->addWidget(footerAmount_);
  right->addLayout(footer);
  row->addLayout(right, 70);

  // The subscription comes after the widgets and models are built, because refresh() writes to
  // them.
  past_ = ref_.listen<FutureNotifier<std::vector<EmployeePeriodHistory>>>(
      pastEmployeePeriodsProvider(employee_.id),
      [this](FutureNotifier<std::vector<EmployeePeriodHistory>>&) { refresh(); });
  // Shows the state the provider has now, be it loading, failed or ready, without waiting for a
  // change.
  refresh();
}

int PastPeriodsModal::periodCount() const {
  const auto* rows = ref_.read(pastEmployeePeriodsProvider(employee_.id)).state().valueOrNull();
  // 0 stands for an empty history and equally for one that has no value yet.
  return rows ? int(rows->size()) : 0;
}

QString PastPeriodsModal::headerText() const { return header_->text(); }
QString PastPeriodsModal::footerLine() const { return footerLine_->text(); }
QString PastPeriodsModal::footerAmount() const { return footerAmount_->text(); }
// isHidden() reports the label's own flag; isVisible() would also be false while the dialog itself
// isn't on screen.
bool PastPeriodsModal::showsPaidTitle() const { return !paidTitle_->isHidden(); }
QString PastPeriodsModal::countText() const { return count_->text(); }
QString PastPeriodsModal::stateText() const { return state_->text(); }

void PastPeriodsModal::select(int index) {
  const auto* rows = ref_.read(pastEmployeePeriodsProvider(employee_.id)).state().valueOrNull();
  // The choice is stored before the check for rows, so a call made while loading isn't lost:
  // refresh() picks it up.
  selected_ = index;
  if (!rows || rows->empty()) return;  // applied when the periods arrive
  // An index outside the list falls back to the first period: with three periods, 7 becomes 0.
  if (selected_ < 0 || selected_ >= int(rows->size())) selected_ = 0;
  periodRows_->setSelected(selected_);
  // Keeps the keyboard position in step with a tap, so the next arrow key starts from the chosen
  // period.
  if (periodList_->currentIndex().row() != selected_) periodList_->setCurrentIndex(periodRows_->index(selected_));
  showSelected(*rows);
}

void PastPeriodsModal::refresh() {
  const auto& value = ref_.read(pastEmployeePeriodsProvider(employee_.id)).state();
  const auto* rows = value.valueOrNull();
  // Rows are tested for first, so the loading, error and empty texts appear just when there is
  // nothing to list. selected_ is left alone, which keeps an early choice until rows arrive.
  if (!rows || rows->empty()) {
    periodRows_->setPeriods({}, 0);
    movementRows_->setMovements({});
    noMovements_->hide();
    state_->setText(value.isLoading() ? QStringLiteral("Cargando…")
                    : value.hasError()
                        ? QStringLiteral("Error: ") + userErrorText(*value.errorOrNull())
                        : QStringLiteral("No hay historial disponible\nLos periodos cerrados aparecerán aquí."));
    header_->clear();
    count_->clear();
    footerLine_->clear();
    footerAmount_->clear();
    return;
  }
  state_->clear();
  // The new history may be shorter than the one the choice was made in, so the index is checked
  // again.
  if (selected_ < 0 || selected_ >= int(rows->size())) selected_ = 0;
  std::vector<PayrollPeriod> periods;
  periods.reserve(rows->size());
  for (const EmployeePeriodHistory& h : *rows) periods.push_back(h.period);
  periodRows_->setPeriods(std::move(periods), selected_);
  // The reset in setPeriods() clears the view's current index, so it is set again afterwards, on
  // the new rows.
  periodList_->setCurrentIndex(periodRows_->index(selected_));
  showSelected(*rows);
}

void PastPeriodsModal::showSelected(const std::vector<EmployeePeriodHistory>& rows) {
  const AppTheme& t = AppTheme::current();
  // There is no bounds check here: callers must pass a list that isn't empty and have selected_
  // within it, as select() and refresh() do.
  const EmployeePeriodHistory& h = rows[size_t(selected_)];
  header_->setText(QStringLiteral("Periodo del ") + dayMonth(h.period.startDate) + QStringLiteral(" - ") +
                   (h.period.endDate ? dayMonthYear(*h.period.endDate) : QStringLiteral("Actualidad")));
  count_->setText((h.period.name ? *h.period.name + QStringLiteral(" • ") : QString()) +
                  QString::number(h.movements.size()) + QStringLiteral(" movimientos"));
  noMovements_->setVisible(h.movements.empty());
  movementRows_->setMovements(h.movements);
  // The figures of the close (or their estimate).
  const PastPeriodFigures& f = h.figures;
  // Set on each call in both directions, since the period shown before may have been the opposite
  // case.
  paidTitle_->setHidden(f.absent);
  if (f.absent) {
    footerLine_->setText(QStringLiteral("No figura en el reporte de este cierre"));
    footerAmount_->clear();
    return;
  }
  // The sign is judged on whole cents. The text helper receives the raw value along with a
  // formatted amount without its sign: a net of -2550 cents is passed on as 2550.
  const std::int64_t net = payroll::toCents(f.netImpactRaw);
  footerLine_->setText(payroll::pastFooterLine(formatCurrency(ref_, f.baseSalary), f.netImpactRaw,
                                               formatCurrency(ref_, payroll::fromCents(net < 0 ? -net : net))));
  const std::int64_t pay = payroll::toCents(f.finalPay);
  // Negative pay is tested first and wins over the net. Pay of zero or more is in the success
  // colour when the net is zero or positive, and in the warning colour when deductions outweigh
  // additions.
  const QColor color = pay < 0 ? t.scheme.error : net >= 0 ? t.semantic.success : t.semantic.warning;
  footerAmount_->setText(formatCurrency(ref_, f.finalPay) + (f.estimated ? QStringLiteral(" (estimado)") : QString()));
  footerAmount_->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: 900; color: %1;").arg(color.name()));
}

#include "moc_past_periods_modal.cpp"

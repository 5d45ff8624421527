/*
 * Shows the active employees as a searchable grid of painted cards and opens the financial dialog
 * of the one tapped. A change of the employees provider or of the search text calls rebuild(),
 * which filters the provider's list, updates the count and the empty message and hands the rows to
 * the model; the delegate paints them through the model's roles. A tap comes back as an index, and
 * open() uses its row to fetch the employee from the same model.
 */
#include "ui/payroll/employees_debt_screen.h"

#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "base/text/avatar_letter.h"
#include "state/payroll/payroll_providers.h"
#include "ui/payroll/employee_financial_modal.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/navigator.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/card_grid_view.h"
#include "ui/payroll/employees_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Tiles at most 240 wide, 20 apart, width-to-height 0.85.
constexpr int kDebtTileMax = 240, kDebtSpacing = 20;
// Cuts off the fraction: a 240-wide card is 282 high, as 240 / 0.85 = 282.35.
int debtCardHeight(int cardWidth) { return int(cardWidth / 0.85); }

}  // namespace

// The swap must sit between the begin and end calls: the reset makes the view drop its old
// indexes, which could point past the end of a shorter list.
void DebtEmployeeModel::setRows(std::vector<Employee> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

QVariant DebtEmployeeModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const Employee& e = rows_[size_t(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      return e.name;
    case AvatarRole:
      return avatarLetter(e.name);
    case PositionRole:
      return e.position.value_or(QStringLiteral("Sin cargo"));
    default:
      return {};
  }
}

QSize DebtCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  if (auto* grid = qobject_cast<const CardGridView*>(option.widget)) return grid->gridSize();
  return QSize(kDebtTileMax, debtCardHeight(kDebtTileMax));
}

void DebtCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const AppTheme& t = AppTheme::current();
  const QRect card = CardGridView::cardRectIn(option);
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  // Hovered: the border in the primary colour at half strength, twice as wide.
  const bool hovered = option.state & QStyle::State_MouseOver;
  QColor hoverEdge = t.scheme.primary;
  hoverEdge.setAlphaF(0.5);
  painted::drawCard(p, card, 16, t.semantic.surfaceRaised, hovered ? hoverEdge : t.semantic.hairline,
                    hovered ? 2 : 1.2);
  const QRect inner = card.adjusted(12, 16, -12, -12);
  // center() rounds down, so the badge starts 31 before it, not 32. On a 240-wide card starting at
  // 0 the centre is 119 and the badge covers 88 to 151, with 88 free on both sides.
  const QRect avatar(card.center().x() - 31, inner.top(), 64, 64);
  p->setPen(Qt::NoPen);
  p->setBrush(t.semantic.subtleFill);
  p->drawEllipse(avatar);
  QFont initial = option.font;
  initial.setPixelSize(26);
  initial.setBold(true);
  p->setFont(initial);
  p->setPen(t.scheme.primary);
  p->drawText(avatar, Qt::AlignCenter, index.data(DebtEmployeeModel::AvatarRole).toString());

  QFont name = option.font;
  name.setPixelSize(16);
  name.setBold(true);
  p->setFont(name);
  p->setPen(t.scheme.onSurface);
  const QRect nameRect(inner.left(), avatar.bottom() + 9, inner.width(), 2 * QFontMetrics(name).lineSpacing());
  const int used =
      painted::drawElidedText(p, nameRect, Qt::AlignHCenter | Qt::AlignTop, index.data(Qt::DisplayRole).toString(), 2);
  QFont small = option.font;
  small.setPixelSize(11);
  p->setFont(small);
  // Placed from the value that drawing the name returned, plus 6, not from the bottom of nameRect,
  // so the pill follows the text.
  painted::drawPill(p, QPoint(card.center().x(), nameRect.top() + used + 6), Qt::AlignHCenter,
                    index.data(DebtEmployeeModel::PositionRole).toString(), t.scheme.onSurface, t.semantic.subtleFill);
  // The wallet in a small circle, at half opacity until hovered.
  const QRect wallet(inner.right() - 32 + 1, inner.bottom() - 32 + 1, 32, 32);
  QColor circle = t.scheme.primary;
  circle.setAlphaF(0.1);
  // Opacity multiplies with the circle's own alpha, so 0.1 becomes 0.05 on a card not hovered. It
  // dims the icon too, and lasts until restore() so that the next card is not painted faint.
  p->setOpacity(hovered ? 1.0 : 0.5);
  p->setPen(Qt::NoPen);
  p->setBrush(circle);
  p->drawEllipse(wallet);
  p->drawPixmap(wallet.adjusted(7, 7, -7, -7),
                appIconPixmap(AppIcon::wallet, t.scheme.primary, 18, p->device()->devicePixelRatioF()));
  p->restore();
}

// The row is checked here because employeeAt() indexes the vector without a check. The dialog's
// result is not used.
void EmployeesDebtScreen::open(int row) {
  if (row < 0 || row >= model_->rowCount()) return;
  PopupOptions options = dialogOptions();
  options.barrierColor = QColor(0, 0, 0, 128);
  detach(showDialog<bool>(ref_, new EmployeeFinancialModal(ref_, model_->employeeAt(row)), options),
         "EmployeesDebtScreen::open");
}

// Divides by 260 (tile plus gap) and rounds up, which the added 259 does in whole-number division:
// 780 gives 3 columns, 781 gives 4. Width 0 would give 0, so max() keeps one column.
int EmployeesDebtScreen::columnsFor(int width) {
  return std::max(1, (width + kDebtTileMax + kDebtSpacing - 1) / (kDebtTileMax + kDebtSpacing));
}

// An empty search is contained in any name, so it keeps all the active employees. The order of
// `all` is kept.
std::vector<Employee> EmployeesDebtScreen::matching(const std::vector<Employee>& all, const QString& search) {
  std::vector<Employee> out;
  const QString needle = search.toLower();
  for (const Employee& e : all)
    if (e.isActive && e.name.toLower().contains(needle)) out.push_back(e);
  return out;
}

EmployeesDebtScreen::EmployeesDebtScreen(Ref ref, QWidget* parent) : QWidget(parent), ref_(ref) {
  setObjectName(QStringLiteral("EmployeesDebtScreen"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(24, 16, 24, 16);
  col->setSpacing(12);
  col->addLayout(payrollTopBar(this, QStringLiteral("Control de Gastos"), 24));
  search_ = new QLineEdit(this);
  search_->setPlaceholderText(QStringLiteral("Buscar colaborador activo..."));
  search_->setMinimumHeight(44);
  col->addWidget(search_);
  count_ = new QLabel(this);
  col->addWidget(count_);
  empty_ = new QLabel(this);
  empty_->setAlignment(Qt::AlignCenter);
  col->addWidget(empty_, 1);
  model_ = new DebtEmployeeModel(this);
  delegate_ = new DebtCardDelegate(this);
  grid_ = new CardGridView(&EmployeesDebtScreen::columnsFor, &debtCardHeight, kDebtSpacing, this);
  grid_->setModel(model_);
  grid_->setItemDelegate(delegate_);
  grid_->viewport()->setCursor(Qt::PointingHandCursor);
  connect(delegate_, &ClickableItemDelegate::zoneClicked, this,
          [this](const QModelIndex& index, int) { open(index.row()); });
  col->addWidget(grid_, 1);
  connect(search_, &QLineEdit::textChanged, this, [this] { rebuild(); });
  // Listening starts after the widgets and the model exist, since rebuild() uses them. The direct
  // call below shows what the provider already holds.
  employees_ = ref_.listen<EmployeesNotifier>(employeesProvider, [this](EmployeesNotifier&) { rebuild(); });
  rebuild();
}

// The first showing reloads the employees. The flag is set before the load starts, so hiding and
// showing the screen again does not load twice.
void EmployeesDebtScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (reloaded_) return;
  reloaded_ = true;
  detach(ref_.read(employeesProvider).loadEmployees(), "EmployeesDebtScreen::reload");
}

QString EmployeesDebtScreen::countText() const { return count_->text(); }
// isHidden() tells only whether the label itself was hidden, so this also works before the window
// is shown, when isVisible() would be false.
QString EmployeesDebtScreen::emptyText() const { return empty_->isHidden() ? QString() : empty_->text(); }

void EmployeesDebtScreen::rebuild() {
  std::vector<Employee> shown = matching(ref_.read(employeesProvider).state(), search_->text());
  count_->setText(QStringLiteral("Total activos: ") + QString::number(shown.size()));
  empty_->setText(search_->text().isEmpty() ? QStringLiteral("No hay colaboradores activos.")
                                            : QStringLiteral("No se encontraron resultados."));
  empty_->setVisible(shown.empty());
  grid_->setHidden(shown.empty());
  model_->setRows(std::move(shown));
}

#include "moc_employees_debt_screen.cpp"

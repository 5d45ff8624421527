/*
 * Shows the employees as painted cards, all of them or only the active ones, and opens the side
 * sheet for a tapped one or for a new one. Changes of the employees provider, of the user's
 * permissions and of the filter button all end in rebuild(), which reads both providers afresh and
 * gives the model its rows and lock flag in one step. The delegate takes the employee's data only
 * from the model's roles. The permission to create shows or hides the button, while the permission
 * to edit decides the lock and is checked again at the tap.
 */
#include "ui/payroll/employees_list_screen.h"

#include "base/async/detach.h"
#include "ui/design/app_theme.h"
#include "base/text/avatar_letter.h"
#include "state/access/auth_provider.h"
#include "state/payroll/payroll_providers.h"
#include "ui/payroll/employee_form_side_sheet.h"
#include "ui/shell/dialogs.h"
#include "ui/shell/snack_bar_host.h"
#include "ui/widgets/app_icons.h"
#include "ui/widgets/card_grid_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kEmployeeCardHeight = 130;

}  // namespace

// Rows and lock flag change inside one reset, so the view cannot paint new rows with the old flag
// or use an index into the old list.
void EmployeeListModel::setRows(std::vector<Employee> rows, bool locked) {
  beginResetModel();
  rows_ = std::move(rows);
  locked_ = locked;
  endResetModel();
}

QVariant EmployeeListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const Employee& e = rows_[size_t(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      return e.name;
    case AvatarRole:
      // The lock takes the initial's place.
      return locked_ ? QString() : avatarLetter(e.name);
    case PositionRole:
      return e.position.value_or(QStringLiteral("Sin Cargo"));
    case StatusRole:
      return e.isActive ? QStringLiteral("Activo") : QStringLiteral("Inactivo");
    case ActiveRole:
      return e.isActive;
    case LockedRole:
      return locked_;
    default:
      return {};
  }
}

QSize EmployeeCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  if (auto* grid = qobject_cast<const CardGridView*>(option.widget)) return grid->gridSize();
  return QSize(240, kEmployeeCardHeight);
}

void EmployeeCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const AppTheme& t = AppTheme::current();
  const bool active = index.data(EmployeeListModel::ActiveRole).toBool();
  const bool locked = index.data(EmployeeListModel::LockedRole).toBool();
  const QRect card = CardGridView::cardRectIn(option);
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  painted::drawCard(p, card, 16, active ? t.semantic.surfaceRaised : t.semantic.hairline, t.semantic.hairline);
  const QRect inner = card.adjusted(16, 14, -16, -14);
  const qreal dpr = p->device()->devicePixelRatioF();

  // The badge: the initial, or the lock for a user who may not edit.
  const QRect avatar(inner.left(), inner.top(), 52, 52);
  p->setPen(Qt::NoPen);
  p->setBrush(t.semantic.subtleFill);
  p->drawEllipse(avatar);
  if (locked) {
    p->drawPixmap(avatar.adjusted(14, 14, -14, -14), appIconPixmap(AppIcon::lock, t.semantic.muted, 24, dpr));
  } else {
    QFont initial = option.font;
    initial.setPixelSize(22);
    initial.setBold(true);
    p->setFont(initial);
    p->setPen(active ? t.scheme.primary : t.semantic.muted);
    p->drawText(avatar, Qt::AlignCenter, index.data(EmployeeListModel::AvatarRole).toString());
  }

  // The status pill in the top right corner, in the status colour.
  const QColor statusColor = active ? t.semantic.success : t.scheme.error;
  QColor tint = statusColor;
  tint.setAlphaF(0.1);
  QFont pill = option.font;
  pill.setPixelSize(10);
  pill.setBold(true);
  p->setFont(pill);
  const QRect pillRect = painted::drawPill(p, QPoint(inner.right(), inner.top()), Qt::AlignRight,
                                           index.data(EmployeeListModel::StatusRole).toString(), statusColor, tint);
  QColor edge = statusColor;
  edge.setAlphaF(0.3);
  p->setPen(edge);
  p->setBrush(Qt::NoBrush);
  // The half-pixel inset puts the one-pixel line on whole pixels; drawn on the bare rectangle it
  // would blur over two and stick out of the pill.
  p->drawRoundedRect(QRectF(pillRect).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);

  // The name and the position at the bottom.
  QFont name = option.font;
  name.setPixelSize(17);
  name.setBold(true);
  name.setStrikeOut(!active);
  // Measured only now, because QFontMetrics keeps the font as it was given and would miss a later
  // change of size or weight.
  const QFontMetrics nameMetrics(name);
  const QFontMetrics bodyMetrics(option.font);
  // The two text lines are placed from the bottom up. On a 130-high card starting at 0,
  // inner.bottom() is 115; with a 16-high body font the position covers 100 to 115, the +1 being
  // needed because bottom() is itself inside the rectangle. A 20-high name then covers 78 to 97,
  // which leaves the gap of 2.
  const QRect positionRect(inner.left(), inner.bottom() - bodyMetrics.height() + 1, inner.width(),
                           bodyMetrics.height());
  const QRect nameRect(inner.left(), positionRect.top() - nameMetrics.height() - 2, inner.width(),
                       nameMetrics.height());
  p->setFont(name);
  p->setPen(active ? t.scheme.onSurface : t.semantic.muted);
  painted::drawElidedText(p, nameRect, Qt::AlignLeft | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString(), 1);
  p->setFont(option.font);
  p->setPen(t.semantic.muted);
  painted::drawElidedText(p, positionRect, Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(EmployeeListModel::PositionRole).toString(), 1);
  p->restore();
}

// The bounds are strict: 1000 still gives 3 columns and 500 gives 1.
int EmployeesListScreen::columnsFor(int width) {
  if (width > 1000) return 4;
  if (width > 700) return 3;
  if (width > 500) return 2;
  return 1;
}

EmployeesListScreen::EmployeesListScreen(Ref ref, QWidget* parent) : QWidget(parent), ref_(ref) {
  setObjectName(QStringLiteral("EmployeesListScreen"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(24, 16, 24, 16);
  auto* bar = new QHBoxLayout;
  auto* title = new QLabel(QStringLiteral("Colaboradores"), this);
  title->setStyleSheet(QStringLiteral("font-size: 28px; font-weight: 800;"));
  filter_ = new QPushButton(this);
  filter_->setCheckable(true);
  // Qt flips the button's checked state before it emits clicked, and rebuild() then sets it again
  // from onlyActive_, which is the value that counts. setChecked() does not emit clicked, so this
  // cannot loop.
  connect(filter_, &QPushButton::clicked, this, [this] {
    onlyActive_ = !onlyActive_;
    rebuild();
  });
  bar->addWidget(title, 1);
  bar->addWidget(filter_);
  col->addLayout(bar);
  empty_ = new QLabel(QStringLiteral("No se encontraron colaboradores"), this);
  empty_->setAlignment(Qt::AlignCenter);
  col->addWidget(empty_, 1);
  model_ = new EmployeeListModel(this);
  delegate_ = new EmployeeCardDelegate(this);
  grid_ = new CardGridView(
      &EmployeesListScreen::columnsFor, [](int) { return kEmployeeCardHeight; }, 16, this);
  grid_->setModel(model_);
  grid_->setItemDelegate(delegate_);
  connect(delegate_, &ClickableItemDelegate::zoneClicked, this,
          [this](const QModelIndex& index, int) { tapCard(index.row()); });
  // The lock is read as the pointer enters a card, not when connecting, since the permissions can
  // change while the screen is open.
  connect(grid_, &QAbstractItemView::entered, this,
          [this] { grid_->viewport()->setCursor(model_->locked() ? Qt::ArrowCursor : Qt::PointingHandCursor); });
  connect(grid_, &QAbstractItemView::viewportEntered, this, [this] { grid_->viewport()->unsetCursor(); });
  col->addWidget(grid_, 1);
  new_ = new QPushButton(QStringLiteral("+ Nuevo Colaborador"), this);
  new_->setMinimumHeight(48);
  new_->setStyleSheet(
      QStringLiteral(
          "QPushButton { background: %1; color: white; border-radius: 14px; font-weight: bold; padding: 0 18px; }")
          .arg(AppTheme::current().scheme.primary.name()));
  connect(new_, &QPushButton::clicked, this, [this] { openDrawer(std::nullopt); });
  col->addWidget(new_, 0, Qt::AlignRight);
  // Listening starts after the widgets are made, because rebuild() uses them and their pointers
  // have no value before. The permissions need their own listener: they alter the lock and the
  // create button even when the employees stay the same.
  employees_ = ref_.listen<EmployeesNotifier>(employeesProvider, [this](EmployeesNotifier&) { rebuild(); });
  auth_ = ref_.listen<AuthNotifier>(authProvider, [this](AuthNotifier&) { rebuild(); });
  rebuild();
}

QString EmployeesListScreen::emptyText() const { return empty_->isHidden() ? QString() : empty_->text(); }

int EmployeesListScreen::columns() const { return grid_->columns(); }

// Asks the auth provider rather than the model's flag, so the answer is current at the tap. The
// employee is copied into the argument, so a later setRows() cannot pull it away from the sheet.
void EmployeesListScreen::tapCard(int row) {
  if (row < 0 || row >= model_->rowCount()) return;
  if (!ref_.read(authProvider).state().can(QStringLiteral("empleados.editar"))) return showAccessDenied();
  openDrawer(model_->employeeAt(row));
}

void EmployeesListScreen::showAccessDenied() {
  if (SnackBarHost* host = SnackBarHost::of(this)) host->clear();
  if (SnackBarHost* host = SnackBarHost::of(this))
    host->show(SnackBar{QStringLiteral("Acceso denegado: No tienes permiso para editar colaboradores."),
                        SnackBarRole::error, 2000, 400});
}

void EmployeesListScreen::rebuild() {
  const AuthState& auth = ref_.read(authProvider).state();
  filter_->setText(onlyActive_ ? QStringLiteral("Viendo solo Activos") : QStringLiteral("Viendo Todos"));
  // The button counts as checked while all employees are shown, which is the starting state.
  filter_->setChecked(!onlyActive_);
  new_->setVisible(auth.can(QStringLiteral("empleados.crear")));
  std::vector<Employee> shown;
  for (const Employee& e : ref_.read(employeesProvider).state())
    if (!onlyActive_ || e.isActive) shown.push_back(e);
  empty_->setVisible(shown.empty());
  grid_->setHidden(shown.empty());
  // Comes last because the move empties `shown`, which the two lines above still have to test.
  model_->setRows(std::move(shown), !auth.can(QStringLiteral("empleados.editar")));
}

void EmployeesListScreen::openDrawer(std::optional<Employee> employee) {
  // The sheet's close action closes the drawer that holds it.
  auto holder = std::make_shared<QPointer<QWidget>>();
  // The close callback needs the sheet, which does not exist until the constructor returns, so
  // both share a box that is filled right after. A QPointer captured by value would be copied
  // while still null. Once the sheet is deleted the QPointer reads null and closing does nothing.
  auto* sheet = new EmployeeFormSideSheet(ref_, std::move(employee), [holder] {
    if (*holder) closeDialog(holder->data());
  });
  *holder = sheet;
  detach(showSideSheet<bool>(ref_, sheet), "EmployeesListScreen::drawer");
}

#include "moc_employees_list_screen.cpp"

/*
 * Lists employees as cards in a grid of one to four columns and opens a side sheet to create or
 * edit one. Everything that can change the picture leads to rebuild(): the filter button, the
 * employee and auth providers, and a resize that crosses a column limit. It reads both providers
 * afresh, decides from the permissions whether cards are locked and the new button is visible, and
 * replaces all cards. A card only runs the callback it was given, so the choice between the sheet
 * and the refusal message is made here in the screen.
 */
#include "presentation/screens/payroll/employees_list_screen.h"

#include "core/async/detach.h"
#include "core/design/app_theme.h"
#include "presentation/providers/auth/auth_provider.h"
#include "presentation/providers/employees/payroll_providers.h"
#include "presentation/screens/payroll/widgets/employees_list/employee_form_side_sheet.h"
#include "presentation/ui/dialogs.h"
#include "presentation/ui/snack_bar_host.h"
#include "presentation/widgets/common/app_icons.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

// Locked and inactive are independent looks. Locked swaps the initial for a padlock and the hand
// cursor for an arrow, yet the tap still runs, so the screen can explain the refusal. Inactive
// greys the background and strikes the name through.
ModernEmployeeCard::ModernEmployeeCard(Employee employee, bool locked, std::function<void()> onTap, QWidget* parent)
    : QFrame(parent), onTap_(std::move(onTap)) {
  const AppTheme& t = AppTheme::current();
  const bool active = employee.isActive;
  setObjectName(QStringLiteral("ModernEmployeeCard"));
  setCursor(locked ? Qt::ArrowCursor : Qt::PointingHandCursor);
  setMinimumHeight(130);
  setStyleSheet(QStringLiteral("#ModernEmployeeCard { background: %1; border: 1px solid %2; border-radius: 16px; }")
                    .arg((active ? t.semantic.surfaceRaised : t.semantic.hairline).name(), t.semantic.hairline.name()));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(16, 14, 16, 14);
  auto* top = new QHBoxLayout;
  avatar_ = new QLabel(locked ? QString() : (employee.name.isEmpty() ? QStringLiteral("?") : employee.name.left(1).toUpper()), this);
  // A QLabel shows either text or a pixmap, so a locked card has no avatar text and avatarText()
  // returns an empty string.
  if (locked) avatar_->setPixmap(appIconPixmap(AppIcon::lock, t.semantic.muted, 24));
  locked_ = locked;
  avatar_->setFixedSize(52, 52);
  avatar_->setAlignment(Qt::AlignCenter);
  avatar_->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 26px; font-size: 22px; font-weight: bold;")
                             .arg(t.semantic.subtleFill.name(),
                                  (locked || !active ? t.semantic.muted : t.scheme.primary).name()));
  const QColor statusColor = active ? t.semantic.success : t.scheme.error;
  QColor tint = statusColor;
  tint.setAlphaF(0.1);
  QColor edge = statusColor;
  edge.setAlphaF(0.3);
  status_ = new QLabel(active ? QStringLiteral("Activo") : QStringLiteral("Inactivo"), this);
  // The tint and the edge are written as HexArgb because the plain name() drops alpha, which would
  // turn the 10% fill into the solid status colour and hide the text.
  status_->setStyleSheet(QStringLiteral("color: %1; background: %2; border: 1px solid %3; border-radius: 8px; padding: 2px 8px; "
                                        "font-size: 10px; font-weight: bold;")
                             .arg(statusColor.name(), tint.name(QColor::HexArgb), edge.name(QColor::HexArgb)));
  top->addWidget(avatar_);
  top->addStretch();
  top->addWidget(status_, 0, Qt::AlignTop);
  col->addLayout(top);
  col->addStretch();
  auto* name = new QLabel(employee.name, this);
  name->setStyleSheet(active ? QStringLiteral("font-size: 17px; font-weight: bold;")
                             : QStringLiteral("font-size: 17px; font-weight: bold; text-decoration: line-through; color: %1;")
                                   .arg(t.semantic.muted.name()));
  position_ = new QLabel(employee.position.value_or(QStringLiteral("Sin Cargo")), this);
  position_->setStyleSheet(QStringLiteral("color: %1;").arg(t.semantic.muted.name()));
  col->addWidget(name);
  col->addWidget(position_);
}

QString ModernEmployeeCard::avatarText() const { return avatar_->text(); }
QString ModernEmployeeCard::positionText() const { return position_->text(); }
QString ModernEmployeeCard::statusText() const { return status_->text(); }

void ModernEmployeeCard::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) tap();
  QFrame::mouseReleaseEvent(event);
}

int EmployeesListScreen::columnsFor(int width) {
  // The limits are exclusive: 1000 still gives 3 columns and 1001 gives 4.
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
  // Qt has already flipped the button's check mark by now; rebuild() sets it again from
  // onlyActive_, which is the real state. setChecked() does not emit clicked, so this cannot loop.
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
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  gridBox_ = new QWidget;
  auto* outer = new QVBoxLayout(gridBox_);
  outer->setContentsMargins(0, 8, 0, 8);
  grid_ = new QGridLayout;
  grid_->setSpacing(16);
  outer->addLayout(grid_);
  outer->addStretch();
  scroll->setWidget(gridBox_);
  col->addWidget(scroll, 1);
  new_ = new QPushButton(QStringLiteral("+ Nuevo Colaborador"), this);
  new_->setMinimumHeight(48);
  new_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 14px; font-weight: bold; padding: 0 18px; }")
                          .arg(AppTheme::current().scheme.primary.name()));
  // No employee means a new one; a tap on a card passes the employee to edit.
  connect(new_, &QPushButton::clicked, this, [this] { _openDrawer(std::nullopt); });
  col->addWidget(new_, 0, Qt::AlignRight);
  employees_ = ref_.listen<EmployeesNotifier>(employeesProvider, [this](EmployeesNotifier&) { rebuild(); });
  // Permissions are part of what is drawn, so a change of session must redraw the locks and the
  // new button as well.
  auth_ = ref_.listen<AuthNotifier>(authProvider, [this](AuthNotifier&) { rebuild(); });
  rebuild();
}

std::vector<ModernEmployeeCard*> EmployeesListScreen::cards() const {
  std::vector<ModernEmployeeCard*> out;
  for (int i = 0; i < grid_->count(); ++i)
    if (auto* c = qobject_cast<ModernEmployeeCard*>(grid_->itemAt(i)->widget())) out.push_back(c);
  return out;
}

QString EmployeesListScreen::emptyText() const { return empty_->isHidden() ? QString() : empty_->text(); }

void EmployeesListScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Rebuilding replaces all cards, so it is done only when the column count changes: going from
  // 690 to 710 moves from 2 to 3, while 710 to 900 stays at 3. The grid's holder is measured
  // rather than the screen, because margins and the scroll bar take part of the width.
  if (columnsFor(gridBox_->width()) != columns_) rebuild();
}

void EmployeesListScreen::_showAccessDenied() {
  // Messages already up are cleared first, so repeated taps on locked cards do not pile up.
  // Without a current host the refusal is silent.
  if (SnackBarHost* host = SnackBarHost::current()) host->clear();
  if (SnackBarHost* host = SnackBarHost::current())
    host->show(SnackBar{QStringLiteral("Acceso denegado: No tienes permiso para editar colaboradores."),
                        SnackBarRole::error, 2000, 400});
}

void EmployeesListScreen::rebuild() {
  const AuthState& auth = ref_.read(authProvider).state();
  filter_->setText(onlyActive_ ? QStringLiteral("Viendo solo Activos") : QStringLiteral("Viendo Todos"));
  filter_->setChecked(!onlyActive_);
  new_->setVisible(auth.can(QStringLiteral("empleados.crear")));
  const bool canEdit = auth.can(QStringLiteral("empleados.editar"));
  // Deletion is deferred because a rebuild can start while a card is still handling an event;
  // taking the card out of the grid first keeps cards() correct in the meantime.
  for (ModernEmployeeCard* c : cards()) {
    grid_->removeWidget(c);
    c->deleteLater();
  }
  std::vector<Employee> shown;
  for (const Employee& e : ref_.read(employeesProvider).state())
    if (!onlyActive_ || e.isActive) shown.push_back(e);
  empty_->setVisible(shown.empty());
  columns_ = columnsFor(gridBox_->width());
  for (size_t i = 0; i < shown.size(); ++i) {
    // Copied because the tap callback outlives this function and its list. The captured canEdit
    // may be kept too, since an auth notification rebuilds the cards with a new value.
    const Employee e = shown[i];
    auto* card = new ModernEmployeeCard(e, !canEdit, [this, e, canEdit] {
      if (canEdit) _openDrawer(e);
      else _showAccessDenied();
    });
    grid_->addWidget(card, int(i) / columns_, int(i) % columns_);
  }
  // All four possible columns are set, not just those in use: the grid remembers stretch, so after
  // going from 4 columns to 2 the empty ones would still claim half of the width.
  for (int c = 0; c < 4; ++c) grid_->setColumnStretch(c, c < columns_ ? 1 : 0);
}

void EmployeesListScreen::_openDrawer(std::optional<Employee> employee) {
  // The sheet's close action closes the drawer that holds it.
  auto holder = std::make_shared<QPointer<QWidget>>();
  // The callback needs the sheet's pointer before the constructor has returned it, so both share a
  // holder that is filled right afterwards. The QPointer inside turns null when the sheet is
  // destroyed, and a late close then does nothing.
  auto* sheet = new EmployeeFormSideSheet(ref_, std::move(employee), [holder] {
    if (*holder) closeDialog(holder->data());
  });
  *holder = sheet;
  detach(showSideSheet<bool>(ref_, sheet), "EmployeesListScreen::drawer");
}

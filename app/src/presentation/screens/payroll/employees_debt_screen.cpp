/*
 * Shows the active employees as a grid of cards under a search box and opens the financial modal
 * of the card that is clicked. The constructor builds the widgets, listens to employeesProvider
 * and fills the grid once. From then on typing and provider notifications both lead to rebuild(),
 * which discards the cards and makes new ones from what matching() lets through. The employee list
 * itself stays in the provider, and the first show of the page asks it to reload.
 */
#include "presentation/screens/payroll/employees_debt_screen.h"

#include "core/async/detach.h"
#include "core/design/app_theme.h"
#include "presentation/providers/employees/payroll_providers.h"
#include "presentation/screens/payroll/widgets/financial_modal/employee_financial_modal.h"
#include "presentation/ui/dialogs.h"
#include "presentation/ui/navigator.h"
#include "presentation/widgets/common/app_icons.h"
#include "presentation/screens/payroll/employees_screen.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

EmployeeDebtCard::EmployeeDebtCard(Ref ref, Employee employee, QWidget* parent)
    : QFrame(parent), ref_(ref), employee_(std::move(employee)) {
  const AppTheme& t = AppTheme::current();
  setObjectName(QStringLiteral("EmployeeDebtCard"));
  setCursor(Qt::PointingHandCursor);
  setFixedSize(200, 235);
  setStyleSheet(QStringLiteral("#EmployeeDebtCard { background: %1; border: 1px solid %2; border-radius: 16px; }")
                    .arg(t.semantic.surfaceRaised.name(), t.semantic.hairline.name()));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(12, 16, 12, 12);
  // An empty name has no first letter to show, so the avatar falls back to a question mark.
  auto* avatar = new QLabel(employee_.name.isEmpty() ? QStringLiteral("?") : employee_.name.left(1).toUpper(), this);
  avatar->setFixedSize(64, 64);
  avatar->setAlignment(Qt::AlignCenter);
  avatar->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 32px; font-size: 26px; font-weight: bold;")
                            .arg(t.semantic.subtleFill.name(), t.scheme.primary.name()));
  auto* name = new QLabel(employee_.name, this);
  name->setAlignment(Qt::AlignCenter);
  name->setWordWrap(true);
  name->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold;"));
  position_ = new QLabel(employee_.position.value_or(QStringLiteral("Sin cargo")), this);
  position_->setAlignment(Qt::AlignCenter);
  position_->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px; padding: 2px 8px; font-size: 11px;")
                               .arg(t.semantic.subtleFill.name()));
  auto* wallet = new QLabel(this);
  wallet->setPixmap(appIconPixmap(AppIcon::wallet, t.scheme.primary, 20));
  col->addWidget(avatar, 0, Qt::AlignHCenter);
  col->addWidget(name);
  col->addWidget(position_, 0, Qt::AlignHCenter);
  col->addStretch();
  col->addWidget(wallet, 0, Qt::AlignRight);
}

QString EmployeeDebtCard::positionText() const { return position_->text(); }

// The modal is started detached, so this returns at once and the dialog's bool result is not used
// here.
void EmployeeDebtCard::open() {
  PopupOptions options = dialogOptions();
  options.barrierColor = QColor(0, 0, 0, 128);
  detach(showDialog<bool>(ref_, new EmployeeFinancialModal(ref_, employee_), options), "EmployeeDebtCard::open");
}

void EmployeeDebtCard::mouseReleaseEvent(QMouseEvent* event) {
  // The click counts on release, and only if the pointer is still inside the card, so a press that
  // is dragged off can be abandoned.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) open();
  QFrame::mouseReleaseEvent(event);
}

std::vector<Employee> EmployeesDebtScreen::matching(const std::vector<Employee>& all, const QString& search) {
  std::vector<Employee> out;
  // Both sides are lowered, so "ana" finds "Mariana". An empty search is contained in any name and
  // therefore lists all active employees, while "ana " with its trailing space no longer matches
  // "Mariana".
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
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget;
  auto* outer = new QVBoxLayout(content);
  grid_ = new QGridLayout;
  grid_->setSpacing(20);
  outer->addLayout(grid_);
  outer->addStretch();
  scroll->setWidget(content);
  col->addWidget(scroll, 1);
  // Wired up only after the label and the grid exist, because rebuild() uses them all; the direct
  // call below gives the first fill.
  connect(search_, &QLineEdit::textChanged, this, [this] { rebuild(); });
  employees_ = ref_.listen<EmployeesNotifier>(employeesProvider, [this](EmployeesNotifier&) { rebuild(); });
  rebuild();
}

void EmployeesDebtScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (reloaded_) return;
  // Set before the load starts, so hiding and showing the page again does not ask for another one.
  reloaded_ = true;
  detach(ref_.read(employeesProvider).loadEmployees(), "EmployeesDebtScreen::reload");
}

QString EmployeesDebtScreen::countText() const { return count_->text(); }
// isHidden() is about the label's own flag, so the text is reported even while the screen itself
// has not been shown yet.
QString EmployeesDebtScreen::emptyText() const { return empty_->isHidden() ? QString() : empty_->text(); }

std::vector<EmployeeDebtCard*> EmployeesDebtScreen::cards() const {
  std::vector<EmployeeDebtCard*> out;
  for (int i = 0; i < grid_->count(); ++i)
    if (auto* c = qobject_cast<EmployeeDebtCard*>(grid_->itemAt(i)->widget())) out.push_back(c);
  return out;
}

void EmployeesDebtScreen::rebuild() {
  // cards() returns its own vector, so the grid can be changed while looping. Each card leaves the
  // grid at once, which keeps later cards() calls from seeing it, but is destroyed only when
  // control is back in the event loop, since one of its own events may still be running.
  for (EmployeeDebtCard* c : cards()) {
    grid_->removeWidget(c);
    c->deleteLater();
  }
  const std::vector<Employee> shown = matching(ref_.read(employeesProvider).state(), search_->text());
  count_->setText(QStringLiteral("Total activos: ") + QString::number(shown.size()));
  if (shown.empty()) {
    empty_->setText(search_->text().isEmpty() ? QStringLiteral("No hay colaboradores activos.")
                                              : QStringLiteral("No se encontraron resultados."));
    empty_->show();
    return;
  }
  empty_->hide();
  // The 48 is the two side margins of 24. One 20 px gap is added because the last column has none
  // after it: a width of 1000 gives 972 / 260 = 3 columns. qMax keeps at least one, as the
  // division and the remainder below would otherwise divide by zero on a narrow page.
  const int columns = qMax(1, (width() - 48 + 20) / (240 + 20));
  // Fills row by row: with 3 columns, index 4 lands in row 1, column 1.
  for (size_t i = 0; i < shown.size(); ++i)
    grid_->addWidget(new EmployeeDebtCard(ref_, shown[i]), int(i) / columns, int(i) % columns);
}

/*
 * Builds the payroll home page, a period card above two groups of option cards, and the top bar
 * with a back button for a payroll page. Each option is plain data: texts, icon, route and the
 * permission it needs. A card reads that permission from the auth provider, keeps the outcome in
 * locked_ and uses it for its look, its hover and its click, which either opens the route or
 * refuses. The page measures its window and passes one compact flag to both grids, and each grid
 * passes it to its cards and recomputes their size.
 */
#include "ui/payroll/employees_screen.h"

#include "ui/shell/app_router.h"
#include "ui/design/app_theme.h"
#include "state/access/auth_provider.h"
#include "ui/payroll/period_status_card.h"
#include "ui/shell/navigator.h"
#include "ui/shell/snack_bar_host.h"
#include "ui/widgets/app_icons.h"

#include <QEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace payroll_home_parts {

// Writes #AARRGGBB, alpha first, a form Qt style sheets read; the default name() would drop the
// alpha. A colour at 40 % opacity starts with #66.
QString homeCss(const QColor& c) { return c.name(QColor::HexArgb); }

}  // namespace payroll_home_parts

// The widgets belong to `page`, but the returned layout has no parent, so the caller must add it
// to a layout of its own. The navigator is looked up at the click, since the page may not be
// placed under one yet when the bar is built; with none found the click does nothing.
QHBoxLayout* payrollTopBar(QWidget* page, const QString& title, int titlePx) {
  auto* bar = new QHBoxLayout;
  auto* back =
      new QPushButton(appIcon(AppIcon::doubleArrowLeft, AppTheme::current().semantic.muted, 20), QString(), page);
  back->setFlat(true);
  back->setFixedSize(40, 40);
  QObject::connect(back, &QPushButton::clicked, page, [page] {
    if (Navigator* nav = Navigator::of(page)) nav->pop();
  });
  auto* label = new QLabel(title, page);
  label->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 800;").arg(titlePx));
  bar->addWidget(back);
  bar->addWidget(label, 1);
  return bar;
}

// Built once, at the first call, and then shared. The order here is the order of the cards in the
// grid.
const std::vector<PlanillaOption>& settingsOptions() {
  static const std::vector<PlanillaOption> options{
      {QStringLiteral("Empleados"), QStringLiteral("Administrar lista de colaboradores, puestos y datos personales."),
       AppIcon::people, QStringLiteral("/planilla/empleados"), QStringLiteral("empleados.crear")}};
  return options;
}

// refresh() compares a card's route with "/planilla/vales" to pick its accent colour, so that
// route has to be changed in both places.
const std::vector<PlanillaOption>& financeOptions() {
  static const std::vector<PlanillaOption> options{
      {QStringLiteral("Control de gastos personal"),
       QStringLiteral("Registrar vales, adelantos y ver historial de deuda."), AppIcon::moneyOff,
       QStringLiteral("/planilla/vales"), QStringLiteral("gastos.registrarvale")},
      {QStringLiteral("Historial de planillas"),
       QStringLiteral("Ver periodos cerrados, reimprimir el reporte o reenviar el correo."), AppIcon::history,
       QStringLiteral("/planilla/historial"), QStringLiteral("planilla.cerrarperiodo")}};
  return options;
}

SectionTitle::SectionTitle(const QString& text, QWidget* parent) : QLabel(text.toUpper(), parent) {
  QFont f = font();
  f.setPixelSize(13);
  f.setBold(true);
  f.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
  setFont(f);
  setStyleSheet(QStringLiteral("color: %1;").arg(payroll_home_parts::homeCss(AppTheme::current().semantic.muted)));
}

// ---- option card ----------------------------------------------------------------

PlanillaOptionCard::PlanillaOptionCard(Ref ref, PlanillaOption option, QWidget* parent)
    : QFrame(parent), ref_(ref), option_(std::move(option)) {
  setObjectName(QStringLiteral("PlanillaOptionCard"));
  setMouseTracking(true);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 16, 16, 16);
  row->setSpacing(12);
  icon_ = new QLabel(this);
  icon_->setFixedSize(44, 44);
  icon_->setAlignment(Qt::AlignCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  title_ = new QLabel(option_.title, this);
  subtitle_ = new QLabel(this);
  subtitle_->setWordWrap(true);
  texts->addWidget(title_);
  texts->addWidget(subtitle_);
  texts->addStretch();
  chevron_ = new QLabel(QStringLiteral("›"), this);
  row->addWidget(icon_, 0, Qt::AlignTop);
  row->addLayout(texts, 1);
  row->addWidget(chevron_);
  // The listener keeps locked_ in step with the permissions, and the direct call gives the first
  // look. Both need the labels made above.
  auth_ = ref_.listen<AuthNotifier>(authProvider, [this](AuthNotifier&) { refresh(); });
  refresh();
}

QString PlanillaOptionCard::subtitleText() const { return subtitle_->text(); }

void PlanillaOptionCard::setCompact(bool compact) {
  compact_ = compact;
  layout()->setContentsMargins(compact ? 12 : 16, compact ? 12 : 16, compact ? 12 : 16, compact ? 12 : 16);
  refresh();
}

// Works out the whole look from the permission, compact_ and hovered_ and sets each part anew, so
// it can be called after a change of one of them. locked_ is renewed first because the rest of the
// method reads it, as do activate() and enterEvent() later.
void PlanillaOptionCard::refresh() {
  using namespace payroll_home_parts;
  const AppTheme& theme = AppTheme::current();
  locked_ = !ref_.read(authProvider).state().can(option_.permissionKey);
  // A card that gets locked under the pointer must lose its hover here; enterEvent() sets it only
  // on unlocked cards.
  if (locked_) hovered_ = false;
  const QColor accent = option_.route == u"/planilla/vales" ? theme.semantic.warning : theme.scheme.primary;
  QFont tf = title_->font();
  tf.setPixelSize(compact_ ? 15 : 16);
  tf.setBold(true);
  title_->setFont(tf);
  QFont sf = subtitle_->font();
  sf.setPixelSize(compact_ ? 12 : 13);
  subtitle_->setFont(sf);
  QFont icf = icon_->font();
  icf.setPixelSize(compact_ ? 24 : 28);
  icon_->setFont(icf);
  icon_->setPixmap(appIconPixmap(locked_ ? AppIcon::lock : option_.icon, locked_ ? theme.semantic.muted : accent,
                                 compact_ ? 24 : 28));
  subtitle_->setText(locked_ ? QStringLiteral("Contacta al administrador.") : option_.subtitle);
  chevron_->setVisible(!locked_);
  title_->setStyleSheet(locked_ ? QStringLiteral("color: %1;").arg(homeCss(theme.semantic.muted)) : QString());
  subtitle_->setStyleSheet(QStringLiteral("color: %1;").arg(homeCss(theme.semantic.muted)));
  chevron_->setStyleSheet(
      QStringLiteral("color: %1; font-size: 22px;").arg(homeCss(hovered_ ? accent : theme.semantic.muted)));
  icon_->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px; color: %2;")
                           .arg(homeCss(locked_ ? theme.semantic.subtleFill : withAlpha(accent, hovered_ ? 0.2 : 0.1)),
                                homeCss(locked_ ? theme.semantic.muted : accent)));
  // The selector matches the object name set in the constructor and keeps the border and
  // background off the labels inside. Renaming only one of the two loses the style.
  setStyleSheet(QStringLiteral("#PlanillaOptionCard { background: %1; border: 1px solid %2; border-radius: 16px; }")
                    .arg(homeCss(locked_ ? theme.semantic.hairline : theme.semantic.surfaceRaised),
                         homeCss(locked_ ? theme.semantic.hairline : withAlpha(accent, 0.4))));
  setCursor(locked_ ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

void PlanillaOptionCard::activate() {
  if (locked_) {
    if (SnackBarHost* host = SnackBarHost::of(this)) host->clear();
    showSnackBar(this, QStringLiteral("Acceso denegado: No tienes permiso."), SnackBarRole::error, 2000);
    return;
  }
  if (Router* router = Router::of(this)) router->go(option_.route);
}

void PlanillaOptionCard::mouseReleaseEvent(QMouseEvent* event) {
  // Acts on release and only inside the card, so pressing and then dragging off cancels the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) activate();
  QFrame::mouseReleaseEvent(event);
}

void PlanillaOptionCard::enterEvent(QEnterEvent* event) {
  if (!locked_) {
    hovered_ = true;
    refresh();
  }
  QFrame::enterEvent(event);
}

void PlanillaOptionCard::leaveEvent(QEvent* event) {
  // Skips the restyling when there is no hover to undo, as on a locked card.
  if (hovered_) {
    hovered_ = false;
    refresh();
  }
  QFrame::leaveEvent(event);
}

// ---- grid ------------------------------------------------------------------------

OptionsGrid::OptionsGrid(Ref ref, const std::vector<PlanillaOption>& options, QWidget* parent) : QWidget(parent) {
  grid_ = new QGridLayout(this);
  grid_->setContentsMargins(0, 0, 0, 0);
  grid_->setSpacing(16);
  for (const PlanillaOption& o : options) cards_.push_back(new PlanillaOptionCard(ref, o, this));
  relayout();
}

void OptionsGrid::setCompact(bool compact) {
  compact_ = compact;
  for (PlanillaOptionCard* c : cards_) c->setCompact(compact);
  relayout();
}

void OptionsGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

// Tiles at most 380 wide, 16 apart, width-to-height 2.4 compact or 2.0.
void OptionsGrid::relayout() {
  const int width = qMax(1, this->width());
  // This is (width + 16) / 396 rounded up; the extra 16 stands for the gap that the last tile does
  // not have. Width 776 gives 2 columns of exactly 380, and 777 gives 3 of 248, from (777 - 32) /
  // 3.
  const int columns = qMax(1, (width + 16 + 395) / (380 + 16));
  const int tileWidth = qMin(380, (width - (columns - 1) * 16) / columns);
  const int tileHeight = int(tileWidth / (compact_ ? 2.4 : 2.0));
  // Sizes are set before the early return, as they can change with the width or the compact flag
  // while the column count stays. A 248-wide tile is 124 high, or 103 when compact.
  for (PlanillaOptionCard* c : cards_) c->setFixedSize(qMax(120, tileWidth), qMax(72, tileHeight));
  if (columns == columns_) return;
  columns_ = columns;
  for (PlanillaOptionCard* c : cards_) grid_->removeWidget(c);
  // Fills row by row: with 3 columns the fifth card (i = 4) goes to row 1, column 1.
  for (size_t i = 0; i < cards_.size(); ++i)
    grid_->addWidget(cards_[i], int(i) / columns, int(i) % columns, Qt::AlignLeft | Qt::AlignTop);
  grid_->setColumnStretch(columns, 1);
}

// ---- page ------------------------------------------------------------------------

EmployeesScreen::EmployeesScreen(Ref ref, QWidget* parent) : QWidget(parent), ref_(ref) {
  using namespace payroll_home_parts;
  const AppTheme& theme = AppTheme::current();
  setObjectName(QStringLiteral("EmployeesScreen"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(24, 24, 24, 24);
  col->setSpacing(16);
  title_ = new QLabel(QStringLiteral("Planilla"), this);
  col->addWidget(title_);
  auto* panel = new QFrame(this);
  panel->setObjectName(QStringLiteral("PayrollPanel"));
  panel->setStyleSheet(
      QStringLiteral("#PayrollPanel { background: %1; border-radius: 20px; }").arg(homeCss(theme.semantic.subtleFill)));
  auto* panelLayout = new QVBoxLayout(panel);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(panel);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // Without this the scroll area and its content could paint their own background over the rounded
  // panel.
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  auto* content = new QWidget;
  auto* list = new QVBoxLayout(content);
  list->setContentsMargins(24, 24, 24, 24);
  list->setSpacing(16);
  card_ = new PeriodStatusCard(ref_, content);
  list->addWidget(card_);
  list->addSpacing(16);
  list->addWidget(new SectionTitle(QStringLiteral("Ajustes"), content));
  settings_ = new OptionsGrid(ref_, settingsOptions(), content);
  list->addWidget(settings_);
  auto* divider = new QFrame(content);
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("background: %1;").arg(homeCss(theme.semantic.hairline)));
  list->addSpacing(8);
  list->addWidget(divider);
  list->addSpacing(8);
  list->addWidget(new SectionTitle(QStringLiteral("Control de Gastos"), content));
  finance_ = new OptionsGrid(ref_, financeOptions(), content);
  list->addWidget(finance_);
  list->addStretch();
  // The scroll area takes ownership of `content`, which was made without a parent.
  scroll->setWidget(content);
  panelLayout->addWidget(scroll);
  col->addWidget(panel, 1);
  // Comes last because it uses the title, the layout and both grids.
  applyCompact();
}

// Gives the settings cards first and then the finance ones, in a new vector; the cards still
// belong to their grids.
std::vector<PlanillaOptionCard*> EmployeesScreen::optionCards() const {
  std::vector<PlanillaOptionCard*> all = settings_->cards();
  all.insert(all.end(), finance_->cards().begin(), finance_->cards().end());
  return all;
}

// Measures the window and not this page, so that bars around the page do not shift the limit. A
// height equal to the limit is not compact.
void EmployeesScreen::applyCompact() {
  const int height = window() ? window()->height() : this->height();
  const bool compact = height < kCompactBelowHeight;
  compact_ = compact;
  QFont f = title_->font();
  f.setPixelSize(compact ? 26 : 32);
  f.setWeight(QFont::ExtraBold);
  f.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
  title_->setFont(f);
  layout()->setContentsMargins(compact ? 16 : 24, compact ? 16 : 24, compact ? 16 : 24, compact ? 16 : 24);
  settings_->setCompact(compact);
  finance_->setCompact(compact);
}

void EmployeesScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  applyCompact();
}

// In the constructor the page may not be inside its final window yet, so the height is measured
// again once it is shown.
void EmployeesScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  applyCompact();
}

#include "moc_employees_screen.cpp"

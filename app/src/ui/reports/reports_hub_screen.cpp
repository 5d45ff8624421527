/*
 * Shows the report centre: a list of reports and, beside it, the panel of the chosen one. One
 * static table of entries drives the tiles, the valid ids and the making of panels. A pressed tile
 * either pushes a route or calls back into select(), which moves the highlight, closes the drawer
 * and replaces the panel. The first show builds the first panel, and each resize decides whether
 * the single list widget stands in the body or in the drawer.
 */
#include "ui/reports/reports_hub_screen.h"

#include "ui/shell/app_router.h"
#include "ui/design/app_theme.h"
#include "ui/reports/inventory_stock_panel.h"
#include "ui/reports/kardex_panel.h"
#include "ui/reports/products_report_panel.h"
#include "ui/reports/profit_panel.h"
#include "ui/reports/sales_report_filters_panel.h"
#include "ui/widgets/app_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Keeps the alpha, as in "#ff000000" for opaque black; the plain colour name would drop it and
// make the tints below solid.
QString hubCss(const QColor& c) { return c.name(QColor::HexArgb); }

// Compared with the screen's own width: 900 is already wide, 899 still uses the drawer.
constexpr int kWideFrom = 900;
constexpr int kDrawerWidth = 300;

// Closes the drawer when the veil beside it is pressed.
class Veil : public QWidget {
public:
  Veil(std::function<void()> onPress, QWidget* parent) : QWidget(parent), onPress_(std::move(onPress)) {
    // A plain widget subclass needs this attribute to paint a style sheet background.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("background:rgba(0,0,0,90);"));
  }

protected:
  // The base handler is not called, as it would pass the press on to the screen beneath.
  void mousePressEvent(QMouseEvent*) override { onPress_(); }

private:
  std::function<void()> onPress_;
};

// Gives each panel type a function that the entry table can hold; the panel must be constructible
// from a Ref and a parent.
template <class Panel>
QWidget* makeReportPanel(Ref ref, QWidget* parent) {
  return new Panel(ref, parent);
}

// This panel also takes a report id, so the template above does not fit it.
QWidget* makeCustomPanel(Ref ref, QWidget* parent) {
  return new SalesReportFiltersPanel(ref, QStringLiteral("custom"), parent);
}

}  // namespace

// ---- SalesReportListPanel

const QList<SalesReportListPanel::Entry>& SalesReportListPanel::entries() {
  // An entry has either a panel maker or a route, never both: the first five open beside the list,
  // the last two push a page. The ids must be distinct, and the order here is the order of the
  // tiles.
  static const QList<Entry> list = {
      {"custom",
       "Ventas Personalizado",
       "Ingresos, métodos de pago y más",
       int(AppIcon::barChart),
       {},
       &makeCustomPanel},
      {"productos",
       "Productos",
       "Más vendidos o un producto",
       int(AppIcon::barChart),
       {},
       &makeReportPanel<ProductsReportPanel>},
      {"inventario",
       "Inventario / Stock",
       "Existencias y stock bajo",
       int(AppIcon::inventory),
       {},
       &makeReportPanel<InventoryStockPanel>},
      {"kardex",
       "Kardex de Inventario",
       "Historial de movimientos",
       int(AppIcon::history),
       {},
       &makeReportPanel<KardexPanel>},
      {"utilidad",
       "Utilidad / Margen",
       "Ganancia por producto",
       int(AppIcon::arrowUpward),
       {},
       &makeReportPanel<ProfitPanel>},
      {"cierres", "Cierres de Caja", "Historial de arqueos", int(AppIcon::receiptLong), "/caja/cierres-anteriores"},
      {"cxc", "Cuentas por Cobrar", "Ventas a crédito y saldos", int(AppIcon::wallet), "/cuentas-por-cobrar"},
  };
  return list;
}

SalesReportListPanel::SalesReportListPanel(QString currentId, std::function<void(QString)> onSelect, QWidget* parent)
    : QFrame(parent), current_(std::move(currentId)), onSelect_(std::move(onSelect)) {
  setObjectName(QStringLiteral("reportList"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(16, 20, 16, 20);
  col->setSpacing(8);
  auto* heading = new QLabel(QStringLiteral("REPORTES DISPONIBLES"));
  heading->setObjectName(QStringLiteral("heading"));
  col->addWidget(heading);
  for (const Entry& e : entries()) {
    auto* b = new QPushButton;
    // The id doubles as the object name, by which entryButton() finds the tile.
    b->setObjectName(e.id);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(64);
    auto* row = new QHBoxLayout(b);
    row->setContentsMargins(12, 8, 12, 8);
    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("icon"));
    icon->setFixedSize(44, 44);
    icon->setAlignment(Qt::AlignCenter);
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(e.title);
    title->setObjectName(QStringLiteral("title"));
    auto* sub = new QLabel(e.subtitle);
    sub->setObjectName(QStringLiteral("subtitle"));
    texts->addWidget(title);
    texts->addWidget(sub);
    row->addLayout(texts, 1);
    auto* mark = new QLabel;
    mark->setObjectName(QStringLiteral("mark"));
    row->addWidget(mark);
    // The labels cover most of the button; letting the mouse through makes the whole tile react as
    // one.
    for (QLabel* l : {icon, title, sub, mark}) l->setAttribute(Qt::WA_TransparentForMouseEvents);
    const Entry entry = e;
    connect(b, &QPushButton::clicked, this, [this, entry] {
      // A route entry returns before onSelect_, so the report chosen earlier stays highlighted and
      // its panel stays in place.
      if (!entry.route.isEmpty()) {
        // Over the centre, which stays beneath.
        if (Router* router = Router::of(this)) router->push(entry.route);
        return;
      }
      if (onSelect_) onSelect_(entry.id);
    });
    // Kept in the order of entries(), because restyle() pairs the two by index.
    buttons_ << b;
    col->addWidget(b);
  }
  col->addStretch();
  restyle();
}

// Only moves the highlight. It does not call onSelect_, so select() can use it without being
// called again.
void SalesReportListPanel::setCurrentId(const QString& id) {
  current_ = id;
  restyle();
}

void SalesReportListPanel::setNarrow(bool narrow) {
  // The screen calls this at every resize, so an unchanged value must not cost a restyle.
  if (narrow_ == narrow) return;
  narrow_ = narrow;
  restyle();
}

QPushButton* SalesReportListPanel::entryButton(const QString& id) const {
  for (QPushButton* b : buttons_)
    if (b->objectName() == id) return b;
  return nullptr;
}

// A route entry is never highlighted, even if its id were the current one; an unknown id gives
// false.
bool SalesReportListPanel::isHighlighted(const QString& id) const {
  for (const Entry& e : entries())
    if (e.id == id) return e.route.isEmpty() && id == current_;
  return false;
}

void SalesReportListPanel::restyle() {
  // One sheet on the panel styles every tile, the chosen one by its "on"
  // property: a sheet per tile and per label cost a style of its own for each
  // of them at every opening of the screen.
  const AppTheme& t = AppTheme::current();
  QColor chosenTint = t.scheme.primary;
  chosenTint.setAlphaF(0.10);
  QColor tint = t.scheme.primary;
  tint.setAlphaF(0.08);
  // One height serves all the tiles, since a single rule sets it, so the tallest content decides.
  // The icon needs 44 plus margins of 8 and 8, which is 60 and below the floor of 64; only texts
  // taller than 48 raise it. The fonts are set before each tile is measured, so the result follows
  // the narrow or wide sizes.
  int height = 64;
  for (int i = 0; i < buttons_.size(); ++i) {
    const Entry& e = entries()[i];
    QPushButton* b = buttons_[i];
    const bool on = isHighlighted(e.id);
    b->setProperty("on", on);
    // The lookups by name are not checked for null: the names must match those given in the
    // constructor.
    auto* icon = b->findChild<QLabel*>(QStringLiteral("icon"));
    const int iconSize = narrow_ ? 24 : 28;
    icon->setPixmap(appIconPixmap(AppIcon(e.icon), t.scheme.primary, iconSize));
    auto* title = b->findChild<QLabel*>(QStringLiteral("title"));
    QFont tf = title->font();
    tf.setPointSizeF(narrow_ ? 15 : 17);
    tf.setWeight(on ? QFont::ExtraBold : QFont::DemiBold);
    title->setFont(tf);
    auto* sub = b->findChild<QLabel*>(QStringLiteral("subtitle"));
    QFont sf = sub->font();
    sf.setPointSizeF(narrow_ ? 12 : 13.5);
    sub->setFont(sf);
    auto* mark = b->findChild<QLabel*>(QStringLiteral("mark"));
    // The chevron marks a report that opens beside the list, the double arrow one that leads to
    // another page.
    mark->setPixmap(
        appIconPixmap(e.route.isEmpty() ? AppIcon::chevronRight : AppIcon::doubleArrowRight, t.semantic.muted, 18));
    // The shared button rule's least height is smaller than the icon and the
    // two lines: the tiles ask for what their content needs.
    height = std::max(height, b->layout()->minimumSize().height());
  }
  // The arguments fill the lowest free numbers first: four colours take %1 to %4, the height %5,
  // and the last three %6 to %8. A new placeholder in the middle shifts all those after it.
  const QString sheet =
      QStringLiteral(
          "#reportList{background:%1;}"
          "#reportList QLabel#heading{font-weight:bold;color:%2;letter-spacing:1px;}"
          "#reportList QPushButton{background:%3;border:1px solid %4;border-radius:14px;min-height:%5px;padding:0;}"
          "#reportList QPushButton[on=\"true\"]{background:%6;border:1.2px solid %7;}"
          "#reportList QLabel#icon{background:%8;border-radius:10px;}"
          "#reportList QPushButton[on=\"true\"] QLabel#icon{background:%6;}"
          "#reportList QPushButton[on=\"true\"] QLabel#title{color:%7;}"
          "#reportList QLabel#subtitle{color:%2;}")
          .arg(hubCss(t.semantic.surfaceRaised), hubCss(t.semantic.muted), hubCss(t.scheme.surface),
               hubCss(t.semantic.hairline))
          .arg(height)
          .arg(hubCss(chosenTint), hubCss(t.scheme.primary), hubCss(tint));
  // Setting it again also restyles the tiles whose property changed.
  setStyleSheet(sheet);
}

// ---- ReportsHubScreen

QString ReportsHubScreen::normalizedId(const QString& id) {
  // An unknown id and one that only has a route both fall back to "custom": "kardex" stays,
  // "cierres" becomes "custom". showPanel() relies on this to find a panel maker.
  for (const SalesReportListPanel::Entry& e : SalesReportListPanel::entries())
    if (e.id == id && e.makePanel) return id;
  return QStringLiteral("custom");
}

ReportsHubScreen::ReportsHubScreen(Ref ref, QString initialReport, QWidget* parent)
    : QWidget(parent), ref_(ref), current_(normalizedId(initialReport)) {
  const AppTheme& t = AppTheme::current();
  setObjectName(QStringLiteral("ReportsHubScreen"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);

  // Parts are made in place: a built part moved in is restyled whole.
  header_ = new QWidget(this);
  header_->setObjectName(QStringLiteral("reportsHeader"));
  header_->setFixedHeight(60);
  header_->setStyleSheet(QStringLiteral("#reportsHeader{background:%1;border-bottom:1px solid %2;}")
                             .arg(hubCss(t.semantic.surfaceRaised), hubCss(t.semantic.hairline)));
  auto* bar = new QHBoxLayout(header_);
  bar->setContentsMargins(12, 0, 12, 0);
  // The controls of both arrangements are made here. applyLayout() then shows the back button and
  // title when wide, and the menu, the reports link and the exit button when narrow.
  back_ = new QPushButton(appIcon(AppIcon::doubleArrowLeft, t.scheme.onSurface, 22), QString());
  back_->setToolTip(QStringLiteral("Volver"));
  menu_ = new QPushButton(appIcon(AppIcon::tune, t.scheme.onSurface, 22), QString());
  menu_->setToolTip(QStringLiteral("Abrir menú"));
  seeReports_ = new QPushButton(appIcon(AppIcon::doubleArrowLeft, t.scheme.primary, 16),
                                QStringLiteral("Ver reportes disponibles"));
  seeReports_->setStyleSheet(
      QStringLiteral("QPushButton{border:none;color:%1;font-weight:bold;}").arg(hubCss(t.scheme.primary)));
  title_ = new QLabel(QStringLiteral("Centro de Reportes"));
  QFont tf = title_->font();
  tf.setPointSize(18);
  tf.setBold(true);
  title_->setFont(tf);
  exit_ = new QPushButton(appIcon(AppIcon::close, t.semantic.muted, 22), QString());
  exit_->setToolTip(QStringLiteral("Salir"));
  for (QPushButton* b : {back_, menu_, exit_}) {
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
  }
  bar->addWidget(back_);
  bar->addWidget(menu_);
  bar->addWidget(seeReports_);
  bar->addWidget(title_);
  bar->addStretch();
  bar->addWidget(exit_);
  col->addWidget(header_);

  body_ = new QWidget(this);
  auto* row = new QHBoxLayout(body_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // The list starts in the body with the normalized id, so its highlight agrees with the panel
  // built later.
  list_ = new SalesReportListPanel(
      current_, [this](QString id) { select(id); }, body_);
  row->addWidget(list_);
  col->addWidget(body_, 1);

  // The router is looked up at the press, when the screen stands in its page; without one the
  // press does nothing.
  auto leave = [this] {
    if (Router* router = Router::of(this)) router->pop();
  };
  connect(back_, &QPushButton::clicked, this, leave);
  connect(exit_, &QPushButton::clicked, this, leave);
  connect(menu_, &QPushButton::clicked, this, [this] { openDrawer(); });
  connect(seeReports_, &QPushButton::clicked, this, [this] { openDrawer(); });

  // The report's panel is built when the screen first shows, standing in its
  // page: built here, it was restyled whole each time the screen moved into
  // the page's frame and the page into the window.
  // The wide or narrow arrangement is chosen by the first resize, when the
  // screen has its real width: choosing it here, at the default width, moved
  // the list into the drawer and back, restyling it each time.
}

void ReportsHubScreen::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // A screen that is hidden and shown again keeps its panel and what the user entered there.
  if (panel_) return;
  showPanel();
  // In this frame, laid out, like the rest of the screen.
  panel_->show();
  // Adding a widget only schedules a layout pass; activating it gives the panel its size now.
  body_->layout()->activate();
}

// Visibility is asked relative to this screen, so an open drawer counts as open even while the
// screen itself is not shown.
bool ReportsHubScreen::isDrawerOpen() const { return !wide_ && drawer_ && drawer_->isVisibleTo(this); }

// The drawer and its veil are made the first time the screen is narrow: a
// wide screen, the usual one, never needs them.
void ReportsHubScreen::ensureDrawer() {
  if (drawer_) return;
  drawer_ = new QWidget(this);
  drawer_->setObjectName(QStringLiteral("reportsDrawer"));
  drawer_->setAttribute(Qt::WA_StyledBackground);
  drawer_->setStyleSheet(
      QStringLiteral("#reportsDrawer{background:%1;}").arg(hubCss(AppTheme::current().semantic.surfaceRaised)));
  // applyLayout() adds the list through this layout, so the drawer must never exist without it.
  new QVBoxLayout(drawer_);
  drawer_->layout()->setContentsMargins(0, 0, 0, 0);
  veil_ = new Veil([this] { closeDrawer(); }, this);
  // Children that were not hidden explicitly would appear together with the screen.
  veil_->hide();
  drawer_->hide();
}

void ReportsHubScreen::closeDrawer() {
  // The veil is made together with the drawer, so this one check covers both.
  if (!drawer_) return;
  drawer_->hide();
  veil_->hide();
}

void ReportsHubScreen::openDrawer() {
  if (wide_) return;
  ensureDrawer();
  // Neither widget is in a layout, so their geometry is set by hand here and again at each resize
  // while they are open.
  veil_->setGeometry(rect());
  drawer_->setGeometry(0, 0, kDrawerWidth, height());
  veil_->show();
  // The veil is raised first and the drawer after it. In the reverse order the veil would lie over
  // the list, and a press on a tile would only close the drawer.
  veil_->raise();
  drawer_->show();
  drawer_->raise();
}

// Choosing the report already shown builds its panel again from scratch, since the ids are not
// compared.
void ReportsHubScreen::select(const QString& id) {
  current_ = normalizedId(id);
  list_->setCurrentId(current_);
  if (!wide_) closeDrawer();
  showPanel();
}

void ReportsHubScreen::showPanel() {
  // The old panel goes first, which also takes it out of the row, so two panels never share the
  // body. On the first call there is none and the delete does nothing.
  delete panel_;
  // Made inside the screen: a built panel moved in would be restyled whole.
  QWidget* p = nullptr;
  // current_ has passed through normalizedId(), so one entry matches and its maker is set. The
  // code after the loop uses the panel without a null check.
  for (const SalesReportListPanel::Entry& e : SalesReportListPanel::entries())
    if (e.id == current_) p = e.makePanel(ref_, body_);
  panel_ = p;
  // The list has a fixed width, so the stretch gives the panel all the rest, or the whole body
  // when the list is in the drawer.
  static_cast<QHBoxLayout*>(body_->layout())->addWidget(p, 1);
}

void ReportsHubScreen::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  applyLayout();
  // Checked after applyLayout(), which closes the drawer when the screen has become wide; one that
  // is still open follows the new size.
  if (veil_ && veil_->isVisible()) {
    veil_->setGeometry(rect());
    drawer_->setGeometry(0, 0, kDrawerWidth, height());
  }
}

void ReportsHubScreen::applyLayout() {
  // The arrangement depends on the screen's width, the size of the list's text on the window's. A
  // screen of 950 in a window of 1150 has the list beside the panel, in the smaller type.
  const bool wide = width() >= kWideFrom;
  const QWidget* win = window();
  list_->setNarrow((win ? win->width() : width()) < 1200);
  list_->setFixedWidth(wide ? list_->preferredWidth() : kDrawerWidth);
  // Going from 1000 to 1100 stops here. The parent is compared too, because the flag alone does
  // not tell where the list is: at 800, before a drawer exists, the list's parent is still the
  // body and the move goes ahead.
  if (wide == wide_ && list_->parentWidget() == (wide ? body_ : drawer_)) return;
  wide_ = wide;
  back_->setVisible(wide);
  menu_->setVisible(!wide);
  seeReports_->setVisible(!wide);
  exit_->setVisible(!wide);
  title_->setVisible(wide);
  if (wide) {
    closeDrawer();
    // Index 0 keeps the list left of a panel already in the row. Inserting it also takes it out of
    // the drawer.
    static_cast<QHBoxLayout*>(body_->layout())->insertWidget(0, list_);
  } else {
    // Must come before the next line, which uses the drawer's layout. The list leaves the body and
    // is out of sight until openDrawer().
    ensureDrawer();
    drawer_->layout()->addWidget(list_);
  }
}

#include "moc_reports_hub_screen.cpp"

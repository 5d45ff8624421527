/*
 * Lets the user filter stock movements by date, product and type, and shows the matching ones as
 * cards. The controls write to kardexFiltersProvider and change nothing in the list themselves;
 * refreshFilters copies that provider's state back into them. A second provider,
 * kardexReportProvider, drives refreshList, which rebuilds the cards and decides whether the table
 * can be exported. Both subscriptions start at the end of the constructor, because their callbacks
 * use the widgets created before.
 */
#include "presentation/screens/reports/kardex_panel.h"

#include "core/design/app_theme.h"
#include "presentation/providers/reports/report_panels_providers.h"
#include "presentation/screens/reports/product_multi_search_field.h"
#include "presentation/screens/reports/report_panel_widgets.h"
#include "presentation/screens/reports/report_table_actions.h"
#include "presentation/widgets/common/app_icons.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

const StockMovementType kTypes[] = {StockMovementType::sale, StockMovementType::purchase,
                                    StockMovementType::adjustmentIn, StockMovementType::adjustmentOut,
                                    StockMovementType::saleReversal};

}  // namespace

KardexPanel::KardexPanel(Ref ref, QWidget* parent) : QWidget(parent), ref_(ref) {
  const AppTheme& t = AppTheme::current();
  auto* body = new QWidget;
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(12);
  // Takes a function from the old filters to the new ones, so each control replaces its own field
  // and keeps the others. The lambda is copied into the callbacks below, which outlive the
  // constructor.
  auto update = [this](auto change) { ref_.read(kardexFiltersProvider).update(change); };
  col->addWidget(new FilterSectionLabel(QStringLiteral("Rango de Fechas:")));
  range_ = new CompactDateRangeRow(
      [update](QDate d) { update([d](KardexFilters f) { f.from = startOfReportDay(d); return f; }); },
      [update](QDate d) { update([d](KardexFilters f) { f.to = endOfReportDay(d); return f; }); });
  col->addWidget(range_);
  col->addWidget(new FilterSectionLabel(QStringLiteral("Productos:")));
  // The field starts with the ids already in the provider, so a selection made earlier survives
  // the panel being built again.
  products_ = new ProductMultiSearchField(
      ref_, ref_.read(kardexFiltersProvider).state().productIds,
      [update](std::vector<qint64> ids) { update([ids](KardexFilters f) { f.productIds = ids; return f; }); },
      QStringLiteral("Buscar producto por nombre o código..."));
  col->addWidget(products_);
  col->addWidget(new FilterSectionLabel(QStringLiteral("Tipo de movimiento:")));
  type_ = new QComboBox;
  type_->setObjectName(QStringLiteral("typeField"));
  type_->setToolTip(QStringLiteral("Tipo"));
  type_->addItem(QStringLiteral("Todos"));
  for (StockMovementType k : kTypes) type_->addItem(StockMovementTypeX::label(k), int(k));
  type_->setStyleSheet(QStringLiteral("QComboBox{background:%1;border:1px solid %2;border-radius:8px;padding:6px 10px;"
                                      "font-weight:600;min-height:26px;}")
                           .arg(t.semantic.surfaceRaised.name(), t.semantic.hairline.name()));
  // activated fires when the user picks an entry and not on setCurrentIndex, so refreshFilters can
  // move the box without writing the filter back to the provider.
  connect(type_, qOverload<int>(&QComboBox::activated), this, [this, update](int index) {
    const QVariant v = type_->itemData(index);
    update([v](KardexFilters f) {
      // Index 0 has no data and gives nullopt; index 2 carries the int of kTypes[1] and gives
      // StockMovementType::purchase.
      f.type = v.isValid() ? std::optional<StockMovementType>(StockMovementType(v.toInt())) : std::nullopt;
      return f;
    });
  });
  col->addWidget(type_);
  col->addWidget(new FilterSectionLabel(QStringLiteral("Movimientos:")));
  report_ = new ReportStateView;
  col->addWidget(report_);
  actions_ = new ReportActionButtons;
  auto* shell = new ReportPanelShell(QStringLiteral("Kardex de Inventario"),
                                     QStringLiteral("Historial de movimientos de stock por producto."), body, actions_,
                                     this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(shell);

  // Keep these two after all the widgets: the callbacks dereference range_, products_, type_,
  // report_ and actions_, which hold no valid pointer until the constructor has assigned them.
  filters_ = ref_.listen<StateController<KardexFilters>>(kardexFiltersProvider, [this](auto&) { refreshFilters(); }, true);
  list_ = ref_.listen<StreamNotifier<std::vector<StockMovementModel>>>(kardexReportProvider,
                                                                       [this](auto&) { refreshList(); }, true);
}

// Copies the state first, then sets every control from that one copy, so the dates, products and
// type shown belong to the same filters.
void KardexPanel::refreshFilters() {
  const KardexFilters f = ref_.read(kardexFiltersProvider).state();
  range_->setDates(f.from, f.to);
  products_->setSelectedProductIds(f.productIds);
  type_->setCurrentIndex(f.type ? type_->findData(int(*f.type)) : 0);
}

// Redraws from the current provider state. A null result from reportDataOrState means there are no
// rows to draw, and the view and buttons are left as that call set them.
void KardexPanel::refreshList() {
  const auto* data = reportDataOrState(ref_.read(kardexReportProvider).state(), report_, actions_, this, ref_);
  if (!data) return;
  // Copied because the export callback keeps the rows after this call, so a table made later holds
  // the movements that were on screen.
  const std::vector<StockMovementModel> lines = *data;
  const KardexFilters f = ref_.read(kardexFiltersProvider).state();
  // Taken once per refresh and not at the press of a button, so the time handed to the table is
  // that of the rows it holds.
  const QDateTime builtAt = QDateTime::currentDateTime();
  // Printing needs a period: with one date or none the list is the whole history.
  const bool exportable = f.from && f.to && !lines.empty();
  // An empty function makes setReportTableActions clear the buttons. With a start date and no end
  // date, for example, the cards are still shown but nothing can be exported.
  setReportTableActions(actions_, this, ref_,
                        exportable ? std::function<ReportTable()>([lines, builtAt] { return kardexReportTable(lines, builtAt); })
                                   : std::function<ReportTable()>());
  report_->showContent(buildList(lines));
}

// Builds a new widget tree on each call and keeps no pointer to it; the caller hands it to
// report_. An empty list gives a single muted text instead of cards.
QWidget* KardexPanel::buildList(const std::vector<StockMovementModel>& lines) {
  if (lines.empty()) return reportMutedText(QStringLiteral("No hay movimientos registrados."));
  const AppTheme& t = AppTheme::current();
  auto* list = new QWidget;
  auto* col = new QVBoxLayout(list);
  col->setContentsMargins(0, 0, 0, 0);
  for (const auto& m : lines) {
    // One test picks both the colour and the arrow: inbound is the success colour with an arrow
    // down, anything else the error colour with an arrow up.
    const bool in = StockMovementTypeX::isInbound(m.type);
    const QColor colour = in ? t.semantic.success : t.scheme.error;
    QColor tint = colour;
    tint.setAlphaF(0.12);
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("kardexLine"));
    // The rule names the card's id because a bare declaration would also reach its child labels
    // and draw a border round each of them.
    card->setStyleSheet(QStringLiteral("#kardexLine{background:%1;border:1px solid %2;border-radius:12px;}")
                            .arg(t.semantic.surfaceRaised.name(), t.semantic.hairline.name()));
    auto* row = new QHBoxLayout(card);
    auto* badge = new QLabel;
    badge->setFixedSize(32, 32);
    badge->setAlignment(Qt::AlignCenter);
    // HexArgb keeps the 12% alpha, which plain name() would drop, giving a solid disc that hides
    // the icon of the same colour. A radius of 16 on a 32 pixel square makes the circle.
    badge->setStyleSheet(QStringLiteral("background:%1;border-radius:16px;").arg(tint.name(QColor::HexArgb)));
    badge->setPixmap(appIconPixmap(in ? AppIcon::arrowDownward : AppIcon::arrowUpward, colour, 18));
    row->addWidget(badge);
    auto* names = new QVBoxLayout;
    auto* name = new QLabel(m.productName.value_or(QString()));
    name->setStyleSheet(QStringLiteral("font-weight:bold;font-size:13pt;"));
    names->addWidget(name);
    QString detail = StockMovementTypeX::label(m.type) + QStringLiteral(" · ") +
                     m.createdAt.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    // The user is optional and is added with its separator only when present, so no dangling dot
    // remains.
    if (m.userName) detail += QStringLiteral(" · ") + *m.userName;
    names->addWidget(reportMutedText(detail));
    // The stretch of 1 gives spare width to the names and keeps the figures at the right edge.
    row->addLayout(names, 1);
    auto* figures = new QVBoxLayout;
    auto* qty = new QLabel(kardexQuantityText(m));
    qty->setObjectName(QStringLiteral("quantity"));
    qty->setAlignment(Qt::AlignRight);
    qty->setStyleSheet(QStringLiteral("font-weight:bold;color:%1;").arg(colour.name()));
    // Shows the stock before and after the movement: going from 10 to 7 reads "10 → 7".
    auto* stock = reportMutedText(QStringLiteral("%1 → %2").arg(m.previousStock).arg(m.newStock));
    stock->setObjectName(QStringLiteral("stockChange"));
    stock->setAlignment(Qt::AlignRight);
    figures->addWidget(qty);
    figures->addWidget(stock);
    row->addLayout(figures);
    col->addWidget(card);
  }
  return list;
}

/*
 * Shows revenue, cost and profit for a chosen period, as three totals followed by one card per
 * product. The date row writes to profitDateRangeProvider, and the period_ subscription copies the
 * stored dates back into it. The profit_ subscription runs refreshReport, which draws the content
 * and then sets the export actions from the same rows.
 */
#include "presentation/screens/reports/profit_panel.h"

#include "core/design/app_theme.h"
#include "presentation/providers/reports/report_panels_providers.h"
#include "presentation/screens/reports/report_panel_widgets.h"
#include "presentation/screens/reports/report_table_actions.h"
#include "presentation/utils/format_currency.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

ProfitPanel::ProfitPanel(Ref ref, QWidget* parent) : QWidget(parent), ref_(ref) {
  auto* body = new QWidget;
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(12);
  col->addWidget(new FilterSectionLabel(QStringLiteral("Rango de Fechas:")));
  // Each callback changes one end of the range through a function applied to the stored value, so
  // the other end is not read from the widgets.
  range_ = new CompactDateRangeRow(
      [this](QDate d) { ref_.read(profitDateRangeProvider).update([d](DateRangeFilter r) { return r.withFromDay(d); }); },
      [this](QDate d) { ref_.read(profitDateRangeProvider).update([d](DateRangeFilter r) { return r.withToDay(d); }); });
  col->addWidget(range_);
  col->addWidget(new FilterSectionLabel(QStringLiteral("Resultados:")));
  report_ = new ReportStateView;
  col->addWidget(report_);
  actions_ = new ReportActionButtons;
  auto* shell = new ReportPanelShell(QStringLiteral("Utilidad / Margen"),
                                     QStringLiteral("Ganancia por producto (precio de venta - costo)."), body, actions_,
                                     this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(shell);

  // Both subscriptions come after the widgets are built, because their callbacks use range_,
  // report_ and actions_.
  period_ = ref_.listen<StateController<DateRangeFilter>>(
      profitDateRangeProvider,
      [this](StateController<DateRangeFilter>& p) { range_->setDates(p.state().from, p.state().to); }, true);
  profit_ = ref_.listen<ReportValue<ProfitReportItemModel>>(profitReportProvider, [this](auto&) { refreshReport(); },
                                                             true);
}

// Stops when reportDataOrState returns null, leaving view and buttons as that call set them.
// Otherwise rows and actions are replaced together, so the buttons never keep an earlier table
// beside new cards.
void ProfitPanel::refreshReport() {
  const auto* data = reportDataOrState(ref_.read(profitReportProvider).state(), report_, actions_, this, ref_);
  if (!data) return;
  // This copy feeds both the cards and the export callback, which holds it until the actions are
  // replaced.
  const std::vector<ProfitReportItemModel> items = *data;
  report_->showContent(buildContent(items));
  const QDateTime builtAt = QDateTime::currentDateTime();
  setReportTableActions(actions_, this, ref_,
                        items.empty() ? std::function<ReportTable()>()
                                      : [items, builtAt] { return profitReportTable(items, builtAt); });
}

// Returns a new widget tree on each call, or just a muted text when there are no items, so zero
// totals are not drawn for an empty period.
QWidget* ProfitPanel::buildContent(const std::vector<ProfitReportItemModel>& items) {
  if (items.empty()) return reportMutedText(QStringLiteral("No hay ventas registradas en este período."));
  const AppTheme& t = AppTheme::current();
  auto* w = new QWidget;
  auto* col = new QVBoxLayout(w);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(8);
  // Totals are summed before any card is made. Items with revenue 100 and 50 and cost 60 and 70
  // give 150, 130 and a profit of 20, although the second card alone shows -20.
  double revenue = 0, cost = 0;
  for (const auto& i : items) {
    revenue += i.revenue;
    cost += i.cost;
  }
  auto* stats = new QHBoxLayout;
  stats->setSpacing(10);
  stats->addWidget(new MiniStat(QStringLiteral("Ingresos"), formatCurrency(ref_, revenue, false)), 1);
  stats->addWidget(new MiniStat(QStringLiteral("Costo"), formatCurrency(ref_, cost, false)), 1);
  stats->addWidget(new MiniStat(QStringLiteral("Utilidad"), formatCurrency(ref_, revenue - cost, false)), 1);
  col->addLayout(stats);
  for (const auto& i : items) {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("profitCard"));
    // Limited to the card by its id, so that the border does not cascade to the labels inside.
    card->setStyleSheet(QStringLiteral("#profitCard{background:%1;border:1px solid %2;border-radius:12px;}")
                            .arg(t.semantic.surfaceRaised.name(), t.semantic.hairline.name()));
    auto* row = new QHBoxLayout(card);
    auto* names = new QVBoxLayout;
    auto* name = new QLabel(i.productName);
    name->setStyleSheet(QStringLiteral("font-weight:bold;"));
    names->addWidget(name);
    names->addWidget(reportMutedText(QString::number(i.quantitySold) + QStringLiteral(" unidades")));
    row->addLayout(names, 1);
    const double profit = i.revenue - i.cost;
    auto* amount = new QLabel(formatCurrency(ref_, profit, false));
    amount->setObjectName(QStringLiteral("profit"));
    amount->setStyleSheet(QStringLiteral("font-weight:bold;color:%1;")
                              .arg((profit >= 0 ? t.semantic.success : t.scheme.error).name()));
    row->addWidget(amount);
    auto* margin = reportMutedText(reportMarginText(i.marginPercent()));
    margin->setObjectName(QStringLiteral("margin"));
    row->addWidget(margin);
    col->addWidget(card);
  }
  return w;
}

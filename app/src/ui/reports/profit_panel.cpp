/*
 * Shows revenue, cost and profit for the products sold in a date range, as totals and as one card
 * per product. Picked days go into profitDateRangeProvider, and its listener writes them back to
 * the row. When profitReportProvider changes, refreshReport takes one shared copy of the rows, has
 * buildContent draw them and gives the buttons the same rows for their table.
 */
#include "ui/reports/profit_panel.h"

#include "base/time/time_source.h"
#include "ui/design/app_theme.h"
#include "state/reports/report_panels_providers.h"
#include "ui/reports/report_card_list.h"
#include "ui/reports/report_panel_widgets.h"
#include "ui/reports/report_table_actions.h"
#include "state/shell/format_currency.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

ProfitPanel::ProfitPanel(Ref ref, QWidget* parent) : QWidget(parent), ref_(ref) {
  auto* body = new QWidget;
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(12);
  col->addWidget(new FilterSectionLabel(QStringLiteral("Rango de Fechas:")));
  range_ = new CompactDateRangeRow(
      [this](QDate d) {
        ref_.read(profitDateRangeProvider).update([d](DateRangeFilter r) { return r.withFromDay(d); });
      },
      [this](QDate d) {
        ref_.read(profitDateRangeProvider).update([d](DateRangeFilter r) { return r.withToDay(d); });
      });
  col->addWidget(range_);
  col->addWidget(new FilterSectionLabel(QStringLiteral("Resultados:")));
  report_ = new ReportStateView;
  col->addWidget(report_);
  actions_ = new ReportActionButtons;
  auto* shell =
      new ReportPanelShell(QStringLiteral("Utilidad / Margen"),
                           QStringLiteral("Ganancia por producto (precio de venta - costo)."), body, actions_, this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(shell);

  // The subscriptions come after the widgets since their callbacks use range_, report_ and
  // actions_ unchecked.
  period_ = ref_.listen<StateController<DateRangeFilter>>(
      profitDateRangeProvider,
      [this](StateController<DateRangeFilter>& p) { range_->setDates(p.state().from, p.state().to); }, true);
  profit_ = ref_.listen<ReportValue<ProfitReportItemModel>>(
      profitReportProvider, [this](auto&) { refreshReport(); }, true);
}

void ProfitPanel::refreshReport() {
  const auto* data = reportDataOrState(ref_.read(profitReportProvider).state(), report_, actions_, this, ref_);
  if (!data) return;
  // One copy, shared by the cards on screen and the buttons.
  auto items = std::make_shared<const std::vector<ProfitReportItemModel>>(*data);
  // showContent disposes of the former content, so a fresh widget tree is built at each refresh.
  report_->showContent(buildContent(items));
  // Taken now, not at the press, so the table is dated with the rows it holds.
  const QDateTime builtAt = TimeSource::current().localNow();
  setReportTableActions(
      actions_, this, ref_, items->empty() ? std::function<ReportTable()>() : [items, builtAt] {
        return profitReportTable(*items, builtAt);
      });
}

QWidget* ProfitPanel::buildContent(std::shared_ptr<const std::vector<ProfitReportItemModel>> shared) {
  const std::vector<ProfitReportItemModel>& items = *shared;
  // Returns a lone message, so an empty period shows no row of zero totals.
  if (items.empty()) return reportMutedText(QStringLiteral("No hay ventas registradas en este período."));
  auto* w = new QWidget;
  auto* col = new QVBoxLayout(w);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(8);
  // Profit comes from the two sums: rows of 100 and 50 revenue with costs of 60 and 70 give 150 -
  // 130 = 20, though the second row alone loses 20.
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
  // A year of products sold: each card's texts are made when it is drawn.
  Ref ref = ref_;
  // Holding shared and a copied Ref, rather than this or items, lets a card be painted after this
  // method has returned.
  col->addWidget(new ReportCardList(int(items.size()), [shared, ref](int row) {
    const AppTheme& t = AppTheme::current();
    const ProfitReportItemModel& i = (*shared)[size_t(row)];
    // Zero counts as a gain: 80 - 80 = 0 takes the success colour, 80 - 95 = -15 the error one.
    const double profit = i.revenue - i.cost;
    return ReportCardLine{i.productName,
                          QString::number(i.quantitySold) + QStringLiteral(" unidades"),
                          QString(),
                          formatCurrency(ref, profit, false),
                          profit >= 0 ? t.semantic.success : t.scheme.error,
                          reportMarginText(i.marginPercent())};
  }));
  return w;
}

#include "moc_profit_panel.cpp"

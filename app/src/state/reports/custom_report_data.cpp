/*
 * Turns the chosen options into a period, queries the figures for it and lays them out as label
 * and amount lines. The period and line builders take all their input as arguments, while
 * customReportData joins them to the stored options and the repository.
 */
#include "state/reports/custom_report_data.h"

#include "base/state/provider_container.h"
#include "store/engine/app_database.h"
#include "data/reports/reports_repository.h"
#include "state/reports/date_range_filter.h"
#include "state/reports/reports_repository_provider.h"

const Provider<CustomReportFiltersNotifier> customReportFiltersProvider("customReportFiltersProvider", [](Ref&) {
  return std::make_unique<CustomReportFiltersNotifier>();
});

std::pair<QDateTime, QDateTime> customReportPeriod(const CustomReportFilters& f, QDate today) {
  // The time of day in a chosen date is dropped. With a start on the 3rd at 15:30 and no end, on
  // the 5th, the period runs from the 3rd at 00:00:00 to the 5th at 23:59:59.
  const QDate first = f.fromDate ? f.fromDate->date() : today;
  const QDate last = f.toDate ? f.toDate->date() : today;
  return {startOfReportDay(first), endOfReportDay(last)};
}

CustomReportLines buildCustomReportLines(const CustomReportFilters& f, const ReportStatsModel& stats) {
  CustomReportLines lines;
  if (f.showTotalInvoices)
    lines.emplace_back(QStringLiteral("Total Facturas (%1)").arg(stats.invoiceCount), stats.totalSales);
  if (f.showTotalSales) lines.emplace_back(QStringLiteral("Ventas Totales"), stats.totalSales);
  // Methods with a zero or negative total are left out, as are overage and shortage below.
  if (f.showPaymentMethods)
    for (const auto& [name, amount] : stats.paymentMethodTotals)
      if (amount > 0) lines.emplace_back(name, amount);
  if (f.showOverage && stats.overage > 0) lines.emplace_back(QStringLiteral("Sobrante de Caja"), stats.overage);
  if (f.showShortage && stats.shortage > 0) lines.emplace_back(QStringLiteral("Faltante de Caja"), stats.shortage);
  return lines;
}

QCoro::Task<CustomReportLines> customReportData(Ref ref) {
  // Copied before the await, so the period and the lines follow the same options even if they
  // change during the query.
  const CustomReportFilters filters = ref.read(customReportFiltersProvider).state();
  const auto period = customReportPeriod(filters);
  const QDateTime from = period.first, to = period.second;
  auto task = ref.read(reportsRepositoryProvider).run([from, to](ReportsRepository& r) {
    return r.getCustomReportData(from, to);
  });
  const ReportStatsModel stats = co_await std::move(task);
  co_return buildCustomReportLines(filters, stats);
}

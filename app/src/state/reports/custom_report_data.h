#pragma once
// The custom sales report: its options, held for the whole run, and its lines,
// computed afresh from the database at every print or e-mail.

#include "base/state/notifier.h"
#include "base/state/provider.h"
#include "base/time/time_source.h"
#include "domain/reports/custom_report_filters.h"
#include "domain/reports/report_stats_model.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QString>
#include <utility>
#include <vector>

class Ref;

// Label → amount, in the order the report prints them.
using CustomReportLines = std::vector<std::pair<QString, double>>;

class CustomReportFiltersNotifier : public Notifier<CustomReportFilters> {
public:
  CustomReportFiltersNotifier() : Notifier(CustomReportFilters{}) {}

  void setFromDate(QDateTime d) { setState(state().copyWith({.fromDate = d})); }
  void setToDate(QDateTime d) { setState(state().copyWith({.toDate = d})); }
  void toggleTotalSales(bool on) { setState(state().copyWith({.showTotalSales = on})); }
  void toggleTotalInvoices(bool on) { setState(state().copyWith({.showTotalInvoices = on})); }
  void togglePaymentMethods(bool on) { setState(state().copyWith({.showPaymentMethods = on})); }
  void toggleOverage(bool on) { setState(state().copyWith({.showOverage = on})); }
  void toggleShortage(bool on) { setState(state().copyWith({.showShortage = on})); }
};

extern const Provider<CustomReportFiltersNotifier> customReportFiltersProvider;

// The period of the options: the first day at 00:00:00 to the last at
// 23:59:59, today for a day not chosen. A start after the end is kept (an
// empty period).
std::pair<QDateTime, QDateTime> customReportPeriod(const CustomReportFilters& f,
                                                   QDate today = TimeSource::current().localNow().date());

// The lines the options ask for, from the period's figures.
CustomReportLines buildCustomReportLines(const CustomReportFilters& f, const ReportStatsModel& stats);

// A fresh computation over the current options; a failing query throws.
QCoro::Task<CustomReportLines> customReportData(Ref ref);

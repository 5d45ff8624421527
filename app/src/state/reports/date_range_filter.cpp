/*
 * Builds periods from whole days; lastDays goes back 29 days because today is the thirtieth.
 * Replacing one end copies the other unchanged, without comparing them.
 */
#include "state/reports/date_range_filter.h"

DateRangeFilter DateRangeFilter::lastDays(QDate today) {
  return {startOfReportDay(today.addDays(-29)), endOfReportDay(today)};
}

DateRangeFilter DateRangeFilter::withFromDay(QDate day) const { return {startOfReportDay(day), to}; }

DateRangeFilter DateRangeFilter::withToDay(QDate day) const { return {from, endOfReportDay(day)}; }

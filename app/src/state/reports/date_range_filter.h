#pragma once
// The period of the products and profit reports: two local date-times, both
// included.

#include "base/time/time_source.h"

#include <QDate>
#include <QDateTime>

struct DateRangeFilter {
  QDateTime from;
  QDateTime to;

  // The last 30 calendar days, today included. Counted in calendar days, not
  // in 24-hour spans, so a daylight-saving change cannot move the start off
  // midnight.
  static DateRangeFilter lastDays(QDate today = TimeSource::current().localNow().date());

  // A picked "Desde" day starts the period at its 00:00:00; a picked "Hasta"
  // day ends it at its 23:59:59.
  DateRangeFilter withFromDay(QDate day) const;
  DateRangeFilter withToDay(QDate day) const;

  friend bool operator==(const DateRangeFilter&, const DateRangeFilter&) = default;
};

inline QDateTime startOfReportDay(QDate day) { return QDateTime(day, QTime(0, 0, 0)); }
inline QDateTime endOfReportDay(QDate day) { return QDateTime(day, QTime(23, 59, 59)); }

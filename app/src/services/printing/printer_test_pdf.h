#pragma once
// The billing printer section's test page: 80 mm wide whatever paper is
// stored, as tall as its content, no page margins; the content 5 pt in from
// the sides and 10 pt from top and bottom, in one centred column.
//
//   co_await handOffPdf(generatePrinterTestPdf(TimeSource::current().localNow()), context, {}, printer, true);

#include "services/printing/layout/document.h"

#include <QDateTime>

doc::Document generatePrinterTestPdf(const QDateTime& now);
// "2026-01-31 14:05:09.123": year-month-day, hours:minutes:seconds and milliseconds.
QString printerTestDateText(const QDateTime& now);

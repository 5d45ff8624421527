#pragma once
// Sunmi tickets of the reports centre: any table report as lines of
// "column title: value", and the custom sales report sorted into its three
// sections. Called only after SunmiPrinterService::initPrinter answered
// true; catch nothing, so a failing operation fails the call.

#include "domain/register/closing_preview_model.h"
#include "services/printing/sunmi_ticket.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QVariant>

#include <utility>
#include <vector>

struct SunmiReportInput {
  QString businessName;
  QString title;
  QString subtitle;
  QStringList columnTitles;
  QList<QVariantList> rows;
};

class SunmiReportTemplate {
public:
  static QCoro::Task<void> printReport(SunmiReportInput input);
  static SunmiTicket ticket(const SunmiReportInput& input);
};

// Label → figure, in the report's order; a value that is not a number counts 0.
using ReportFigures = std::vector<std::pair<QString, QVariant>>;
using ReportGroup = std::vector<std::pair<QString, double>>;

class SunmiCustomReportTemplate {
public:
  static QCoro::Task<void> printReport(ReportFigures figures, QString firstDate, QString lastDate,
                                       ClosingPreviewModel settings);
  static SunmiTicket ticket(const ReportFigures& figures, const QString& firstDate, const QString& lastDate,
                            const ClosingPreviewModel& settings, const QDateTime& now);
  static QCoro::Task<void> printSection(QString title, ReportGroup group);
  static void section(SunmiTicket& t, const QString& title, const ReportGroup& group);

  struct Groups {
    ReportGroup summary, methods, cashControl;
  };
  static Groups group(const ReportFigures& figures);
  // "1.234,50": point groups, comma decimals.
  static QString numberFormat(double value);
};

#pragma once
// The custom sales report as a printed document: an A4 page or an 80 mm roll
// as tall as its content. The lines are sorted into the same three groups as
// the Sunmi ticket (summary, payment methods, cash control).

#include "base/time/time_source.h"
#include "domain/register/closing_preview_model.h"
#include "services/printing/layout/document.h"

#include <QDateTime>
#include <utility>
#include <vector>

using CustomReportLineList = std::vector<std::pair<QString, double>>;

// Paper "a4" (any case, blanks around, or containing it) is A4; anything else the roll.
bool customReportIsA4(const QString& paperSize);
// 9.876,50; a whole number for a count ("cantidad" in any case, or "(Cant)").
QString customReportAmountText(const QString& label, double amount);

class CustomReportLayout {
public:
  static std::vector<doc::Block> build(const CustomReportLineList& lines, const QString& endText, bool isA4,
                                       const ClosingPreviewModel& settings, const QString& startText,
                                       const QDateTime& now = TimeSource::current().localNow());
  // "Total Facturas (12)": the digits in bold.
  static doc::Text renderRichLabel(const QString& label, double size);
  // Type sizes of the roll: base, heading, business name.
  struct TicketSizes {
    double base, heading, name;
  };
  static TicketSizes ticketSizes(const QString& paperSize);
};

class PdfGeneratorService {
public:
  static doc::Document generate(const CustomReportLineList& lines, const QString& endText,
                                const ClosingPreviewModel& settings, const QString& startText,
                                const QDateTime& now = TimeSource::current().localNow());
};

#pragma once
// The payroll report as an A4 document: the header on every page, a summary
// box, one block per employee whose movements table breaks between rows
// across pages, and the payroll's total. No page numbers.
//
//   doc::Document d = generatePayrollPdf(data, {.isReprint = true});

#include "domain/payroll/payroll_report_data.h"
#include "services/printing/layout/document.h"

#include <QDateTime>

struct PayrollPdfOptions {
  bool isReprint = false;
  // The report was rebuilt from today's data (its snapshot was unreadable or
  // absent): the header says so under the reprint mark.
  bool rebuilt = false;
  QDateTime issuedAt;  // invalid: now
};

doc::Document generatePayrollPdf(const PayrollReportData& data, const PayrollPdfOptions& options = {});

// "planilla_periodo_" + id + ".pdf"
QString payrollPdfFileName(qint64 periodId);

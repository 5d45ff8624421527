// "payroll-report": the A4 payroll report of a closed period, from a fixture
// holding the stored snapshot ("report": the JSON of payroll_periods.report_json,
// read by the same rules as a reprint) and the marks "isReprint" and "rebuilt".
// Without "report" it is an empty report of period 1. The paper is always A4.
//
//   fixtures/payroll_report.json        three employees, one with a negative pay
//   fixtures/payroll_report_long.json   many movements: the report runs over several pages

#include "billing_fixtures.h"

#include "services/payroll/payroll_pdf.h"

#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::ordered_json;

doc::Document payrollReport(const DocgenRequest& r) {
  json report = r.fixture.value("report", json::object());
  if (!report.contains("employees")) report["employees"] = json::array();
  if (!report.contains("periodId")) report["periodId"] = 1;
  if (!report.contains("startDate")) report["startDate"] = "2026-01-07T09:00:00.000";
  if (!report.contains("endDate")) report["endDate"] = "2026-01-21T18:30:00.000";
  PayrollPdfOptions options;
  options.isReprint = docgen_fixtures::flag(r.fixture, "isReprint", false);
  options.rebuilt = docgen_fixtures::flag(r.fixture, "rebuilt", false);
  return generatePayrollPdf(PayrollReportData::fromJson(report), options);
}

const DocgenRegistration payrollReportRegistration("payroll-report", "Reporte de planilla de un periodo (A4)",
                                                   DocgenSyncBuilder(payrollReport));

}  // namespace

// "closing": the closing report of a register closing or shift report on A4
// or a roll (--paper), from a fixture with "design" (the closing print design:
// "businessName", "address", "phone", "printerName" and the section switches
// "showClosingNumber", "showOpenCloseTime", "showUsers", "showTotalSales",
// "showTotalReported", "showOpeningAmount", "showWithdrawals", "showAdditions",
// "showDifference", "showMovementsDetail", "showPaymentMethodsDetail",
// "showObservations") and "report" (the record as the register writes it).
// Without "report", or without a fixture, it is the design's demo report.
//
//   fixtures/closing.json         a plain closing with movements
//   fixtures/closing_shifts.json  three work shifts and many movements (A4 runs over three sheets)
//   fixtures/closing_two_shifts.json  two shifts whose general notes just fit the foot of one A4 sheet

#include "billing_fixtures.h"

#include "services/register/closing_pdf.h"

#include <nlohmann/json.hpp>

namespace {

using namespace docgen_fixtures;

ClosingPreviewModel closingDesign(const DocgenRequest& r) {
  ClosingPreviewModel d = ClosingPreviewModel::defaults();
  const nlohmann::ordered_json j = r.fixture.value("design", nlohmann::ordered_json::object());
  d.paperSize = r.paper;
  d.printerName = text(j, "printerName", d.printerName);
  d.businessName = text(j, "businessName", d.businessName);
  d.address = text(j, "address", d.address);
  d.phone = text(j, "phone", d.phone);
  struct Switch {
    const char* key;
    bool ClosingPreviewModel::*field;
  };
  static const Switch switches[] = {
      {"showClosingNumber", &ClosingPreviewModel::showClosingNumber},
      {"showOpenCloseTime", &ClosingPreviewModel::showOpenCloseTime},
      {"showUsers", &ClosingPreviewModel::showUsers},
      {"showTotalSales", &ClosingPreviewModel::showTotalSales},
      {"showTotalReported", &ClosingPreviewModel::showTotalReported},
      {"showOpeningAmount", &ClosingPreviewModel::showOpeningAmount},
      {"showWithdrawals", &ClosingPreviewModel::showWithdrawals},
      {"showAdditions", &ClosingPreviewModel::showAdditions},
      {"showDifference", &ClosingPreviewModel::showDifference},
      {"showMovementsDetail", &ClosingPreviewModel::showMovementsDetail},
      {"showPaymentMethodsDetail", &ClosingPreviewModel::showPaymentMethodsDetail},
      {"showObservations", &ClosingPreviewModel::showObservations},
  };
  for (const Switch& s : switches) d.*s.field = flag(j, s.key, d.*s.field);
  return d;
}

doc::Document closingDocument(const DocgenRequest& r) {
  std::optional<ClosingReport> report;
  if (r.fixture.contains("report")) report = ClosingReport::fromJson(r.fixture["report"]);
  return generateClosingPreviewPdf(closingDesign(r), report);
}

const DocgenRegistration closingRegistration("closing", "Reporte de cierre de caja, con o sin turnos (A4 o rollo)",
                                             DocgenSyncBuilder(closingDocument));

}  // namespace

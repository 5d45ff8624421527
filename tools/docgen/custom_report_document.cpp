// "custom-report": the custom sales report on A4 or the 80 mm roll (--paper),
// from a fixture with "businessName", "address", "phone", "from", "to" and
// "lines" (a list of [label, amount]); without a fixture, a sample month.

#include "docgen_registry.h"

#include "services/reports/custom_report_layout.h"

#include <nlohmann/json.hpp>

namespace {

doc::Document customReportDocument(const DocgenRequest& r) {
  const nlohmann::ordered_json& j = r.fixture;
  ClosingPreviewModel s;
  s.paperSize = r.paper;
  s.businessName = fixtureText(j, "businessName", "Panadería La Espiga");
  s.address = fixtureText(j, "address", "Avenida Central, San José");
  s.phone = fixtureText(j, "phone", "2222-3333");
  CustomReportLineList lines;
  if (j.contains("lines")) {
    for (const auto& line : j["lines"])
      lines.emplace_back(QString::fromStdString(line.at(0).get<std::string>()), line.at(1).get<double>());
  } else {
    lines = {{"Total Facturas (148)", 2500750.456},
             {"Ventas Totales", 2500750.456},
             {"Efectivo", 1480250.0},
             {"Tarjeta", 950500.46},
             {"SINPE Móvil", 70000.0},
             {"Sobrante de Caja", 1500.0},
             {"Faltante de Caja", 2750.5}};
  }
  return PdfGeneratorService::generate(lines, fixtureText(j, "to", "31/03/2026"), s,
                                       fixtureText(j, "from", "01/03/2026"));
}

const DocgenRegistration customReportRegistration("custom-report",
                                                  "Reporte de ventas personalizado (A4 o rollo de 80 mm)",
                                                  DocgenSyncBuilder(customReportDocument));

}  // namespace

// "table-report": a table report (stock, kardex, products, profit) on A4 or a
// roll (--paper), from a fixture with "businessName", "address", "phone",
// "title", "subtitle", "columns" (texts) and "rows" (lists of texts); without
// a fixture, a stock report long enough for two A4 pages.

#include "docgen_registry.h"

#include "services/reports/report_printer_helper.h"

#include <nlohmann/json.hpp>

namespace {

// Each element must be a string: get<std::string>() throws on a number or null, so a fixture has
// to write its figures as texts. An empty list gives an empty result.
QStringList textsOf(const nlohmann::ordered_json& list) {
  QStringList out;
  for (const auto& item : list) out << QString::fromStdString(item.get<std::string>());
  return out;
}

// Builds 40 rows from the index alone, so the report is the same at each run. Row i = 10 is "Leche
// entera 1 L 2" in "Bebidas", with stock 70 % 23 = 1, cost 350 + 1370 = 1720, value 1720.00 and
// status "Bajo stock", as 1 <= 5.
QList<QStringList> sampleStockRows() {
  const char* const names[] = {"Pan baguette",      "Queque de zanahoria", "Leche entera 1 L", "Café molido 500 g",
                               "Empanada de pollo", "Galletas de avena",   "Jugo de naranja",  "Pan integral"};
  QList<QStringList> rows;
  for (int i = 0; i < 40; ++i) {
    const double stock = (i * 7) % 23;
    const double cost = 350 + (i * 137) % 2400;
    // The suffix i / 8 + 1 runs from 1 to 5 and keeps the 40 names distinct although there are
    // only eight base names.
    rows << QStringList{QString::fromUtf8(names[i % 8]) + QStringLiteral(" ") + QString::number(i / 8 + 1),
                        i % 3 == 0 ? QStringLiteral("Panadería") : QStringLiteral("Bebidas"),
                        QString::number(stock, 'f', 2),
                        QString::number(cost, 'f', 2),
                        QString::number(stock * cost, 'f', 2),
                        stock <= 5 ? QStringLiteral("Bajo stock") : QStringLiteral("OK")};
  }
  return rows;
}

doc::Document tableReportDocument(const DocgenRequest& r) {
  const nlohmann::ordered_json& j = r.fixture;
  ReportPrintRequest request;
  request.paperSize = r.paper;
  request.businessName = fixtureText(j, "businessName", "Panadería La Espiga");
  request.address = fixtureText(j, "address", "Avenida Central, San José");
  request.phone = fixtureText(j, "phone", "2222-3333");
  request.title = fixtureText(j, "title", "Reporte de Inventario");
  request.subtitle = fixtureText(j, "subtitle", "Generado el 2026-03-05 14:07:09");
  // Headings and rows fall back separately. A fixture that changes the number of columns should
  // therefore bring its own rows too, as the sample rows have six cells.
  request.headings = j.contains("columns") ? textsOf(j["columns"])
                                           : QStringList{"Producto", "Categoría", "Stock", "Costo", "Valor", "Estado"};
  // Only a missing key brings in the sample; an empty "rows" list counts as given and leaves the
  // report without rows.
  if (j.contains("rows")) {
    for (const auto& row : j["rows"]) request.rows << textsOf(row);
  } else {
    request.rows = sampleStockRows();
  }
  return ReportPrinterHelper::tableReportPdf(request);
}

const DocgenRegistration tableReportRegistration("table-report",
                                                 "Reporte de tabla (inventario, kardex, productos, utilidad)",
                                                 DocgenSyncBuilder(tableReportDocument));

}  // namespace

// "printer-test": the billing printer section's test page, 80 mm wide
// whatever --paper says, dated with the fixture's "date" ("yyyy-MM-ddTHH:mm:ss.zzz")
// or 2026-03-05 14:07:09.123.

#include "services/printing/printer_test_pdf.h"

#include <nlohmann/json.hpp>

#include "docgen_registry.h"

namespace {

doc::Document printerTest(const DocgenRequest& r) {
  QString when = QStringLiteral("2026-03-05T14:07:09.123");
  if (r.fixture.contains("date") && r.fixture["date"].is_string())
    when = QString::fromStdString(r.fixture["date"].get<std::string>());
  return generatePrinterTestPdf(QDateTime::fromString(when, Qt::ISODateWithMs));
}

const DocgenRegistration printerTestRegistration("printer-test",
                                                 "Prueba de impresión de los ajustes de facturación (80 mm)",
                                                 DocgenSyncBuilder(printerTest));

}  // namespace

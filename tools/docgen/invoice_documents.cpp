// "invoice": the sale's invoice on A4 or a roll (--paper), from a fixture with
// "currencySymbol", "design", "invoice", "items" and "payments"
// (fixtures/invoice.json). Without "invoice" it is the design's test print.
// Long values: fixtures/invoice_large_amounts.json (amounts up to a billion),
// fixtures/invoice_wide_amounts.json (amounts up to 999,999,999,999.99 in
// their A4 cells), fixtures/invoice_long_product_name.json (a row taller than
// an A4 page), fixtures/invoice_long.json (100 lines: six A4 sheets, each
// named and numbered).
// "invoice-test-print": the design's test print, sample data only
// (fixtures/invoice_design.json).

#include "billing_fixtures.h"

#include "services/sale/billing_pdf.h"

#include <nlohmann/json.hpp>

namespace {

using namespace docgen_fixtures;

doc::Document invoiceDocument(const DocgenRequest& r) {
  BillingPdfInput in;
  in.currencySymbol = text(r.fixture, "currencySymbol");
  in.invoice = invoice(r);
  in.items = records(r, "items");
  in.payments = records(r, "payments");
  return generateBillingPreviewPdf(design(r), in);
}

doc::Document testPrint(const DocgenRequest& r) {
  BillingPdfInput in;
  in.currencySymbol = text(r.fixture, "currencySymbol");
  return generateBillingPreviewPdf(design(r), in);
}

const DocgenRegistration invoiceRegistration("invoice", "Factura de venta (A4 o rollo de 80, 58 o 44 mm)",
                                             DocgenSyncBuilder(invoiceDocument));
const DocgenRegistration testPrintRegistration("invoice-test-print",
                                               "Impresión de prueba del diseño de factura (datos de muestra)",
                                               DocgenSyncBuilder(testPrint));

}  // namespace

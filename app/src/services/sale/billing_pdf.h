#pragma once
// The invoice document: an A4 page or a roll of 80, 58 or 44 mm, laid out by
// the invoice print design. Built without an invoice it is the design's test
// print with sample data.
//
//   BillingPdfInput in;
//   in.currencySymbol = QStringLiteral("₡");
//   in.invoice = invoice;
//   in.items = {{{"name", "Pan"}, {"quantity", 2}, {"price", 1.5}, {"total", 3.0}}};
//   in.payments = {{{"method", "Efectivo"}, {"amount", 3.0}}};
//   doc::Document d = generateBillingPreviewPdf(design, in);   // not yet rendered
//
// Items are records with "name", "quantity", "price" and "total"; payments
// records with "method" (and "amount", not printed). Builders throw on a
// document that cannot be made; their callers catch.

#include "domain/printing/billing_preview_model.h"
#include "domain/sale/invoice_model.h"
#include "services/printing/layout/document.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <vector>

using PrintRecord = nlohmann::ordered_json;
using PrintRecords = std::vector<nlohmann::ordered_json>;

struct BillingPdfInput {
  QString currencySymbol;               // before every amount; may be empty
  std::optional<InvoiceModel> invoice;  // none: the design's test print with sample data
  PrintRecords items;
  PrintRecords payments;  // empty: "Efectivo"
};

// A4 when the paper, in lower case, is "a4"; else a roll of 58 mm for "58mm",
// 44 mm for "44mm" and 80 mm for anything else (compared exactly, so "58MM"
// is an 80 mm roll).
bool isA4BillingPaper(const QString& paperSize);
doc::PageSpec billingPageSpec(const QString& paperSize);

// One page: the A4 or the roll layout of the design's paper.
doc::Document generateBillingPreviewPdf(const BillingPreviewModel& design, const BillingPdfInput& input = {});

// The content of the page. The A4 content expects the page of billingPageSpec,
// whose margins hold the content's own inset.
doc::Block buildA4BillingLayout(const BillingPreviewModel& design, const BillingPdfInput& input);
doc::Block buildTicketBillingLayout(const BillingPreviewModel& design, const BillingPdfInput& input);

// The centred footer note of the roll: italic 10 pt grey, "¡Gracias por su
// compra!" when the message is empty.
doc::Block FooterNote(const QString& message);
// A label at the left edge and a value at the right edge, 10 pt, 2 pt above
// and below.
doc::Block KeyValueBox(const QString& label, const QString& value, bool isBold = false);

// "Efectivo" for no payments, else each payment's "method" ("N/A" when
// missing) joined with " + ".
QString billingPaymentMethods(const PrintRecords& payments);

// Stand-in texts.
inline constexpr const char16_t* kBillingRollBusinessStandIn = u"TU NEGOCIO";
inline constexpr const char16_t* kBillingA4BusinessStandIn = u"TU NEGOCIO S.A.";
inline constexpr const char16_t* kBillingCustomerStandIn = u"Consumidor final";
inline constexpr const char16_t* kBillingUserStandIn = u"Administrador";
inline constexpr const char16_t* kBillingFooterStandIn = u"¡Gracias por su compra!";

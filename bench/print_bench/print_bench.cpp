// Times the invoice as the checkout prints it: the real document builder
// (records of a sale → blocks), the layout and the PDF bytes, for a 200-line
// sale on each roll and on A4; plus a 500-row A4 table report and the fixed
// cost of any PDF.
// Aim: a 200-line invoice on a roll under 20 ms from the sale to PDF bytes.

#include "base/format/number_format.h"
#include "services/sale/billing_pdf.h"
#include "services/printing/layout/document.h"
#include "services/printing/layout/document_layout.h"
#include "services/printing/layout/pdf_renderer.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

namespace {

using namespace doc;

const char* const kNames[] = {"Pan dulce",        "Empanada de piña", "Quesillo",
                              "Refresco natural", "Café con leche",   "Bizcocho de naranja con glaseado de limón"};
const char* const kPapers[] = {"80mm", "58mm", "44mm", "A4"};

// A sale of `lines` items in colones: amounts from hundreds to hundreds of
// thousands, so narrow rolls move some of them under their rows.
BillingPdfInput sale(int lines) {
  BillingPdfInput in;
  in.currencySymbol = QStringLiteral("₡");
  InvoiceModel inv;
  inv.id = 123;
  inv.date = QDateTime(QDate(2025, 10, 30), QTime(10, 32));
  inv.customerName = QStringLiteral("Consumidor final");
  inv.userName = QStringLiteral("cajero1");
  double subtotal = 0;
  for (int i = 0; i < lines; ++i) {
    const int qty = 1 + i % 4;
    const double price = 350.0 * (1 + i % 9) * (i % 5 == 0 ? 100 : 1);
    subtotal += qty * price;
    PrintRecord r = PrintRecord::object();
    r["name"] = kNames[i % 6];
    r["quantity"] = qty;
    r["price"] = price;
    r["total"] = qty * price;
    in.items.push_back(std::move(r));
  }
  inv.subtotal = subtotal;
  inv.tax = subtotal * 0.13;
  inv.total = subtotal * 1.13;
  in.invoice = inv;
  PrintRecord cash = PrintRecord::object();
  cash["method"] = "Efectivo";
  cash["amount"] = inv.total;
  in.payments = {cash};
  return in;
}

BillingPreviewModel design(const char* paper) {
  BillingPreviewModel d = BillingPreviewModel::defaults();
  d.paperSize = QString::fromUtf8(paper);
  d.businessName = QStringLiteral("Panadería La Espiga");
  d.phone = QStringLiteral("2222-3333");
  d.address = QStringLiteral("Avenida 2, San José");
  d.showColumnHeaders = true;
  return d;
}

// state.range(0): the paper, an index in kPapers.
void BM_Invoice200Lines(benchmark::State& state) {
  const BillingPreviewModel d = design(kPapers[state.range(0)]);
  const BillingPdfInput in = sale(200);
  for (auto _ : state) {
    const QByteArray pdf = renderPdf(layoutDocument(generateBillingPreviewPdf(d, in)));
    benchmark::DoNotOptimize(pdf.data());
  }
  state.SetLabel(kPapers[state.range(0)]);
  state.counters["docs_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Invoice200Lines)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// Building the blocks and laying them out, without the PDF.
void BM_Invoice200LinesLayoutOnly(benchmark::State& state) {
  const BillingPreviewModel d = design(kPapers[state.range(0)]);
  const BillingPdfInput in = sale(200);
  for (auto _ : state) benchmark::DoNotOptimize(layoutDocument(generateBillingPreviewPdf(d, in)).pages.size());
  state.SetLabel(kPapers[state.range(0)]);
  state.counters["docs_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Invoice200LinesLayoutOnly)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// Painting alone, on the 80 mm invoice with 0 and 200 lines: the difference
// is the per-line cost, the rest is Qt's per-PDF cost of embedding the faces.
void BM_InvoicePdfOnly(benchmark::State& state) {
  const LaidOutDocument laid = layoutDocument(generateBillingPreviewPdf(design("80mm"), sale(int(state.range(0)))));
  for (auto _ : state) benchmark::DoNotOptimize(renderPdf(laid).size());
  state.counters["docs_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InvoicePdfOnly)->Arg(0)->Arg(200)->Unit(benchmark::kMillisecond);

QString money(double v) { return QStringLiteral("₡") + formatMoney(v); }

Document a4Report(int rows) {
  Document d(PageSpec::a4());
  d.pageNumberFooter();
  d.add(Text(QStringLiteral("Reporte de ventas")).size(20).bold());
  Table t({TableColumn::fixed(34, Align::Right), TableColumn::weighted(5), TableColumn::weighted(2, Align::Center),
           TableColumn::weighted(3, Align::Right), TableColumn::weighted(3, Align::Right)});
  t.header({"N°", "Producto", "Cant.", "P. Unitario", "Importe"})
      .grid(QColor(0xB0, 0xB0, 0xB0), 0.3)
      .headerFill(QColor(0xEE, 0xEE, 0xEE))
      .padding(5);
  for (int i = 0; i < rows; ++i) {
    const double qty = 1 + i % 4, price = 0.75 + 0.5 * (i % 9);
    t.row({QString::number(i + 1), QString::fromUtf8(kNames[i % 6]), QString::number(qty),
           TableCell(money(price)).keepWhole(), TableCell(money(qty * price)).keepWhole()});
  }
  d.add(t);
  return d;
}

void BM_A4Report500Rows(benchmark::State& state) {
  for (auto _ : state) {
    const QByteArray pdf = renderPdf(layoutDocument(a4Report(500)));
    benchmark::DoNotOptimize(pdf.data());
  }
  state.counters["docs_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_A4Report500Rows)->Unit(benchmark::kMillisecond);

// The fixed cost of a PDF: one short line in each of the three faces.
void BM_TinyTicket(benchmark::State& state) {
  for (auto _ : state) {
    Document d(PageSpec::roll(kRoll80Width, Insets::all(6)));
    d.add(Text(QStringLiteral("TOTAL")).bold())
        .add(Text(QStringLiteral("₡1.00")))
        .add(Text(QStringLiteral("¡Gracias!")).italic());
    const QByteArray pdf = renderPdf(layoutDocument(d));
    benchmark::DoNotOptimize(pdf.data());
  }
  state.counters["docs_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TinyTicket)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

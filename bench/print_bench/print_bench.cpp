// Lays out and writes the two shapes every printed document takes: a long
// invoice-like roll ticket (200 lines, 80 mm) and a 500-row A4 table report.
// Aim: the roll under 20 ms from blocks to PDF bytes.

#include "core/format/number_format.h"
#include "infrastructure/services/printer/layout/document.h"
#include "infrastructure/services/printer/layout/document_layout.h"
#include "infrastructure/services/printer/layout/pdf_renderer.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

namespace {

using namespace doc;

const QString kNames[] = {QStringLiteral("Pan dulce"), QStringLiteral("Empanada de piña"), QStringLiteral("Quesillo"),
                          QStringLiteral("Refresco natural"), QStringLiteral("Café con leche"),
                          QStringLiteral("Bizcocho de naranja con glaseado de limón")};

QString money(double v) { return QStringLiteral("₡") + formatMoney(v); }

Document rollInvoice(int lines) {
  Document d(PageSpec::roll(kRoll80Width, Insets::symmetric(mmToPt(6.5), mmToPt(2))));
  const TextStyle b{.size = 9};
  const TextStyle bb{.size = 9, .bold = true};
  const QColor grey(0x75, 0x75, 0x75);
  d.add(Text(QStringLiteral("PANADERÍA LA ESPIGA")).size(12).bold().center());
  d.add(Text(QStringLiteral("Tel: 2222-3333"), b).center());
  d.add(Text(QStringLiteral("Factura N° 000123")).size(10).bold().center());
  d.add(Rule().color(grey).margin(1, 1));
  d.add(Text(QStringLiteral("Fecha: 30/10/2025 10:32"), b));
  d.add(Text(QStringLiteral("Cliente: Consumidor final"), b));
  d.add(Text::rich({{QStringLiteral("Pago: "), bb}, {QStringLiteral("Efectivo + Tarjeta"), b}}));
  d.add(Rule().color(grey).margin(1, 1));
  auto row = [](const QString& n, const QString& q, const QString& p, const QString& t, const TextStyle& s) {
    return Row().flex(Text(n, s), 5).flex(Text(q, s).center(), 2).flex(Text(p, s).center(), 3).flex(Text(t, s).right(), 3);
  };
  d.add(row(QStringLiteral("Producto"), QStringLiteral("Cant"), QStringLiteral("Precio"), QStringLiteral("Total"), bb));
  double subtotal = 0;
  for (int i = 0; i < lines; ++i) {
    const double qty = 1 + i % 4, price = 0.75 + 0.5 * (i % 9);
    subtotal += qty * price;
    d.add(row(kNames[i % 6], QString::number(qty), money(price), money(qty * price), b));
  }
  d.add(Rule().color(grey).margin(1, 1));
  const TextStyle k{.size = 10};
  d.add(Row().flex(Text(QStringLiteral("Subtotal:"), k)).intrinsic(Text(money(subtotal), k)));
  d.add(Row().flex(Text(QStringLiteral("IVA (13%):"), k)).intrinsic(Text(money(subtotal * 0.13), k)));
  d.add(Row().flex(Text(QStringLiteral("TOTAL:"), k).bold()).intrinsic(Text(money(subtotal * 1.13), k).bold()));
  d.add(Rule().dashed(3, 3).color(grey).margin(1, 1));
  d.add(Text(QStringLiteral("¡Gracias por su compra!")).size(10).italic().color(grey).center());
  return d;
}

Document a4Report(int rows) {
  Document d(PageSpec::a4());
  d.pageNumberFooter();
  d.add(Text(QStringLiteral("Reporte de ventas")).size(20).bold());
  Table t({TableColumn::fixed(34, Align::Right), TableColumn::weighted(5), TableColumn::weighted(2, Align::Center),
           TableColumn::weighted(3, Align::Right), TableColumn::weighted(3, Align::Right)});
  t.header({"N°", "Producto", "Cant.", "P. Unitario", "Importe"}).grid(QColor(0xB0, 0xB0, 0xB0), 0.3).headerFill(QColor(0xEE, 0xEE, 0xEE)).padding(5);
  for (int i = 0; i < rows; ++i) {
    const double qty = 1 + i % 4, price = 0.75 + 0.5 * (i % 9);
    t.row({QString::number(i + 1), kNames[i % 6], QString::number(qty), money(price), money(qty * price)});
  }
  d.add(t);
  return d;
}

void BM_RollInvoice200Lines80mm(benchmark::State& state) {
  for (auto _ : state) {
    const QByteArray pdf = renderPdf(layoutDocument(rollInvoice(200)));
    benchmark::DoNotOptimize(pdf.data());
  }
  state.counters["docs_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RollInvoice200Lines80mm)->Unit(benchmark::kMillisecond);

void BM_RollInvoice200Lines80mmLayoutOnly(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(layoutDocument(rollInvoice(200)).pages.size());
  state.counters["docs_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RollInvoice200Lines80mmLayoutOnly)->Unit(benchmark::kMillisecond);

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
    d.add(Text(QStringLiteral("TOTAL")).bold()).add(Text(QStringLiteral("₡1.00"))).add(Text(QStringLiteral("¡Gracias!")).italic());
    const QByteArray pdf = renderPdf(layoutDocument(d));
    benchmark::DoNotOptimize(pdf.data());
  }
  state.counters["docs_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TinyTicket)->Unit(benchmark::kMillisecond);

// Painting alone, on the roll invoice with 0 and 200 lines: the difference
// is the per-line cost, the rest is Qt's per-PDF cost of embedding the faces.
void BM_RollInvoicePdfOnly(benchmark::State& state) {
  const LaidOutDocument laid = layoutDocument(rollInvoice(int(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(renderPdf(laid).size());
  state.counters["docs_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RollInvoicePdfOnly)->Arg(0)->Arg(200)->Unit(benchmark::kMillisecond);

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

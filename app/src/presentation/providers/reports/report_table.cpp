/*
 * Turns lists of report models into ReportTable values made of text: a title, a subtitle with the
 * generation time, the column headings and one row per item. Each table function fills the heading
 * part first and then appends rows in the order of its input, so an empty list gives a table with
 * headings and no rows. Cells match headings by position only, so a column must be added, moved or
 * removed in both places. Nothing is kept between calls, and the time comes from the caller.
 */
#include "presentation/providers/reports/report_table.h"

#include "core/format/number_format.h"
#include "domain/enums/stock_movement_type.h"

#include <cmath>

// The money cells of all the tables come through here, so a change of format reaches every report
// at once.
QString reportRowAmount(double value) { return formatNumber(value, NumberStyle::plain(2)); }

QString reportGeneratedSubtitle(const QDateTime& at) {
  return QStringLiteral("Generado el ") + at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The value is already a percentage and is not scaled here: 25.0 stands for 25%, and 0.25 would
// not.
QString reportMarginText(double percent) {
  return formatNumber(percent, NumberStyle::plain(0)) + QLatin1Char('%');
}

ReportTable stockReportTable(const std::vector<InventoryStockItemModel>& items, const QDateTime& at) {
  ReportTable t{QStringLiteral("Reporte de Inventario"), reportGeneratedSubtitle(at),
                {QStringLiteral("Producto"), QStringLiteral("Categoría"), QStringLiteral("Stock"),
                 QStringLiteral("Costo"), QStringLiteral("Valor"), QStringLiteral("Estado")},
                {}};
  for (const auto& i : items) {
    // A product without a cost counts as 0, which makes its value 0 as well. With a cost of 2.5
    // and a stock of 4 the value cell holds 10.
    const double cost = i.cost.value_or(0.0);
    t.rows.push_back({i.productName, i.categoryName.value_or(QStringLiteral("—")), QString::number(i.stock),
                      reportRowAmount(cost), reportRowAmount(cost * double(i.stock)),
                      i.isLowStock ? QStringLiteral("Bajo stock") : QStringLiteral("OK")});
  }
  return t;
}

ReportTable profitReportTable(const std::vector<ProfitReportItemModel>& items, const QDateTime& at) {
  ReportTable t{QStringLiteral("Utilidad / Margen"), reportGeneratedSubtitle(at),
                {QStringLiteral("Producto"), QStringLiteral("Unidades"), QStringLiteral("Ingresos"),
                 QStringLiteral("Costo"), QStringLiteral("Utilidad"), QStringLiteral("Margen")},
                {}};
  // The profit cell is subtracted here, while the margin comes from the model: revenue 100 and
  // cost 60 give a profit of 40.
  for (const auto& i : items)
    t.rows.push_back({i.productName, QString::number(i.quantitySold), reportRowAmount(i.revenue),
                      reportRowAmount(i.cost), reportRowAmount(i.revenue - i.cost),
                      reportMarginText(i.marginPercent())});
  return t;
}

ReportTable topSellingReportTable(const std::vector<TopSellingProductModel>& items, const QDateTime& at) {
  ReportTable t{QStringLiteral("Productos Más Vendidos"), reportGeneratedSubtitle(at),
                {QStringLiteral("#"), QStringLiteral("Producto"), QStringLiteral("Cantidad"), QStringLiteral("Ingresos")},
                {}};
  // The number is the place in the list, starting at 1. Nothing is sorted here, so the caller must
  // pass the products already ranked; equal sales still get different numbers.
  int position = 0;
  for (const auto& i : items)
    t.rows.push_back({QString::number(++position), i.productName, QString::number(i.quantitySold),
                      reportRowAmount(i.totalSold)});
  return t;
}

ReportTable productSalesReportTable(const std::vector<ProductSaleDetailModel>& lines, qsizetype chosenCount,
                                    const QDateTime& at) {
  // The product's name is known only from its lines, so the empty check must come before front().
  // A count of 3 gives "Ventas de 3 productos", however many lines there are.
  const QString subject = chosenCount == 1 && !lines.empty()
                              ? lines.front().productName
                              : QString::number(chosenCount) + QStringLiteral(" productos");
  ReportTable t{QStringLiteral("Ventas de ") + subject, reportGeneratedSubtitle(at),
                {QStringLiteral("Fecha"), QStringLiteral("Producto"), QStringLiteral("Factura"),
                 QStringLiteral("Cantidad"), QStringLiteral("Precio"), QStringLiteral("Total")},
                {}};
  for (const auto& l : lines)
    t.rows.push_back({l.date.toString(QStringLiteral("dd/MM/yyyy HH:mm")), l.productName,
                      QStringLiteral("#") + QString::number(l.invoiceId), QString::number(l.quantity),
                      reportRowAmount(l.price), reportRowAmount(l.total)});
  return t;
}

// The sign comes from the movement type, not from the number: a quantity of 5 gives "+5" or "-5".
// The quantity must therefore be held without a sign of its own.
QString kardexQuantityText(const StockMovementModel& m) {
  return (StockMovementTypeX::isInbound(m.type) ? QStringLiteral("+") : QStringLiteral("-")) +
         QString::number(m.quantity);
}

ReportTable kardexReportTable(const std::vector<StockMovementModel>& lines, const QDateTime& at) {
  ReportTable t{QStringLiteral("Kardex de Inventario"), reportGeneratedSubtitle(at),
                {QStringLiteral("Fecha"), QStringLiteral("Producto"), QStringLiteral("Tipo"), QStringLiteral("Cantidad"),
                 QStringLiteral("Stock resultante")},
                {}};
  // A missing product name becomes an empty cell, so later cells stay under their headings. The
  // resulting stock is the one held in each movement, not a sum made here.
  for (const auto& m : lines)
    t.rows.push_back({m.createdAt.toString(QStringLiteral("dd/MM/yyyy HH:mm")), m.productName.value_or(QString()),
                      StockMovementTypeX::label(m.type), kardexQuantityText(m), QString::number(m.newStock)});
  return t;
}

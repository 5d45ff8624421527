#include "state/reports/report_table.h"

#include "base/format/number_format.h"
#include "domain/inventory/stock_movement_type.h"

#include <cmath>

namespace {

// "dd/MM/yyyy HH:mm" written by hand: a year of kardex rows is too many for
// the format parser, and rows of the same second (a sale's lines) share one text.
class MinuteText {
public:
  QString operator()(const QDateTime& at) {
    if (at == last_ && !text_.isNull()) return text_;
    last_ = at;
    const QDate d = at.date();
    const QTime t = at.time();
    if (d.year() < 1000 || d.year() > 9999 || !t.isValid()) {
      text_ = at.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
      return text_;
    }
    char16_t buffer[16];
    auto two = [&buffer](int at, int v) {
      buffer[at] = char16_t(u'0' + v / 10);
      buffer[at + 1] = char16_t(u'0' + v % 10);
    };
    two(0, d.day());
    buffer[2] = u'/';
    two(3, d.month());
    buffer[5] = u'/';
    two(6, d.year() / 100);
    two(8, d.year() % 100);
    buffer[10] = u' ';
    two(11, t.hour());
    buffer[13] = u':';
    two(14, t.minute());
    text_ = QString(reinterpret_cast<const QChar*>(buffer), 16);
    return text_;
  }

private:
  QDateTime last_;
  QString text_;
};

}  // namespace

QString reportRowAmount(double value) { return formatNumber(value, NumberStyle::plain(2)); }

QString reportGeneratedSubtitle(const QDateTime& at) {
  return QStringLiteral("Generado el ") + at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString reportMarginText(double percent) { return formatNumber(percent, NumberStyle::plain(0)) + QLatin1Char('%'); }

ReportTable stockReportTable(const std::vector<InventoryStockItemModel>& items, const QDateTime& at) {
  ReportTable t{QStringLiteral("Reporte de Inventario"),
                reportGeneratedSubtitle(at),
                {QStringLiteral("Producto"), QStringLiteral("Categoría"), QStringLiteral("Stock"),
                 QStringLiteral("Costo"), QStringLiteral("Valor"), QStringLiteral("Estado")},
                {}};
  for (const auto& i : items) {
    const double cost = i.cost.value_or(0.0);
    t.rows.push_back({i.productName, i.categoryName.value_or(QStringLiteral("—")), QString::number(i.stock),
                      reportRowAmount(cost), reportRowAmount(cost * double(i.stock)),
                      i.isLowStock ? QStringLiteral("Bajo stock") : QStringLiteral("OK")});
  }
  return t;
}

ReportTable profitReportTable(const std::vector<ProfitReportItemModel>& items, const QDateTime& at) {
  ReportTable t{QStringLiteral("Utilidad / Margen"),
                reportGeneratedSubtitle(at),
                {QStringLiteral("Producto"), QStringLiteral("Unidades"), QStringLiteral("Ingresos"),
                 QStringLiteral("Costo"), QStringLiteral("Utilidad"), QStringLiteral("Margen")},
                {}};
  for (const auto& i : items)
    t.rows.push_back({i.productName, QString::number(i.quantitySold), reportRowAmount(i.revenue),
                      reportRowAmount(i.cost), reportRowAmount(i.revenue - i.cost),
                      reportMarginText(i.marginPercent())});
  return t;
}

ReportTable topSellingReportTable(const std::vector<TopSellingProductModel>& items, const QDateTime& at) {
  ReportTable t{QStringLiteral("Productos Más Vendidos"),
                reportGeneratedSubtitle(at),
                {QStringLiteral("#"), QStringLiteral("Producto"), QStringLiteral("Cantidad"),
                 QStringLiteral("Ingresos")},
                {}};
  int position = 0;
  for (const auto& i : items)
    t.rows.push_back(
        {QString::number(++position), i.productName, QString::number(i.quantitySold), reportRowAmount(i.totalSold)});
  return t;
}

ReportTable productSalesReportTable(const std::vector<ProductSaleDetailModel>& lines, qsizetype chosenCount,
                                    const QDateTime& at) {
  const QString subject = chosenCount == 1 && !lines.empty()
                              ? lines.front().productName
                              : QString::number(chosenCount) + QStringLiteral(" productos");
  ReportTable t{QStringLiteral("Ventas de ") + subject,
                reportGeneratedSubtitle(at),
                {QStringLiteral("Fecha"), QStringLiteral("Producto"), QStringLiteral("Factura"),
                 QStringLiteral("Cantidad"), QStringLiteral("Precio"), QStringLiteral("Total")},
                {}};
  MinuteText when;
  t.rows.reserve(lines.size());
  for (const auto& l : lines)
    t.rows.push_back({when(l.date), l.productName, QStringLiteral("#") + QString::number(l.invoiceId),
                      QString::number(l.quantity), reportRowAmount(l.price), reportRowAmount(l.total)});
  return t;
}

QString kardexQuantityText(const StockMovementModel& m) {
  return (StockMovementTypeX::isInbound(m.type) ? QStringLiteral("+") : QStringLiteral("-")) +
         QString::number(m.quantity);
}

ReportTable kardexReportTable(const std::vector<StockMovementModel>& lines, const QDateTime& at) {
  ReportTable t{QStringLiteral("Kardex de Inventario"),
                reportGeneratedSubtitle(at),
                {QStringLiteral("Fecha"), QStringLiteral("Producto"), QStringLiteral("Tipo"),
                 QStringLiteral("Cantidad"), QStringLiteral("Stock resultante")},
                {}};
  // The five labels made once, shared by every row.
  QString labels[5];
  for (StockMovementType k : {StockMovementType::sale, StockMovementType::purchase, StockMovementType::adjustmentIn,
                              StockMovementType::adjustmentOut, StockMovementType::saleReversal})
    labels[int(k)] = StockMovementTypeX::label(k);
  MinuteText when;
  t.rows.reserve(lines.size());
  for (const auto& m : lines)
    t.rows.push_back({when(m.createdAt), m.productName.value_or(QString()),
                      unsigned(m.type) < 5 ? labels[int(m.type)] : StockMovementTypeX::label(m.type),
                      kardexQuantityText(m), QString::number(m.newStock)});
  return t;
}

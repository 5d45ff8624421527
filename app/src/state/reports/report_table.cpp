#include "state/reports/report_table.h"

#include "base/format/number_format.h"
#include "domain/inventory/stock_movement_type.h"

#include <QDate>
#include <cmath>
#include <vector>

namespace {

const QString kMinuteFormat = QStringLiteral("dd/MM/yyyy HH:mm");

// "dd/MM/yyyy HH:mm" written by hand (years 1000 to 9999): a year of rows is
// too many for the format parser.
QString minuteText(int year, int month, int day, int hour, int minute) {
  char16_t buffer[16];
  auto two = [&buffer](int at, int v) {
    buffer[at] = char16_t(u'0' + v / 10);
    buffer[at + 1] = char16_t(u'0' + v % 10);
  };
  two(0, day);
  buffer[2] = u'/';
  two(3, month);
  buffer[5] = u'/';
  two(6, year / 100);
  two(8, year % 100);
  buffer[10] = u' ';
  two(11, hour);
  buffer[13] = u':';
  two(14, minute);
  return QString(reinterpret_cast<const QChar*>(buffer), 16);
}

// The rows of the same second (a sale's lines) share one text.
class MinuteText {
public:
  QString operator()(const QDateTime& at) {
    if (at == last_ && !text_.isNull()) return text_;
    last_ = at;
    const QDate d = at.date();
    const QTime t = at.time();
    text_ = d.year() < 1000 || d.year() > 9999 || !t.isValid()
                ? at.toString(kMinuteFormat)
                : minuteText(d.year(), d.month(), d.day(), t.hour(), t.minute());
    return text_;
  }

private:
  QDateTime last_;
  QString text_;
};

// The same text for the rows of a kardex list, placed by each row's second
// and offset from UTC with no QDateTime; the rows of one local minute share it.
class KardexMinuteText {
public:
  QString operator()(const StockMovementList& list, const StockMovementList::Row& row) {
    // Seconds this far out are no shop's: Qt says what they read as.
    constexpr qint64 kFar = qint64(1) << 50;
    if (row.time == StockMovementList::TimeForm::none || row.seconds < -kFar || row.seconds > kFar)
      return list.createdAt(row).toString(kMinuteFormat);
    const qint64 local = row.seconds + row.offset;
    const qint64 minute = floorDiv(local, 60);
    if (minute == minute_ && !text_.isNull()) return text_;
    minute_ = minute;
    const qint64 day = floorDiv(local, 86400);
    const int secondOfDay = int(local - day * 86400);
    int year = 0, month = 0, dayOfMonth = 0;
    QDate::fromJulianDay(kEpochJulianDay + day).getDate(&year, &month, &dayOfMonth);
    text_ = year < 1000 || year > 9999 ? list.createdAt(row).toString(kMinuteFormat)
                                       : minuteText(year, month, dayOfMonth, secondOfDay / 3600, secondOfDay / 60 % 60);
    return text_;
  }

private:
  static constexpr qint64 kEpochJulianDay = 2440588;  // 1970-01-01

  static qint64 floorDiv(qint64 a, qint64 b) { return a / b - (a % b < 0 ? 1 : 0); }

  qint64 minute_ = 0;
  QString text_;
};

// The texts of the counts in kardex rows ("+3", "-1", "12"): a year of rows
// repeats a few hundred values, each made once and shared.
class KardexCountTexts {
public:
  explicit KardexCountTexts(QLatin1String prefix) : prefix_(prefix) {}

  QString operator()(qint64 value) {
    if (value < 0 || value >= kShared) return prefix_ + QString::number(value);
    if (size_t(value) >= texts_.size()) texts_.resize(size_t(value) + 1);
    QString& text = texts_[size_t(value)];
    if (text.isNull()) text = prefix_ + QString::number(value);
    return text;
  }

private:
  static constexpr qint64 kShared = 1 << 16;
  QLatin1String prefix_;
  std::vector<QString> texts_;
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

ReportTable kardexReportTable(const StockMovementList& lines, const QDateTime& at) {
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
  KardexMinuteText when;
  KardexCountTexts added(QLatin1String("+")), taken(QLatin1String("-")), stock(QLatin1String(""));
  t.rows.reserve(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    const StockMovementList::Row& r = lines.row(i);
    QStringList& row = t.rows.emplace_back();
    row.reserve(5);
    row.append(when(lines, r));
    row.append(lines.productName(r).value_or(QString()));
    row.append(unsigned(r.type) < 5 ? labels[int(r.type)] : StockMovementTypeX::label(r.type));
    row.append(StockMovementTypeX::isInbound(r.type) ? added(r.quantity) : taken(r.quantity));
    row.append(stock(r.newStock));
  }
  return t;
}

ReportTable kardexReportTable(const std::vector<StockMovementModel>& lines, const QDateTime& at) {
  return kardexReportTable(StockMovementList::of(lines), at);
}

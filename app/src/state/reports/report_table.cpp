/*
 * Turns report figures into ReportTable values: Spanish titles, a "Generado el" subtitle and rows
 * of ready texts. The stock, profit, top selling and product sales builders fill their whole row
 * list at once, while the kardex wraps its movement list in a KardexRowTexts and makes a row when
 * asked for one. Cells are matched to column titles by position, so a change to one list needs the
 * same change in the other. Minutes share one layout, written by minuteText for four-digit years
 * and by Qt for the rest.
 */
#include "state/reports/report_table.h"

#include "base/format/number_format.h"
#include "domain/inventory/stock_movement_type.h"

#include <QDate>
#include <cmath>
#include <iterator>
#include <memory>
#include <vector>

namespace {

// The fallback for dates minuteText can't write. Both must give the same layout, or rows of one
// table would differ.
const QString kMinuteFormat = QStringLiteral("dd/MM/yyyy HH:mm");

// "dd/MM/yyyy HH:mm" written by hand (years 1000 to 9999): a year of rows is
// too many for the format parser.
QString minuteText(int year, int month, int day, int hour, int minute) {
  // Exactly the 16 characters of the layout, with no terminator, because the length is passed to
  // QString.
  char16_t buffer[16];
  // v must be 0 to 99: 7 gives "07", while 100 would give a first character past '9'.
  auto two = [&buffer](int at, int v) {
    buffer[at] = char16_t(u'0' + v / 10);
    buffer[at + 1] = char16_t(u'0' + v % 10);
  };
  two(0, day);
  buffer[2] = u'/';
  two(3, month);
  buffer[5] = u'/';
  // The year goes in as two pairs: 2026 is written as 20 and 26.
  two(6, year / 100);
  two(8, year % 100);
  buffer[10] = u' ';
  two(11, hour);
  buffer[13] = u':';
  two(14, minute);
  // QString copies the characters, so the local buffer may end with the call.
  return QString(reinterpret_cast<const QChar*>(buffer), 16);
}

// The rows of the same second (a sale's lines) share one text.
class MinuteText {
public:
  QString operator()(const QDateTime& at) {
    // The null test covers the first call: last_ starts out invalid and would equal an invalid
    // date before a text was made for it.
    if (at == last_ && !text_.isNull()) return text_;
    last_ = at;
    const QDate d = at.date();
    const QTime t = at.time();
    // A year outside four digits or an invalid time doesn't fit the fixed fields, so Qt formats it
    // instead.
    text_ = d.year() < 1000 || d.year() > 9999 || !t.isValid()
                ? at.toString(kMinuteFormat)
                : minuteText(d.year(), d.month(), d.day(), t.hour(), t.minute());
    return text_;
  }

private:
  QDateTime last_;
  QString text_;
};

// The texts of a kardex list's rows, made from the list each time a row is
// read (the document reads each row once). Nothing is cached while reading,
// so rows can be read from any thread; the labels and the small counts, which
// a year of rows repeats, are made once up front and shared.
class KardexRowTexts {
public:
  // Labels are stored under the enumerator's own number, so the five listed types must have the
  // values 0 to 4 to fit labels_.
  explicit KardexRowTexts(StockMovementList list) : list_(std::move(list)) {
    for (StockMovementType k : {StockMovementType::sale, StockMovementType::purchase, StockMovementType::adjustmentIn,
                                StockMovementType::adjustmentOut, StockMovementType::saleReversal})
      labels_[int(k)] = StockMovementTypeX::label(k);
    added_.reserve(kShared);
    taken_.reserve(kShared);
    stock_.reserve(kShared);
    // Position and value are the same number, so count() can use the value as the index: added_[3]
    // is "+3", taken_[3] is "-3" and stock_[3] is "3".
    for (qint64 v = 0; v < kShared; ++v) {
      added_.push_back(countText(u'+', v));
      taken_.push_back(countText(u'-', v));
      stock_.push_back(countText(0, v));
    }
  }

  size_t size() const { return list_.size(); }

  QStringList operator()(size_t at) const {
    const StockMovementList::Row& r = list_.row(at);
    const bool inbound = StockMovementTypeX::isInbound(r.type);
    QStringList row;
    row.reserve(5);
    row.append(minute(r));
    row.append(list_.productName(r).value_or(QString()));
    // The unsigned cast turns a negative value into a large one, so a single comparison guards
    // both ends of labels_. A type outside it gets its label made for the row.
    row.append(unsigned(r.type) < 5 ? labels_[int(r.type)] : StockMovementTypeX::label(r.type));
    // The sign comes from the movement type alone. A negative quantity keeps its own minus after
    // it, so -2 on an inbound row reads "+-2".
    row.append(count(inbound ? added_ : taken_, inbound ? u'+' : u'-', r.quantity));
    row.append(count(stock_, 0, r.newStock));
    return row;
  }

private:
  static constexpr qint64 kShared = 1024;
  static constexpr qint64 kEpochJulianDay = 2440588;  // 1970-01-01

  // Rounds down for a positive b, where plain division rounds toward zero: -1 / 86400 is 0 with
  // remainder -1, so the result is -1, the day before.
  static qint64 floorDiv(qint64 a, qint64 b) { return a / b - (a % b < 0 ? 1 : 0); }

  // The sign (none when 0) and the value's digits: "+3", "-1", "12", "+-2".
  static QString countText(char16_t sign, qint64 value) {
    // The digit loop below needs a value of 0 or more, so negatives are left to QString::number.
    if (value < 0) return (sign ? QString(QChar(sign)) : QString()) + QString::number(value);
    // The largest qint64 has 19 digits and the sign makes 20, so 21 places are enough.
    char16_t buffer[21];
    qsizetype at = qsizetype(std::size(buffer));
    quint64 v = quint64(value);
    // Digits are written from the last to the first. The test stands at the end so that 0 still
    // gives one digit.
    do {
      buffer[--at] = char16_t(u'0' + v % 10);
      v /= 10;
    } while (v != 0);
    if (sign) buffer[--at] = sign;
    return QString(reinterpret_cast<const QChar*>(buffer + at), qsizetype(std::size(buffer)) - at);
  }

  static QString count(const std::vector<QString>& shared, char16_t sign, qint64 value) {
    // 1023 is the last shared text; 1024 and negative values are made anew.
    return value >= 0 && value < kShared ? shared[size_t(value)] : countText(sign, value);
  }

  // The row's local minute, placed by its second and offset from UTC with no
  // QDateTime.
  QString minute(const StockMovementList::Row& row) const {
    // Seconds this far out are no shop's: Qt says what they read as.
    constexpr qint64 kFar = qint64(1) << 50;
    if (row.time == StockMovementList::TimeForm::none || row.seconds < -kFar || row.seconds > kFar)
      return list_.createdAt(row).toString(kMinuteFormat);
    const qint64 local = row.seconds + row.offset;
    // Rounding down keeps secondOfDay within 0 to 86399 before 1970 too. With seconds 0 and an
    // offset of -21600, local is -21600, day is -1 and secondOfDay is 64800: 31/12/1969 18:00.
    const qint64 day = floorDiv(local, 86400);
    const int secondOfDay = int(local - day * 86400);
    int year = 0, month = 0, dayOfMonth = 0;
    QDate::fromJulianDay(kEpochJulianDay + day).getDate(&year, &month, &dayOfMonth);
    // The year is known only after the conversion, so the four-digit check comes here. In the
    // other branch second 51000 gives hour 14 and minute 850 % 60 = 10.
    return year < 1000 || year > 9999 ? list_.createdAt(row).toString(kMinuteFormat)
                                      : minuteText(year, month, dayOfMonth, secondOfDay / 3600, secondOfDay / 60 % 60);
  }

  StockMovementList list_;
  QString labels_[5];
  std::vector<QString> added_, taken_, stock_;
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
  QList<QStringList> rows;
  rows.reserve(qsizetype(items.size()));
  for (const auto& i : items) {
    // A missing cost counts as 0, so both the cost and the value cells read "0.00" whatever the
    // stock.
    const double cost = i.cost.value_or(0.0);
    rows.append(QStringList{i.productName, i.categoryName.value_or(QStringLiteral("—")), QString::number(i.stock),
                            reportRowAmount(cost), reportRowAmount(cost * double(i.stock)),
                            i.isLowStock ? QStringLiteral("Bajo stock") : QStringLiteral("OK")});
  }
  t.rows = std::move(rows);
  return t;
}

ReportTable profitReportTable(const std::vector<ProfitReportItemModel>& items, const QDateTime& at) {
  ReportTable t{QStringLiteral("Utilidad / Margen"),
                reportGeneratedSubtitle(at),
                {QStringLiteral("Producto"), QStringLiteral("Unidades"), QStringLiteral("Ingresos"),
                 QStringLiteral("Costo"), QStringLiteral("Utilidad"), QStringLiteral("Margen")},
                {}};
  QList<QStringList> rows;
  rows.reserve(qsizetype(items.size()));
  // The profit is taken from the unrounded figures, so it can differ by a cent from the printed
  // ones: 10.004 and 5.006 print as 10.00 and 5.01, their difference as 5.00.
  for (const auto& i : items)
    rows.append(QStringList{i.productName, QString::number(i.quantitySold), reportRowAmount(i.revenue),
                            reportRowAmount(i.cost), reportRowAmount(i.revenue - i.cost),
                            reportMarginText(i.marginPercent())});
  t.rows = std::move(rows);
  return t;
}

ReportTable topSellingReportTable(const std::vector<TopSellingProductModel>& items, const QDateTime& at) {
  ReportTable t{QStringLiteral("Productos Más Vendidos"),
                reportGeneratedSubtitle(at),
                {QStringLiteral("#"), QStringLiteral("Producto"), QStringLiteral("Cantidad"),
                 QStringLiteral("Ingresos")},
                {}};
  QList<QStringList> rows;
  rows.reserve(qsizetype(items.size()));
  // The rank is just the place in the given list, counted from 1. Nothing is sorted here, so the
  // caller must pass the items in order.
  int position = 0;
  for (const auto& i : items)
    rows.append(QStringList{QString::number(++position), i.productName, QString::number(i.quantitySold),
                            reportRowAmount(i.totalSold)});
  t.rows = std::move(rows);
  return t;
}

ReportTable productSalesReportTable(const std::vector<ProductSaleDetailModel>& lines, qsizetype chosenCount,
                                    const QDateTime& at) {
  // The emptiness test must come before front(), which needs at least one line. Without lines the
  // title falls back to the count.
  const QString subject = chosenCount == 1 && !lines.empty()
                              ? lines.front().productName
                              : QString::number(chosenCount) + QStringLiteral(" productos");
  ReportTable t{QStringLiteral("Ventas de ") + subject,
                reportGeneratedSubtitle(at),
                {QStringLiteral("Fecha"), QStringLiteral("Producto"), QStringLiteral("Factura"),
                 QStringLiteral("Cantidad"), QStringLiteral("Precio"), QStringLiteral("Total")},
                {}};
  // Only neighbouring lines with an equal date share a text; lines in another order still read
  // correctly.
  MinuteText when;
  QList<QStringList> rows;
  rows.reserve(qsizetype(lines.size()));
  for (const auto& l : lines)
    rows.append(QStringList{when(l.date), l.productName, QStringLiteral("#") + QString::number(l.invoiceId),
                            QString::number(l.quantity), reportRowAmount(l.price), reportRowAmount(l.total)});
  t.rows = std::move(rows);
  return t;
}

// Gives the same text as the quantity cell of KardexRowTexts, so a change to the sign rule belongs
// in both.
QString kardexQuantityText(const StockMovementModel& m) {
  return (StockMovementTypeX::isInbound(m.type) ? QStringLiteral("+") : QStringLiteral("-")) +
         QString::number(m.quantity);
}

ReportTable kardexReportTable(StockMovementList lines, const QDateTime& at) {
  ReportTable t{QStringLiteral("Kardex de Inventario"),
                reportGeneratedSubtitle(at),
                {QStringLiteral("Fecha"), QStringLiteral("Producto"), QStringLiteral("Tipo"),
                 QStringLiteral("Cantidad"), QStringLiteral("Stock resultante")},
                {}};
  // The row function below holds this shared pointer, so its copies use one movement list and one
  // set of shared texts, which live as long as the last copy.
  auto texts = std::make_shared<const KardexRowTexts>(std::move(lines));
  const size_t count = texts->size();
  t.rows = TableRows::made(count, [texts](size_t at) { return (*texts)(at); });
  return t;
}

ReportTable kardexReportTable(const std::vector<StockMovementModel>& lines, const QDateTime& at) {
  // Converted first, so both overloads take their row texts from the same code.
  return kardexReportTable(StockMovementList::of(lines), at);
}

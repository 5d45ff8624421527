/*
 * Implements the conversions between stored values and C++ types, and reading result rows by
 * column name. A SqlValue keeps the kind it was made with, and the to… methods convert on reading.
 * QueryRow finds a value through the name index of the shared ResultColumns, then applies those
 * conversions, with NULL either refused or turned into an empty optional. The free functions at
 * the end of the chain fix how date-times and reals are represented.
 */
#include "store/engine/sql_value.h"

#include "store/engine/db_errors.h"

#include <charconv>
#include <cmath>

SqlValue::SqlValue(const QDateTime& v) : kind_(Kind::Integer), int_(dateTimeToSeconds(v)) {}

// The kind is set by hand because the QString constructor would make a Text value, which is bound
// as data instead of being written into the statement.
SqlValue SqlValue::expression(QString sql) {
  SqlValue v;
  v.kind_ = Kind::Expression;
  v.text_ = std::move(sql);
  return v;
}

// Examples: 2.9 gives 2, -2.9 gives -2, the text " 42 " gives 42 and the text "4.5" throws. NaN,
// infinities, NULL and expressions give 0, so callers that must tell NULL from zero test isNull()
// first.
qint64 SqlValue::toInteger() const {
  switch (kind_) {
    case Kind::Integer:
      return int_;
    case Kind::Real:
      return std::isfinite(real_) ? qint64(std::trunc(real_)) : 0;
    case Kind::Text: {
      bool ok = false;
      const qint64 v = text_.trimmed().toLongLong(&ok);
      if (!ok) throw RecordTypeError(QStringLiteral("Not an integer: '%1'").arg(text_.left(40)));
      return v;
    }
    default:
      return 0;
  }
}

double SqlValue::toReal() const {
  switch (kind_) {
    case Kind::Integer:
      return double(int_);
    case Kind::Real:
      return real_;
    case Kind::Text: {
      bool ok = false;
      const double v = text_.trimmed().toDouble(&ok);
      // Only the first 40 characters go into the message, which keeps a long text from flooding
      // it.
      if (!ok) throw RecordTypeError(QStringLiteral("Not a number: '%1'").arg(text_.left(40)));
      return v;
    }
    default:
      return 0;
  }
}

QString SqlValue::toText() const {
  switch (kind_) {
    case Kind::Integer:
      return QString::number(int_);
    case Kind::Real:
      // 17 significant digits identify any double exactly, at the price of longer text: 0.1
      // becomes 0.10000000000000001. A whole real such as 5.0 becomes "5", unlike in realToText.
      return QString::number(real_, 'g', 17);
    case Kind::Text:
    case Kind::Expression:
      return text_;
    default:
      return QString();
  }
}

bool SqlValue::toBool() const {
  switch (kind_) {
    case Kind::Integer:
      return int_ != 0;
    case Kind::Real:
      return real_ != 0;
    case Kind::Text:
      // Text must parse as an integer: "0" is false, "2" is true and "true" throws. A real is not
      // truncated first, so 0.5 is true.
      return toInteger() != 0;
    default:
      return false;
  }
}

// NULL converts to 0 seconds, hence to the epoch; the QueryRow readers test for NULL before they
// get here.
QDateTime SqlValue::toDateTime() const { return dateTimeFromSeconds(toInteger()); }

QString SqlValue::debugText() const {
  switch (kind_) {
    case Kind::Null:
      return QStringLiteral("NULL");
    case Kind::Integer:
      return QString::number(int_);
    case Kind::Real:
      return QString::number(real_, 'g', 17);
    case Kind::Text:
      return QLatin1Char('\'') + text_ + QLatin1Char('\'');
    case Kind::Expression:
      return QLatin1Char('(') + text_ + QLatin1Char(')');
  }
  return {};
}

// Kinds must match before contents count, so integer 1 and real 1.0 differ, as do a text and an
// expression with the same characters.
bool operator==(const SqlValue& a, const SqlValue& b) {
  if (a.kind_ != b.kind_) return false;
  switch (a.kind_) {
    case SqlValue::Kind::Null:
      return true;
    case SqlValue::Kind::Integer:
      return a.int_ == b.int_;
    case SqlValue::Kind::Real:
      return a.real_ == b.real_;
    default:
      return a.text_ == b.text_;
  }
}

// The kind is not mixed in, so a text and an expression with the same characters collide. That is
// allowed, since operator== still tells them apart.
size_t qHash(const SqlValue& v, size_t seed) {
  switch (v.kind()) {
    case SqlValue::Kind::Null:
      return seed;
    case SqlValue::Kind::Integer:
      return qHash(v.integer(), seed);
    case SqlValue::Kind::Real:
      return qHash(v.real(), seed);
    default:
      return qHash(v.text(), seed);
  }
}

// Integer division cuts toward zero: 1999 ms gives 1 and -1500 ms gives -1.
qint64 dateTimeToSeconds(const QDateTime& v) { return v.toMSecsSinceEpoch() / 1000; }

QDateTime dateTimeFromSeconds(qint64 seconds) { return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime); }

ResultColumns::ResultColumns(QStringList names) : names_(std::move(names)) {
  index_.reserve(names_.size());
  for (int i = 0; i < names_.size(); ++i)
    if (!index_.contains(names_[i])) index_.insert(names_[i], i);
}

// The shared static NULL lets a missing column be returned by reference too. A found value lives
// inside the row, so the reference must not outlast it.
const SqlValue& QueryRow::value(const QString& name) const {
  static const SqlValue kNull;
  const int i = indexOf(name);
  return i >= 0 ? values_[size_t(i)] : kNull;
}

const SqlValue& QueryRow::required(const QString& name) const {
  const SqlValue& v = value(name);
  // A column missing from the result ends here as well, with the same message as a stored NULL.
  if (v.isNull()) throw RecordTypeError(QStringLiteral("Unexpected NULL in column %1").arg(name));
  return v;
}

qint64 QueryRow::readInt(const QString& name) const { return required(name).toInteger(); }
double QueryRow::readReal(const QString& name) const { return required(name).toReal(); }
QString QueryRow::readText(const QString& name) const { return required(name).toText(); }
bool QueryRow::readBool(const QString& name) const { return required(name).toBool(); }
QDateTime QueryRow::readDateTime(const QString& name) const { return required(name).toDateTime(); }

// The OrNull readers give an empty optional for NULL and for a missing column. A text that does
// not parse still throws.
std::optional<qint64> QueryRow::readIntOrNull(const QString& name) const {
  const SqlValue& v = value(name);
  return v.isNull() ? std::nullopt : std::optional<qint64>(v.toInteger());
}
std::optional<double> QueryRow::readRealOrNull(const QString& name) const {
  const SqlValue& v = value(name);
  return v.isNull() ? std::nullopt : std::optional<double>(v.toReal());
}
std::optional<QString> QueryRow::readTextOrNull(const QString& name) const {
  const SqlValue& v = value(name);
  return v.isNull() ? std::nullopt : std::optional<QString>(v.toText());
}
std::optional<bool> QueryRow::readBoolOrNull(const QString& name) const {
  const SqlValue& v = value(name);
  return v.isNull() ? std::nullopt : std::optional<bool>(v.toBool());
}
std::optional<QDateTime> QueryRow::readDateTimeOrNull(const QString& name) const {
  const SqlValue& v = value(name);
  return v.isNull() ? std::nullopt : std::optional<QDateTime>(v.toDateTime());
}

QString realToText(double v) {
  if (std::isnan(v)) return QStringLiteral("NaN");
  if (std::isinf(v)) return v > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  // to_chars writes no terminating zero, so the length comes from the end pointer it returns.
  QString s = QString::fromLatin1(buf, int(res.ptr - buf));
  // Keeps a whole real recognizable as a real: "5" becomes "5.0", while "0.1" and "1e+22" stay as
  // they are.
  if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e'))) s += QLatin1String(".0");
  return s;
}

#pragma once
// Values as they cross between SQLite and the record kit: one stored value,
// the argument list of a statement and the rows of a query.

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

// One of the five column types of the schema.
enum class SqlType { Integer, Real, Text, Boolean, DateTime };

// A stored value (NULL, integer, real or text) or an SQL expression written
// into the statement as it is (never user data).
class SqlValue {
public:
  enum class Kind : quint8 { Null, Integer, Real, Text, Expression };

  SqlValue() = default;
  SqlValue(std::nullptr_t) {}
  SqlValue(int v) : kind_(Kind::Integer), int_(v) {}
  SqlValue(qint64 v) : kind_(Kind::Integer), int_(v) {}
  SqlValue(double v) : kind_(Kind::Real), real_(v) {}
  SqlValue(bool v) : kind_(Kind::Integer), int_(v ? 1 : 0) {}
  SqlValue(const QString& v) : kind_(Kind::Text), text_(v) {}
  SqlValue(QString&& v) : kind_(Kind::Text), text_(std::move(v)) {}
  SqlValue(const char* v) : kind_(Kind::Text), text_(QString::fromUtf8(v)) {}
  // Stored as whole seconds since the epoch; the sub-second part is dropped.
  SqlValue(const QDateTime& v);
  template <class T>
  SqlValue(const std::optional<T>& v) : SqlValue(v ? SqlValue(*v) : SqlValue()) {}

  static SqlValue expression(QString sql);

  Kind kind() const { return kind_; }
  bool isNull() const { return kind_ == Kind::Null; }
  bool isExpression() const { return kind_ == Kind::Expression; }
  qint64 integer() const { return int_; }
  double real() const { return real_; }
  // Text of a text value or the SQL of an expression.
  const QString& text() const { return text_; }

  // Reading rules of the column types (a real truncated for an integer,
  // a text parsed, any nonzero number true, seconds to local date-time).
  qint64 toInteger() const;
  double toReal() const;
  QString toText() const;
  bool toBool() const;
  QDateTime toDateTime() const;

  // Debug form: NULL, 12, 1.5, 'text', (expression).
  QString debugText() const;

  friend bool operator==(const SqlValue& a, const SqlValue& b);

private:
  Kind kind_ = Kind::Null;
  qint64 int_ = 0;
  double real_ = 0;
  QString text_;
};

size_t qHash(const SqlValue& v, size_t seed = 0);

using SqlArgs = std::vector<SqlValue>;

// Shortest round-trip text of a real, always with a decimal point ("5.0").
QString realToText(double v);

// Whole seconds since the epoch, the remainder dropped (toward zero).
qint64 dateTimeToSeconds(const QDateTime& v);
// Seconds since the epoch as a local date-time.
QDateTime dateTimeFromSeconds(qint64 seconds);

// The column names of one result, shared by its rows.
class ResultColumns {
public:
  explicit ResultColumns(QStringList names);
  const QStringList& names() const { return names_; }
  int indexOf(const QString& name) const { return index_.value(name, -1); }
  int size() const { return int(names_.size()); }

private:
  QStringList names_;
  QHash<QString, int> index_;
};

// One result row: a map from column name to stored value. Entries not present
// read as NULL.
class QueryRow {
public:
  QueryRow() = default;
  QueryRow(std::shared_ptr<const ResultColumns> columns, std::vector<SqlValue> values)
      : columns_(std::move(columns)), values_(std::move(values)) {}

  int size() const { return int(values_.size()); }
  const QString& name(int i) const { return columns_->names()[i]; }
  const SqlValue& at(int i) const { return values_[size_t(i)]; }
  bool contains(const QString& name) const { return columns_ && columns_->indexOf(name) >= 0; }
  int indexOf(const QString& name) const { return columns_ ? columns_->indexOf(name) : -1; }
  const SqlValue& value(const QString& name) const;
  const std::shared_ptr<const ResultColumns>& columns() const { return columns_; }

  // Typed reads by name; the plain forms throw RecordTypeError on NULL.
  qint64 readInt(const QString& name) const;
  double readReal(const QString& name) const;
  QString readText(const QString& name) const;
  bool readBool(const QString& name) const;
  QDateTime readDateTime(const QString& name) const;
  std::optional<qint64> readIntOrNull(const QString& name) const;
  std::optional<double> readRealOrNull(const QString& name) const;
  std::optional<QString> readTextOrNull(const QString& name) const;
  std::optional<bool> readBoolOrNull(const QString& name) const;
  std::optional<QDateTime> readDateTimeOrNull(const QString& name) const;

private:
  const SqlValue& required(const QString& name) const;
  std::shared_ptr<const ResultColumns> columns_;
  std::vector<SqlValue> values_;
};

using QueryRows = std::vector<QueryRow>;

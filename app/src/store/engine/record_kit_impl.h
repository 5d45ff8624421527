/*
 * Turns a table's records to and from JSON, result rows, column maps and text, and compares and
 * hashes them, all from the record's fields() list and its table's descriptor. The two lists are
 * walked in step: the field at position i belongs to the column at position i, which supplies the
 * names, the secret flag and the type to check. forEachField drives that walk, and FieldTraits
 * does the conversion for one base type. Row records unwrap std::optional through Nullability,
 * while companions carry an absent, null or set state per field. The macros at the end bind these
 * templates to the members that record_kit.h declares.
 */
#pragma once
// Generic bodies of the record kit. Include only from a table's .cpp, then
// write TALLORA_ROW_RECORD_IMPL(Row) and TALLORA_COMPANION_IMPL(Companion).

#include "store/engine/db_errors.h"
#include "store/engine/record_kit.h"

#include <nlohmann/json.hpp>

#include <QHashFunctions>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>

namespace record_kit {

using Json = nlohmann::ordered_json;

QString dateTimeText(const QDateTime& v);  // local "2024-05-01 10:00:00.000"
QDateTime dateTimeFromJson(const Json& v, const QString& where);
QString jsonTypeName(const Json& v);
// Replaces the value of a secret column in the text forms only; JSON, column maps and hashes still
// work on the real value.
inline const char* const kRedacted = "<redacted>";

[[noreturn]] void throwJsonType(const QString& where, const char* expected, const Json& got);
[[noreturn]] void throwNull(const QString& where);

// Left undefined on purpose: a field of a type without a specialization below stops the build
// instead of being converted in some default way.
template <class T>
struct FieldTraits;

// Covers int and qint64 alike by widening to qint64 on the way out. bool is kept out because it
// has its own column type and its own JSON form.
template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
struct FieldTraits<T> {
  static constexpr SqlType kType = SqlType::Integer;
  static SqlValue toSql(T v) { return SqlValue(qint64(v)); }
  static T fromSql(const SqlValue& v) { return T(v.toInteger()); }
  static void toJson(Json& out, T v) { out = qint64(v); }
  static T fromJson(const Json& j, const QString& where) {
    // Accepts only JSON integers, so 5 passes and 5.0 is refused, although both are the same
    // number.
    if (!j.is_number_integer()) throwJsonType(where, "integer", j);
    return T(j.get<qint64>());
  }
  static QString text(T v) { return QString::number(qint64(v)); }
  static bool equal(T a, T b) { return a == b; }
  static size_t hash(T v) { return qHash(qint64(v)); }
};

template <>
struct FieldTraits<double> {
  static constexpr SqlType kType = SqlType::Real;
  static SqlValue toSql(double v) { return SqlValue(v); }
  static double fromSql(const SqlValue& v) { return v.toReal(); }
  static void toJson(Json& out, double v) { out = v; }
  static double fromJson(const Json& j, const QString& where) {
    // Wider than the integer rule: the JSON number 5 is accepted here and becomes 5.0.
    if (!j.is_number()) throwJsonType(where, "number", j);
    return j.get<double>();
  }
  static QString text(double v) { return realToText(v); }
  static bool equal(double a, double b) { return a == b; }
  static size_t hash(double v) { return qHash(v); }
};

template <>
struct FieldTraits<QString> {
  static constexpr SqlType kType = SqlType::Text;
  static SqlValue toSql(const QString& v) { return SqlValue(v); }
  static QString fromSql(const SqlValue& v) { return v.toText(); }
  static void toJson(Json& out, const QString& v) { out = v.toStdString(); }
  static QString fromJson(const Json& j, const QString& where) {
    if (!j.is_string()) throwJsonType(where, "string", j);
    return QString::fromStdString(j.get_ref<const std::string&>());
  }
  static QString text(const QString& v) { return v; }
  static bool equal(const QString& a, const QString& b) { return a == b; }
  static size_t hash(const QString& v) { return qHash(v); }
};

template <>
struct FieldTraits<bool> {
  static constexpr SqlType kType = SqlType::Boolean;
  // The cast matters: the value is stored as integer 1 or 0, the form that SqlValue::toBool reads
  // back.
  static SqlValue toSql(bool v) { return SqlValue(qint64(v ? 1 : 0)); }
  static bool fromSql(const SqlValue& v) { return v.toBool(); }
  static void toJson(Json& out, bool v) { out = v; }
  static bool fromJson(const Json& j, const QString& where) {
    if (!j.is_boolean()) throwJsonType(where, "boolean", j);
    return j.get<bool>();
  }
  static QString text(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
  static bool equal(bool a, bool b) { return a == b; }
  static size_t hash(bool v) { return qHash(int(v)); }
};

// Date-times keep different precision per target. JSON carries milliseconds and SQL whole seconds,
// so a value 1500 ms after the epoch is written as 1500 to JSON and as 1 to the database.
template <>
struct FieldTraits<QDateTime> {
  static constexpr SqlType kType = SqlType::DateTime;
  static SqlValue toSql(const QDateTime& v) { return SqlValue(dateTimeToSeconds(v)); }
  static QDateTime fromSql(const SqlValue& v) { return v.toDateTime(); }
  static void toJson(Json& out, const QDateTime& v) { out = v.toMSecsSinceEpoch(); }
  static QDateTime fromJson(const Json& j, const QString& where) { return dateTimeFromJson(j, where); }
  static QString text(const QDateTime& v) { return dateTimeText(v); }
  // The same instant in UTC and in local time counts as different here. The hash below uses the
  // instant alone, which still gives equal values equal hashes.
  static bool equal(const QDateTime& a, const QDateTime& b) { return a == b && a.timeSpec() == b.timeSpec(); }
  static size_t hash(const QDateTime& v) { return qHash(v.toMSecsSinceEpoch()); }
};

// Splits a row field's type into the base type that FieldTraits knows and a flag for
// std::optional, so qint64 and std::optional<qint64> share one set of conversions.
template <class F>
struct Nullability {
  using Base = F;
  static constexpr bool kNullable = false;
};
template <class F>
struct Nullability<std::optional<F>> {
  using Base = F;
  static constexpr bool kNullable = true;
};

// Has no body because it is used only inside decltype, to recover the field type F from a member
// pointer.
template <class R, class F>
F fieldTypeOf(F R::*);

// Calls fn(index, member pointer) for each field in the order of fields(); the comma fold
// guarantees that order. The index arrives as an integral_constant, so its value is part of its
// type. A callback cannot break out of the walk, and a return inside it ends just that one field.
template <class R, class Fn>
void forEachField(Fn&& fn) {
  constexpr auto fs = R::fields();
  [&]<size_t... I>(std::index_sequence<I...>) { (fn(std::integral_constant<size_t, I>{}, std::get<I>(fs)), ...); }
  (std::make_index_sequence<std::tuple_size_v<decltype(fs)>>{});
}

template <class R>
constexpr size_t fieldCount() {
  return std::tuple_size_v<decltype(R::fields())>;
}

// Gives the place named in error messages, such as "roles.id" for a field id of a table roles. It
// uses the field name, which is also the JSON key, and not the SQL column name.
inline QString where(const TableDescriptor& d, const ColumnDecl& c) {
  return d.actualTableName() + QLatin1Char('.') + c.fieldName();
}

// Checks that fields() matches the descriptor (count, types, nullability).
template <class R>
void verifyRecordShape() {
  const TableDescriptor& d = R::TableType::descriptor();
  // The count is compared first, since columnAt below relies on each field position having a
  // column.
  if (fieldCount<R>() != d.columns().size())
    throw std::logic_error(std::string(R::recordName()) + ": field count differs from its table's columns");
  // Matching is by position, type and, for row records, nullability. Names are not compared, so
  // fields() must follow the descriptor's column order.
  forEachField<R>([&](auto index, auto member) {
    using F = decltype(fieldTypeOf(member));
    const ColumnDecl& c = d.columnAt(int(index.value));
    if constexpr (R::kIsRowRecord) {
      using Base = typename Nullability<F>::Base;
      if (FieldTraits<Base>::kType != c.type() || Nullability<F>::kNullable != c.isNullable())
        throw std::logic_error(std::string(R::recordName()) + ": field for column " + c.name().toStdString() +
                               " has the wrong type or nullability");
    } else {
      using Base = typename F::Type;
      if (FieldTraits<Base>::kType != c.type())
        throw std::logic_error(std::string(R::recordName()) + ": value for column " + c.name().toStdString() +
                               " has the wrong type");
    }
  });
}

// The function-local static runs the check once per record type, also when several threads arrive
// together. If the check throws, the static stays uninitialized and the next call checks, and
// throws, again.
template <class R>
void checkShapeOnce() {
  static const bool ok = (verifyRecordShape<R>(), true);
  (void)ok;
}

// ---- row records ----------------------------------------------------------

template <class R>
Json rowToJson(const R& r) {
  checkShapeOnce<R>();
  const TableDescriptor& d = R::TableType::descriptor();
  Json out = Json::object();
  forEachField<R>([&](auto index, auto member) {
    using F = decltype(fieldTypeOf(member));
    using N = Nullability<F>;
    const ColumnDecl& c = d.columnAt(int(index.value));
    // The ordered JSON object keeps insertion order, so keys come out in column order. The
    // reference is valid until the next key is added, which is why it is fetched anew for each
    // field.
    Json& slot = out[c.fieldName().toStdString()];
    const F& v = r.*member;
    if constexpr (N::kNullable) {
      if (v)
        FieldTraits<typename N::Base>::toJson(slot, *v);
      else
        slot = nullptr;
    } else {
      FieldTraits<F>::toJson(slot, v);
    }
  });
  return out;
}

// Builds a record from a JSON object keyed by field name. A missing key and an explicit null mean
// the same: an empty optional for a nullable field, an error for the others. Keys that match no
// column are ignored.
template <class R>
R rowFromJson(const Json& j) {
  checkShapeOnce<R>();
  const TableDescriptor& d = R::TableType::descriptor();
  if (!j.is_object()) throwJsonType(d.actualTableName(), "object", j);
  R r{};
  forEachField<R>([&](auto index, auto member) {
    using F = decltype(fieldTypeOf(member));
    using N = Nullability<F>;
    const ColumnDecl& c = d.columnAt(int(index.value));
    const std::string key = c.fieldName().toStdString();
    auto it = j.find(key);
    // The end test must come first, as it->is_null() may be evaluated only on a found key.
    const bool isNull = it == j.end() || it->is_null();
    if constexpr (N::kNullable) {
      if (isNull)
        r.*member = std::nullopt;
      else
        r.*member = FieldTraits<typename N::Base>::fromJson(*it, where(d, c));
    } else {
      if (isNull) throwNull(where(d, c));
      r.*member = FieldTraits<F>::fromJson(*it, where(d, c));
    }
  });
  return r;
}

// Maps result rows by column name, the indexes found once per result.
template <class R>
class RowMapper {
public:
  // Resolves each column to its position in the result, with -1 for one that is not there. With
  // prefix "r", the column id is looked up as "r.id"; with an empty prefix, as "id". A null
  // columns pointer makes every position -1.
  RowMapper(const ResultColumns* columns, const QString& prefix) {
    checkShapeOnce<R>();
    const TableDescriptor& d = R::TableType::descriptor();
    indexes_.reserve(d.columns().size());
    for (const ColumnDecl& c : d.columns()) {
      if (!columns) {
        indexes_.push_back(-1);
        continue;
      }
      indexes_.push_back(prefix.isEmpty() ? columns->indexOf(c.name())
                                          : columns->indexOf(prefix + QLatin1Char('.') + c.name()));
    }
  }

  // A column the result lacks reads as NULL, so it empties a nullable field and throws for any
  // other. The row must have the same column layout as the one given to the constructor, because
  // values are fetched by position.
  R map(const QueryRow& row) const {
    const TableDescriptor& d = R::TableType::descriptor();
    static const SqlValue kNull;
    R r{};
    forEachField<R>([&](auto index, auto member) {
      using F = decltype(fieldTypeOf(member));
      using N = Nullability<F>;
      const int at = indexes_[index.value];
      const SqlValue& v = at >= 0 ? row.at(at) : kNull;
      if constexpr (N::kNullable) {
        if (v.isNull())
          r.*member = std::nullopt;
        else
          r.*member = FieldTraits<typename N::Base>::fromSql(v);
      } else {
        if (v.isNull()) throwNull(where(d, d.columnAt(int(index.value))));
        r.*member = FieldTraits<F>::fromSql(v);
      }
    });
    return r;
  }

  // None when every column of the table is NULL or missing (an unmatched left join).
  std::optional<R> mapOrNull(const QueryRow& row) const {
    bool any = false;
    for (int at : indexes_)
      if (at >= 0 && !row.at(at).isNull()) {
        any = true;
        break;
      }
    // One non-NULL column is enough to count as a match. The row then goes through map() in full,
    // where a NULL in a non-nullable column throws.
    if (!any) return std::nullopt;
    return map(row);
  }

private:
  // Position in the result for each table column, in descriptor order.
  std::vector<int> indexes_;
};

// With nullToAbsent an empty optional leaves its column out of the map; without it the column is
// added with an SQL NULL. For an update this is the difference between leaving a column alone and
// clearing it.
template <class R>
ColumnMap rowToColumns(const R& r, bool nullToAbsent) {
  checkShapeOnce<R>();
  const TableDescriptor& d = R::TableType::descriptor();
  ColumnMap out;
  forEachField<R>([&](auto index, auto member) {
    using F = decltype(fieldTypeOf(member));
    using N = Nullability<F>;
    const int i = int(index.value);
    const F& v = r.*member;
    if constexpr (N::kNullable) {
      if (v)
        out.add(i, d.columnAt(i), FieldTraits<typename N::Base>::toSql(*v));
      else if (!nullToAbsent)
        out.add(i, d.columnAt(i), SqlValue());
    } else {
      out.add(i, d.columnAt(i), FieldTraits<F>::toSql(v));
    }
  });
  return out;
}

template <class R>
QString rowToString(const R& r) {
  const TableDescriptor& d = R::TableType::descriptor();
  QString out = QString::fromLatin1(R::recordName()) + QLatin1Char('(');
  forEachField<R>([&](auto index, auto member) {
    using F = decltype(fieldTypeOf(member));
    using N = Nullability<F>;
    const ColumnDecl& c = d.columnAt(int(index.value));
    if (index.value > 0) out += QLatin1String(", ");
    out += c.fieldName() + QLatin1String(": ");
    const F& v = r.*member;
    if constexpr (N::kNullable) {
      // A null in a secret column is still shown as null; just a present value is redacted.
      if (!v)
        out += QLatin1String("null");
      else
        out += c.isSecret() ? QString::fromLatin1(kRedacted) : FieldTraits<typename N::Base>::text(*v);
    } else {
      out += c.isSecret() ? QString::fromLatin1(kRedacted) : FieldTraits<F>::text(v);
    }
  });
  out += QLatin1Char(')');
  return out;
}

// Mixes one more hash into a running seed. The shifts of the seed make the result depend on order,
// so two fields with swapped values normally give another hash.
inline size_t combine(size_t seed, size_t h) { return seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2)); }

// Hashes field by field with the same traits that rowsEqual compares with, so equal records get
// equal hashes. An empty optional contributes a fixed constant, and still takes its turn in the
// sequence.
template <class R>
size_t rowHash(const R& r) {
  size_t seed = 0;
  forEachField<R>([&](auto, auto member) {
    using F = decltype(fieldTypeOf(member));
    using N = Nullability<F>;
    const F& v = r.*member;
    if constexpr (N::kNullable)
      seed = combine(seed, v ? FieldTraits<typename N::Base>::hash(*v) : 0x5bd1e995u);
    else
      seed = combine(seed, FieldTraits<F>::hash(v));
  });
  return seed;
}

template <class R>
bool rowsEqual(const R& a, const R& b) {
  bool eq = true;
  forEachField<R>([&](auto, auto member) {
    // The walk cannot stop early, so once a difference is found the remaining fields are skipped
    // here.
    if (!eq) return;
    using F = decltype(fieldTypeOf(member));
    using N = Nullability<F>;
    const F& x = a.*member;
    const F& y = b.*member;
    // Two empty optionals are equal and one empty one is not. The !x test keeps both dereferences
    // away from empty values.
    if constexpr (N::kNullable)
      eq = bool(x) == bool(y) && (!x || FieldTraits<typename N::Base>::equal(*x, *y));
    else
      eq = FieldTraits<F>::equal(x, y);
  });
  return eq;
}

// ---- insert/update records ------------------------------------------------

template <class C>
ColumnMap companionToColumns(const C& c) {
  checkShapeOnce<C>();
  const TableDescriptor& d = C::TableType::descriptor();
  ColumnMap out;
  forEachField<C>([&](auto index, auto member) {
    using V = decltype(fieldTypeOf(member));
    using Base = typename V::Type;
    const int i = int(index.value);
    const V& v = c.*member;
    // Absent fields never reach the map, while a null one is added as SQL NULL. A companion with
    // one field set to 5, one null and one absent therefore yields two entries.
    if (v.isAbsent()) return;
    out.add(i, d.columnAt(i), v.isNull() ? SqlValue() : FieldTraits<Base>::toSql(v.value()));
  });
  return out;
}

// The state is tested before the value is read, so value() is called just for a field that is
// neither absent nor null. Secrecy hides the value but not the state.
template <class V>
QString valueText(const V& v, bool secret) {
  using Base = typename V::Type;
  if (v.isAbsent()) return QStringLiteral("Value.absent()");
  if (v.isNull()) return QStringLiteral("Value(null)");
  return QLatin1String("Value(") + (secret ? QString::fromLatin1(kRedacted) : FieldTraits<Base>::text(v.value())) +
         QLatin1Char(')');
}

template <class C>
QString companionToString(const C& c) {
  const TableDescriptor& d = C::TableType::descriptor();
  QString out = QString::fromLatin1(C::recordName()) + QLatin1Char('(');
  forEachField<C>([&](auto index, auto member) {
    const ColumnDecl& col = d.columnAt(int(index.value));
    if (index.value > 0) out += QLatin1String(", ");
    out += col.fieldName() + QLatin1String(": ") + valueText(c.*member, col.isSecret());
  });
  // Companions that have a rowid member show it as well. It is printed apart because the loop
  // above covers just the fields that belong to descriptor columns.
  if constexpr (requires { c.rowid; }) out += QLatin1String(", rowid: ") + valueText(c.rowid, false);
  out += QLatin1Char(')');
  return out;
}

// Hashes the column map rather than the fields, in line with companionsEqual, which compares maps.
// Date-times thus count in whole seconds: 1500 ms and 1900 ms both enter as 1. The table name as
// starting seed separates companions of different tables that have the same entries.
template <class C>
size_t companionHash(const C& c) {
  size_t seed = qHash(C::TableType::descriptor().actualTableName());
  const ColumnMap columns = companionToColumns(c);
  for (const auto& e : columns.entries()) seed = combine(seed, combine(qHash(e.column->name()), qHash(e.value)));
  return seed;
}

template <class C>
bool companionsEqual(const C& a, const C& b) {
  return companionToColumns(a) == companionToColumns(b);
}

}  // namespace record_kit

// Use it in the namespace that declares the record, since it defines the operator== befriended
// there. fromRow and fromRowOrNull look up the column positions on each call. fromRows does so
// once, from the first row, so all its rows must come from the same result; for many rows it is
// the cheaper choice.
#define TALLORA_ROW_RECORD_IMPL(Type)                                                                          \
  nlohmann::ordered_json Type::toJson() const { return record_kit::rowToJson(*this); }                         \
  Type Type::fromJson(const nlohmann::ordered_json& json) { return record_kit::rowFromJson<Type>(json); }      \
  Type Type::fromRow(const QueryRow& row, const QString& prefix) {                                             \
    return record_kit::RowMapper<Type>(row.columns().get(), prefix).map(row);                                  \
  }                                                                                                            \
  std::optional<Type> Type::fromRowOrNull(const QueryRow& row, const QString& prefix) {                        \
    return record_kit::RowMapper<Type>(row.columns().get(), prefix).mapOrNull(row);                            \
  }                                                                                                            \
  std::vector<Type> Type::fromRows(const QueryRows& rows, const QString& prefix) {                             \
    std::vector<Type> out;                                                                                     \
    if (rows.empty()) return out;                                                                              \
    record_kit::RowMapper<Type> mapper(rows.front().columns().get(), prefix);                                  \
    out.reserve(rows.size());                                                                                  \
    for (const QueryRow& row : rows) out.push_back(mapper.map(row));                                           \
    return out;                                                                                                \
  }                                                                                                            \
  ColumnMap Type::toColumns(bool nullToAbsent) const { return record_kit::rowToColumns(*this, nullToAbsent); } \
  QString Type::toString() const { return record_kit::rowToString(*this); }                                    \
  size_t Type::hash() const { return record_kit::rowHash(*this); }                                             \
  bool operator==(const Type& a, const Type& b) { return record_kit::rowsEqual(a, b); }

// Everything here except toString goes through the column map, so two companions are compared and
// hashed by what they would write.
#define TALLORA_COMPANION_IMPL(Type)                                                  \
  ColumnMap Type::toColumns() const { return record_kit::companionToColumns(*this); } \
  QString Type::toString() const { return record_kit::companionToString(*this); }     \
  size_t Type::hash() const { return record_kit::companionHash(*this); }              \
  bool operator==(const Type& a, const Type& b) { return record_kit::companionsEqual(a, b); }

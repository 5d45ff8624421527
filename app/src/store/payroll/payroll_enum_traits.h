#pragma once
// How the record kit stores the payroll enumerations: as their index, in the
// file and in JSON. An index outside the range fails the read; it is never
// used as a value unchecked. Include from table .cpp files only.

#include "store/engine/record_kit_impl.h"
#include "store/payroll/payroll_enums.h"

namespace record_kit {

template <class E, std::optional<E> (*FromIndex)(qint64), QString (*Text)(E)>
struct IndexedEnumTraits {
  static constexpr SqlType kType = SqlType::Integer;
  static SqlValue toSql(E v) { return SqlValue(qint64(v)); }
  static E fromSql(const SqlValue& v) { return checked(v.toInteger(), QStringLiteral("stored value")); }
  static void toJson(Json& out, E v) { out = qint64(v); }
  static E fromJson(const Json& j, const QString& where) {
    if (!j.is_number_integer()) throwJsonType(where, "integer", j);
    return checked(j.get<qint64>(), where);
  }
  static QString text(E v) { return Text(v); }
  static bool equal(E a, E b) { return a == b; }
  static size_t hash(E v) { return qHash(qint64(v)); }

private:
  static E checked(qint64 index, const QString& where) {
    const std::optional<E> v = FromIndex(index);
    if (!v) throw RecordTypeError(QStringLiteral("%1: %2 is not a valid index").arg(where).arg(index));
    return *v;
  }
};

template <>
struct FieldTraits<MovementType> : IndexedEnumTraits<MovementType, &movementTypeFromIndex, &movementTypeText> {};
template <>
struct FieldTraits<PeriodStatus> : IndexedEnumTraits<PeriodStatus, &periodStatusFromIndex, &periodStatusText> {};

}  // namespace record_kit

/*
 * Converts date-times to text and from JSON, and raises the RecordTypeError for JSON values that
 * do not fit a field.
 */
#include "store/engine/record_kit_impl.h"

namespace record_kit {

QString dateTimeText(const QDateTime& v) { return v.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")); }

QDateTime dateTimeFromJson(const Json& v, const QString& where) {
  // An integer counts milliseconds since the epoch, so 1000 is one second after it.
  if (v.is_number_integer()) return QDateTime::fromMSecsSinceEpoch(v.get<qint64>(), Qt::LocalTime);
  // Other kinds are parsed from their JSON text; null becomes "null", fails both attempts and is
  // reported by its type.
  const QString text =
      v.is_string() ? QString::fromStdString(v.get_ref<const std::string&>()) : QString::fromStdString(v.dump());
  QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!parsed.isValid()) {
    QString spaced = text;
    // dateTimeText() puts a blank at index 10, between date and time; the ISO form has a T there.
    if (spaced.size() > 10 && spaced[10] == QLatin1Char(' ')) spaced[10] = QLatin1Char('T');
    parsed = QDateTime::fromString(spaced, Qt::ISODateWithMs);
  }
  if (!parsed.isValid()) throwJsonType(where, "date-time", v);
  return parsed;
}

QString jsonTypeName(const Json& v) { return QString::fromLatin1(v.type_name()); }

void throwJsonType(const QString& where, const char* expected, const Json& got) {
  throw RecordTypeError(
      QStringLiteral("%1: expected %2, got %3").arg(where, QString::fromLatin1(expected), jsonTypeName(got)));
}

void throwNull(const QString& where) {
  throw RecordTypeError(QStringLiteral("%1: null in a field that is not nullable").arg(where));
}

}  // namespace record_kit

/*
 * Converts dynamic values between Qt variants, JSON and a tagged value that can also hold cloud
 * timestamps and write transforms. Input enters through the fromVariant and fromJson factories,
 * which recurse into lists and maps; toJson walks the result back out and toText prints it. Maps
 * are small ordered entry lists searched from the front, so the order of writing survives into the
 * JSON. Readers don't fail on a wrong type or a missing key: they answer zero or a shared empty
 * value, so lookups can be chained without checks.
 */
#include "services/cloud/cloud_value.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <nlohmann/json.hpp>

using nlohmann::ordered_json;

// --- CloudTimestamp -----------------------------------------------------------

QDateTime CloudTimestamp::toDateTime() const {
  // Digits below the millisecond are dropped: 123456789 ns becomes 123 ms. Since fromDateTime
  // keeps nanos at zero or above, the sum is also right before 1970: -1 s and 999000000 ns give -1
  // ms.
  return QDateTime::fromMSecsSinceEpoch(seconds * 1000 + nanos / 1'000'000, Qt::UTC);
}

// Splits the milliseconds so that nanos is never negative, also for times before 1970.
CloudTimestamp CloudTimestamp::fromDateTime(const QDateTime& at) {
  const qint64 ms = at.toMSecsSinceEpoch();
  qint64 seconds = ms / 1000;
  qint64 rest = ms % 1000;
  // C++ division rounds toward zero, so a negative time needs a borrow: -1 ms first gives 0 s and
  // -1 ms, then -1 s and 999 ms.
  if (rest < 0) {
    rest += 1000;
    --seconds;
  }
  return {seconds, int(rest) * 1'000'000};
}

// Writes `out` only on success; after false it still holds what it held before. A text without a
// zone is refused.
bool CloudTimestamp::parse(const QString& text, CloudTimestamp* out) {
  static const QRegularExpression pattern(
      QStringLiteral(R"(^(\d{4}-\d{2}-\d{2})[Tt ](\d{2}:\d{2}:\d{2})(?:\.(\d{1,9}))?(Z|z|[+-]\d{2}:\d{2})$)"));
  const QRegularExpressionMatch m = pattern.match(text);
  if (!m.hasMatch()) return false;
  const QDateTime base =
      QDateTime::fromString(m.captured(1) + QLatin1Char('T') + m.captured(2), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
  if (!base.isValid()) return false;
  // The clock fields are taken as if they were UTC; the zone offset is applied to the seconds
  // afterwards.
  QDateTime utc(base.date(), base.time(), Qt::UTC);
  qint64 seconds = utc.toSecsSinceEpoch();
  const QString zone = m.captured(4);
  // Six characters mean a signed offset such as "+02:00"; the only other match is a single Z,
  // which needs no shift.
  if (zone.size() == 6) {
    const int offset = (zone.mid(1, 2).toInt() * 60 + zone.mid(4, 2).toInt()) * 60;
    // A zone ahead of UTC shows a later clock, so its offset is subtracted: 12:00 at "+02:00"
    // takes off 7200 s and gives 10:00 UTC.
    seconds -= zone.startsWith(QLatin1Char('+')) ? offset : -offset;
  }
  const QString fraction = m.captured(3);
  // Padded on the right to nine digits, as the digits are a fraction: "5" becomes 500000000 ns.
  // The pattern's limit of nine digits keeps the number within int.
  const int nanos = fraction.isEmpty() ? 0 : (fraction + QString(9 - fraction.size(), QLatin1Char('0'))).toInt();
  *out = {seconds, nanos};
  return true;
}

// Zeros are trimmed in groups of three, giving 3, 6 or 9 digits: 120000000 ns is written ".120",
// 1000 ns ".000001". The nonzero check also ensures that the trimming stops before the digits run
// out.
QString CloudTimestamp::toIsoText() const {
  QString text = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
  if (nanos != 0) {
    QString digits = QStringLiteral("%1").arg(nanos, 9, 10, QLatin1Char('0'));
    while (digits.endsWith(QLatin1String("000"))) digits.chop(3);
    text += QLatin1Char('.') + digits;
  }
  return text + QLatin1Char('Z');
}

// --- RestValue ----------------------------------------------------------------

RestValue RestValue::increment(qint64 amount) { return RestValue(QStringLiteral("increment"), amount); }
// The amount stays a double, apart from the integer overload, so the kind of number is kept up to
// the JSON.
RestValue RestValue::increment(double amount) { return RestValue(QStringLiteral("increment"), amount); }
// The zero only fills the amount that each transform carries; toJson writes it too.
const RestValue RestValue::serverTimestamp(QStringLiteral("serverTimestamp"), qint64(0));

// --- CloudMap -----------------------------------------------------------------

CloudMap::CloudMap(std::initializer_list<Entry> entries) {
  for (const Entry& entry : entries) set(entry.first, entry.second);
}

// Keeps keys unique: a known key gets the new value at its old position, a new one goes to the
// end. With a duplicate in an initializer list the last value therefore wins, at the first one's
// place.
void CloudMap::set(const QString& key, CloudValue value) {
  if (CloudValue* existing = find(key)) {
    *existing = std::move(value);
    return;
  }
  entries_.emplace_back(key, std::move(value));
}

bool CloudMap::remove(const QString& key) {
  return std::erase_if(entries_, [&](const Entry& entry) { return entry.first == key; }) > 0;
}

bool CloudMap::contains(const QString& key) const { return find(key) != nullptr; }

// The reference points into this map when the key exists, so it must not be kept across a later
// set or remove. A missing key and a stored null look alike here; contains tells them apart.
const CloudValue& CloudMap::value(const QString& key) const {
  static const CloudValue none;
  const CloudValue* found = find(key);
  return found ? *found : none;
}

const CloudValue* CloudMap::find(const QString& key) const {
  for (const Entry& entry : entries_) {
    if (entry.first == key) return &entry.second;
  }
  return nullptr;
}

CloudValue* CloudMap::find(const QString& key) {
  for (Entry& entry : entries_) {
    if (entry.first == key) return &entry.second;
  }
  return nullptr;
}

bool CloudMap::empty() const { return entries_.empty(); }
std::size_t CloudMap::size() const { return entries_.size(); }
std::vector<CloudMap::Entry>::const_iterator CloudMap::begin() const { return entries_.begin(); }
std::vector<CloudMap::Entry>::const_iterator CloudMap::end() const { return entries_.end(); }
// Order counts: the same keys and values entered in another order compare unequal.
bool CloudMap::operator==(const CloudMap& other) const { return entries_ == other.entries_; }

// --- CloudValue ---------------------------------------------------------------

CloudValue CloudValue::fromVariant(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return {};
  switch (value.typeId()) {
    case QMetaType::Bool:
      return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
      return value.toLongLong();
    case QMetaType::ULong:
    case QMetaType::ULongLong:
      return qint64(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
      return value.toDouble();
    case QMetaType::QString:
      return value.toString();
    case QMetaType::QDateTime:
      return value.toDateTime();
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
      CloudList list;
      for (const QVariant& item : value.toList()) list.push_back(fromVariant(item));
      return list;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
      CloudMap map;
      // QVariantMap is sorted by key, so the entries come out in key order, for a hash as well.
      const QVariantMap source = value.toMap();
      for (auto it = source.begin(); it != source.end(); ++it) map.set(it.key(), fromVariant(it.value()));
      return map;
    }
    default:
      // Keeps the type's name instead of failing, so that typeName and toJson can still report
      // what was passed in.
      return UnsupportedCloudValue{QString::fromLatin1(value.typeName())};
  }
}

// Strings stay strings, even if they hold a timestamp, and a written transform comes back as a
// plain map; reading toJson's output doesn't restore those types.
CloudValue CloudValue::fromJson(const ordered_json& value) {
  switch (value.type()) {
    case ordered_json::value_t::boolean:
      return value.get<bool>();
    case ordered_json::value_t::number_integer:
      return qint64(value.get<std::int64_t>());
    // The JSON parser stores non-negative integers as unsigned, so an ordinary 5 arrives here and
    // not in the case above.
    case ordered_json::value_t::number_unsigned:
      return qint64(value.get<std::uint64_t>());
    case ordered_json::value_t::number_float:
      return value.get<double>();
    case ordered_json::value_t::string:
      return QString::fromStdString(value.get<std::string>());
    case ordered_json::value_t::array: {
      CloudList list;
      for (const auto& item : value) list.push_back(fromJson(item));
      return list;
    }
    case ordered_json::value_t::object: {
      CloudMap map;
      for (const auto& [key, item] : value.items()) map.set(QString::fromStdString(key), fromJson(item));
      return map;
    }
    default:
      return {};
  }
}

// Fractions are cut toward zero, 2.9 to 2 and -2.9 to -2. Numeric text isn't parsed: "5" gives 0.
qint64 CloudValue::toInt() const {
  if (isInt()) return std::get<qint64>(v_);
  if (isDouble()) return qint64(std::get<double>(v_));
  return 0;
}

double CloudValue::toDouble() const {
  if (isDouble()) return std::get<double>(v_);
  if (isInt()) return double(std::get<qint64>(v_));
  return 0.0;
}

// The shared empty list outlives every caller; a real list is borrowed from this value and lives
// only as long as it does.
const CloudList& CloudValue::list() const {
  static const CloudList empty;
  const CloudList* list = std::get_if<CloudList>(&v_);
  return list ? *list : empty;
}

const CloudMap& CloudValue::map() const {
  static const CloudMap empty;
  const CloudMap* map = std::get_if<CloudMap>(&v_);
  return map ? *map : empty;
}

QString CloudValue::typeName() const {
  // Indexed by the variant's active alternative, so the names must follow the order of its types;
  // a type added there needs its name at the same position.
  static const char* const names[] = {"Null",     "bool", "int", "double",    "String", "Timestamp",
                                      "DateTime", "List", "Map", "RestValue", ""};
  if (const auto* other = std::get_if<UnsupportedCloudValue>(&v_)) return other->typeName;
  return QString::fromLatin1(names[v_.index()]);
}

ordered_json CloudValue::toJson() const {
  return std::visit(
      [](const auto& value) -> ordered_json {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return nullptr;
        } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, qint64> || std::is_same_v<T, double>) {
          return value;
        } else if constexpr (std::is_same_v<T, QString>) {
          return value.toStdString();
        } else if constexpr (std::is_same_v<T, CloudTimestamp>) {
          return value.toIsoText().toStdString();
        } else if constexpr (std::is_same_v<T, QDateTime>) {
          // Goes through CloudTimestamp, so a local time is written in UTC and looks the same as a
          // stored timestamp.
          return CloudTimestamp::fromDateTime(value).toIsoText().toStdString();
        } else if constexpr (std::is_same_v<T, CloudList>) {
          ordered_json list = ordered_json::array();
          for (const CloudValue& item : value) list.push_back(item.toJson());
          return list;
        } else if constexpr (std::is_same_v<T, CloudMap>) {
          ordered_json map = ordered_json::object();
          for (const auto& [key, item] : value) map[key.toStdString()] = item.toJson();
          return map;
        } else if constexpr (std::is_same_v<T, RestValue>) {
          ordered_json transform = {{"transform", value.kind().toStdString()}};
          // The visit hands over the amount with its own type: an integer 1 is written as 1, a
          // double as 1.0. An increment of integer -3 becomes
          // {"transform":"increment","amount":-3}.
          std::visit([&](auto amount) { transform["amount"] = amount; }, value.amount());
          return transform;
        } else {
          return {{"unsupported", value.typeName.toStdString()}};
        }
      },
      v_);
}

// Without an indent argument dump puts everything on one line, with map keys in entry order.
QString CloudValue::toText() const { return QString::fromStdString(toJson().dump()); }

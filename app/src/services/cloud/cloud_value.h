#pragma once
// Plain values as the cloud documents hold them: none, bool, a 64-bit integer
// kept apart from a double, text, a timestamp, a date-time, a list and a map
// that keeps its keys in insertion order. A write's data may also hold field
// transforms (RestValue). The document-store client turns these into typed
// field values and back.
//
//   CloudMap sale{{"total", 1500.0}, {"anulada", false}, {"items", CloudList{…}}};
//   sale.set("cantidadFacturas", RestValue::increment(1));

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <nlohmann/json_fwd.hpp>
#include <initializer_list>
#include <utility>
#include <variant>
#include <vector>

class CloudValue;
using CloudList = std::vector<CloudValue>;

// The store's timestamp: seconds since the epoch and nanoseconds.
struct CloudTimestamp {
  qint64 seconds = 0;
  int nanos = 0;

  QDateTime toDateTime() const;  // UTC, to the millisecond
  static CloudTimestamp fromDateTime(const QDateTime& at);
  // RFC 3339 ("2026-01-15T15:00:00.123456Z", any offset); false when unreadable.
  static bool parse(const QString& text, CloudTimestamp* out);
  QString toIsoText() const;  // UTC with a trailing "Z", up to nanoseconds
  bool operator==(const CloudTimestamp&) const = default;
  auto operator<=>(const CloudTimestamp&) const = default;
};

// A field transform placed as a value in write data.
class RestValue {
public:
  static RestValue increment(qint64 amount);
  static RestValue increment(int amount) { return increment(qint64(amount)); }
  static RestValue increment(double amount);
  // The store's request time.
  static const RestValue serverTimestamp;

  const QString& kind() const { return kind_; }  // "increment" or "serverTimestamp"
  const std::variant<qint64, double>& amount() const { return amount_; }
  bool operator==(const RestValue&) const = default;

private:
  RestValue(QString kind, std::variant<qint64, double> amount) : kind_(std::move(kind)), amount_(amount) {}
  QString kind_;
  std::variant<qint64, double> amount_;
};

// A value of a type the store cannot hold (kept for its type name in the error).
struct UnsupportedCloudValue {
  QString typeName;
  bool operator==(const UnsupportedCloudValue&) const = default;
};

// A map that keeps its keys in the order they were first set.
class CloudMap {
public:
  using Entry = std::pair<QString, CloudValue>;

  CloudMap() = default;
  CloudMap(std::initializer_list<Entry> entries);

  // Replaces the value of an existing key in place, else appends.
  void set(const QString& key, CloudValue value);
  bool remove(const QString& key);
  bool contains(const QString& key) const;
  // The key's value; none when absent.
  const CloudValue& value(const QString& key) const;
  const CloudValue* find(const QString& key) const;
  CloudValue* find(const QString& key);

  bool empty() const;
  std::size_t size() const;
  std::vector<Entry>::const_iterator begin() const;
  std::vector<Entry>::const_iterator end() const;
  bool operator==(const CloudMap& other) const;

private:
  std::vector<Entry> entries_;
};

class CloudValue {
public:
  using Storage = std::variant<std::monostate, bool, qint64, double, QString, CloudTimestamp, QDateTime, CloudList,
                               CloudMap, RestValue, UnsupportedCloudValue>;

  CloudValue() = default;
  CloudValue(std::nullptr_t) {}
  CloudValue(bool value) : v_(value) {}
  CloudValue(int value) : v_(qint64(value)) {}
  CloudValue(long value) : v_(qint64(value)) {}
  CloudValue(long long value) : v_(qint64(value)) {}
  CloudValue(unsigned value) : v_(qint64(value)) {}
  CloudValue(double value) : v_(value) {}
  CloudValue(const char* text) : v_(QString::fromUtf8(text)) {}
  CloudValue(QString text) : v_(std::move(text)) {}
  CloudValue(CloudTimestamp at) : v_(at) {}
  CloudValue(QDateTime at) : v_(std::move(at)) {}
  CloudValue(CloudList list) : v_(std::move(list)) {}
  CloudValue(CloudMap map) : v_(std::move(map)) {}
  CloudValue(RestValue transform) : v_(std::move(transform)) {}
  CloudValue(UnsupportedCloudValue other) : v_(std::move(other)) {}

  // QVariant: numbers keep integer vs floating, maps and lists convert deeply
  // (a QVariantMap in its sorted key order), other types become unsupported.
  static CloudValue fromVariant(const QVariant& value);
  // JSON: integers stay integers, objects keep their key order.
  static CloudValue fromJson(const nlohmann::ordered_json& value);

  bool isNull() const { return std::holds_alternative<std::monostate>(v_); }
  bool isBool() const { return std::holds_alternative<bool>(v_); }
  bool isInt() const { return std::holds_alternative<qint64>(v_); }
  bool isDouble() const { return std::holds_alternative<double>(v_); }
  bool isNumber() const { return isInt() || isDouble(); }
  bool isString() const { return std::holds_alternative<QString>(v_); }
  bool isTimestamp() const { return std::holds_alternative<CloudTimestamp>(v_); }
  bool isDateTime() const { return std::holds_alternative<QDateTime>(v_); }
  bool isList() const { return std::holds_alternative<CloudList>(v_); }
  bool isMap() const { return std::holds_alternative<CloudMap>(v_); }
  bool isTransform() const { return std::holds_alternative<RestValue>(v_); }

  bool toBool() const { return isBool() && std::get<bool>(v_); }
  qint64 toInt() const;     // a double is truncated; other types 0
  double toDouble() const;  // an integer widens; other types 0
  QString toString() const { return isString() ? std::get<QString>(v_) : QString(); }
  const CloudList& list() const;
  const CloudMap& map() const;
  CloudMap* mapPtr() { return std::get_if<CloudMap>(&v_); }
  const RestValue* transform() const { return std::get_if<RestValue>(&v_); }
  const Storage& storage() const { return v_; }

  // Name of the held type, as errors show it ("int", "double", "Map", …).
  QString typeName() const;
  // Stable JSON text of the value (timestamps as ISO text), equal for equal contents.
  QString toText() const;
  nlohmann::ordered_json toJson() const;

  bool operator==(const CloudValue& other) const { return v_ == other.v_; }

private:
  Storage v_;
};

#pragma once
// Optional column value of an insert/update record: absent, or present with a
// value; a present value may be null (it writes NULL; validation refuses it for
// a column that is not nullable).

#include <optional>
#include <utility>

template <class T>
class Value {
public:
  using Type = T;

  // Absent.
  Value() = default;
  // Present with a value.
  Value(T v) : present_(true), value_(std::move(v)) {}
  // Present with a value of a convertible type (e.g. const char* for QString).
  template <class U>
    requires(std::is_constructible_v<T, U> && !std::is_same_v<std::decay_t<U>, T> &&
             !std::is_same_v<std::decay_t<U>, Value<T>> && !std::is_same_v<std::decay_t<U>, std::optional<T>> &&
             !std::is_same_v<std::decay_t<U>, std::nullopt_t>)
  Value(U&& v) : present_(true), value_(T(std::forward<U>(v))) {}

  static Value absent() { return Value(); }
  // Present and null.
  static Value null() {
    Value v;
    v.present_ = true;
    return v;
  }
  // Present: the value, or null when the optional is empty.
  static Value fromOptional(std::optional<T> v) {
    Value r;
    r.present_ = true;
    r.value_ = std::move(v);
    return r;
  }
  // Present when the optional holds a value, else absent.
  static Value presentIf(std::optional<T> v) { return v ? Value(std::move(*v)) : Value(); }

  bool isPresent() const { return present_; }
  bool isAbsent() const { return !present_; }
  bool isNull() const { return present_ && !value_; }
  // The present value; only valid when present and not null.
  const T& value() const { return *value_; }
  const std::optional<T>& optional() const { return value_; }

  friend bool operator==(const Value& a, const Value& b) {
    return a.present_ == b.present_ && (!a.present_ || a.value_ == b.value_);
  }

private:
  bool present_ = false;
  std::optional<T> value_;
};

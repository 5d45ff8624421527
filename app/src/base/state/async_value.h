#pragma once
// The state of something that arrives later: loading, data or error.
//
//   const AsyncValue<GeneralSettingsModel>& s = notifier.state();
//   if (const auto* settings = s.valueOrNull()) use(*settings);
//   s.when([](const GeneralSettingsModel& m) { ... }, [] { ... loading ... },
//          [](const AsyncError& e) { ... e.message ... });

#include <QCoro/QCoroTask>
#include <QString>
#include <exception>
#include <stdexcept>
#include <utility>
#include <variant>

struct AsyncLoading {};

struct AsyncError {
  std::exception_ptr exception;
  QString message;

  // The error being handled (call inside a catch block).
  static AsyncError current();
  static AsyncError fromMessage(QString message);
};

template <class T>
class AsyncValue {
public:
  AsyncValue() : state_(AsyncLoading{}) {}

  static AsyncValue loading() { return AsyncValue(); }
  static AsyncValue data(T value) { return AsyncValue(std::in_place_index<1>, std::move(value)); }
  static AsyncValue error(AsyncError error) { return AsyncValue(std::in_place_index<2>, std::move(error)); }

  bool isLoading() const { return state_.index() == 0; }
  bool hasValue() const { return state_.index() == 1; }
  bool hasError() const { return state_.index() == 2; }

  const T* valueOrNull() const { return std::get_if<1>(&state_); }
  // The data; rethrows the error, and throws std::logic_error while loading.
  const T& value() const {
    if (const T* v = valueOrNull()) return *v;
    if (const AsyncError* e = errorOrNull()) {
      if (e->exception) std::rethrow_exception(e->exception);
      throw std::runtime_error(e->message.toStdString());
    }
    throw std::logic_error("AsyncValue is still loading");
  }
  const AsyncError* errorOrNull() const { return std::get_if<2>(&state_); }

  template <class OnData, class OnLoading, class OnError>
  auto when(OnData onData, OnLoading onLoading, OnError onError) const {
    if (const T* v = valueOrNull()) return onData(*v);
    if (const AsyncError* e = errorOrNull()) return onError(*e);
    return onLoading();
  }

  // Runs `task` and answers data with its result, or error with what it threw.
  static QCoro::Task<AsyncValue> guard(QCoro::Task<T> task) {
    try {
      T result = co_await std::move(task);
      co_return data(std::move(result));
    } catch (...) {
      co_return error(AsyncError::current());
    }
  }

private:
  template <std::size_t I, class V>
  AsyncValue(std::in_place_index_t<I> index, V&& v) : state_(index, std::forward<V>(v)) {}

  std::variant<AsyncLoading, T, AsyncError> state_;
};

inline AsyncError AsyncError::current() {
  AsyncError error;
  error.exception = std::current_exception();
  try {
    throw;
  } catch (const std::exception& e) {
    error.message = QString::fromUtf8(e.what());
  } catch (...) {
    error.message = QStringLiteral("unknown error");
  }
  return error;
}

inline AsyncError AsyncError::fromMessage(QString message) {
  AsyncError error;
  error.message = std::move(message);
  return error;
}

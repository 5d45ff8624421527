#pragma once
// Notifiers over asynchronous sources.
//
// FutureNotifier<T>: loading until a task finishes, then data or error.
//   const Provider<FutureNotifier<QString>> versionProvider("versionProvider",
//       [](Ref& ref) { return std::make_unique<FutureNotifier<QString>>(readVersion(ref)); });
//
// StreamNotifier<T>: follows a source that emits values over time (a database
// watch, a channel's events). The notifier hands the subscribe function a sink
// and keeps the returned cancel function, called when the notifier goes away:
//   [](Ref& ref) {
//     return std::make_unique<StreamNotifier<QList<Invoice>>>([db = &ref.read(appDatabaseProvider)](auto sink) {
//       auto watch = db->watch(...);                    // keeps the query alive
//       QObject::connect(watch.get(), &..., [sink](auto rows) { sink.data(rows); });
//       return [watch] {};                               // dropping it ends the watch
//     });
//   }

#include "base/state/async_value.h"
#include "base/state/notifier.h"

#include <QPointer>
#include <functional>
#include <utility>

template <class T>
class FutureNotifier : public Notifier<AsyncValue<T>> {
public:
  explicit FutureNotifier(QCoro::Task<T> task) : Notifier<AsyncValue<T>>(AsyncValue<T>::loading()) {
    track(QPointer<FutureNotifier>(this), std::move(task));
  }

private:
  // Dropped on purpose: it catches everything and frees itself when done.
  static QCoro::Task<void> track(QPointer<FutureNotifier> self, QCoro::Task<T> task) {
    AsyncValue<T> result = co_await AsyncValue<T>::guard(std::move(task));
    if (!self) co_return;
    self->setState(std::move(result));
  }
};

// Where a source delivers to a StreamNotifier. Safe to call after the notifier
// is gone (the call is dropped).
template <class T>
class StreamSink {
public:
  void data(T value) const;
  void error(AsyncError error) const;

private:
  template <class>
  friend class StreamNotifier;
  explicit StreamSink(QPointer<QObject> target) : target_(std::move(target)) {}
  QPointer<QObject> target_;
};

template <class T>
class StreamNotifier : public Notifier<AsyncValue<T>> {
public:
  using Cancel = std::function<void()>;
  using Subscribe = std::function<Cancel(StreamSink<T>)>;

  explicit StreamNotifier(const Subscribe& subscribe) : Notifier<AsyncValue<T>>(AsyncValue<T>::loading()) {
    cancel_ = subscribe(StreamSink<T>(QPointer<QObject>(this)));
  }
  ~StreamNotifier() override {
    if (cancel_) cancel_();
  }

private:
  friend class StreamSink<T>;
  void publish(AsyncValue<T> next) { this->setState(std::move(next)); }

  Cancel cancel_;
};

template <class T>
void StreamSink<T>::data(T value) const {
  if (auto* target = static_cast<StreamNotifier<T>*>(target_.data()))
    target->publish(AsyncValue<T>::data(std::move(value)));
}

template <class T>
void StreamSink<T>::error(AsyncError error) const {
  if (auto* target = static_cast<StreamNotifier<T>*>(target_.data()))
    target->publish(AsyncValue<T>::error(std::move(error)));
}

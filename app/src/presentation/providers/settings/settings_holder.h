#pragma once
// The shape shared by the settings holders: one asynchronous value (loading,
// data or error) loaded once when the holder is created, and writes that
// publish only after the database accepted them. A failed write publishes the
// error state and is not passed to the caller.
//
//   co_await untilLoaded(&ref.read(generalSettingsProvider));   // first state that is not loading

#include "core/async/detach.h"
#include "core/state/async_value.h"
#include "core/state/notifier.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QPointer>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

template <class M>
class SettingsHolder : public Notifier<AsyncValue<M>> {
public:
  using Value = AsyncValue<M>;

  // The held record, or none while loading and after a failure.
  const M* record() const { return this->state().valueOrNull(); }
  // True while storeLatest is storing.
  bool storing() const { return storing_; }

protected:
  SettingsHolder() : Notifier<AsyncValue<M>>(Value::loading()) {}

  // Runs `load` without waiting; its record or its failure becomes the state.
  void startLoad(QCoro::Task<M> load, QString where) { detach(track(QPointer<SettingsHolder>(this), std::move(load)), where); }

  // Awaits `write`; then publishes `next()` (computed after the write), or the
  // error state when the write failed. Never throws.
  QCoro::Task<void> writeThenPublish(QCoro::Task<void> write, std::function<M()> next) {
    QPointer<SettingsHolder> self(this);
    try {
      co_await std::move(write);
    } catch (...) {
      if (self) self->setState(Value::error(AsyncError::current()));
      co_return;
    }
    if (self) self->setState(Value::data(next()));
  }

  void publish(Value value) { this->setState(std::move(value)); }

  // Stores one record at a time: a record given while a store runs replaces
  // the one pending record, stored when the running store ends; only the
  // latest record is published, so the state never goes back to an older
  // record and the row ends holding the last one. A failed store publishes
  // the error state (a pending record is still stored after it). Completes
  // once the record given, or a later one, was stored. Never throws.
  QCoro::Task<void> storeLatest(M record, std::function<QCoro::Task<void>(M)> write);

private:
  bool storing_ = false;
  std::optional<M> pending_;

  static QCoro::Task<void> track(QPointer<SettingsHolder> self, QCoro::Task<M> load) {
    Value result = co_await Value::guard(std::move(load));
    if (self) self->setState(std::move(result));
  }
};

namespace settings_detail {

struct LoadedWait {
  NotifierBase* notifier;
  std::function<bool()> loading;
  std::shared_ptr<QMetaObject::Connection> changed = std::make_shared<QMetaObject::Connection>();
  std::shared_ptr<QMetaObject::Connection> destroyed = std::make_shared<QMetaObject::Connection>();

  bool await_ready() const { return !notifier || !loading(); }
  void await_suspend(std::coroutine_handle<> h) {
    auto resume = [h, c1 = changed, c2 = destroyed, done = std::make_shared<bool>(false)] {
      if (*done) return;
      *done = true;
      QObject::disconnect(*c1);
      QObject::disconnect(*c2);
      h.resume();
    };
    *changed = QObject::connect(notifier, &NotifierBase::changed, notifier, [loading = loading, resume] {
      if (!loading()) resume();
    });
    *destroyed = QObject::connect(notifier, &QObject::destroyed, [resume] { resume(); });
  }
  void await_resume() const {}
};

}  // namespace settings_detail

template <class M>
QCoro::Task<void> SettingsHolder<M>::storeLatest(M record, std::function<QCoro::Task<void>(M)> write) {
  QPointer<SettingsHolder> self(this);
  if (storing_) {
    pending_ = std::move(record);
    // Wait for the running store to take it and finish.
    settings_detail::LoadedWait wait{this, [self] { return self && self->storing_; }};
    co_await wait;
    co_return;
  }
  storing_ = true;
  M current = std::move(record);
  for (;;) {
    bool failed = false;
    AsyncError error;
    try {
      QCoro::Task<void> task = write(current);
      co_await std::move(task);
    } catch (...) {
      failed = true;
      error = AsyncError::current();
    }
    if (!self) co_return;
    if (pending_) {
      // A later record is waiting: the older one is never published.
      if (failed) self->setState(Value::error(error));
      current = std::move(*pending_);
      pending_.reset();
      continue;
    }
    storing_ = false;
    self->setState(failed ? Value::error(error) : Value::data(current));
    co_return;
  }
}

// Completes at the first state of `holder` that is not loading (at once when
// it is not loading now, or when the holder goes away meanwhile).
template <class T>
QCoro::Task<void> untilLoaded(Notifier<AsyncValue<T>>* holder) {
  if (!holder || !holder->state().isLoading()) co_return;
  // A named awaiter: GCC 12 can destroy a temporary co_await operand twice.
  settings_detail::LoadedWait wait{holder, [holder] { return holder->state().isLoading(); }};
  co_await wait;
}

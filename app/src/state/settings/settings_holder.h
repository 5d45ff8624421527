#pragma once
// The shape shared by the settings holders: one asynchronous value (loading,
// data or error) loaded once when the holder is created, and writes that
// publish only after the database accepted them.
//
// Writes of one holder run one at a time, in call order; each takes the record
// held when its turn comes, so quick changes (a keystroke each) end with the
// last one in the row and in the holder. A failed write keeps the published
// record, is written to the local log and reaches the caller as a
// SettingsSaveError; only a failed load publishes the error state.
//
//   co_await untilLoaded(&ref.read(generalSettingsProvider));   // first state that is not loading

#include "base/async/detach.h"
#include "base/state/async_value.h"
#include "base/state/notifier.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QPointer>
#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

// A settings write that did not reach the database; what() is the cause's text.
class SettingsSaveError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
  QString text() const { return QString::fromUtf8(what()); }
};

namespace settings_detail {

// The turn of the writes of one holder. Shared with the running writes, so a
// write that ends after its holder went away can still pass the turn on.
struct WriteTurns {
  bool busy = false;
  std::deque<std::coroutine_handle<>> waiting;
};

struct TurnAwaiter {
  std::shared_ptr<WriteTurns> turns;
  bool await_ready() const {
    if (turns->busy) return false;
    turns->busy = true;
    return true;
  }
  void await_suspend(std::coroutine_handle<> h) const { turns->waiting.push_back(h); }
  void await_resume() const {}
};

// Ends the running write; the next waiting one starts at once.
inline void passTurn(const std::shared_ptr<WriteTurns>& turns) {
  if (turns->waiting.empty()) {
    turns->busy = false;
    return;
  }
  std::coroutine_handle<> next = turns->waiting.front();
  turns->waiting.pop_front();
  next.resume();
}

// "⚠️ [Ajustes] No se pudo guardar la configuración" with the cause, in the local log.
void logSaveFailure(const QString& cause);
extern const QString kSaveFailedLog;

}  // namespace settings_detail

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
  void startLoad(QCoro::Task<M> load, QString where) {
    detach(track(QPointer<SettingsHolder>(this), std::move(load)), where);
  }

  // What one write does, decided when its turn comes: the record published
  // once `write` succeeded.
  struct WriteStep {
    M next;
    std::function<QCoro::Task<void>()> write;
  };
  // Waits for the earlier writes of this holder, then asks `plan` with the
  // record held now (null when there is none) and runs its step; a plan of
  // none writes nothing. A failed write keeps the published record, is logged
  // and is thrown as SettingsSaveError; a plan that throws passes its error on.
  QCoro::Task<void> writeInTurn(std::function<std::optional<WriteStep>(const M*)> plan);
  // The two usual plans: `record` as given, or the held record with `apply`
  // (nothing without one); each stored by `store`.
  using Store = std::function<QCoro::Task<void>(M)>;
  QCoro::Task<void> storeInTurn(M record, Store store) {
    return writeInTurn([record, store](const M*) -> std::optional<WriteStep> {
      return WriteStep{record, [store, record] { return store(record); }};
    });
  }
  QCoro::Task<void> applyInTurn(std::function<void(M&)> apply, Store store) {
    return writeInTurn([apply, store](const M* held) -> std::optional<WriteStep> {
      if (!held) return std::nullopt;
      M next = *held;
      apply(next);
      return WriteStep{next, [store, next] { return store(next); }};
    });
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
  std::shared_ptr<settings_detail::WriteTurns> turns_ = std::make_shared<settings_detail::WriteTurns>();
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

template <class M>
QCoro::Task<void> SettingsHolder<M>::writeInTurn(std::function<std::optional<WriteStep>(const M*)> plan) {
  std::shared_ptr<settings_detail::WriteTurns> turns = turns_;
  QPointer<SettingsHolder> self(this);
  settings_detail::TurnAwaiter turn{turns};
  co_await turn;
  std::optional<WriteStep> step;
  std::exception_ptr planError;
  if (self) {
    try {
      step = plan(self->record());
    } catch (...) {
      planError = std::current_exception();
    }
  }
  if (!step) {
    settings_detail::passTurn(turns);
    if (planError) std::rethrow_exception(planError);
    co_return;
  }
  std::optional<QString> failure;
  try {
    QCoro::Task<void> write = step->write();
    co_await std::move(write);
  } catch (...) {
    failure = AsyncError::current().message;
  }
  if (self) {
    if (failure)
      settings_detail::logSaveFailure(*failure);
    else
      self->setState(Value::data(std::move(step->next)));
  }
  settings_detail::passTurn(turns);
  if (failure) throw SettingsSaveError(failure->toStdString());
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

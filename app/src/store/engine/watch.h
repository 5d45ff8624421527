#pragma once
// Handle of a watch query (AppDatabase::watch). It emits once at subscription
// and again after every commit that touches one of its tables; dropping the
// last shared_ptr stops it.

#include "store/engine/app_database.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class AppDatabase;

class WatchBase : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;
  // Number of results delivered so far.
  int emissions() const { return emissions_; }
  // The error of the last failed run, if the last run failed.
  std::exception_ptr lastError() const { return lastError_; }

signals:
  void updated();
  void failed(QString message);

protected:
  void deliverError(std::exception_ptr error);
  int emissions_ = 0;
  std::exception_ptr lastError_;
};

template <class T>
class Watch : public WatchBase {
public:
  // The latest result; empty before the first one.
  const std::optional<T>& latest() const { return latest_; }
  // Called with every new result (UI thread).
  void setListener(std::function<void(const T&)> listener) { listener_ = std::move(listener); }
  // The next result delivered from now on.
  QCoro::Task<T> next() {
    co_await qCoro(static_cast<WatchBase*>(this), &WatchBase::updated);
    // A copy: QCoro's return_value moves from an lvalue it is given.
    T copy = *latest_;
    co_return copy;
  }

private:
  friend class AppDatabase;
  Watch(AppDatabase* db, QSet<QString> tables, std::function<T(AppDatabase&)> query)
      : db_(db), tables_(std::move(tables)), query_(std::move(query)) {}
  void request();
  static QCoro::Task<void> runQuery(std::weak_ptr<Watch<T>> weak, QPointer<AppDatabase> db,
                                    std::function<T(AppDatabase&)> query);

  QPointer<AppDatabase> db_;
  QSet<QString> tables_;
  std::function<T(AppDatabase&)> query_;
  std::weak_ptr<Watch<T>> self_;
  std::function<void(const T&)> listener_;
  std::optional<T> latest_;
  bool running_ = false;
  bool dirty_ = false;
};

template <class T>
std::shared_ptr<Watch<T>> AppDatabase::watch(QSet<QString> tables, std::function<T(AppDatabase&)> query) {
  auto w = std::shared_ptr<Watch<T>>(new Watch<T>(this, std::move(tables), std::move(query)));
  w->self_ = w;
  connect(this, &AppDatabase::tablesChanged, w.get(), [raw = w.get()](const QSet<QString>& changed) {
    if (raw->tables_.intersects(changed)) raw->request();
  });
  w->request();
  return w;
}

template <class T>
void Watch<T>::request() {
  if (running_) {
    dirty_ = true;
    return;
  }
  running_ = true;
  dirty_ = false;
  Watch<T>::runQuery(self_, db_, query_);
}

template <class T>
QCoro::Task<void> Watch<T>::runQuery(std::weak_ptr<Watch<T>> weak, QPointer<AppDatabase> db,
                                     std::function<T(AppDatabase&)> query) {
  if (!db) co_return;
  std::optional<T> result;
  std::exception_ptr error;
  try {
    T value = co_await db->run(query);
    result.emplace(std::move(value));
  } catch (...) {
    error = std::current_exception();
  }
  auto self = weak.lock();
  if (!self) co_return;
  self->running_ = false;
  if (self->dirty_) {
    // A commit arrived while the query ran: its result may be stale already.
    self->request();
    co_return;
  }
  if (error) {
    self->deliverError(error);
  } else {
    self->latest_ = std::move(result);
    ++self->emissions_;
    if (self->listener_) self->listener_(*self->latest_);
    emit self->updated();
  }
}

#pragma once
// Handle of a watch query (AppDatabase::watch). It emits once at subscription
// and again after every commit that touches one of its tables; dropping the
// last shared_ptr stops it.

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

#pragma once
// Runs a coroutine to its end inside a nested event loop and hands back its
// value, rethrowing what it threw. (QCoro::waitFor hangs on an exception.)

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QTimer>
#include <exception>
#include <optional>
#include <stdexcept>

namespace testing_support {

namespace detail {
template <class T>
QCoro::Task<void> drive(QCoro::Task<T> task, std::optional<T>* out, std::exception_ptr* error, bool* done,
                        QEventLoop* loop) {
  try {
    out->emplace(co_await std::move(task));
  } catch (...) {
    *error = std::current_exception();
  }
  *done = true;
  loop->quit();
}

inline QCoro::Task<void> driveVoid(QCoro::Task<void> task, std::exception_ptr* error, bool* done, QEventLoop* loop) {
  try {
    co_await std::move(task);
  } catch (...) {
    *error = std::current_exception();
  }
  *done = true;
  loop->quit();
}

inline void spin(QEventLoop& loop, const bool& done, int timeoutMs) {
  if (done) return;
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
  guard.start(timeoutMs);
  loop.exec();
  if (!done) throw std::runtime_error("task did not finish in time");
}
}  // namespace detail

// `timeoutMs` is real time; tests that wait for virtual time advance the test clock instead.
template <class T>
T runTask(QCoro::Task<T> task, int timeoutMs = 20000) {
  QEventLoop loop;
  std::optional<T> out;
  std::exception_ptr error;
  bool done = false;
  auto driver = detail::drive<T>(std::move(task), &out, &error, &done, &loop);
  detail::spin(loop, done, timeoutMs);
  if (error) std::rethrow_exception(error);
  return std::move(*out);
}

inline void runTask(QCoro::Task<void> task, int timeoutMs = 20000) {
  QEventLoop loop;
  std::exception_ptr error;
  bool done = false;
  auto driver = detail::driveVoid(std::move(task), &error, &done, &loop);
  detail::spin(loop, done, timeoutMs);
  if (error) std::rethrow_exception(error);
}

}  // namespace testing_support

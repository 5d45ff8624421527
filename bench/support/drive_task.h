#pragma once
// Runs a coroutine to its end inside a local event loop, as the UI thread
// would await it, and hands back its value or rethrows its failure.

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <exception>
#include <optional>
#include <type_traits>

namespace bench_support {

template <class T>
T drive(QCoro::Task<T> task) {
  QEventLoop loop;
  bool done = false;
  std::exception_ptr error;
  using Slot = std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>;
  Slot out{};
  auto waiter = [](QCoro::Task<T> t, Slot* o, std::exception_ptr* e, bool* d, QEventLoop* l) -> QCoro::Task<void> {
    try {
      if constexpr (std::is_void_v<T>) {
        co_await std::move(t);
      } else {
        o->emplace(co_await std::move(t));
      }
    } catch (...) {
      *e = std::current_exception();
    }
    *d = true;
    l->quit();
  }(std::move(task), &out, &error, &done, &loop);
  if (!done) loop.exec();
  if (error) std::rethrow_exception(error);
  if constexpr (!std::is_void_v<T>) return std::move(*out);
}

}  // namespace bench_support

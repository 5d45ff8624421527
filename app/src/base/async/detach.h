#pragma once
// Fire-and-forget coroutines. Work that nobody awaits goes through `detach`, so
// an exception escaping it is reported instead of being dropped silently.
//
//   detach(syncManager.processPendingSales(), "SyncManager::processPendingSales");
//
// The report goes to the unhandled-error sink: stderr by default; the local log
// service installs itself there once it is open.

#include <QCoro/QCoroTask>
#include <QString>
#include <exception>
#include <functional>
#include <utility>

using UnhandledErrorSink = std::function<void(const QString& where, const QString& error)>;

// Replaces the sink; an empty function restores the default (stderr).
void setUnhandledErrorSink(UnhandledErrorSink sink);

// Whether a sink other than the default one is installed.
bool hasUnhandledErrorSink();

// Hands one escaped error to the current sink. A throwing sink is contained.
void reportUnhandledError(const QString& where, const QString& error);

// Text of the exception being handled (call inside a catch block).
QString currentExceptionText();
// Text of a caught exception kept for later (a failure remembered across a co_await).
QString exceptionText(const std::exception_ptr& error);

// Lets `task` run to its end without anyone awaiting it; an exception that
// escapes it is reported with `where`.
void detach(QCoro::Task<void> task, QString where);

namespace detach_detail {
template <class T>
QCoro::Task<void> dropValue(QCoro::Task<T> task) {
  co_await std::move(task);
}
}  // namespace detach_detail

template <class T>
void detach(QCoro::Task<T> task, QString where) {
  detach(detach_detail::dropValue<T>(std::move(task)), std::move(where));
}

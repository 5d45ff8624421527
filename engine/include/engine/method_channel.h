#pragma once
// Method channels over a BinaryMessenger. The host side installs a handler and
// answers through a MethodResult; the App side awaits `invokeMethod`, which
// throws PlatformException for an error reply and MissingPluginException when
// nothing handles the channel.

#include "engine/binary_messenger.h"
#include "engine/message_codec.h"

#include <QCborValue>
#include <QCoro/QCoroTask>
#include <coroutine>
#include <optional>
#include <stdexcept>

namespace engine {

class PlatformException : public std::runtime_error {
public:
  PlatformException(QString code, QString message, QCborValue details = {});
  QString code;
  QString message;
  QCborValue details;
};

class MissingPluginException : public std::runtime_error {
public:
  MissingPluginException(QString channel, QString method);
  QString channel;
  QString method;
};

// Answers one call; the first answer wins, later ones are ignored.
class MethodResult {
public:
  explicit MethodResult(BinaryReply reply);
  void success(const QCborValue& result = {}) const;
  void error(const QString& code, const QString& message, const QCborValue& details = {}) const;
  void notImplemented() const;

private:
  BinaryReply reply_;
};

using MethodCallHandler = std::function<void(const MethodCall& call, MethodResult result)>;

// Awaits the raw reply of one message; resumes queued on the UI thread.
class ReplyAwaiter {
public:
  ReplyAwaiter(BinaryMessenger* messenger, QString channel, QByteArray message);
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle);
  QByteArray await_resume() { return *reply_; }

private:
  BinaryMessenger* messenger_;
  QString channel_;
  QByteArray message_;
  std::shared_ptr<QByteArray> reply_;
};

class MethodChannel {
public:
  MethodChannel(BinaryMessenger* messenger, QString name);

  const QString& name() const { return name_; }
  BinaryMessenger* messenger() const { return messenger_; }

  void setMethodCallHandler(MethodCallHandler handler) const;

  // App side: awaits the answer. Throws PlatformException / MissingPluginException.
  QCoro::Task<QCborValue> invokeMethod(QString method, QCborValue args = {}) const;

private:
  BinaryMessenger* messenger_;
  QString name_;
};

}  // namespace engine

/*
 * Makes request and answer calls over a named channel. invokeMethod encodes the call, suspends
 * until the reply arrives and then returns the result or throws; on the other side
 * setMethodCallHandler decodes the call and hands the handler a MethodResult to answer with. An
 * empty reply stands for "not implemented" and becomes a MissingPluginException at the caller.
 */
#include "engine/method_channel.h"

namespace engine {

PlatformException::PlatformException(QString c, QString m, QCborValue d)
    : std::runtime_error(QStringLiteral("PlatformException(%1, %2)").arg(c, m).toStdString()),
      code(std::move(c)),
      message(std::move(m)),
      details(std::move(d)) {}

// The text names the method before the channel, so arg() takes them in the reverse of the
// parameter order. The base is built first, before c and m are moved into the members.
MissingPluginException::MissingPluginException(QString c, QString m)
    : std::runtime_error(QStringLiteral("MissingPluginException(No implementation found for method %1 on channel %2)")
                             .arg(m, c)
                             .toStdString()),
      channel(std::move(c)),
      method(std::move(m)) {}

MethodResult::MethodResult(BinaryReply reply) : reply_(std::move(reply)) {}

void MethodResult::success(const QCborValue& result) const {
  if (reply_) reply_(codec::encodeSuccess(result));
}

void MethodResult::error(const QString& code, const QString& message, const QCborValue& details) const {
  if (reply_) reply_(codec::encodeError(code, message, details));
}

void MethodResult::notImplemented() const {
  if (reply_) reply_(QByteArray());
}

ReplyAwaiter::ReplyAwaiter(BinaryMessenger* messenger, QString channel, QByteArray message)
    : messenger_(messenger),
      channel_(std::move(channel)),
      message_(std::move(message)),
      reply_(std::make_shared<QByteArray>()) {}

void ReplyAwaiter::await_suspend(std::coroutine_handle<> handle) {
  // The callback owns a share of the buffer, so storing the answer does not depend on the awaiter.
  // The answer must be stored before resume(), because the coroutine reads it as soon as it
  // continues.
  auto reply = reply_;
  messenger_->send(channel_, message_, [reply, handle](const QByteArray& answer) {
    *reply = answer;
    handle.resume();
  });
}

MethodChannel::MethodChannel(BinaryMessenger* messenger, QString name)
    : messenger_(messenger), name_(std::move(name)) {}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) const {
  if (!handler) {
    messenger_->setMessageHandler(name_, {});
    return;
  }
  messenger_->setMessageHandler(name_, [handler](const QByteArray& message, BinaryReply reply) {
    const auto call = codec::decodeMethodCall(message);
    // Takes over the reply before the check, so a malformed call is answered as well and its
    // caller is not left waiting.
    MethodResult result(std::move(reply));
    if (!call) {
      result.error(QStringLiteral("bad-call"), QStringLiteral("Malformed method call"));
      return;
    }
    handler(*call, result);
  });
}

QCoro::Task<QCborValue> MethodChannel::invokeMethod(QString method, QCborValue args) const {
  // A local copy, because the channel object may be gone by the time the coroutine resumes; after
  // the co_await only locals and parameters are used. What is thrown here reaches the caller when
  // it awaits the task.
  const QString channel = name_;
  if (!messenger_) throw MissingPluginException(channel, method);  // no engine attached
  const QByteArray message = codec::encodeMethodCall({method, args});
  const QByteArray reply = co_await ReplyAwaiter(messenger_, channel, message);
  if (reply.isEmpty()) throw MissingPluginException(channel, method);
  const auto envelope = codec::decodeEnvelope(reply);
  if (!envelope) throw PlatformException(QStringLiteral("bad-reply"), QStringLiteral("Malformed reply on ") + channel);
  if (!envelope->ok) throw PlatformException(envelope->code, envelope->message, envelope->details);
  co_return envelope->result;
}

}  // namespace engine

/*
 * Carries a stream of events over a named channel. The listening side sends "listen" and "cancel"
 * calls; the handling side answers them and pushes enveloped events back through an EventSink
 * under the same name, with an empty message marking the end. A flag shared by the stream handler
 * and its sinks decides whether a sink may still send.
 */
#include "engine/event_channel.h"

namespace engine {

EventSink::EventSink(BinaryMessenger* messenger, QString name, std::shared_ptr<bool> active)
    : messenger_(messenger), name_(std::move(name)), active_(std::move(active)) {}

void EventSink::success(const QCborValue& event) const {
  if (*active_) messenger_->send(name_, codec::encodeSuccess(event), {});
}

void EventSink::error(const QString& code, const QString& message, const QCborValue& details) const {
  if (*active_) messenger_->send(name_, codec::encodeError(code, message, details), {});
}

void EventSink::endOfStream() const {
  if (*active_) messenger_->send(name_, QByteArray(), {});
}

EventChannel::EventChannel(BinaryMessenger* messenger, QString name) : messenger_(messenger), name_(std::move(name)) {}

void EventChannel::setStreamHandler(StreamHandler handler) const {
  BinaryMessenger* messenger = messenger_;
  const QString name = name_;
  // Two levels of pointer: the outer one lets the handler's copies share and swap the current
  // flag, the inner one is the flag a sink holds. Clearing the inner flag silences the sinks
  // already handed out without touching those of a later listener.
  auto active = std::make_shared<std::shared_ptr<bool>>();
  messenger_->setMessageHandler(name_, [messenger, name, handler, active](const QByteArray& message,
                                                                          BinaryReply reply) {
    const auto call = codec::decodeMethodCall(message);
    if (!call) {
      reply(codec::encodeError(QStringLiteral("bad-call"), QStringLiteral("Malformed call")));
      return;
    }
    if (call->method == QLatin1String("listen")) {
      if (*active) **active = false;  // a new listener replaces the old one
      *active = std::make_shared<bool>(true);
      const QString refused =
          handler.onListen ? handler.onListen(call->args, EventSink(messenger, name, *active)) : QString();
      // An empty string accepts the listener. A refusal clears the flag, so a sink that onListen
      // kept can send nothing more.
      if (!refused.isEmpty()) {
        **active = false;
        reply(codec::encodeError(QStringLiteral("error"), refused));
      } else {
        reply(codec::encodeSuccess({}));
      }
    } else if (call->method == QLatin1String("cancel")) {
      if (*active) **active = false;
      if (handler.onCancel) handler.onCancel(call->args);
      reply(codec::encodeSuccess({}));
    } else {
      reply(QByteArray());
    }
  });
}

EventChannel::Subscription::Subscription(BinaryMessenger* messenger, QString name)
    : messenger_(messenger), name_(std::move(name)) {}

EventChannel::Subscription::~Subscription() {
  // The handler goes first: events still queued for this side then find none and are not passed to
  // the callbacks.
  messenger_->setMessageHandler(name_, {});
  messenger_->send(name_, codec::encodeMethodCall({QStringLiteral("cancel"), {}}), {});
}

std::unique_ptr<EventChannel::Subscription> EventChannel::listen(const QCborValue& args,
                                                                 StreamCallbacks callbacks) const {
  // Set before "listen" goes out, so an event sent from within onListen already finds its
  // receiver.
  messenger_->setMessageHandler(name_, [callbacks](const QByteArray& message, BinaryReply reply) {
    if (reply) reply(QByteArray());
    if (message.isEmpty()) {
      if (callbacks.onDone) callbacks.onDone();
      return;
    }
    const auto envelope = codec::decodeEnvelope(message);
    if (!envelope) return;
    if (envelope->ok) {
      if (callbacks.onEvent) callbacks.onEvent(envelope->result);
    } else if (callbacks.onError) {
      callbacks.onError(envelope->code, envelope->message);
    }
  });
  messenger_->send(name_, codec::encodeMethodCall({QStringLiteral("listen"), args}), {});
  return std::make_unique<Subscription>(messenger_, name_);
}

}  // namespace engine

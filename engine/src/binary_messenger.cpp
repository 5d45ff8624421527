/*
 * Joins a host endpoint and an app endpoint in one process, so that a message sent on one side
 * reaches the handler set on the other. Messages and replies both go through the application's
 * event queue, so a sender never runs the receiving handler inside its own call. The handler is
 * looked up at delivery, not at sending.
 */
#include "engine/binary_messenger.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace engine {

void postToUiThread(std::function<void()> fn) {
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

class EngineMessenger::Endpoint : public BinaryMessenger {
public:
  explicit Endpoint(std::shared_ptr<bool> alive) : alive_(std::move(alive)) {}
  Endpoint* peer = nullptr;
  QHash<QString, std::shared_ptr<BinaryMessageHandler>> handlers;

  void send(const QString& channel, const QByteArray& message, BinaryReply reply) override {
    // Held weakly so a queued message does not prolong the flag. Once the messenger is gone target
    // would dangle, so the message is dropped and its reply is not called.
    std::weak_ptr<bool> alive = alive_;
    Endpoint* target = peer;
    postToUiThread([alive, target, channel, message, reply]() {
      if (alive.expired()) return;
      auto it = target->handlers.constFind(channel);
      if (it == target->handlers.constEnd() || !*it) {
        if (reply) postToUiThread([reply]() { reply(QByteArray()); });
        return;
      }
      // Keep the handler alive while it runs even if it clears itself.
      std::shared_ptr<BinaryMessageHandler> handler = *it;
      // Shared by all copies of the answer callback, so a second answer through another copy is
      // ignored too.
      auto answered = std::make_shared<bool>(false);
      (*handler)(message, [reply, answered](const QByteArray& answer) {
        if (*answered) return;  // a reply is delivered at most once
        *answered = true;
        if (reply) postToUiThread([reply, answer]() { reply(answer); });
      });
    });
  }

  void setMessageHandler(const QString& channel, BinaryMessageHandler handler) override {
    if (handler)
      handlers.insert(channel, std::make_shared<BinaryMessageHandler>(std::move(handler)));
    else
      handlers.remove(channel);
  }

private:
  std::shared_ptr<bool> alive_;
};

EngineMessenger::EngineMessenger()
    : alive_(std::make_shared<bool>(true)),
      host_(std::make_unique<Endpoint>(alive_)),
      app_(std::make_unique<Endpoint>(alive_)) {
  host_->peer = app_.get();
  app_->peer = host_.get();
}

EngineMessenger::~EngineMessenger() = default;

BinaryMessenger& EngineMessenger::hostSide() { return *host_; }
BinaryMessenger& EngineMessenger::appSide() { return *app_; }

}  // namespace engine

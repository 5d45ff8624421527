#pragma once
// Named asynchronous message channels between the host and the application
// library. Both sides hold one endpoint of the same EngineMessenger: a message
// sent from one endpoint reaches the handler the other endpoint registered
// under that channel name. Replies are always delivered queued on the UI
// thread, never re-entrantly. A channel without a handler answers with an
// empty reply.
//
// The interface is deliberately free of QObject so it can be shared by two
// separately linked copies of this library (host and App) in one process.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>

namespace engine {

using BinaryReply = std::function<void(const QByteArray& reply)>;
using BinaryMessageHandler = std::function<void(const QByteArray& message, BinaryReply reply)>;

class BinaryMessenger {
public:
  virtual ~BinaryMessenger() = default;
  // Sends to the other side; `reply` (may be empty) runs later on the UI thread.
  virtual void send(const QString& channel, const QByteArray& message, BinaryReply reply) = 0;
  // Registers (or, with an empty handler, clears) the handler of this side.
  virtual void setMessageHandler(const QString& channel, BinaryMessageHandler handler) = 0;
};

class EngineMessenger {
public:
  EngineMessenger();
  ~EngineMessenger();
  EngineMessenger(const EngineMessenger&) = delete;
  EngineMessenger& operator=(const EngineMessenger&) = delete;

  BinaryMessenger& hostSide();
  BinaryMessenger& appSide();

private:
  class Endpoint;
  std::shared_ptr<bool> alive_;
  std::unique_ptr<Endpoint> host_;
  std::unique_ptr<Endpoint> app_;
};

// Runs `fn` on the UI thread's event loop, after the current event.
void postToUiThread(std::function<void()> fn);

}  // namespace engine

#pragma once
// Event channels: host-to-App event streams. The App side subscribes with the
// method call "listen" (and ends with "cancel") on the channel; the host then
// sends each event to the App endpoint under the same name as [0, event], an
// error as [1, code, message, details], and the end of the stream as an empty
// message.

#include "engine/binary_messenger.h"
#include "engine/message_codec.h"

#include <QCborValue>
#include <functional>
#include <memory>

namespace engine {

class EventSink {
public:
  EventSink(BinaryMessenger* messenger, QString name, std::shared_ptr<bool> active);
  void success(const QCborValue& event) const;
  void error(const QString& code, const QString& message, const QCborValue& details = {}) const;
  void endOfStream() const;
  bool active() const { return *active_; }

private:
  BinaryMessenger* messenger_;
  QString name_;
  std::shared_ptr<bool> active_;
};

struct StreamHandler {
  // Returns an error message to refuse the subscription, or an empty string.
  std::function<QString(const QCborValue& args, EventSink sink)> onListen;
  std::function<void(const QCborValue& args)> onCancel;
};

struct StreamCallbacks {
  std::function<void(const QCborValue& event)> onEvent;
  std::function<void(const QString& code, const QString& message)> onError;
  std::function<void()> onDone;
};

class EventChannel {
public:
  EventChannel(BinaryMessenger* messenger, QString name);

  // Host side.
  void setStreamHandler(StreamHandler handler) const;

  // App side: subscribes; destroying the returned handle cancels.
  class Subscription {
  public:
    Subscription(BinaryMessenger* messenger, QString name);
    ~Subscription();
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

  private:
    BinaryMessenger* messenger_;
    QString name_;
  };
  std::unique_ptr<Subscription> listen(const QCborValue& args, StreamCallbacks callbacks) const;

private:
  BinaryMessenger* messenger_;
  QString name_;
};

}  // namespace engine

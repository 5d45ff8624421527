#pragma once
// The cloud and support services name each call they make
// ("RestAuthSession::init", "CloudSyncService::syncSale", …). The program
// itself does nothing with the names: a test hands a listener to the app
// root's cloud clients (CloudClients::calls) to see which calls were made and
// in which order. UI thread only.

#include <QString>

class ServiceCallListener {
public:
  virtual ~ServiceCallListener() = default;
  virtual void called(const QString& call) = 0;
};

// Where a service notes its calls: nowhere by default. Copies note to the
// same listener, which outlives them.
class ServiceCalls {
public:
  ServiceCalls() = default;
  explicit ServiceCalls(ServiceCallListener* listener) : listener_(listener) {}

  void note(const QString& call) const {
    if (listener_) listener_->called(call);
  }

private:
  ServiceCallListener* listener_ = nullptr;
};

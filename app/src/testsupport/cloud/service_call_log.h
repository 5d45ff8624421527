#pragma once
// Records the calls the cloud and support services note, so a test sees what
// was called and in which order ("RestAuthSession::init", …). A test hands
// `handle()` to the cloud clients of its container (CloudClients::calls) or to
// a start-up (StartupOptions::serviceCalls), and keeps the log alive as long
// as they are. UI thread only.

#include "services/cloud/service_calls.h"

#include <QStringList>

class ServiceCallLog : public ServiceCallListener {
public:
  void called(const QString& call) override;

  QStringList calls() const { return calls_; }
  int count(const QString& call) const;
  void clear() { calls_.clear(); }
  ServiceCalls handle() { return ServiceCalls(this); }

private:
  QStringList calls_;
};

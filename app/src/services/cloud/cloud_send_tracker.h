#pragma once
// The register's cloud sends still in flight, which the exit waits for (at
// most 8 seconds). Copies share what they count; a wait or a send may
// outlive them. UI thread only.
//
//   const std::function<void()> release = sends.track();   // before the send
//   …
//   release();                                              // once it ended, however

#include "services/cloud/service_calls.h"

#include <QCoro/QCoroTask>
#include <functional>
#include <memory>

class CloudSendTracker {
public:
  // The flush notes itself to `calls`.
  explicit CloudSendTracker(ServiceCalls calls = {});

  // Counts one send in flight until the returned step runs (once).
  std::function<void()> track() const;
  // Waits at most 8 seconds for register sends still in flight. Never fails.
  QCoro::Task<void> flushPending() const;
  int pendingSends() const;

  struct State;

private:
  std::shared_ptr<State> state_;
};

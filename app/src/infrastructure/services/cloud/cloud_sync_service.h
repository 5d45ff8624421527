#pragma once
// Mirrors sales, voids, cash movements, openings and closing reports to the
// cloud document store. The exit waits for the register's sends still in
// flight; this form sends nothing, so there is never anything to wait for.

#include <QCoro/QCoroTask>

class CloudSyncService {
public:
  // Waits at most 8 seconds for register sends still in flight. Never fails.
  static QCoro::Task<void> flushPending();
  static int pendingSends() { return 0; }
};

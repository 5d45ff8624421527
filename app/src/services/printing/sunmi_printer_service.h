#pragma once
// The built-in thermal printer of a Sunmi terminal. Holds no state: every
// printer helper connects again before each ticket. Waits go through
// TimeSource::current(), so tests drive them on a virtual clock.

#include "base/platform/sunmi_channel.h"

#include <QCoro/QCoroTask>

class SunmiPrinterService {
public:
  static constexpr int kAttempts = 3;
  static constexpr qint64 kSettleMs = 1000;  // after binding, before initialising
  static constexpr qint64 kRetryMs = 2000;   // after a failed attempt

  // True once bound and initialised; false after three failed attempts. Never throws.
  static QCoro::Task<bool> initPrinter();
  // Feeds 3 lines, cuts and initialises again. Never throws.
  static QCoro::Task<void> finishAndCut();
  // The hardware test ticket. Never throws.
  static QCoro::Task<void> printTestTicket();
};

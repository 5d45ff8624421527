#pragma once
// A fixture's hold on the process-wide clock: installed for one scope and put
// back in the destructor, so a test that an ASSERT ends early leaves the next
// test on the clock it expects.
//
//   class MyTest : public ::testing::Test {
//    protected:
//     VirtualTimeSource time;
//     testing_support::ScopedClock clock{time};  // declared after `time`
//   };

#include "base/time/time_source.h"

namespace testing_support {

// Makes `source` TimeSource::current() for the scope; the previous one comes back after.
class ScopedClock {
public:
  explicit ScopedClock(TimeSource& source) : previous_(TimeSource::setCurrent(&source)) {}
  ~ScopedClock() { TimeSource::setCurrent(previous_); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

private:
  TimeSource* previous_;
};

}  // namespace testing_support

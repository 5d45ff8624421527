#pragma once
// The smoke run of a bench (TALLORA_BENCH_SMOKE=1, as ctest's bench-smoke label
// runs it): the same code over a tiny shop, one iteration of each case, so a
// bench that still builds but no longer runs fails CI within seconds. Its
// figures mean nothing.

#include <QtGlobal>

namespace bench_support {

inline bool smoke() {
  static const bool on = qEnvironmentVariableIntValue("TALLORA_BENCH_SMOKE") != 0;
  return on;
}

// `full` for a measurement, `tiny` in a smoke run.
template <class T>
T sized(T full, T tiny) {
  return smoke() ? tiny : full;
}

// Comparisons repeat their case and report the median, so one preemption on
// a busy machine does not decide them; a smoke run makes one.
inline int repetitions() { return smoke() ? 1 : 5; }

}  // namespace bench_support

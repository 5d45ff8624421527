#pragma once
// The system's light or dark appearance, read for the colour mode "system".
// Qt 6.4 has no colour-scheme query, so the platform palette is judged; tests
// fix the answer.
//
//   const bool dark = SystemAppearance::isDark();
//   SystemAppearance::setFixed(true);   // tests: a dark system until reset

#include <optional>

class SystemAppearance {
public:
  static bool isDark();
  // A fixed answer in place of the platform's; none goes back to the platform.
  static void setFixed(std::optional<bool> dark);
};

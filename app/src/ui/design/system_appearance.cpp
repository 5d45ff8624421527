/*
 * Answers from a process-wide fixed value when one is set, and otherwise asks systemPrefersDark()
 * on each call.
 */
#include "ui/design/system_appearance.h"

#include "ui/design/app_theme.h"

namespace {
std::optional<bool>& fixedSlot() {
  static std::optional<bool> fixed;
  return fixed;
}
}  // namespace

bool SystemAppearance::isDark() {
  if (fixedSlot()) return *fixedSlot();
  return systemPrefersDark();
}

void SystemAppearance::setFixed(std::optional<bool> dark) { fixedSlot() = dark; }

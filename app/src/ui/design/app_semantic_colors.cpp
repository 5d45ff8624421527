/*
 * Supplies the fixed light and dark sets, blends two sets channel by channel, and hands out the
 * set of the theme in force. The sets are built on first use and live until the process ends.
 */
#include "ui/design/app_semantic_colors.h"

#include "ui/design/app_theme.h"

#include <algorithm>
#include <cmath>

const AppSemanticColors& AppSemanticColors::light() {
  static const AppSemanticColors set{QColor::fromRgba(0xFF34A853), QColor::fromRgba(0xFFE8A33D),
                                     QColor::fromRgba(0xFF9AA0A6), QColor::fromRgba(0xFFFFFFFF),
                                     QColor::fromRgba(0x24000000), QColor::fromRgba(0x0D000000)};
  return set;
}

const AppSemanticColors& AppSemanticColors::dark() {
  static const AppSemanticColors set{QColor::fromRgba(0xFF4FC97B), QColor::fromRgba(0xFFF0B94E),
                                     QColor::fromRgba(0xFF8A8A8E), QColor::fromRgba(0xFF1C1C1E),
                                     QColor::fromRgba(0x24FFFFFF), QColor::fromRgba(0x14FFFFFF)};
  return set;
}

namespace {
// Rounds to the nearest step: red 52 to 79 at t 0.5 gives 65.5, hence 66. The clamp keeps each
// channel valid when t lies outside 0..1.
QColor mix(const QColor& a, const QColor& b, double t) {
  auto channel = [t](int x, int y) { return std::clamp(int(std::lround(x + (y - x) * t)), 0, 255); };
  return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()),
                channel(a.alpha(), b.alpha()));
}
}  // namespace

AppSemanticColors AppSemanticColors::lerp(const AppSemanticColors& other, double t) const {
  return AppSemanticColors{mix(success, other.success, t),   mix(warning, other.warning, t),
                           mix(muted, other.muted, t),       mix(surfaceRaised, other.surfaceRaised, t),
                           mix(hairline, other.hairline, t), mix(subtleFill, other.subtleFill, t)};
}

// The widget is ignored, as one theme serves all. The reference may point into the applied theme,
// so fetch it again after applyAppTheme.
const AppSemanticColors& semanticColors(const QWidget*) {
  const AppTheme* theme = AppTheme::applied();
  return theme ? theme->semantic : AppSemanticColors::light();
}

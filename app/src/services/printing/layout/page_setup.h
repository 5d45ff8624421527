#pragma once
// Page geometry in PDF points (1/72 in). A page with height 0 is a roll: it is
// as tall as its content, measured before anything is painted.

namespace doc {

inline constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr double mmToPt(double mm) { return mm * kPointsPerMm; }

inline constexpr double kA4Width = mmToPt(210);     // 595.28
inline constexpr double kA4Height = mmToPt(297);    // 841.89
inline constexpr double kRoll80Width = mmToPt(80);  // 226.77
inline constexpr double kRoll58Width = mmToPt(58);  // 164.41
inline constexpr double kRoll44Width = mmToPt(44);  // 124.72

struct Insets {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;

  static constexpr Insets all(double v) { return {v, v, v, v}; }
  static constexpr Insets symmetric(double horizontal, double vertical) {
    return {horizontal, vertical, horizontal, vertical};
  }
  constexpr double horizontal() const { return left + right; }
  constexpr double vertical() const { return top + bottom; }
};

struct PageSpec {
  double width = kA4Width;
  double height = kA4Height;  // 0: a roll, as tall as its content
  Insets margins = Insets::all(mmToPt(10));

  static constexpr PageSpec a4(Insets margins = Insets::all(mmToPt(10))) { return {kA4Width, kA4Height, margins}; }
  static constexpr PageSpec roll(double width, Insets margins) { return {width, 0, margins}; }
  static constexpr PageSpec rollMm(double widthMm, Insets margins) { return {mmToPt(widthMm), 0, margins}; }

  constexpr bool isRoll() const { return height <= 0; }
  constexpr double contentWidth() const { return width - margins.horizontal(); }
};

}  // namespace doc

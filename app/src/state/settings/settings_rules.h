#pragma once
// Rules of the settings pages that need no widgets: the hub's tiles with their
// locks, the hub's grid layout, the shifts switch of the cash page and the
// low-stock level typed on the inventory page.

#include "base/icons/app_icon.h"

#include <QList>
#include <QRgb>
#include <QString>
#include <optional>

struct AuthState;

// One tile of the settings hub.
struct SettingTile {
  QString title;
  AppIcon icon = AppIcon::settings;
  QString route;  // empty for the support tile, which acts instead
  QRgb accent = 0;
  bool locked = false;
  std::optional<QString> lockReason;
  bool opensSupport = false;
};

// The ten tiles in order, locked by the session's rights. The backup tile
// opens only for the user named exactly "admin".
QList<SettingTile> settingsTiles(const AuthState& auth);

// How the hub's grid lays out n tiles in an area W × H.
struct SettingsGridChoice {
  int columns = 3;
  double tileWidth = 0;  // 0 for the fallback; the grid then shares the width out
  double tileHeight = 58;
  bool fits = false;  // every row fits without scrolling
  double score = -1;
  double spacing = 12;
};

inline constexpr int kSettingsGridPadding = 8;
inline constexpr double kSettingsTileMinHeight = 58;
inline constexpr double kSettingsTileMinWidth = 140;

// Tries 2 to 6 columns with tiles at least 140 wide: a count whose rows all
// fit beats any that does not, then the larger smaller tile side wins, and on
// equal scores the fewer columns stay. None 140 wide: 3 columns, 58 high,
// scrolling. Where the height bounds cross (1.05 × width below 58), 58 wins.
SettingsGridChoice chooseSettingsGrid(int n, double width, double height);

// What switching shifts to `value` does, given what the register holds.
enum class ShiftsSwitchOutcome { store, refuseOpenRegister, refuseOpenShift };
ShiftsSwitchOutcome decideShiftsSwitch(bool value, bool registerOpen, bool shiftOpen);

// The low-stock level typed in the inventory page: trimmed, an optional sign
// and digits give the number; anything else (empty, "5.5", "abc") gives none.
std::optional<int> parseLowStockThreshold(const QString& text);

// The settings pages' widget-free rules: the hub's grid layout, the tiles'
// locks, the shifts switch and the typed low-stock level.

#include "state/access/auth_provider.h"
#include "state/settings/settings_rules.h"

#include <gtest/gtest.h>

namespace {

// Each row gives a tile count and the width and height available, then the columns, fit and height
// expected. The heights work out as (h - 16 - gaps) / rows: 10 tiles in 4 columns make 3 rows, so
// 616 gives (616 - 16 - 2 × 18) / 3 = 188 and 216 gives (216 - 16 - 2 × 12) / 3 = 58.67. Where the
// result would fall below 58, the tile stays 58 high and the choice doesn't fit.
TEST(SettingsGridLayout, ChoosesByFitThenSmallerSideThenFewerColumns) {
  struct Case {
    const char* what;
    int n;
    double w, h;
    int columns;
    bool fits;
    double tileHeight;
  };
  const Case cases[] = {
      // Every count fits: 4 columns give the largest smaller side (236.5 × 188).
      {"larger smaller side wins", 10, 1016, 616, 4, true, 188},
      // Only 4 columns fit (rows of 58.7); 2 and 3 columns have wider tiles but scroll.
      {"a fitting count beats wider ones", 10, 616, 216, 4, true, 58.0 + 2.0 / 3},
      // 2 and 3 columns both score 58 (58 high, not fitting): the fewer stay.
      {"ties keep fewer columns", 10, 516, 216, 2, false, 58},
      // No count gives tiles 140 wide.
      {"too narrow: fallback", 10, 300, 900, 3, false, 58},
      // So narrow that 1.05 × width is below 58 for every count: the fallback's 58.
      {"crossing bounds", 10, 100, 100, 3, false, 58},
  };
  for (const Case& c : cases) {
    const SettingsGridChoice g = chooseSettingsGrid(c.n, c.w, c.h);
    EXPECT_EQ(g.columns, c.columns) << c.what;
    EXPECT_EQ(g.fits, c.fits) << c.what;
    // The tolerance is for 58 + 2/3, which a double can't hold exactly.
    EXPECT_NEAR(g.tileHeight, c.tileHeight, 0.01) << c.what;
  }
  // The fallback has no tile width of its own; a chosen count has at least 140.
  EXPECT_EQ(chooseSettingsGrid(10, 300, 900).tileWidth, 0);
  EXPECT_GE(chooseSettingsGrid(10, 616, 216).tileWidth, kSettingsTileMinWidth);
  // The gap follows the available size, 18 for the large area and 12 for the small one, and the
  // heights above depend on it.
  EXPECT_EQ(chooseSettingsGrid(10, 1016, 616).spacing, 18);
  EXPECT_EQ(chooseSettingsGrid(10, 616, 216).spacing, 12);
}

// Without a name currentUser stays unset, which is how "nobody signed in" is built. The keys are
// stored either way.
AuthState signedIn(std::optional<QString> name, QStringList keys = {}) {
  AuthState s;
  if (name) {
    UserModel u;
    u.id = 7;
    u.username = *name;
    s.currentUser = u;
  }
  s.permissions = std::move(keys);
  return s;
}

// "Admin" with no keys opens the tiles that ask for a right, but the backup tile compares the name
// letter for letter, so it stays locked for anything except "admin".
TEST(SettingsTiles, LocksFollowRightsAndTheBackupTileWantsExactlyAdmin) {
  const QStringList order = {"Ajustes Generales",   "Interfaz",  "Facturación", "Caja",     "Inventario", "Usuarios",
                             "Copias de seguridad", "App Móvil", "Soporte",     "Acerca de"};
  struct Case {
    const char* what;
    AuthState auth;
    QStringList locked;
  };
  const Case cases[] = {
      {"exact admin", signedIn(QStringLiteral("admin")), {}},
      {"Admin passes can but not the backup tile", signedIn(QStringLiteral("Admin")), {"Copias de seguridad"}},
      {"seller with register rights",
       signedIn(QStringLiteral("ana"), {"caja.ver_cierres"}),
       {"Facturación", "Inventario", "Usuarios", "Copias de seguridad"}},
      {"nobody signed in",
       signedIn(std::nullopt),
       {"Facturación", "Caja", "Inventario", "Usuarios", "Copias de seguridad"}},
  };
  for (const Case& c : cases) {
    const QList<SettingTile> tiles = settingsTiles(c.auth);
    QStringList titles, locked;
    for (const SettingTile& t : tiles) {
      titles << t.title;
      if (t.locked) locked << t.title;
      // A reason is expected only on a locked "Usuarios" tile; other locked tiles carry none.
      EXPECT_EQ(t.lockReason.has_value(), t.locked && t.title == QLatin1String("Usuarios")) << c.what;
    }
    EXPECT_EQ(titles, order) << c.what;
    EXPECT_EQ(locked, c.locked) << c.what;
  }
  // A seller without keys has "Usuarios" locked. The indexes follow the order list above: 2 is
  // "Facturación", 5 "Usuarios" and 8 "Soporte", which opens support instead of a route.
  const QList<SettingTile> seller = settingsTiles(signedIn(QStringLiteral("ana")));
  EXPECT_EQ(seller[5].lockReason, QStringLiteral("Sin permisos para gestionar usuarios"));
  EXPECT_TRUE(seller[8].opensSupport);
  EXPECT_TRUE(seller[8].route.isEmpty());
  EXPECT_EQ(seller[2].route, QStringLiteral("/ajustes/facturacion"));
}

// The value is the state asked for. Switching on is refused while the register is open, with or
// without a shift; switching off is refused only when a shift is open.
TEST(SettingsRules, ShiftsSwitchRefusesOnlyWhatTheRegisterForbids) {
  struct Case {
    bool value, registerOpen, shiftOpen;
    ShiftsSwitchOutcome outcome;
  };
  const Case cases[] = {
      {true, true, false, ShiftsSwitchOutcome::refuseOpenRegister},
      {true, true, true, ShiftsSwitchOutcome::refuseOpenRegister},
      {true, false, false, ShiftsSwitchOutcome::store},
      {false, true, true, ShiftsSwitchOutcome::refuseOpenShift},
      {false, true, false, ShiftsSwitchOutcome::store},  // register open, no shift: off allowed
      {false, false, false, ShiftsSwitchOutcome::store},
  };
  for (const Case& c : cases)
    EXPECT_EQ(decideShiftsSwitch(c.value, c.registerOpen, c.shiftOpen), c.outcome)
        << c.value << c.registerOpen << c.shiftOpen;
}

// The whole text must be one int once outer spaces are trimmed, so "5a", "5.5" and "1,000" give
// none instead of 5 or 1. 99999999999 is above the int maximum of 2147483647. Zero and negative
// levels come back as typed, distinct from none.
TEST(SettingsRules, LowStockLevelIsAWholeNumberOrNone) {
  struct Case {
    const char* text;
    std::optional<int> level;
  };
  const Case cases[] = {{"5", 5},
                        {"0", 0},
                        {" 12 ", 12},
                        {"-3", -3},
                        {"+4", 4},
                        {"", std::nullopt},
                        {"   ", std::nullopt},
                        {"5.5", std::nullopt},
                        {"abc", std::nullopt},
                        {"5a", std::nullopt},
                        {"1,000", std::nullopt},
                        {"99999999999", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(parseLowStockThreshold(QString::fromUtf8(c.text)), c.level) << c.text;
}

}  // namespace

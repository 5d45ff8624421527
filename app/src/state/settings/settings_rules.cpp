/*
 * Decides what the settings screens show and accept, as functions of their arguments with no
 * stored state. The tiles depend on the user's permissions, the grid on the tile count and the
 * space, the shifts switch on what is open, and the threshold on the typed text.
 */
#include "state/settings/settings_rules.h"

#include "state/access/auth_provider.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

QList<SettingTile> settingsTiles(const AuthState& auth) {
  // An exact, case-sensitive match on the username, not a permission; without a current user it is
  // false.
  const bool exactAdmin = auth.currentUser && auth.currentUser->username == QLatin1String("admin");
  auto tile = [](QString title, AppIcon icon, QString route, QRgb accent) {
    SettingTile t;
    t.title = std::move(title);
    t.icon = icon;
    t.route = std::move(route);
    t.accent = accent;
    return t;
  };
  auto lockedUnless = [](SettingTile t, bool open) {
    t.locked = !open;
    return t;
  };
  SettingTile users =
      lockedUnless(tile(QStringLiteral("Usuarios"), AppIcon::people, QStringLiteral("/ajustes/usuarios"), 0xFF3B82F6),
                   auth.can(QStringLiteral("usuarios.ver")));
  // Of the tiles that can be locked, only this one gets a reason text.
  if (users.locked) users.lockReason = QStringLiteral("Sin permisos para gestionar usuarios");
  // Has an empty route; opensSupport marks what it does instead.
  SettingTile support = tile(QStringLiteral("Soporte"), AppIcon::help, QString(), 0xFF10B981);
  support.opensSupport = true;
  // Locked tiles stay in the list, so there are ten entries for every user.
  return {
      tile(QStringLiteral("Ajustes Generales"), AppIcon::tune, QStringLiteral("/ajustes/generales"), 0xFF7B61FF),
      tile(QStringLiteral("Interfaz"), AppIcon::palette, QStringLiteral("/ajustes/interfaz"), 0xFFD6558B),
      lockedUnless(tile(QStringLiteral("Facturación"), AppIcon::print, QStringLiteral("/ajustes/facturacion"),
                        0xFF2E86DE),
                   auth.can(QStringLiteral("configuracion.ver"))),
      lockedUnless(tile(QStringLiteral("Caja"), AppIcon::pointOfSale, QStringLiteral("/ajustes/caja"), 0xFF16A085),
                   auth.can(QStringLiteral("caja.ver_cierres"))),
      lockedUnless(tile(QStringLiteral("Inventario"), AppIcon::inventory, QStringLiteral("/ajustes/inventario"),
                        0xFFE2703A),
                   auth.can(QStringLiteral("inventario.ajustar"))),
      users,
      lockedUnless(tile(QStringLiteral("Copias de seguridad"), AppIcon::backup, QStringLiteral("/ajustes/respaldo"),
                        0xFF7C8C3E),
                   exactAdmin),
      tile(QStringLiteral("App Móvil"), AppIcon::smartphone, QStringLiteral("/ajustes/app-movil"), 0xFF0EA5E9),
      support,
      tile(QStringLiteral("Acerca de"), AppIcon::info, QStringLiteral("/ajustes/acerca-de"), 0xFF4A5568),
  };
}

SettingsGridChoice chooseSettingsGrid(int n, double width, double height) {
  const double w = width - 2 * kSettingsGridPadding;
  const double s = w >= 700 ? 18 : 12;
  SettingsGridChoice best;
  best.spacing = s;
  for (int c = 2; c <= 6; ++c) {
    // Rounds up: 10 tiles in 4 columns give 13 / 4 = 3 rows. The minimum of 1 keeps the height
    // division below valid when n is 0.
    const int r = std::max(1, (n + c - 1) / c);
    const double tw = (w - (c - 1) * s) / c;
    const double fh = (height - 2 * kSettingsGridPadding - (r - 1) * s) / r;
    // The height is at most 1.05 times the width but never under the minimum, even when the rows
    // then exceed the available height.
    const double th = std::max(kSettingsTileMinHeight, std::min(fh, 1.05 * tw));
    const bool fits = fh >= kSettingsTileMinHeight;
    const double score = (fits ? 1000 : 0) + std::min(tw, th);
    // The 1000 puts layouts that fit ahead; among those, the larger short side wins and a tie
    // keeps fewer columns. If no count reaches the minimum width, the default choice is returned
    // with only the spacing set.
    if (score > best.score && tw >= kSettingsTileMinWidth) best = SettingsGridChoice{c, tw, th, fits, score, s};
  }
  return best;
}

// Turning shifts on looks only at the register, turning them off only at the open shift.
ShiftsSwitchOutcome decideShiftsSwitch(bool value, bool registerOpen, bool shiftOpen) {
  if (value && registerOpen) return ShiftsSwitchOutcome::refuseOpenRegister;
  if (value || !shiftOpen) return ShiftsSwitchOutcome::store;
  return ShiftsSwitchOutcome::refuseOpenShift;
}

// " 12 " gives 12 and "-3" gives -3, as the sign is not restricted; "2.5" and blank text both give
// none.
std::optional<int> parseLowStockThreshold(const QString& text) {
  static const QRegularExpression wholeNumber(QStringLiteral("^[+-]?[0-9]+$"));
  const QString t = text.trimmed();
  if (!wholeNumber.match(t).hasMatch()) return std::nullopt;
  bool ok = false;
  const int value = t.toInt(&ok);
  // Digits alone are not enough: "99999999999" matches the pattern but overflows int.
  if (!ok) return std::nullopt;
  return value;
}

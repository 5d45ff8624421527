/*
 * Holds the fixed list of colour styles and turns one of them into a full colour scheme. A scheme
 * starts from the generated row matching the style's id and the wanted brightness, which
 * fromRoles() unpacks by position. The style's own colours are then written over it, so they win
 * over the row. The styles live in a function-local static, so references returned by all() and
 * byId() stay valid until the program ends.
 */
#include "ui/design/app_theme_style.h"

#include <array>

namespace {

// Raw scheme rows as generated from the seeds (see tools/theme_gen).
struct GeneratedScheme {
  const char* id;
  bool dark;
  std::array<QRgb, 34> roles;
};

const GeneratedScheme kGenerated[] = {
#include "ui/design/generated_color_schemes.inc"
};

// Maps by position alone: r[0] becomes primary, r[1] onPrimary, r[33] surfaceTint. The
// static_assert below checks the count, not the order, so a reordering here must be matched in the
// generated rows.
AppColorScheme fromRoles(const std::array<QRgb, 34>& r, Brightness brightness) {
  AppColorScheme s;
  s.brightness = brightness;
  QColor* fields[] = {
      &s.primary,
      &s.onPrimary,
      &s.primaryContainer,
      &s.onPrimaryContainer,
      &s.secondary,
      &s.onSecondary,
      &s.secondaryContainer,
      &s.onSecondaryContainer,
      &s.tertiary,
      &s.onTertiary,
      &s.tertiaryContainer,
      &s.onTertiaryContainer,
      &s.error,
      &s.onError,
      &s.errorContainer,
      &s.onErrorContainer,
      &s.surface,
      &s.onSurface,
      &s.surfaceDim,
      &s.surfaceBright,
      &s.surfaceContainerLowest,
      &s.surfaceContainerLow,
      &s.surfaceContainer,
      &s.surfaceContainerHigh,
      &s.surfaceContainerHighest,
      &s.onSurfaceVariant,
      &s.outline,
      &s.outlineVariant,
      &s.shadow,
      &s.scrim,
      &s.inverseSurface,
      &s.onInverseSurface,
      &s.inversePrimary,
      &s.surfaceTint,
  };
  static_assert(sizeof(fields) / sizeof(fields[0]) == 34);
  for (std::size_t i = 0; i < r.size(); ++i) *fields[i] = QColor::fromRgba(r[i]);
  return s;
}

}  // namespace

const std::vector<AppThemeStyle>& AppThemeStyle::all() {
  // Colours are written alpha first: 0xFF7B61FF is opaque with red 7B, green 61, blue FF. The
  // first entry doubles as the fallback of byId(), so it has to stay the style that defaultId()
  // names.
  static const std::vector<AppThemeStyle> styles = {
      {QStringLiteral("purpura_clasico"), QStringLiteral("Púrpura Clásico"), 0xFF7B61FF, 0xFF8A7BC8, 0xFFFFFFFF,
       0xFF151515},
      {QStringLiteral("purpura_menta"), QStringLiteral("Menta"), 0xFF16A085, 0xFF6FB99A, 0xFFFAFBF9, 0xFF131A17},
      {QStringLiteral("purpura_durazno"), QStringLiteral("Durazno"), 0xFFE2703A, 0xFFE0977A, 0xFFFDF9F7, 0xFF1A1512},
      {QStringLiteral("purpura_cielo"), QStringLiteral("Cielo"), 0xFF2E86DE, 0xFF6FA3D8, 0xFFF8FAFC, 0xFF121620},
      {QStringLiteral("purpura_rosa"), QStringLiteral("Rosa"), 0xFFD6558B, 0xFFD989A8, 0xFFFDF8FA, 0xFF1A1317},
      {QStringLiteral("purpura_oliva"), QStringLiteral("Oliva"), 0xFF7C8C3E, 0xFF9AA85C, 0xFFFAFAF5, 0xFF16170F},
      {QStringLiteral("purpura_grafito"), QStringLiteral("Grafito"), 0xFF4A5568, 0xFF8C93A6, 0xFFF7F7F9, 0xFF121214},
  };
  return styles;
}

const QString& AppThemeStyle::defaultId() {
  static const QString id = QStringLiteral("purpura_clasico");
  return id;
}

const AppThemeStyle& AppThemeStyle::byId(const QString& id) {
  for (const auto& style : all()) {
    if (style.id == id) return style;
  }
  return all().front();
}

AppColorScheme AppThemeStyle::colorScheme(Brightness brightness) const {
  const bool dark = brightness == Brightness::dark;
  AppColorScheme scheme;
  for (const auto& g : kGenerated) {
    if (id == QLatin1String(g.id) && g.dark == dark) {
      scheme = fromRoles(g.roles, brightness);
      break;
    }
  }
  // Set again for the case where no row matched; the roles not assigned below then keep the
  // defaults of AppColorScheme.
  scheme.brightness = brightness;
  scheme.primary = QColor::fromRgba(seed);
  scheme.secondary = QColor::fromRgba(secondary);
  scheme.tertiary = QColor::fromRgba(secondary);
  scheme.surface = QColor::fromRgba(dark ? darkSurface : lightSurface);
  scheme.surfaceTint = QColor::fromRgba(seed);
  return scheme;
}

#pragma once
// The look of the whole interface: one theme per brightness built from a style
// of the catalogue, applied to the application as a palette plus a generated
// style sheet.
//
//   const AppTheme& t = AppTheme::current();      // the applied theme (light default)
//   painter.setBrush(t.scheme.primary);
//   label->setProperty("textRole", "titleLarge"); // styled by the sheet
//   button->setProperty("variant", "secondary");

#include "ui/design/app_color_scheme.h"
#include "ui/design/app_semantic_colors.h"
#include "ui/design/app_theme_style.h"
#include "ui/design/design_scale.h"
#include "base/state/provider.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QPointF>
#include <QString>
#include <optional>

// `c` with its opacity set to `opacity` (0..1).
QColor withAlpha(const QColor& c, qreal opacity);

struct AppTextStyle {
  qreal size = 14;   // design pixels
  int weight = 400;  // 100..900
  qreal height = 1.4;
  QColor color;

  // The font at `scale`.
  QFont font(const DesignScale& scale) const;
};

struct AppTypography {
  AppTextStyle displayLarge, displayMedium, displaySmall;
  AppTextStyle headlineLarge, headlineMedium, headlineSmall;
  AppTextStyle titleLarge, titleMedium, titleSmall;
  AppTextStyle bodyLarge, bodyMedium, bodySmall;
  AppTextStyle labelLarge, labelMedium, labelSmall;

  static AppTypography build(const QColor& main, const QColor& secondary, const QColor& muted);
  // By role name ("titleLarge", "bodyMedium", ...); bodyMedium for an unknown name.
  const AppTextStyle& byRole(const QString& role) const;
};

// Corner radii (design pixels), the same on all four corners.
struct AppRadius {
  static constexpr qreal brSm = 8;
  static constexpr qreal brButtonSm = 10;
  static constexpr qreal brControl = 12;
  static constexpr qreal brCard = 16;
  static constexpr qreal brSheet = 24;
};

struct AppShadow {
  QColor color;
  QPointF offset;
  qreal blur = 0;
};

struct AppShadows {
  static AppShadow card(bool dark);
  static AppShadow elevated(bool dark);
};

struct AppTheme {
  Brightness brightness = Brightness::light;
  QString styleId;
  AppColorScheme scheme;
  AppSemanticColors semantic;
  AppTypography text;

  bool isDark() const { return brightness == Brightness::dark; }
  QColor pageBackground() const { return scheme.surface; }
  QColor onSurfaceAt(qreal opacity) const;

  QPalette palette() const;
  // The style sheet of the components, with sizes at `scale`.
  QString styleSheet(const DesignScale& scale) const;

  // The theme last applied with applyAppTheme (the light "purpura_clasico" theme
  // before that).
  static const AppTheme& current();
  static const AppTheme* applied();
};

AppTheme buildAppTheme(const AppThemeStyle& style, Brightness brightness);

enum class AppThemeMode { light, dark, system };
// "dark" and "system" exactly; anything else is light.
AppThemeMode appThemeModeFromText(const QString& text);

struct AppThemeBundle {
  AppTheme light;
  AppTheme dark;
  AppThemeMode mode = AppThemeMode::light;

  const AppTheme& resolve(bool systemIsDark) const;
};

// Missing values (settings not loaded) give "purpura_clasico" in light mode.
AppThemeBundle buildAppThemeBundle(const std::optional<QString>& styleId, const std::optional<QString>& modeText);

// The bundle the application root applies; rebuilt when the appearance settings change.
extern const Provider<AppThemeBundle> appThemeProvider;

// Palette, font and style sheet of `theme` on the whole application, sized at
// `scale` (the one of the root that applies them). Like Qt's own style they are
// process-wide: the last root to apply them sets them for every window.
void applyAppTheme(const AppTheme& theme, const DesignScale& scale);
// Whether the system prefers a dark look (for the "system" mode).
bool systemPrefersDark();

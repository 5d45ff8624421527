// The theme catalogue: style lookup with its fallback, the colour schemes and
// their replaced roles, semantic colours, modes, and the design scale.

#include "ui/design/app_theme.h"
#include "ui/design/design_scale.h"

#include <QApplication>
#include <QLabel>
#include <gtest/gtest.h>

namespace {

// Packs a colour as 0xAARRGGBB so it compares with hex literals and with the numbers a style
// stores. The alpha sits in the top byte, so an opaque colour needs its leading FF in the expected
// value. QColor's own == would also compare the colour spec and the 16-bit channels.
QRgb argb(const QColor& c) { return c.rgba(); }

TEST(ThemeCatalogueTest, SevenStylesInOrderAndLookupFallsBackToPurpuraClasico) {
  const auto& all = AppThemeStyle::all();
  // An ASSERT because the loop below indexes ids by all.size(): an eighth style would read past
  // the array.
  ASSERT_EQ(all.size(), 7u);
  const char* ids[] = {"purpura_clasico", "purpura_menta", "purpura_durazno", "purpura_cielo",
                       "purpura_rosa",    "purpura_oliva", "purpura_grafito"};
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i].id, QLatin1String(ids[i]));
    // Compares addresses: the lookup must hand out the catalogue's own entry, not a copy. Two
    // styles with one id would fail here too, since one address can't answer for both.
    EXPECT_EQ(&AppThemeStyle::byId(all[i].id), &all[i]);
  }
  EXPECT_EQ(all[0].label, QStringLiteral("Púrpura Clásico"));

  // A null string, an unknown name, another case and a leading space: the match is exact, with no
  // trimming or case folding, and a miss gives the first style instead of an error.
  for (const QString& unknown :
       {QString(), QStringLiteral("azul"), QStringLiteral("Purpura_Menta"), QStringLiteral(" purpura_menta")}) {
    EXPECT_EQ(AppThemeStyle::byId(unknown).id, "purpura_clasico") << unknown.toStdString();
  }
}

TEST(ThemeCatalogueTest, SchemesReplacePrimarySecondaryTertiarySurfaceAndTint) {
  for (const auto& style : AppThemeStyle::all()) {
    for (Brightness b : {Brightness::light, Brightness::dark}) {
      const AppColorScheme s = style.colorScheme(b);
      SCOPED_TRACE(style.id.toStdString() + (b == Brightness::dark ? " dark" : " light"));
      EXPECT_EQ(argb(s.primary), style.seed);
      EXPECT_EQ(argb(s.surfaceTint), style.seed);
      EXPECT_EQ(argb(s.secondary), style.secondary);
      // Secondary and tertiary come from the same style field, so a style can't set them apart.
      EXPECT_EQ(argb(s.tertiary), style.secondary);
      EXPECT_EQ(argb(s.surface), b == Brightness::dark ? style.darkSurface : style.lightSurface);
      // The generated roles are there for every style and brightness.
      ASSERT_TRUE(s.onSurface.isValid());
      ASSERT_TRUE(s.error.isValid());
      EXPECT_EQ(s.onSurface.alpha(), 255);
      // On-colours contrast with their colour in the direction of the brightness.
      if (b == Brightness::dark) {
        // lightness() runs from 0 to 255. Text must be above 150 on dark and below 100 on light,
        // so a middle grey passes neither.
        EXPECT_GT(s.onSurface.lightness(), 150);
      } else {
        EXPECT_LT(s.onSurface.lightness(), 100);
      }
    }
  }
  // Standard tonal-spot error roles.
  EXPECT_EQ(argb(AppThemeStyle::byId("purpura_menta").colorScheme(Brightness::light).error), 0xFFBA1A1Au);
  EXPECT_EQ(argb(AppThemeStyle::byId("purpura_menta").colorScheme(Brightness::dark).error), 0xFFFFB4ABu);
}

TEST(ThemeCatalogueTest, DarkGrafitoPageAndCardColours) {
  const AppTheme theme = buildAppTheme(AppThemeStyle::byId("purpura_grafito"), Brightness::dark);
  EXPECT_EQ(argb(theme.pageBackground()), 0xFF121214u);
  EXPECT_EQ(argb(theme.semantic.surfaceRaised), 0xFF1C1C1Eu);
  // The hairline is translucent white: 0x24 is 36 of 255, about 14 %, so what lies beneath shows
  // through.
  EXPECT_EQ(argb(theme.semantic.hairline), 0x24FFFFFFu);
  EXPECT_EQ(theme.text.titleLarge.size, 22);
  EXPECT_EQ(theme.text.titleLarge.weight, 600);
  EXPECT_EQ(argb(theme.text.labelSmall.color), argb(AppSemanticColors::dark().muted));
  // The tolerance absorbs channel rounding: 0.68 of 255 is 173.4, and 173 / 255 is 0.678.
  EXPECT_NEAR(theme.text.bodySmall.color.alphaF(), 0.68, 0.01);
}

TEST(ThemeCatalogueTest, ModesAndBundles) {
  EXPECT_EQ(appThemeModeFromText("dark"), AppThemeMode::dark);
  EXPECT_EQ(appThemeModeFromText("system"), AppThemeMode::system);
  // Matching is case-sensitive, so "Dark" and "SYSTEM" give light just as an empty or foreign word
  // does.
  for (const char* other : {"Dark", "light", "", "SYSTEM", "oscuro"}) {
    EXPECT_EQ(appThemeModeFromText(QString::fromLatin1(other)), AppThemeMode::light) << other;
  }

  // With neither setting given the bundle is still complete: light mode and the first style.
  const AppThemeBundle unloaded = buildAppThemeBundle(std::nullopt, std::nullopt);
  EXPECT_EQ(unloaded.mode, AppThemeMode::light);
  EXPECT_EQ(unloaded.light.styleId, "purpura_clasico");

  // A style change changes both themes; the mode picks one.
  const AppThemeBundle rosa = buildAppThemeBundle(QStringLiteral("purpura_rosa"), QStringLiteral("system"));
  EXPECT_EQ(rosa.light.styleId, "purpura_rosa");
  EXPECT_EQ(rosa.dark.styleId, "purpura_rosa");
  // In system mode the argument decides. resolve() returns a reference to the bundle's own member,
  // so the bundle must outlive the result.
  EXPECT_EQ(&rosa.resolve(true), &rosa.dark);
  EXPECT_EQ(&rosa.resolve(false), &rosa.light);
  const AppThemeBundle unknown = buildAppThemeBundle(QStringLiteral("nada"), QStringLiteral("dark"));
  EXPECT_EQ(unknown.dark.styleId, "purpura_clasico");
  // An unknown style falls back but leaves the mode alone, and a fixed dark mode ignores the false
  // passed here.
  EXPECT_EQ(&unknown.resolve(false), &unknown.dark);
}

TEST(ThemeCatalogueTest, SemanticColoursInterpolate) {
  const auto& light = AppSemanticColors::light();
  const auto& dark = AppSemanticColors::dark();
  // Both ends must be exact, with no rounding drift, or a finished transition would differ from
  // the target colours.
  EXPECT_EQ(light.lerp(dark, 0.0), light);
  EXPECT_EQ(light.lerp(dark, 1.0), dark);
  const auto mid = light.lerp(dark, 0.5);
  // Half way between 255 and 0x1C (28) is 141.5. The added 1 rounds it up to 142, where a
  // truncating blend would give 141.
  EXPECT_EQ(mid.surfaceRaised.red(), (255 + 0x1C + 1) / 2);
  EXPECT_EQ(mid.hairline.alpha(), 0x24);
}

TEST(ThemeCatalogueTest, AppliedThemeIsWhatWidgetsRead) {
  const AppTheme dark = buildAppTheme(AppThemeStyle::byId("purpura_cielo"), Brightness::dark);
  applyAppTheme(dark, DesignScale());
  EXPECT_EQ(AppTheme::current().styleId, "purpura_cielo");
  EXPECT_EQ(semanticColors(), AppSemanticColors::dark());
  EXPECT_EQ(argb(QApplication::palette().color(QPalette::Window)), 0xFF121620u);
  EXPECT_TRUE(qApp->styleSheet().contains(QStringLiteral("QPushButton[variant=\"primary\"]")));
  // The applied theme is process-wide state, so without this call later tests would start under
  // the dark one.
  applyAppTheme(buildAppTheme(AppThemeStyle::byId("purpura_clasico"), Brightness::light), DesignScale());
  EXPECT_EQ(semanticColors(), AppSemanticColors::light());
}

TEST(ThemeCatalogueTest, TheSameLookAppliedAgainLeavesEveryWidgetAlone) {
  // Restyling the application reaches every widget of the window: a resize
  // whose rounded figures are the same, or the same look again, must not.
  const AppTheme light = buildAppTheme(AppThemeStyle::byId("purpura_clasico"), Brightness::light);
  // Puts the look in force first, so the call after the filter is a true repeat whatever an
  // earlier test left applied.
  applyAppTheme(light, DesignScale());
  QWidget window;
  auto* label = new QLabel(QStringLiteral("Ventas"), &window);
  // Showing polishes the widgets, which may itself send style events. It comes before the filter
  // is installed so that they aren't counted.
  window.show();
  struct Restyles : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      switch (e->type()) {
        case QEvent::StyleChange:
        case QEvent::FontChange:
        case QEvent::PaletteChange:
        case QEvent::ApplicationFontChange:
        case QEvent::ApplicationPaletteChange:
          ++count;
          break;
        default:
          break;
      }
      // Returning false lets each event go on to the label; the filter only counts.
      return false;
    }
  } restyles;
  label->installEventFilter(&restyles);
  applyAppTheme(light, DesignScale());
  EXPECT_EQ(restyles.count, 0);
  applyAppTheme(buildAppTheme(AppThemeStyle::byId("purpura_cielo"), Brightness::dark), DesignScale());
  // The control: a different look does reach the label, so the zero above is not the result of a
  // deaf filter.
  EXPECT_GT(restyles.count, 0);
  EXPECT_EQ(argb(QApplication::palette().color(QPalette::Window)), 0xFF121620u);
  applyAppTheme(light, DesignScale());
  EXPECT_EQ(AppTheme::current().styleId, "purpura_clasico");
}

TEST(DesignScaleTest, WidthsHeightsFontsAndRadiiScaleFromTheDesignSize) {
  DesignScale scale;
  EXPECT_DOUBLE_EQ(scale.w(100), 100);  // the design size until told otherwise
  // 2880 over a design width of 1440 is a factor of 2, and 1350 over a height of 900 is 1.5. Fonts
  // follow the width (15 gives 30), radii the smaller factor (16 gives 24).
  EXPECT_TRUE(scale.setWindowSize(QSize(2880, 1350)));
  EXPECT_DOUBLE_EQ(scale.w(100), 200);
  EXPECT_DOUBLE_EQ(scale.h(100), 150);
  EXPECT_DOUBLE_EQ(scale.sp(15), 30);
  EXPECT_DOUBLE_EQ(scale.r(16), 24);  // the smaller factor
  // The result tells whether the scale changed: the same size again, or one with a zero side,
  // gives false.
  EXPECT_FALSE(scale.setWindowSize(QSize(2880, 1350)));
  EXPECT_FALSE(scale.setWindowSize(QSize(0, 10)));
}

}  // namespace
